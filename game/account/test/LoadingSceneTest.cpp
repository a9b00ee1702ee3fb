// The loading scene on the headless backend with a scripted server and host: the server check's
// request, every failure row, the update choice by version, the sign-in choice (and the single
// START when social sign-in is off), the login's nine fields, and the pictures it waits for.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/draw/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/service/Application.h"
#include "engine/ui/Button.h"
#include "game/account/LoadingScene.h"
#include "game/account/SplashScene.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/GameSettings.h"
#include "game/common/StaticVars.h"
#include "game/net/EncryptUtil.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/testing/ScreenTest.h"
#include "host/testing/ScriptedHost.h"

namespace {

// Whole request URLs are compared against this prefix, so the tests also pin the server address
// and the application path.
constexpr const char* kBase = "http://127.0.0.1:8080/Ovantis";
// The piece after the colon is empty, so this answer leaves social sign-in on and leads to the
// ordinary choice of buttons.
constexpr const char* kCheckOk = R"({"result_packet":{"status":0,"message":"OK:"}})";

// `extra` is pasted in raw after the result packet's closing brace, so it must be empty or start
// with a comma, as in `,"maintain_notice":{...}`. The message isn't escaped either: a quote in it
// would break the JSON.
std::string checkAnswer(const std::string& message, const std::string& extra = "") {
    return R"({"result_packet":{"status":0,"message":")" + message + "\"}" + extra + "}";
}

// The force flag travels as the text "1" or "0", like the other numbers in these answers, and not
// as a JSON boolean.
std::string updateAnswer(const std::string& version, bool force) {
    return checkAnswer(
        "OK:",
        R"(,"update_notice":{"notice":"A new build is out.","url":"https://store.test/ovantis","version":")" +
            version + R"(","force_upgrade":")" + (force ? "1" : "0") + "\"}");
}

// An accepted login with one user record. Tests rely on its defaults (user id 7, 1200 coins); a
// `userId` of 0 gives a record that the login must turn down. `extra` follows the same
// leading-comma rule as in checkAnswer.
std::string loginAnswer(const std::string& extra = "", int userId = 7) {
    return R"({"result_packet":{"status":0,"message":""},"user_packet":{"user_id":")" +
           std::to_string(userId) +
           R"(","level":"3","coins":"1200","chips":"40","exp":"10","min_exp":"0","max_exp":"100","auth_type":"","bonus_date":"3600"})" +
           extra + "}";
}

// Binary mode keeps the bytes unchanged for exact comparison. A file that can't be opened reads as
// an empty string, so a test that needs the file to be there has to check that separately.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A real picture from the game's assets: the loading scene stores a downloaded body only when it
// is a picture, so arbitrary bytes wouldn't do for the successful downloads.
std::string pictureBytes() {
    return readBytes(std::string(OVANTIS_ASSETS_DIR) + "/images/CommonImages/nopic.png");
}

// The payload of an enveloped request: the value after `key`, deciphered and decoded.
std::string payloadOf(const std::string& url, const std::string& key) {
    std::size_t at = url.find(key);
    // A readable marker instead of an empty string, so a failed comparison shows which key the URL
    // lacked.
    if (at == std::string::npos) return "<no " + key + ">";
    // Undoes the envelope from the outside in: decipher first, then base64. Everything from the
    // key to the end of the URL is taken, so this works only for the last parameter.
    return EncryptUtil::base64_decode(EncryptUtil::Decrypt(url.substr(at + key.size())));
}

// Splits at every "::" and keeps empty pieces, because a field's position is its meaning.
// "and42::::X" gives "and42", "" and "X": the second search starts at 7 and finds the separator
// right there.
std::vector<std::string> fields(const std::string& payload) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = payload.find("::", start);
        out.push_back(
            payload.substr(start, at == std::string::npos ? std::string::npos : at - start));
        // Checked after the push, so the last piece is included; a payload ending in "::" gives a
        // final empty field, and an empty payload gives one empty field.
        if (at == std::string::npos) return out;
        start = at + 2;
    }
}

class LoadingSceneTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        auto scripted = std::make_unique<host::ScriptedHost>();
        // The plain pointer is taken before the move below empties `scripted`. It is valid only
        // while NativeHelper holds this host, so a test that installs another must reassign it.
        host = scripted.get();
        // Some of these texts contain spaces on purpose: the requests must carry "and42",
        // "DeskTop9" and "Linux6.1".
        host->setText("getAndroidID", "and 42");
        host->setText("getDeviceID", "dev-1");
        host->setText("getDeviceModel", "Desk Top 9");
        host->setText("getOSVersion", "Linux 6.1");
        host->setText("getBundleID", "com.corvane.Ovantis");
        host->setText("getDeviceInfo", "desktop-ab");
        NativeHelper::setHost(std::move(scripted));
        // These statics outlive a test. A leftover "FB", for example, would be indistinguishable
        // from a switch set by the current test's own answer.
        StaticVars::auth_exception.clear();
        StaticVars::s_eventPacket.reset();
        StaticVars::s_promotionPacketList.clear();
        // Records navigation requests in order. The lambda captures this fixture, so TearDown must
        // remove it before the fixture is destroyed.
        Navigation::setObserver([this](const NavigationRequest& r) { asked.push_back(r); });
        UserData::getInstance();
    }
    // The observer and the host go before the base class tears down its part; from then on `host`
    // must not be used.
    void TearDown() override {
        Navigation::setObserver(nullptr);
        NativeHelper::setHost(nullptr);
        ScreenTest::TearDown();
    }

    // Each call builds and shows a new scene and points `scene` at it, which is how the
    // table-driven tests begin every row afresh.
    LoadingScene* start() {
        scene = LoadingScene::create(true);
        return show(scene);
    }
    // Through the server check, to the sign-in choice.
    LoadingScene* startToChoice(const std::string& check = kCheckOk) {
        start();
        // EXPECT and not ASSERT: gtest's fatal assertions return without a value, so they don't
        // compile in a function that returns a pointer.
        EXPECT_TRUE(http->respond("checkMaintainanceData", 200, check));
        tester.frame();
        return scene;
    }
    // The first login request sent, or an empty string when there is none, which the tests use to
    // prove that no sign-in went out.
    std::string loginUrl() const {
        for (const std::string& url : http->getSentUrls())
            if (url.find("/user_new/loginUser") != std::string::npos) return url;
        return "";
    }
    // Searches everything recorded so far, so a loop must clear `asked` before each row or an
    // earlier row's request would satisfy it.
    bool askedFor(Destination d) const {
        for (const NavigationRequest& r : asked)
            if (r.destination == d) return true;
        return false;
    }
    std::string dialogText(const char* name) const {
        engine::Node* node = tester.findByName(name);
        return node ? node->getString() : "<none>";
    }

    host::ScriptedHost* host = nullptr;
    LoadingScene* scene = nullptr;
    std::vector<NavigationRequest> asked;
};

