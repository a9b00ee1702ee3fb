// The settings popup as the player meets it: the rows and the footer, the account row by the
// record and the server's social switch, sign-in and sign-out, each switch and what it reaches
// (the store, the audio engine, the host, the server), the privacy page, the close button, and
// the deletion: what the confirmation accepts, what reaches the server and each answer's path.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/service/Application.h"
#include "engine/service/UserDefault.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/Common.h"
#include "game/common/GameSettings.h"
#include "game/common/StaticVars.h"
#include "game/meta/SettingsLayer.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/net/ResponsePacket.h"
#include "game/testing/ScreenTest.h"
#include "host/testing/ScriptedHost.h"

namespace {

using engine::Button;
using engine::Node;

// Written into the record by setRecord() and expected again in the support line and in the payload
// of the deletion.
constexpr const char* kCode = "K7WQ2MZP";

// Fixture that runs the popup against a scripted host and records the navigation it asks for. Much
// of what the popup reads is global (the record, StaticVars, the store, the navigation table), so
// SetUp puts known values there and open() comes after any change a test makes to them.
class SettingsLayerTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        auto made = std::make_unique<host::ScriptedHost>();
        // Taken before the ownership moves to NativeHelper below. The pointer is good until
        // TearDown sets the host to null.
        host = made.get();
        host->setText("getDeviceID", "device-1");
        host->setText("getAndroidID", "android-1");
        // The space is there on purpose: the deletion test expects it to be gone from the payload.
        // The ids, the bundle name and the token are repeated as literals in tokenBody(), so both
        // places have to change together.
        host->setText("getDeviceInfo", "Desk top 6.1");
        host->setText("getBundleID", "com.corvane.Ovantis");
        host->setText("getNotificationToken", "push-token-1");
        NativeHelper::setHost(std::move(made));
        // Collects the requests in the order they come. The lambda holds the fixture itself, so
        // TearDown must remove it before the fixture goes.
        Navigation::setObserver([this](const NavigationRequest& r) { asked.push_back(r); });
        StaticVars::auth_exception.clear();
        setRecord("", "");
        for (const char* key : {"isMusicOn", "isSoundOn", "isNotificationOn"})
            store().setBoolForKey(key, true);
        // Written out to the file because stored() throws the loaded store away and reads the file
        // again.
        store().flush();
    }
    void TearDown() override {
        NativeHelper::setHost(nullptr);
        Navigation::setObserver(nullptr);
        // Drops the builder that installNavigation() registers, so it does not stay behind for the
        // next test.
        Navigation::screens() = {};
        StaticVars::auth_exception.clear();
        StaticVars::backgroundMusic.clear();
        ScreenTest::TearDown();
    }

    // The signed-in player, as a sign-in answer leaves the record.
    static void setRecord(const std::string& facebookId, const std::string& appleUser) {
        // Goes the way of a server answer: a packet with status 0 that carries the user, handed to
        // UserData. An empty id stands for an account that is not connected.
        engine::RefPtr<ResponsePacket> packet =
            ResponsePacket::create(R"({"result_packet":{"status":0}})");
        auto user = std::make_shared<UserPacket>();
        user->user_id = 42;
        user->user_code = kCode;
        user->facebook_id = facebookId;
        user->apple_user = appleUser;
        packet->user_packet = user;
        UserData::getInstance()->refreshWithResponsePacket(packet.get());
    }

    // The popup over a screen, once it has popped in.
    SettingsLayer* open() {
        // A new screen and a new popup on each call, so tests that loop over cases start each one
        // with an untouched popup. The pointers of the earlier popup are overwritten.
        screen = show(Common::create());
        settings = SettingsLayer::create([this] { ++closed; });
        screen->addChild(settings, 1000);
        tester.advance(0.4);
        // Forgets what building the popup caused, so the audio and host counts cover what the test
        // does from here on. The list of navigation requests is not emptied; tests that open more
        // than once do that themselves.
        audio->clearCalls();
        host->clearCalls();
        return settings;
    }

    // Searches the popup unless a root is given; a null root also means the whole popup. Names
    // such as "toggle" and "caption" occur in several rows, so those are looked up within their
    // row.
    template <typename T = Node>
    T* find(const std::string& name, Node* root = nullptr) {
        return tester.find<T>(name, root ? root : settings);
    }
    Button* toggle(const std::string& row) { return find<Button>("toggle", find(row)); }
    std::string text(const std::string& name) {
        // A missing node gives a text that names it, so a failed comparison tells which node was
        // not there instead of crashing.
        Node* node = find(name);
        return node ? node->getString() : "<missing " + name + ">";
    }
    // What the store holds after a flush, read afresh from its file.
    bool stored(const std::string& key) {
        // With the instance gone, the next store() loads from the file, so a switch that was
        // changed but not flushed is not taken for saved. A key missing from the file reads as
        // true; a false can therefore come from a written value alone.
        engine::UserDefault::destroyInstance();
        return store().getBoolForKey(key, true);
    }
    int clicks() { return audio->effectPlayCount("sounds/click.mp3"); }
    int audioCalls(const std::string& what) {
        int n = 0;
        // The comparison adds 1 for each call of exactly this name and 0 for the others.
        for (const auto& call : audio->getCalls()) n += call.what == what;
        return n;
    }

    // The push-token registration the game would send, for comparison.
    static std::string tokenBody(const std::string& token) {
        // Builds the expected body with the game's own functions, in the order device id, Android
        // id, token, bundle id, language. The comparison relies on sealing the same payload twice
        // giving the same text.
        return "tokenInfo=" + RequestEnvelope::seal(RequestEnvelope::makePayload(
                                  {"device-1", "android-1", token, "com.corvane.Ovantis",
                                   engine::Application::getInstance()->getCurrentLanguageCode()}));
    }
    std::vector<std::string> tokenBodies() const {
        std::vector<std::string> bodies;
        // Keeps the order of sending and passes over requests to other paths. The checks on the
        // queue and on POST apply to each token request found, so a test that compares the bodies
        // also checks how they were sent.
        for (const auto& sent : http->getSent()) {
            if (sent.request->getUrl() != RequestEnvelope::baseUrl() + NativeHelper::kTokenPath)
                continue;
            EXPECT_TRUE(sent.queued) << "the token goes through the ordinary queue";
            EXPECT_EQ(sent.request->getRequestType(), engine::HttpRequest::Type::POST);
            const auto& data = sent.request->getRequestData();
            bodies.emplace_back(data.begin(), data.end());
        }
        return bodies;
    }

    // The confirmation opened, `typed` entered and DELETE pressed.
    void typeAndDelete(const std::string& typed) {
        // Opens the confirmation when it is not there yet, so the helper can be called again on an
        // open one. A failed assert in here leaves the helper but not the test that called it.
        if (!find("delete_confirm")) {
            ASSERT_TRUE(tester.tap(find("delete_data_button")));
            tester.advance(0.4);
        }
        auto* edit = find<engine::EditBox>("delete_edit");
        ASSERT_NE(edit, nullptr);
        // Sets the text directly, past the keyboard; the way through the keys has its own test.
        edit->setText(typed);
        ASSERT_TRUE(tester.tap(find("delete_button")));
    }
    // Counts by the path within the URL, since the sealed payload follows it. The number adds up
    // over a test, so tests that loop or retry compare it with the count taken just before.
    std::size_t deletionsSent() const {
        std::size_t n = 0;
        for (const auto& url : http->getSentUrls())
            n += url.find(SettingsLayer::kDeletePath) != std::string::npos;
        return n;
    }

    host::ScriptedHost* host = nullptr;
    Common* screen = nullptr;
    SettingsLayer* settings = nullptr;
    int closed = 0;
    std::vector<NavigationRequest> asked;
};

// ---------------------------------------------------------------------------------------------
// What the popup shows

TEST_F(SettingsLayerTest, ShowsFourRowsTheSupportIdTheAddressAndTheVersion) {
    // Set before open(), because the popup takes the picture of each switch from the store. One
    // switch off among two that are on shows that each row reads its own key.
    store().setBoolForKey("isSoundOn", false);
    open();
    EXPECT_EQ(settings->getOpacity(), 127);
    EXPECT_EQ(find("settings_panel")->getPosition(), engine::Vec2(480, 320));
    EXPECT_FLOAT_EQ(find("settings_panel")->getScale(), 1.0f);
    const std::pair<const char*, const char*> rows[] = {{"account_row", "Account"},
                                                        {"music_row", "Music"},
                                                        {"sound_row", "Game Sounds"},
                                                        {"notification_row", "Notifications"}};
    for (const auto& [row, caption] : rows) {
        SCOPED_TRACE(row);
        ASSERT_NE(find(row), nullptr);
        EXPECT_EQ(find(row)->getContentSize(), engine::Size(690, 68));
        EXPECT_EQ(find("caption", find(row))->getString(), caption);
    }
    EXPECT_EQ(toggle("music_row")->getNormalImageName(), "images/SettingImages/toggle_on.png");
    EXPECT_EQ(toggle("sound_row")->getNormalImageName(), "images/SettingImages/toggle_off.png");
    EXPECT_EQ(toggle("notification_row")->getNormalImageName(),
              "images/SettingImages/toggle_on.png");
    EXPECT_EQ(text("support_id"), std::string("Support ID : ") + kCode);
    // Compared with the address the settings give at this moment; the next check then ties that
    // address to the default.
    EXPECT_EQ(text("support_text"),
              "For any support, please send us your request with your\nSupport ID to " +
                  GameSettings::supportAddress());
    EXPECT_EQ(GameSettings::supportAddress(), GameSettings::kDefaultSupportAddress);
    EXPECT_EQ(text("version"), "v 1.33.1.2");
    EXPECT_EQ(text("delete_data_button"), "Delete Data");
    EXPECT_EQ(text("privacy_button"), "Privacy Policy");
    EXPECT_NE(find("close_button"), nullptr);
}