TEST_F(LoadingSceneTest, TheServerCheckSendsItsQueryAndTheEnvelopedDeviceTextAtOnce) {
    start();
    // Fatal, because the lines below index the first request.
    ASSERT_EQ(http->getSent().size(), 1u);
    EXPECT_FALSE(http->getSent()[0].queued);
    // The language depends on the machine running the test, so it is read here and not written
    // out.
    const std::string lang = engine::Application::getInstance()->getCurrentLanguageCode();
    const std::string url = http->getSentUrls()[0];
    // Comparing the whole URL also fixes the order of the parameters. The sealed text has four
    // fields, the second of them empty, hence the four colons in a row.
    EXPECT_EQ(url, std::string(kBase) + "/notice/checkMaintainanceData?lang=" + lang +
                       "&platform=android_t&bundle_id=com.corvane.Ovantis&device=" +
                       RequestEnvelope::seal("and42::::OvantisDev::1.33.1.2"));
    // Opens what was actually sent, where the check above only compares sealed texts. Together
    // they also tie deviceCheckWord() to the literal used there.
    EXPECT_EQ(payloadOf(url, "&device="),
              "and42::::" + GameSettings::deviceCheckWord() + "::1.33.1.2");
    EXPECT_EQ(scene->getPendingRequestCount(), 1u);
    EXPECT_TRUE(scene->isIndicatorShown());
    EXPECT_EQ(dialogText("loading_status"), "Loading...");
    EXPECT_TRUE(tester.isShown(tester.findByName("loading_background")));
    // The pictures of a dialog must be in the texture cache already, before any dialog has been
    // opened.
    for (const char* texture :
         {"images/frame_popup_message.png", "images/CommonImages/btn_purple.png",
          "images/CommonImages/icon_warning.png"})
        EXPECT_NE(engine::TextureCache::getInstance()->getTextureForKey(texture), nullptr)
            << texture;
}