TEST_F(SettingsLayerTest, TheAccountRowFollowsTheRecordAndTheServersSocialSwitch) {
    struct Case {
        const char* facebookId;
        const char* appleUser;
        const char* authException;
        bool facebookLogo, appleLogo;
        const char* button;  // null: no login button at all
    };
    // The Facebook id alone decides between login and logout: a record with just an Apple user
    // shows that logo but still offers login. The server's switch removes the button in both
    // states and leaves the logos as the record has them.
    const Case cases[] = {
        {"", "", "", false, false, "images/SettingImages/btn_login.png"},
        {"fb-9", "", "", true, false, "images/SettingImages/btn_logout.png"},
        {"", "apple-3", "", false, true, "images/SettingImages/btn_login.png"},
        {"fb-9", "apple-3", "", true, true, "images/SettingImages/btn_logout.png"},
        // Social sign-in turned off by the server: the logos stay, no login or logout.
        {"", "", "FB", false, false, nullptr},
        {"fb-9", "apple-3", "FB", true, true, nullptr},
        // Only the exact text turns it off.
        {"", "", "fb", false, false, "images/SettingImages/btn_login.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.facebookId) + "/" + c.appleUser + "/" + c.authException);
        setRecord(c.facebookId, c.appleUser);
        // Has to be in place before open(), as the row is checked as built, with no update
        // afterwards.
        StaticVars::auth_exception = c.authException;
        open();
        Node* row = find("account_row");
        EXPECT_EQ(find("logo_fb", row) != nullptr, c.facebookLogo);
        EXPECT_EQ(find("logo_a", row) != nullptr, c.appleLogo);
        auto* login = find<Button>("login_button", row);
        ASSERT_EQ(login != nullptr, c.button != nullptr);
        if (login) {
            EXPECT_EQ(login->getNormalImageName(), c.button);
        }
        // With both accounts connected the Facebook logo stands to the left, so the two do not
        // cover each other's place.
        if (find("logo_fb", row) && find("logo_a", row)) {
            EXPECT_LT(find("logo_fb", row)->getPosition().x, find("logo_a", row)->getPosition().x);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Sign-in and sign-out

TEST_F(SettingsLayerTest, SignedInWithATokenTheButtonSignsOutAndStartsAfresh) {
    setRecord("fb-9", "");
    // Signing out needs the id in the record and a token from the host. The next test has the same
    // id without the token, and there the same button signs in.
    host->setText("getAccessToken", "token-9");
    open();
    ASSERT_TRUE(tester.tap(find("login_button")));
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(host->count("logoutFacebook"), 1u);
    EXPECT_EQ(host->count("loginFacebook"), 0u);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].destination, Destination::LoadingScene);
}

TEST_F(SettingsLayerTest, SignedOutTheButtonSignsInAndStartsAfreshOnlyWithAToken) {
    // A record that says signed in while the host has no token signs in again.
    for (const char* facebookId : {"", "fb-9"}) {
        SCOPED_TRACE(facebookId);
        setRecord(facebookId, "");
        open();
        // The first pass leaves its request to load in the list, and open() does not empty it;
        // without this the counts of the second pass would be off.
        asked.clear();
        ASSERT_TRUE(tester.tap(find("login_button")));
        EXPECT_EQ(host->count("loginFacebook"), 1u);
        EXPECT_EQ(host->count("logoutFacebook"), 0u);
        // Shown from the tap until the host answers, whether that answer is a token or an empty
        // text.
        EXPECT_TRUE(settings->isIndicatorShown());

        host->answerLogin("");  // cancelled
        EXPECT_FALSE(settings->isIndicatorShown());
        EXPECT_TRUE(asked.empty());

        // After a cancelled sign-in the button must work again on the same popup, which also shows
        // that the indicator no longer covers it.
        ASSERT_TRUE(tester.tap(find("login_button")));
        host->answerLogin("token-new");
        EXPECT_FALSE(settings->isIndicatorShown());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].destination, Destination::LoadingScene);
    }
}

TEST_F(SettingsLayerTest, ASignInAnswerAfterThePopupHasGoneReachesNothing) {
    open();
    ASSERT_TRUE(tester.tap(find("login_button")));
    // The result is not asserted: the tap is expected to miss the button, and the count of closes
    // below proves it.
    tester.tap(find("close_button"));
    EXPECT_EQ(closed, 0) << "the busy indicator covers the popup";
    // Another screen takes the popup away before the host answers.
    show(Common::create());
    // The answer arrives for a popup that is no longer on screen. It must neither reach into that
    // popup nor ask for the loading scene, although the token would be good for a sign-in.
    host->answerLogin("token-late");
    EXPECT_TRUE(asked.empty());
}

// ---------------------------------------------------------------------------------------------
// The switches

TEST_F(SettingsLayerTest, TheMusicSwitchStopsTheMusicAndPlaysTheChosenTrackAgain) {
    // The track and the volume are what the popup has to pick up when the music is turned on
    // again; both are compared with the audio engine at the end.
    StaticVars::backgroundMusic = "sounds/bgm_main1.mp3";
    StaticVars::s_bgmVolume = 0.7f;
    open();
    ASSERT_TRUE(tester.tap(toggle("music_row")));
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(toggle("music_row")->getNormalImageName(), "images/SettingImages/toggle_off.png");
    EXPECT_EQ(audioCalls("stopBackgroundMusic"), 1);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(stored("isMusicOn"));

    // Starts the record afresh, so the stop from the first tap does not mix with what the second
    // one does.
    audio->clearCalls();
    ASSERT_TRUE(tester.tap(toggle("music_row")));
    EXPECT_EQ(toggle("music_row")->getNormalImageName(), "images/SettingImages/toggle_on.png");
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->getBackgroundMusicFile(), "sounds/bgm_main1.mp3");
    EXPECT_TRUE(audio->isBackgroundMusicLooping());
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.7f);
    EXPECT_TRUE(stored("isMusicOn"));
    // The other switches are untouched.
    EXPECT_TRUE(stored("isSoundOn"));
    EXPECT_TRUE(stored("isNotificationOn"));
}