TEST_F(LoadingSceneTest, AFailedServerCheckShowsTheConnectionAlertWhoseButtonStartsAfresh) {
    struct Case {
        const char* what;
        long code;  // 0: no answer at all
        const char* body;
    };
    // The rows cover separate layers: no transport, an HTTP status that outweighs a good body, a
    // body that is not JSON, and a well-formed answer whose own status is not 0.
    const Case cases[] = {{"no answer", 0, ""},
                          {"status 500 with a good body", 500, kCheckOk},
                          {"an HTML page with 200", 200, "<html>busy</html>"},
                          {"a refusal", 200, R"({"result_packet":{"status":2,"message":"no"}})"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        start();
        if (c.code == 0)
            ASSERT_TRUE(http->fail("checkMaintainanceData"));
        else
            ASSERT_TRUE(http->respond("checkMaintainanceData", c.code, c.body));
        tester.frame();
        EXPECT_FALSE(scene->isIndicatorShown());
        EXPECT_EQ(dialogText("dialog_title"), "Connection Error!");
        EXPECT_EQ(dialogText("dialog_message"), Common::kConnectionErrorMessage);
        EXPECT_NE(tester.findByName("dialog_icon"), nullptr);
        EXPECT_EQ(tester.findByName("guest_login"), nullptr);
        ASSERT_TRUE(tester.tap("dialog_button"));
        // The button only asks for a new loading scene. The observer just records the request
        // here, so the old scene is still there to be examined.
        EXPECT_TRUE(askedFor(Destination::LoadingScene));
        EXPECT_NE(tester.findByName("dialog"), nullptr) << "the alert stays";
    }
}

TEST_F(LoadingSceneTest, MaintenanceShowsItsNoticeAndTheButtonEndsTheProgram) {
    // The result itself is accepted; the presence of the notice alone stops the way to sign-in.
    startToChoice(checkAnswer("OK:", R"(,"maintain_notice":{"notice":"Back at noon."})"));
    EXPECT_EQ(dialogText("dialog_title"), "Down for Maintenance");
    EXPECT_EQ(dialogText("dialog_message"), "Back at noon.");
    EXPECT_EQ(tester.findByName("dialog_icon"), nullptr);
    // Maintenance must stop the flow before purchases are restored, not merely hide the sign-in
    // buttons.
    EXPECT_EQ(host->count("restoreProduct"), 0u);
    ASSERT_TRUE(tester.tap("dialog_button"));
    EXPECT_TRUE(tester.director()->hasEnded());
    EXPECT_EQ(tester.findByName("dialog"), nullptr);
}

TEST_F(LoadingSceneTest, OnlyANewerServerVersionOffersTheUpdate) {
    struct Case {
        const char* version;
        bool offered;
    };
    // The running version is 1.33.1.2. Read piece by piece, 1.33.10 is newer because its third
    // piece is 10 against 1, 1.33.1 is older because it ends early, and 1.33.1.2.1 is newer by its
    // extra piece. An empty version offers nothing.
    const Case cases[] = {{"1.33.1.2", false},  {"1.33.1", false},  {"1.32.9.9", false},
                          {"", false},          {"1.33.1.3", true}, {"1.34", true},
                          {"1.33.1.2.1", true}, {"1.33.10", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        startToChoice(updateAnswer(c.version, false));
        EXPECT_EQ(dialogText("dialog_title"), c.offered ? "UPDATE" : "<none>");
        // The two exclude each other: while the update is on offer, the sign-in choice is held
        // back.
        EXPECT_EQ(tester.findByName("guest_login") != nullptr, !c.offered);
    }
}

TEST_F(LoadingSceneTest, TheUpdateChoiceEndsTheProgramOrGoesOnToSignIn) {
    struct Case {
        bool forced;
        const char* button;
        bool opened, ended;
    };
    // Accepting opens the store page and also ends the program, forced or not. Only cancelling an
    // optional update lets the game go on.
    const Case cases[] = {{true, "dialog_ok", true, true},
                          {true, "dialog_cancel", false, true},
                          {false, "dialog_ok", true, true},
                          {false, "dialog_cancel", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.forced ? "forced " : "optional ") + c.button);
        // The row before may have ended the director; without a reset its hasEnded() would carry
        // over into this row's check.
        tester.director()->reset();
        tester.director()->startAnimation();
        // A fresh host starts with no opened URLs and no call counts, so the exact checks below
        // see this row alone. The device texts from SetUp are not set on it.
        auto scripted = std::make_unique<host::ScriptedHost>();
        host = scripted.get();
        NativeHelper::setHost(std::move(scripted));
        startToChoice(updateAnswer("2.0", c.forced));
        EXPECT_EQ(dialogText("dialog_message"), "A new build is out.");
        ASSERT_TRUE(tester.tap(c.button));
        EXPECT_EQ(host->openedUrls(), c.opened
                                          ? std::vector<std::string>{"https://store.test/ovantis"}
                                          : std::vector<std::string>{});
        EXPECT_EQ(tester.director()->hasEnded(), c.ended);
        if (!c.ended) {
            // Going on to sign-in is checked a frame after the tap, and the purchase restore must
            // have run exactly once by then.
            tester.frame();
            EXPECT_EQ(host->count("restoreProduct"), 1u);
            EXPECT_NE(tester.findByName("guest_login"), nullptr);
        }
    }
}

TEST_F(LoadingSceneTest, SocialSignInOffShowsOneStartButtonAndReadsNoToken) {
    // A token is on offer, so the count of 0 below shows that the switch kept it from being read,
    // not that there was none to find.
    host->setText("getAccessToken", "held-token");
    startToChoice(checkAnswer("anything:FB"));
    EXPECT_EQ(StaticVars::auth_exception, "FB");
    EXPECT_EQ(host->count("getAccessToken"), 0u);
    EXPECT_EQ(host->count("restoreProduct"), 1u) << "the restore comes before the choice";
    auto* startButton = tester.find<engine::Button>("start_button");
    ASSERT_NE(startButton, nullptr);
    EXPECT_EQ(startButton->getString(), "START");
    EXPECT_FLOAT_EQ(startButton->getScale(), 1.2f);
    EXPECT_EQ(tester.findByName("guest_login"), nullptr);
    EXPECT_EQ(tester.findByName("facebook_login"), nullptr);
    EXPECT_EQ(tester.findByName("loading_status"), nullptr);
    EXPECT_EQ(loginUrl(), "") << "no silent sign-in";

    ASSERT_TRUE(tester.tap(startButton));
    // The button is locked on the first tap, so a second tap can't send a second login.
    EXPECT_FALSE(startButton->isTouchEnabled());
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 1);
    ASSERT_NE(loginUrl(), "");
    // Index 6 is the token's place among the nine login fields.
    EXPECT_EQ(fields(payloadOf(loginUrl(), "?loginInfo="))[6], "") << "a guest sends no token";
}