TEST_F(SettingsLayerTest, TheSoundSwitchStopsTheEffectsAndClicksOnlyWhenTurnedOn) {
    open();
    ASSERT_TRUE(tester.tap(toggle("sound_row")));
    EXPECT_EQ(toggle("sound_row")->getNormalImageName(), "images/SettingImages/toggle_off.png");
    EXPECT_EQ(audioCalls("stopAllEffects"), 1);
    // This count tells the order of change and click. With the click first, turning off would play
    // it and turning on would stay silent, and the total of 1 checked after the second tap would
    // still come out right.
    EXPECT_EQ(clicks(), 0) << "the click comes after the change: silent when turned off";
    EXPECT_FALSE(stored("isSoundOn"));

    ASSERT_TRUE(tester.tap(toggle("sound_row")));
    EXPECT_EQ(toggle("sound_row")->getNormalImageName(), "images/SettingImages/toggle_on.png");
    EXPECT_EQ(clicks(), 1);
    EXPECT_TRUE(stored("isSoundOn"));
    EXPECT_TRUE(stored("isMusicOn"));
}

TEST_F(SettingsLayerTest, NotificationsOffClearThemAndRegisterAnEmptyTokenOnPlanThemAgain) {
    open();
    ASSERT_TRUE(tester.tap(toggle("notification_row")));
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(toggle("notification_row")->getNormalImageName(),
              "images/SettingImages/toggle_off.png");
    EXPECT_FALSE(stored("isNotificationOn"));
    EXPECT_EQ(host->count("unscheduleAllNotifications"), 1u);
    EXPECT_EQ(host->count("scheduleNotification"), 0u);
    // One registration and no more, with an empty text in place of the token.
    EXPECT_EQ(tokenBodies(), std::vector<std::string>{tokenBody("")});

    // The zero expected below is about the second tap, so the clearing done by the first has to be
    // forgotten.
    host->clearCalls();
    ASSERT_TRUE(tester.tap(toggle("notification_row")));
    EXPECT_EQ(toggle("notification_row")->getNormalImageName(),
              "images/SettingImages/toggle_on.png");
    EXPECT_TRUE(stored("isNotificationOn"));
    // Planned again without clearing first: the come-back reminders are always among them.
    EXPECT_EQ(host->count("unscheduleAllNotifications"), 0u);
    // A lower bound, as the number of planned notifications may be higher; the two looked up next
    // have to be among them.
    EXPECT_GE(host->count("scheduleNotification"), 5u);
    EXPECT_EQ(host->notifications().count(300), 1u);
    EXPECT_EQ(host->notifications().count(1500), 1u);
    // The requests sent so far are still in the list, so the empty registration of the first tap
    // comes before the real token of the second.
    EXPECT_EQ(tokenBodies(), (std::vector<std::string>{tokenBody(""), tokenBody("push-token-1")}));
}

// ---------------------------------------------------------------------------------------------
// The privacy page and the close button

TEST_F(SettingsLayerTest, PrivacyOpensThePageUnderTheServerBaseUrl) {
    RequestEnvelope::setBaseUrl("https://bingo.example.net/Ovantis");
    open();
    ASSERT_TRUE(tester.tap(find("privacy_button")));
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(host->openedUrls(),
              std::vector<std::string>{"https://bingo.example.net/Ovantis/privacy?p=google"});
    // With an empty base the address is built on the default one. This also puts the global
    // setting back for the tests that follow.
    RequestEnvelope::setBaseUrl("");
    EXPECT_EQ(SettingsLayer::privacyUrl(), "http://127.0.0.1:8080/Ovantis/privacy?p=google");
}

// With no browser the link went nowhere and nothing was said: the player learns where it is.
TEST_F(SettingsLayerTest, APrivacyPageNoBrowserOpenedIsShownAsItsAddress) {
    RequestEnvelope::setBaseUrl("http://127.0.0.1:8080/Ovantis");
    // The host now reports that no page was opened, and that result decides whether the dialog
    // appears.
    host->setOpensUrls(false);
    open();
    ASSERT_TRUE(tester.tap(find("privacy_button")));
    EXPECT_EQ(text("dialog_title"), "Privacy Policy");
    // The address is broken in two before "/privacy", so the dialog shows it on two lines; joined
    // again it is the same address as privacyUrl() gives for this base.
    EXPECT_EQ(text("dialog_message"),
              "No browser opened the page.\nYou can read it at:\n"
              "http://127.0.0.1:8080/Ovantis\n/privacy?p=google");
    // Lets the dialog finish its appearance before its button is tapped.
    tester.advance(0.4);
    ASSERT_TRUE(tester.tap(find("dialog_button")));
    EXPECT_EQ(find("dialog"), nullptr);
    host->setOpensUrls(true);
    ASSERT_TRUE(tester.tap(find("privacy_button")));
    EXPECT_EQ(find("dialog"), nullptr) << "opened: nothing to say";
    RequestEnvelope::setBaseUrl("");
}

TEST_F(SettingsLayerTest, CloseRunsTheCallbackOnceAndRemovesThePopup) {
    open();
    // Closing removes the popup from its parent, which may have held the last reference. This one
    // keeps the popup and its button alive for the checks after the tap.
    engine::RefPtr<SettingsLayer> held = settings;
    Button* close = find<Button>("close_button");
    ASSERT_TRUE(tester.tap(close));
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(held->getParent(), nullptr);
    // Stays disabled after the tap, so a second one cannot run the callback again.
    EXPECT_FALSE(close->isEnabled());
}

TEST_F(SettingsLayerTest, TheNavigationBuildsThePopupOverItsParent) {
    SettingsLayer::installNavigation();
    screen = show(Common::create());
    int closes = 0;
    // The popup is made by the navigation and not by open(), so the fixture's own pointer to it
    // stays null and the searches below start at the returned node.
    Node* popup = Navigation::showSettings(screen, 500, [&] { ++closes; });
    ASSERT_NE(dynamic_cast<SettingsLayer*>(popup), nullptr);
    EXPECT_EQ(popup->getParent(), screen);
    EXPECT_EQ(popup->getLocalZOrder(), 500);
    tester.advance(0.4);
    ASSERT_TRUE(tester.tap(tester.findByName("close_button", popup)));
    EXPECT_EQ(closes, 1);
}

// ---------------------------------------------------------------------------------------------
// The deletion

TEST_F(SettingsLayerTest, OnlyDeleteInAnyCaseConfirms) {
    struct Case {
        const char* typed;
        bool confirms;
    };
    // Upper and lower case are the one freedom. Spaces are not trimmed, a shorter or longer word
    // fails, and the accented letter, two bytes in UTF-8, is not taken for a plain e.
    const Case cases[] = {
        {"delete", true},   {"DeLeTe", true},   {"DELETE", true},         {"Delete", true},
        {"delete ", false}, {" delete", false}, {"dele te", false},       {"", false},
        {"delet", false},   {"deletee", false}, {"d\xC3\xA9lete", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        EXPECT_EQ(SettingsLayer::confirmsDeletion(c.typed), c.confirms);
        // A new popup for each case, because a confirmed deletion gets no answer here and leaves
        // its request pending and the indicator up.
        open();
        const std::size_t before = deletionsSent();
        typeAndDelete(c.typed);
        // The rule asked above and the button have to agree: the sent requests rise by one just
        // when the word confirms.
        EXPECT_EQ(deletionsSent() - before, c.confirms ? 1u : 0u);
        EXPECT_EQ(settings->isIndicatorShown(), c.confirms);
        EXPECT_NE(find("delete_confirm"), nullptr) << "the confirmation stays open";
    }
}

TEST_F(SettingsLayerTest, TheConfirmationShowsItsTextsAndCancelOrCloseRemoveIt) {
    open();
    ASSERT_TRUE(tester.tap(find("delete_data_button")));
    EXPECT_EQ(clicks(), 1);
    Node* confirm = find("delete_confirm");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getLocalZOrder(), 200);
    // Checked right after the tap, before time goes on. The frame starts small and has reached
    // full size 0.4 s later.
    EXPECT_LT(find("delete_frame")->getScale(), 0.5f) << "it scales in";
    tester.advance(0.4);
    EXPECT_FLOAT_EQ(find("delete_frame")->getScale(), 1.0f);
    EXPECT_EQ(text("delete_title"), "Delete User Data");
    EXPECT_EQ(text("delete_text"),
              "Are you sure to delete all your data? Deleting user data removes your account "
              "info including all your game progresses and rewards and you will not be able to "
              "undo this action.\nPlease type 'delete' to confirm.");
    // The width is fixed, so the long text wraps inside the frame and grows downwards in place of
    // running out of it.
    EXPECT_EQ(find("delete_text")->getContentSize().width, 580);
    auto* edit = find<engine::EditBox>("delete_edit");
    EXPECT_EQ(edit->getContentSize(), engine::Size(345, 45));
    EXPECT_EQ(edit->getPlaceHolder(), "Type 'delete' to confirm.");
    EXPECT_EQ(text("delete_button"), "DELETE");
    EXPECT_EQ(text("cancel_button"), "CANCEL");
    EXPECT_EQ(find("delete_button")->getContentSize(), engine::Size(200, 66));
    // One close button in sight: the confirmation's, not the settings' behind it.
    EXPECT_FALSE(find("close_button")->isVisible());

    ASSERT_TRUE(tester.tap(find("cancel_button")));
    EXPECT_EQ(find("delete_confirm"), nullptr);
    EXPECT_TRUE(find("close_button")->isVisible()) << "back after CANCEL";
    ASSERT_TRUE(tester.tap(find("delete_data_button")));
    tester.advance(0.4);
    EXPECT_FALSE(find("close_button")->isVisible());
    ASSERT_TRUE(tester.tap(find("delete_close")));
    EXPECT_EQ(find("delete_confirm"), nullptr);
    EXPECT_TRUE(find("close_button")->isVisible()) << "back after the confirmation's close";
    // Neither CANCEL nor the close button may send anything; both do no more than remove the
    // confirmation.
    EXPECT_EQ(deletionsSent(), 0u);
}