// The value is the message's second piece between colons, whatever comes after it.
TEST_F(LoadingSceneTest, TheSecondPieceOfALongerMessageIsTheSocialSwitch) {
    const struct {
        const char* message;
        const char* value;
    } cases[] = {{"notice:FB:later", "FB"}, {"notice:on:FB", "on"}, {":FB:", "FB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        startToChoice(checkAnswer(c.message));
        EXPECT_EQ(StaticVars::auth_exception, c.value);
        // Only the value "FB" turns social sign-in off; any other piece, such as "on", leaves both
        // buttons. In ":FB:" the empty text before the first colon counts as the first piece.
        const bool off = std::string(c.value) == "FB";
        EXPECT_EQ(tester.findByName("start_button") != nullptr, off);
        EXPECT_EQ(tester.findByName("guest_login") != nullptr, !off);
    }
}

TEST_F(LoadingSceneTest, AMessageWithoutAColonOffersGuestAndSocialSignIn) {
    startToChoice(checkAnswer("OK"));
    EXPECT_EQ(StaticVars::auth_exception, "");
    // The host is asked once for a held token; none is scripted here, so the flow falls through to
    // the buttons.
    EXPECT_EQ(host->count("getAccessToken"), 1u);
    auto* guest = tester.find<engine::Button>("guest_login");
    auto* facebook = tester.find<engine::Button>("facebook_login");
    ASSERT_NE(guest, nullptr);
    ASSERT_NE(facebook, nullptr);
    EXPECT_EQ(guest->getString(), "Guest Login");
    EXPECT_EQ(tester.findByName("start_button"), nullptr);
    // Positions are measured from the middle of the content root, so the test holds for whatever
    // width the screen has.
    const float middle = scene->getContentRoot()->getContentSize().width / 2;
    EXPECT_FLOAT_EQ(guest->getPosition().x, middle + 320);
    EXPECT_FLOAT_EQ(facebook->getPosition().x, middle - 20);
    EXPECT_FLOAT_EQ(guest->getPosition().y, 71);
}

TEST_F(LoadingSceneTest, AHeldTokenSignsInAtOnceWithTheNineFieldsWithoutSpaces) {
    // The space is there to show that the token is stripped like the device texts.
    host->setText("getAccessToken", "tok en");
    startToChoice();
    EXPECT_EQ(tester.findByName("guest_login"), nullptr);
    EXPECT_EQ(dialogText("loading_status"), "Loading...");
    EXPECT_TRUE(scene->isIndicatorShown());
    const std::string url = loginUrl();
    // rfind with position 0 matches only at the very start, so this is a prefix test.
    ASSERT_EQ(url.rfind(std::string(kBase) + "/user_new/loginUser?loginInfo=", 0), 0u) << url;
    const std::string lang = engine::Application::getInstance()->getCurrentLanguageCode();
    // The order is part of the request format: device id, model, system, language, bundle,
    // version, token, device info, and a ninth field that is empty here.
    EXPECT_EQ(
        fields(payloadOf(url, "?loginInfo=")),
        (std::vector<std::string>{"dev-1", "DeskTop9", "Linux6.1", lang, "com.corvane.Ovantis",
                                  "1.33.1.2", "token", "desktop-ab", ""}));
}

TEST_F(LoadingSceneTest, TheSocialButtonSignsInWithTheHostsTokenOrComesBackWhenCancelled) {
    startToChoice();
    auto* guest = tester.find<engine::Button>("guest_login");
    auto* facebook = tester.find<engine::Button>("facebook_login");
    ASSERT_TRUE(tester.tap(facebook));
    EXPECT_EQ(host->count("loginFacebook"), 1u);
    EXPECT_FALSE(guest->isTouchEnabled());
    EXPECT_FALSE(facebook->isTouchEnabled());
    // An empty token from the host means that the player cancelled; it must not be sent on as a
    // guest login.
    host->answerLogin("");
    EXPECT_TRUE(guest->isTouchEnabled()) << "a cancelled sign-in gives the buttons back";
    EXPECT_TRUE(facebook->isTouchEnabled());
    EXPECT_EQ(loginUrl(), "");

    // The same button is used again, so this also proves that the unlocked buttons really work.
    ASSERT_TRUE(tester.tap(facebook));
    host->answerLogin("sbx-token");
    EXPECT_EQ(fields(payloadOf(loginUrl(), "?loginInfo="))[6], "sbx-token");
}

TEST_F(LoadingSceneTest, AFailedLoginShowsItsAlertAndStopsTheIndicator) {
    struct Case {
        const char* what;
        long code;
        std::string body;
        const char* message;
        const char* button;
        bool kept;
    };
    const char* connection = Common::kConnectionErrorMessage;
    // The first four rows are failed or refused requests, the last two accepted answers without a
    // usable player: a missing record and user id 0 count the same. `kept` tells whether the alert
    // is still up after its button was tapped, which holds for CLOSE but not for OK.
    const Case cases[] = {
        {"no answer", 0, "", connection, "CLOSE", true},
        {"status 500", 500, loginAnswer(), connection, "CLOSE", true},
        {"not JSON", 200, "Bad gateway", connection, "CLOSE", true},
        {"refused", 200, R"({"result_packet":{"status":4,"message":"Sign-in failed."}})",
         connection, "CLOSE", true},
        {"no user record", 200, R"({"result_packet":{"status":0,"message":""}})",
         "Please try later.", "OK", false},
        {"user id 0", 200, loginAnswer("", 0), "Please try later.", "OK", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        startToChoice();
        ASSERT_TRUE(tester.tap("guest_login"));
        if (c.code == 0)
            ASSERT_TRUE(http->fail("loginUser"));
        else
            ASSERT_TRUE(http->respond("loginUser", c.code, c.body));
        tester.frame();
        EXPECT_FALSE(scene->isIndicatorShown());
        EXPECT_EQ(dialogText("dialog_title"), "Connection Error!");
        EXPECT_EQ(dialogText("dialog_message"), c.message);
        EXPECT_EQ(dialogText("dialog_button"), c.button);
        EXPECT_NE(tester.findByName("dialog_icon"), nullptr);
        ASSERT_TRUE(tester.tap("dialog_button"));
        EXPECT_TRUE(askedFor(Destination::LoadingScene));
        EXPECT_EQ(tester.findByName("dialog") != nullptr, c.kept);
        // Not even a failed login's restart may pass through the lobby.
        EXPECT_FALSE(askedFor(Destination::Lobby));
    }
}

TEST_F(LoadingSceneTest, AGoodLoginFillsThePlayerAndEntersTheLobbyAtOnceOnTheNextFrame) {
    // The last round was a tournament round (then Settings' LOGIN restarted the game): the lobby
    // after the sign-in must not take itself for the way back from it.
    StaticVars::s_gameMode = kModeTournament;
    startToChoice();
    ASSERT_TRUE(tester.tap("guest_login"));
    ASSERT_TRUE(http->respond("loginUser", 200, loginAnswer()));
    // This frame takes in the answer: record, promotion list and game mode. The lobby is asked for
    // only by the frame after it.
    tester.frame();
    ASSERT_NE(UserData::getInstance()->getUserPacket(), nullptr);
    EXPECT_EQ(UserData::getInstance()->getUserPacket()->user_id, 7);
    EXPECT_TRUE(StaticVars::s_promotionPacketList.empty());
    EXPECT_EQ(StaticVars::s_gameMode, kModeNormal);
    tester.frame();
    ASSERT_TRUE(askedFor(Destination::Lobby));
    EXPECT_EQ(asked.back().transition, Transition::AtOnce);
    EXPECT_FALSE(scene->isIndicatorShown());
    // The resource-loading schedule has to stop once the lobby is asked for, or it could ask
    // again.
    EXPECT_FALSE(scene->isScheduled(LoadingScene::kResourceLoadingKey));
}

TEST_F(LoadingSceneTest, TheLobbyWaitsForEveryUncachedPictureWhateverItsOutcome) {
    // A picture cached before is not fetched again.
    std::filesystem::create_directories(folder.path() + "data/images");
    // The file is named like the last part of the second promotion's picture URL, which is how the
    // scene recognises it as already downloaded.
    std::ofstream(folder.path() + "data/images/cached.png", std::ios::binary) << pictureBytes();
    const std::string extra =
        R"(,"event_notice":{"id":"5","picture":"https://pics.test/ev/event1.png"},)"
        R"("promotion_packet":{"picture":"https://pics.test/p/promo.png","picture_pop":"https://pics.test/p/pop.png","status":"3"},)"
        R"("promotion_packet2":{"picture":"https://pics.test/p/cached.png","picture_pop":""},)"
        R"("promotion_packet3":{"picture":"https://pics.test/p/..","picture_pop":"https://pics.test/p/"})";
    startToChoice();
    ASSERT_TRUE(tester.tap("guest_login"));
    ASSERT_TRUE(http->respond("loginUser", 200, loginAnswer(extra)));
    tester.frame();
    // Of the seven picture entries, four drop out: one is on disk, one is empty, and two URLs end
    // in ".." or a slash and so give no file name. That leaves 3.
    EXPECT_EQ(scene->getPendingImageCount(), 3);
    std::vector<std::string> pictures;
    for (const std::string& url : http->getSentUrls())
        if (url.find("pics.test") != std::string::npos) pictures.push_back(url);
    EXPECT_EQ(pictures, (std::vector<std::string>{"https://pics.test/ev/event1.png",
                                                  "https://pics.test/p/pop.png",
                                                  "https://pics.test/p/promo.png"}))
        << "the pop-up picture before the picture; cached and nameless ones are not fetched";
    ASSERT_NE(StaticVars::s_eventPacket, nullptr);
    EXPECT_EQ(StaticVars::s_eventPacket->id, 5);
    // Promotions are kept even when their pictures can't be fetched.
    EXPECT_EQ(StaticVars::s_promotionPacketList.size(), 3u);

    // One success and one failure both count as finished, taking the 3 outstanding pictures down
    // to 1.
    ASSERT_TRUE(http->respond("event1.png", 200, pictureBytes()));
    ASSERT_TRUE(http->fail("pop.png"));
    // A full second passes, far more than the one frame the lobby needs when nothing is
    // outstanding.
    tester.advance(1);
    EXPECT_FALSE(askedFor(Destination::Lobby)) << "one picture is still out";
    EXPECT_TRUE(scene->isIndicatorShown());
    // Status 200 with a body that is no picture ends the wait like the others, but must leave no
    // file behind.
    ASSERT_TRUE(http->respond("promo.png", 200, "<html>not found</html>"));
    tester.frame();
    tester.frame();
    EXPECT_TRUE(askedFor(Destination::Lobby));
    EXPECT_FALSE(scene->isIndicatorShown());
    const std::string images = folder.path() + "data/images/";
    EXPECT_TRUE(std::filesystem::exists(images + "event1.png"));
    EXPECT_EQ(readBytes(images + "event1.png"), pictureBytes());
    EXPECT_FALSE(std::filesystem::exists(images + "pop.png"));
    EXPECT_FALSE(std::filesystem::exists(images + "promo.png")) << "a body that is no picture";
    // No temporary file may remain from any of the three downloads, including the failed and the
    // rejected one.
    for (const auto& entry : std::filesystem::directory_iterator(images))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(LoadingSceneTest, ARestoredPurchaseRefreshesThePlayerAndAFailedLogShowsTheAlert) {
    startToChoice();
    ASSERT_EQ(host->count("restoreProduct"), 1u);
    ASSERT_NE(tester.findByName("guest_login"), nullptr) << "the choice does not wait";
    // The restore is answered while the sign-in choice is on screen. The purchase is then reported
    // to the server, whose answer carries the record that refreshes the player.
    host->answerPurchase("{\"orderId\":\"1\"}", "sig", 7);
    ASSERT_TRUE(http->respond("setPaylog", 200, loginAnswer("", 7)));
    tester.frame();
    EXPECT_EQ(audio->effectPlayCount("sounds/buy_success.mp3"), 1);
    EXPECT_EQ(UserData::getInstance()->getUserPacket()->coins, 1200);
    EXPECT_EQ(tester.findByName("dialog"), nullptr);

    host->answerPurchase("{\"orderId\":\"2\"}", "sig", 7);
    // A refusal in a well-formed answer stays silent here, unlike a refused login, which shows the
    // alert; only the failed request further down brings it up.
    ASSERT_TRUE(http->respond("setPaylog", 200, R"({"result_packet":{"status":6,"message":"x"}})"));
    tester.frame();
    EXPECT_EQ(audio->effectPlayCount("sounds/buy_success.mp3"), 1) << "a refusal plays nothing";
    EXPECT_EQ(tester.findByName("dialog"), nullptr);

    host->answerPurchase("{\"orderId\":\"3\"}", "sig", 7);
    ASSERT_TRUE(http->respond("setPaylog", 502, ""));
    tester.frame();
    EXPECT_EQ(dialogText("dialog_title"), "Connection Error!");
}

TEST_F(LoadingSceneTest, ALoginAnswerAfterTheSceneHasGoneIsDropped) {
    startToChoice();
    ASSERT_TRUE(tester.tap("guest_login"));
    // Replaces the loading scene while its login is still out; the frame after it lets the change
    // take effect before the answer arrives.
    tester.run(engine::Scene::create());
    tester.frame();
    ASSERT_TRUE(http->respond("loginUser", 200, loginAnswer()));
    // Long enough for a lobby request to show up, since a live scene makes one within two frames
    // of the answer.
    tester.advance(0.5);
    EXPECT_FALSE(askedFor(Destination::Lobby));
}

TEST_F(LoadingSceneTest, TheSplashShowsTheIntroOnBlackThenFadesIntoTheLoadingScene) {
    tester.run(SplashScene::scene());
    tester.frame();
    engine::Node* splash = tester.findByName("splash_scene");
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->getOpacity(), 255);
    EXPECT_EQ(splash->getColor(), engine::Color3B::BLACK);
    engine::Node* intro = tester.findByName("splash_intro");
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->getPosition(), engine::Vec2(480, 320));
    // The checks bracket the timing: nothing has changed at 0.9 s, the fade is running at 1.1 s,
    // and it is over by 1.7 s. Changing the splash or fade length means moving these steps too.
    tester.advance(0.9);
    EXPECT_EQ(tester.findByName("loading_scene"), nullptr);
    // The server check belongs to the loading scene, so nothing may be sent while the splash is
    // up.
    EXPECT_TRUE(http->getSent().empty());
    tester.advance(0.2);
    EXPECT_TRUE(tester.director()->isInTransition()) << "a fade through black";
    tester.advance(0.6);
    EXPECT_FALSE(tester.director()->isInTransition());
    EXPECT_NE(tester.findByName("loading_scene"), nullptr);
    EXPECT_EQ(tester.findByName("splash_scene"), nullptr);
}

}  // namespace