TEST_F(SettingsLayerTest, TheDeletionCarriesTheSupportIdAndTheDeviceOnce) {
    open();
    typeAndDelete("delete");
    // Counts all requests and not just deletions, so the first entry read below is certain to be
    // the deletion.
    ASSERT_EQ(http->getSentUrls().size(), 1u);
    const auto& sent = http->getSent()[0];
    EXPECT_FALSE(sent.queued) << "sent at once";
    EXPECT_EQ(sent.request->getRequestType(), engine::HttpRequest::Type::GET);
    // The device info's spaces go, as in every payload.
    EXPECT_EQ(sent.request->getUrl(),
              RequestEnvelope::url("/user_new/deleteUserData",
                                   "?user_info=", std::string(kCode) + "::device-1::Desktop6.1"));
    EXPECT_EQ(settings->getPendingRequestCount(), 1u);
    // A second DELETE while the first is on its way sends nothing.
    ASSERT_TRUE(tester.tap(find("delete_button")));
    EXPECT_EQ(deletionsSent(), 1u);
}

// Typed as a desktop player types it: the keys reach the box being edited, Enter confirms.
TEST_F(SettingsLayerTest, TypedDeleteAndEnterConfirmAsTheButtonDoes) {
    open();
    ASSERT_TRUE(tester.tap(find("delete_data_button")));
    tester.advance(0.5);
    // Starts the editing. The text and keys below go to the dispatcher without naming a box, so
    // the right one must be the box being edited.
    ASSERT_TRUE(tester.tap(find("delete_edit")));
    engine::EventDispatcher* keys = engine::Director::getInstance()->getEventDispatcher();
    keys->insertText("delet");
    // A wrong letter and its removal: "delet", "deletx", "delet", then "delete". If Backspace did
    // nothing the text would be "deletxe" and Enter would send nothing.
    keys->insertText("x");
    keys->keyPressed(engine::KeyCode::Backspace);
    keys->insertText("e");
    // The complete word alone does not send; it takes Enter or the button.
    EXPECT_EQ(deletionsSent(), 0u);
    keys->keyPressed(engine::KeyCode::Enter);
    EXPECT_EQ(deletionsSent(), 1u);
}

TEST_F(SettingsLayerTest, AnAcceptedDeletionSignsOutAndStartsAfreshFromTheAlert) {
    // With and without a token at the host. The deletion ends in the same way in both cases, but
    // there is a sign-out to make only where a token exists.
    for (const char* token : {"", "token-9"}) {
        SCOPED_TRACE(token);
        host->setText("getAccessToken", token);
        open();
        asked.clear();
        typeAndDelete("Delete");
        http->respond("deleteUserData", 200, R"({"result_packet":{"status":0,"message":""}})");
        // The answer is looked at after one more frame, which gives the popup the chance to handle
        // it.
        tester.frame();
        EXPECT_EQ(host->count("logoutFacebook"), *token ? 1u : 0u);
        EXPECT_EQ(text("dialog_title"), "Data Deleted");
        EXPECT_EQ(text("dialog_message"),
                  "Your data has been removed.\nGoing back to the entrance.");
        EXPECT_EQ(text("dialog_button"), "OK");
        // The indicator stays up behind the alert, so the rest of the popup cannot be used between
        // the deletion and the restart.
        EXPECT_TRUE(settings->isIndicatorShown()) << "until OK";
        EXPECT_TRUE(asked.empty());
        tester.advance(0.4);
        ASSERT_TRUE(tester.tap(find("dialog_button")));
        EXPECT_FALSE(settings->isIndicatorShown());
        // The loading scene is asked for by the OK button; before it the list was still empty.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].destination, Destination::LoadingScene);
    }
}

TEST_F(SettingsLayerTest, AFailedDeletionSaysWhyBetweenTheTwoFixedLines) {
    struct Case {
        const char* what;
        long code;  // 0: no answer at all
        const char* body;
        const char* shown;
    };
    // The middle line is the server's message when the answer came with code 200 and could be
    // read. In the other cases it stays empty but keeps its line, hence the two line breaks. The
    // message sent with code 500 must not appear.
    const Case cases[] = {
        {"refused", 200, R"({"result_packet":{"status":2,"message":"Unknown user or device"}})",
         "Failed to Delete User Data.\nUnknown user or device\nPlease try later."},
        {"not json", 200, "<html>", "Failed to Delete User Data.\n\nPlease try later."},
        {"server error", 500, R"({"result_packet":{"status":0,"message":"hidden"}})",
         "Failed to Delete User Data.\n\nPlease try later."},
        {"no answer", 0, "", "Failed to Delete User Data.\n\nPlease try later."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        asked.clear();
        typeAndDelete("delete");
        // Code 0 stands for a request that failed without any answer, which the scripted client
        // plays in a way of its own.
        if (c.code)
            http->respond("deleteUserData", c.code, c.body);
        else
            http->fail("deleteUserData");
        tester.frame();
        EXPECT_FALSE(settings->isIndicatorShown());
        Node* failed = find("delete_failed");
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->getLocalZOrder(), 200);
        EXPECT_EQ(static_cast<engine::LayerColor*>(failed)->getOpacity(), 128);
        EXPECT_EQ(text("delete_failed_text"), c.shown);
        EXPECT_EQ(find("dialog_title"), nullptr) << "no success alert";
        // A failed deletion leaves the player signed in: no sign-out, and after OK no restart
        // either.
        EXPECT_EQ(host->count("logoutFacebook"), 0u);
        tester.advance(0.4);
        ASSERT_TRUE(tester.tap(find("delete_failed_ok")));
        EXPECT_EQ(find("delete_failed"), nullptr);
        EXPECT_TRUE(asked.empty());
        // The confirmation is still there and a new try goes out.
        const std::size_t before = deletionsSent();
        ASSERT_TRUE(tester.tap(find("delete_button")));
        // The failure has to release the pending request; otherwise the rule of one deletion at a
        // time would hold back the new try as well.
        EXPECT_EQ(deletionsSent() - before, 1u);
        http->fail("deleteUserData");  // the retry, answered before the next case
        tester.frame();
    }
}

TEST_F(SettingsLayerTest, ADeletionAnswerAfterThePopupHasGoneIsDropped) {
    open();
    typeAndDelete("delete");
    // Removes the popup directly, without its close button, while the request is still on its way.
    settings->removeFromParent();
    http->respond("deleteUserData", 200, R"({"result_packet":{"status":0}})");
    tester.frame();
    EXPECT_TRUE(asked.empty());
    // Searches from the scene and not from the popup, whose pointer can no longer be relied on
    // after the removal.
    EXPECT_EQ(tester.findByText("Data Deleted"), nullptr);
}

}  // namespace
