// The base layer as a player meets it: dialogs with their texts, buttons, removal order and
// modality; the busy indicator; music and effects obeying the switches; the pending list that
// drops late answers; the shared popup pieces and the built-in profile pictures.
#include "game/common/Common.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/service/FileUtils.h"
#include "engine/ui/Button.h"
#include "game/app/Navigation.h"
#include "game/common/StaticVars.h"
#include "game/net/RequestEnvelope.h"
#include "game/testing/ScreenTest.h"

namespace {

using engine::Button;
using engine::Label;
using engine::Node;
using engine::Sprite;

// Puts a Common layer on a 960 x 640 screen with one button at its centre. Dialogs, dim layers and
// the busy indicator cover that point, so a tap at (480, 320) tells whether the cover is modal:
// `belowTaps` grows only when the tap gets through. Tests drive time and touches through `tester`,
// then look at nodes by name, at the recorded sounds and at the requests sent, which they answer
// themselves.
class CommonTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        layer = show(Common::create());
        below = Button::create("images/CommonImages/btn_gray.png");
        below->setName("below");
        below->setPosition(engine::Vec2(480, 320));
        below->addClickEventListener([this](engine::Ref*) { ++belowTaps; });
        layer->getContentRoot()->addChild(below);
        tester.frame();
    }

    // A missing node comes back as text that names it, so a comparison fails with a readable
    // message instead of using a null pointer.
    std::string textOf(const std::string& name) {
        Node* node = tester.findByName(name);
        return node ? node->getString() : "<missing " + name + ">";
    }

    // Both pointers belong to the scene. A test that runs another scene must not use them
    // afterwards.
    Common* layer = nullptr;
    Button* below = nullptr;
    int belowTaps = 0;
};

TEST_F(CommonTest, ContentRootFillsTheVisibleAreaCentredOnTheLayer) {
    Node* root = layer->getContentRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getParent(), layer);
    EXPECT_EQ(root->getLocalZOrder(), 1);
    EXPECT_EQ(root->getContentSize().width, 960);
    EXPECT_EQ(root->getContentSize().height, 640);
    EXPECT_EQ(root->getPosition(), engine::Vec2(480, 320));
    EXPECT_EQ(layer->getOpacity(), 0) << "the base layer itself is transparent";
    EXPECT_EQ(layer->getSafeArea().size.width, 960);
    ASSERT_TRUE(tester.tap("below"));
    EXPECT_EQ(belowTaps, 1);
}

TEST_F(CommonTest, ContentRootTakesTheSafeAreasSizeWhenTheScreenHasCutOuts) {
    // Left and right are 44 and the bottom is 21; the origin is the lower left corner, hence (44,
    // 21). The fixture's layer was made before the insets were set, so the test creates a second
    // one.
    tester.director()->setSafeAreaInsets({44, 0, 44, 21});
    Common* inset = Common::create();
    EXPECT_EQ(inset->getSafeArea().origin, engine::Vec2(44, 21));
    EXPECT_EQ(inset->getSafeArea().size.width, 960 - 88);
    EXPECT_EQ(inset->getSafeArea().size.height, 640 - 21);
    EXPECT_EQ(inset->getContentRoot()->getContentSize().width, 960 - 88);
    EXPECT_EQ(inset->getContentRoot()->getContentSize().height, 640 - 21);
    // The root is centred on the layer, not on the safe area: the safe area's own middle would be
    // at a height of 21 + 619 / 2 = 330.5.
    EXPECT_EQ(inset->getContentRoot()->getPosition(), engine::Vec2(480, 320)) << "centred";
    EXPECT_EQ(inset->getContentSize().width, 960) << "the layer still covers the screen";
    EXPECT_EQ(inset->getWindowSize().width, 960);
}

TEST_F(CommonTest, AlertShowsItsTextsPopsInAndKeepsTouchesFromWhatLiesBelow) {
    int answers = 0;
    // This form takes no button text, so the button reads "CLOSE". The two flags ask for the icon
    // and for removal after the press.
    layer->showAlert(
        "Connection Error!", "Internet connection is constantly\nrequired.", [&] { ++answers; },
        true, true);
    // Only one frame passes here, because the scale check further down needs the pop-in to have
    // barely begun.
    tester.frame();
    EXPECT_EQ(textOf("dialog_title"), "Connection Error!");
    EXPECT_EQ(textOf("dialog_message"), "Internet connection is constantly\nrequired.");
    EXPECT_EQ(textOf("dialog_button"), "CLOSE");
    ASSERT_NE(tester.findByName("dialog_icon"), nullptr);
    Node* dim = tester.findByName("dialog");
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->getLocalZOrder(), Common::kDialogZOrder);
    EXPECT_EQ(dim->getOpacity(), 127);
    EXPECT_EQ(dim->getContentSize().width, 960);

    auto* title = tester.find<Label>("dialog_title");
    EXPECT_EQ(title->getFontName(), "fonts/Macondo-Regular.ttf");
    EXPECT_EQ(title->getFontSize(), 40);
    EXPECT_EQ(title->getPosition(), engine::Vec2(333, 385));
    // Dark on the light frame, so that it reads.
    auto luminance = [](const engine::Color4B& c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; };
    // The weights add up to 1, so the result runs from 0 to 255 and a value under 100 is darker
    // than a middle gray.
    EXPECT_LT(luminance(title->getTextColor()), 100);
    auto* message = tester.find<Label>("dialog_message");
    EXPECT_EQ(message->getDimensions().width, 560);
    EXPECT_EQ(message->getDimensions().height, 256);

    // The frame pops in: it grows past full size, then settles at 1.
    Node* frame = tester.findByName("dialog_frame");
    EXPECT_LT(frame->getScale(), 0.2f);
    float largest = 0;
    // The largest scale is gathered frame by frame. The overshoot to 1.1 is over before the loop
    // ends, so one long step would show only the final 1.
    for (int i = 0; i < 24; ++i) {
        tester.frame();
        largest = std::max(largest, frame->getScale());
    }
    EXPECT_NEAR(largest, 1.1f, 0.01f);
    EXPECT_FLOAT_EQ(frame->getScale(), 1.0f);
    EXPECT_EQ(frame->getOpacity(), 255);

    // Modal: a tap where the button below sits reaches the dim layer only.
    EXPECT_TRUE(tester.tapAt({480, 320}));
    EXPECT_EQ(belowTaps, 0);
    EXPECT_EQ(answers, 0);
}

TEST_F(CommonTest, AlertButtonClicksDisablesRemovesAndThenCallsBack) {
    bool dialogGoneWhenCalled = false;
    int answers = 0;
    Node* dim = layer->showAlert(
        "Title", "Message", "OK",
        [&] {
            ++answers;
            // The dialog is looked up by name inside the callback, which fixes the order: removal
            // first, then the answer. The pointer `dim` could not be used for this, as its node
            // may be gone by then.
            dialogGoneWhenCalled = tester.findByName("dialog") == nullptr;
        },
        false, true);
    ASSERT_NE(dim, nullptr);
    // Gives the pop-in time to finish, so the button is tapped at its final size and place.
    tester.advance(0.4);
    EXPECT_EQ(tester.findByName("dialog_icon"), nullptr) << "no icon asked for";
    EXPECT_EQ(textOf("dialog_button"), "OK");
    ASSERT_TRUE(tester.tap("dialog_button"));
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(dialogGoneWhenCalled);
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 1);
    ASSERT_TRUE(tester.tap("below")) << "the screen takes touches again";
    EXPECT_EQ(belowTaps, 1);
}

TEST_F(CommonTest, AlertWithoutRemovalStaysModalUntilTheSceneGoes) {
    int answers = 0;
    // The last argument, false, keeps the dialog after the press, as a screen needs when the
    // answer leads to another scene.
    layer->showAlert(
        "Title", "Message", [&] { ++answers; }, true, false);
    tester.advance(0.4);
    ASSERT_TRUE(tester.tap("dialog_button"));
    EXPECT_EQ(answers, 1);
    ASSERT_NE(tester.findByName("dialog"), nullptr) << "kept after the press";
    EXPECT_FALSE(tester.find<Button>("dialog_button")->isEnabled());
    // The result of this tap is left unchecked on purpose: what counts is that the disabled button
    // adds no second answer.
    tester.tap("dialog_button");
    EXPECT_EQ(answers, 1) << "a disabled button answers once";
    EXPECT_TRUE(tester.tapAt({480, 320}));
    EXPECT_EQ(belowTaps, 0) << "still modal";
}

TEST_F(CommonTest, ConnectionErrorStaysAndRestartsAtTheLoadingScene) {
    std::vector<std::string> steps;
    // The observer and the dialog's callback write to the same list, so its order shows which of
    // them ran first.
    Navigation::setObserver([&](const NavigationRequest& request) {
        steps.push_back(destinationName(request.destination));
    });
    // Stands in for the real loading screen; the name is how the test recognises the scene
    // afterwards.
    Navigation::screens().loadingScene = [&] {
        engine::Scene* scene = engine::Scene::create();
        scene->setName("loading");
        return scene;
    };
    layer->showConnectionError([&] { steps.push_back("rewards cleared"); });
    tester.advance(0.4);
    EXPECT_EQ(textOf("dialog_title"), "Connection Error!");
    EXPECT_EQ(textOf("dialog_message"),
              "Internet connection is constantly\nrequired to play this game.");
    EXPECT_EQ(textOf("dialog_button"), "CLOSE");
    EXPECT_NE(tester.findByName("dialog_icon"), nullptr);
    ASSERT_TRUE(tester.tap("dialog_button"));
    // The caller's cleanup must run before the navigation is requested.
    EXPECT_EQ(steps, (std::vector<std::string>{"rewards cleared", "LoadingScene"}));
    EXPECT_NE(tester.findByName("dialog"), nullptr) << "kept until the scene goes";
    // The new scene takes over with the next frame, which is why the dialog could still be found
    // just before.
    tester.frame();
    EXPECT_EQ(tester.scene()->getName(), "loading") << "replaced at once";
    // The observer and the screen table outlive the test, and the observer refers to the local
    // `steps`, so both have to be put back before the function ends.
    Navigation::setObserver(nullptr);
    Navigation::screens() = {};
}

TEST_F(CommonTest, ConfirmationsAnswerTrueOrFalseInTheirRemovalOrder) {
    struct Case {
        const char* what;
        bool givenTexts;  // the form with its own texts removes before it calls back
        const char* button;
        bool expectedAnswer;
        const char* okText;
        const char* cancelText;
    };
    const Case cases[] = {
        {"own texts, OK", true, "dialog_ok", true, "DELETE", "KEEP"},
        {"own texts, cancel", true, "dialog_cancel", false, "DELETE", "KEEP"},
        {"OK/CANCEL, OK", false, "dialog_ok", true, "OK", "CANCEL"},
        {"OK/CANCEL, cancel", false, "dialog_cancel", false, "OK", "CANCEL"},
    };
    // The four cases share one layer and one sound record, so each has to leave no dialog behind
    // for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<bool> answers;
        bool dialogShownWhenCalled = false;
        auto callback = [&](bool ok) {
            answers.push_back(ok);
            dialogShownWhenCalled = tester.findByName("dialog") != nullptr;
        };
        // The two forms differ in more than their texts: the one given its own texts removes the
        // dialog and then calls back, the short one calls back while the dialog is still up.
        Node* dim = c.givenTexts ? layer->showConfirm("Delete?", "Really?", c.okText, c.cancelText,
                                                      callback, true)
                                 : layer->showConfirm("Delete?", "Really?", callback, true);
        ASSERT_NE(dim, nullptr);
        tester.advance(0.4);
        EXPECT_EQ(textOf("dialog_ok"), c.okText);
        EXPECT_EQ(textOf("dialog_cancel"), c.cancelText);
        EXPECT_EQ(tester.findByName("dialog_icon"), nullptr);
        EXPECT_GT(tester.findByName("dialog_ok")->getPositionX(),
                  tester.findByName("dialog_cancel")->getPositionX());
        EXPECT_TRUE(tester.find<Button>("dialog_ok")->getTitleLabel()->isOutlined());
        EXPECT_TRUE(tester.tapAt({480, 320}));
        EXPECT_EQ(belowTaps, 0) << "modal";

        ASSERT_TRUE(tester.tap(c.button));
        // Stops the test if there is no answer, as the next line reads the first element.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], c.expectedAnswer);
        // Own texts: `givenTexts` is true, so the dialog must already be gone. OK/CANCEL: it is
        // false, so the dialog must still be there.
        EXPECT_EQ(dialogShownWhenCalled, !c.givenTexts);
        EXPECT_EQ(tester.findByName("dialog"), nullptr) << "removed in the end";
    }
    // One click for each of the four cases; the taps on the dimmed area make no sound.
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 4);
}

TEST_F(CommonTest, ConfirmationKeptOnScreenTakesOneAnswer) {
    std::vector<bool> answers;
    layer->showConfirm(
        "Title", "Message", [&](bool ok) { answers.push_back(ok); }, false);
    tester.advance(0.4);
    ASSERT_TRUE(tester.tap("dialog_ok"));
    ASSERT_NE(tester.findByName("dialog"), nullptr);
    EXPECT_FALSE(tester.find<Button>("dialog_ok")->isEnabled());
    // Pressing one button disables both. Otherwise a dialog that stays up could answer true and
    // then false.
    EXPECT_FALSE(tester.find<Button>("dialog_cancel")->isEnabled());
    tester.tap("dialog_cancel");
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(CommonTest, OneModalIndicatorAtATimeThatAnimatesUntilStopped) {
    layer->stopIndicator();  // nothing shown: nothing happens
    layer->startIndicator();
    // The second start must not add another indicator; the single stop further down is then enough
    // to clear the screen.
    layer->startIndicator();
    tester.frame();
    EXPECT_EQ(tester.findAllByName("indicator").size(), 1u);
    EXPECT_TRUE(layer->isIndicatorShown());
    Node* indicator = tester.findByName("indicator");
    EXPECT_EQ(indicator->getParent(), layer->getContentRoot());
    EXPECT_EQ(indicator->getLocalZOrder(), Common::kIndicatorZOrder);
    EXPECT_EQ(indicator->getPosition(), engine::Vec2(480, 320));
    EXPECT_EQ(static_cast<Sprite*>(indicator)->getResourceName(), "l_bg.png");

    auto* spinner = tester.find<Sprite>("indicator_animation");
    ASSERT_NE(spinner, nullptr);
    auto* frames = engine::SpriteFrameCache::getInstance();
    EXPECT_EQ(spinner->getSpriteFrame(), frames->findSpriteFrame("loading_01.png"));
    // At 0.1 seconds a picture, 0.55 seconds falls in the middle of the sixth, so a small timing
    // error does not change the result.
    tester.advance(0.55);
    EXPECT_EQ(spinner->getSpriteFrame(), frames->findSpriteFrame("loading_06.png"));
    // Twelve pictures of 0.1 seconds make one full round, which ends on the same picture.
    tester.advance(1.2);
    EXPECT_EQ(spinner->getSpriteFrame(), frames->findSpriteFrame("loading_06.png"))
        << "it loops over the twelve frames";

    EXPECT_TRUE(tester.tapAt({480, 320}));
    EXPECT_EQ(belowTaps, 0) << "the indicator is modal";
    layer->stopIndicator();
    tester.frame();
    EXPECT_EQ(tester.findByName("indicator"), nullptr);
    EXPECT_FALSE(layer->isIndicatorShown());
    ASSERT_TRUE(tester.tap("below"));
    EXPECT_EQ(belowTaps, 1) << "the modal listener went with the indicator";
}

TEST_F(CommonTest, MusicAndEffectsObeyThePlayersSwitches) {
    // These values are shared by the whole process, so the test sets what it relies on and puts it
    // back at the end.
    StaticVars::backgroundMusic.clear();
    StaticVars::s_bgmVolume = 0.7f;
    // Absent switches read as on.
    Common::playEffectSound("sounds/click.mp3");
    Common::playEffectSound("");
    EXPECT_EQ(audio->getPlayedEffects(), std::vector<std::string>{"sounds/click.mp3"});
    // The last recorded call is still the click, since the empty name added none.
    const auto& effect = audio->getCalls().back();
    EXPECT_EQ(effect.pitch, 1);
    EXPECT_EQ(effect.pan, 0);
    EXPECT_EQ(effect.gain, 1);
    EXPECT_FALSE(effect.loop);

    // An empty name means the music chosen last, and here none has been chosen.
    Common::playBackgroundMusic("");
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << "no music chosen yet";
    Common::playBackgroundMusic("sounds/bgm_main.mp3");
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(audio->isBackgroundMusicLooping());
    EXPECT_EQ(audio->getBackgroundMusicFile(), "sounds/bgm_main.mp3");
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.7f);

    store().setBoolForKey("isSoundOn", false);
    store().setBoolForKey("isMusicOn", false);
    audio->stopBackgroundMusic();
    // Cleared after the stop, so that the list can hold only what the two play calls add.
    audio->clearCalls();
    Common::playEffectSound("sounds/click.mp3");
    Common::playBackgroundMusic("sounds/bgm_main1.mp3");
    EXPECT_TRUE(audio->getCalls().empty()) << "nothing reaches the audio engine";
    EXPECT_EQ(StaticVars::backgroundMusic, "sounds/bgm_main1.mp3") << "the choice is remembered";

    store().setBoolForKey("isMusicOn", true);
    // A volume other than the starting 0.7 proves that the value is read when the music starts.
    StaticVars::s_bgmVolume = 0.5f;
    // Plays the piece that was chosen while the switch was off.
    Common::playBackgroundMusic("");
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->getBackgroundMusicFile(), "sounds/bgm_main1.mp3");
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.5f);
    StaticVars::s_bgmVolume = 0.7f;
    StaticVars::backgroundMusic.clear();
}

TEST_F(CommonTest, SharedButtonsClickDisableThemselvesAndCallBack) {
    int continued = 0, closed = 0;
    Button* next = Common::createContinueButton([&] { ++continued; });
    next->setPosition(engine::Vec2(200, 100));
    Button* close = Common::createCloseButton([&] { ++closed; });
    close->setPosition(engine::Vec2(900, 600));
    layer->getContentRoot()->addChild(next);
    layer->getContentRoot()->addChild(close);
    tester.frame();
    EXPECT_EQ(textOf("continue_button"), "CONTINUE");
    EXPECT_EQ(next->getTitleFontSize(), 34);
    EXPECT_EQ(next->getNormalImageName(), "images/CommonImages/btn_purple.png");
    EXPECT_EQ(close->getNormalImageName(), "images/CommonImages/btn_close.png");
    EXPECT_FLOAT_EQ(close->getZoomScale(), -0.1f);
    ASSERT_TRUE(tester.tap("continue_button"));
    ASSERT_TRUE(tester.tap("close_button"));
    // Unlike a dialog's button, these stay on screen after the press. The second taps find them
    // disabled, so the counters stay at 1 and only two clicks sound.
    tester.tap("continue_button");
    tester.tap("close_button");
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 2);
}

// The back key (Escape on a desktop) closes the top popup as its close button would: the
// dialog over a popup first, then the popup; a dim layer keeps it from what lies below, and a
// screen's own back handler hears it only once no popup is left.
TEST_F(CommonTest, TheBackKeyClosesTheTopPopupOnlyAsItsButtonWould) {
    // Each press in this test returns true, so the counters, not the result, tell who took the
    // key.
    auto back = [] {
        return engine::Director::getInstance()->getEventDispatcher()->keyPressed(
            engine::KeyCode::Back);
    };
    int screenBacks = 0;
    // The handler belongs to the layer under the popups, so its counter moves only when nothing
    // above keeps the key.
    Common::onBackKey(layer, [&] {
        ++screenBacks;
        return true;
    });
    // A popup: dim layer, close button on it.
    int closed = 0;
    engine::LayerColor* popup = Common::createDimLayer();
    popup->setName("popup");
    Button* close = Common::createCloseButton([&] {
        ++closed;
        // The popup is removed from inside its own button's handler, as a real close button would
        // do it.
        tester.findByName("popup")->removeFromParent();
    });
    popup->addChild(close);
    layer->addChild(popup, 100);
    // Over it, a confirmation: the back key is its cancel.
    std::vector<bool> answers;
    layer->showConfirm(
        "Leave?", "Sure?", [&](bool ok) { answers.push_back(ok); }, true);
    tester.frame();

    EXPECT_TRUE(back());
    // The key gives the confirmation's cancel answer, false, and the popup underneath has not
    // heard it.
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    EXPECT_EQ(closed, 0);
    tester.frame();
    EXPECT_EQ(tester.findByName("dialog"), nullptr);
    EXPECT_TRUE(back());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(screenBacks, 0);
    EXPECT_TRUE(back());
    EXPECT_EQ(screenBacks, 1) << "no popup left: the screen's own handler";

    // An alert's only button; while the indicator runs, nothing below hears the key.
    int alerted = 0;
    layer->showAlert(
        "T", "M", [&] { ++alerted; }, false, true);
    // No frame has passed since the alert was shown, so the key has to work before the pop-in has
    // finished.
    EXPECT_TRUE(back());
    EXPECT_EQ(alerted, 1);
    layer->startIndicator();
    // The indicator has no button to press; it simply keeps the key, so `screenBacks` stays at 1.
    EXPECT_TRUE(back());
    EXPECT_EQ(screenBacks, 1) << "the busy indicator keeps the key";
    layer->stopIndicator();
    // A disabled close button lets the key through to its dim layer, which keeps it.
    engine::LayerColor* stuck = Common::createDimLayer();
    Button* dead = Common::createCloseButton([&] { ++closed; });
    // `closed` is 1 from the popup above. If the disabled button reacted, it would become 2.
    dead->setEnabled(false);
    stuck->addChild(dead);
    layer->addChild(stuck, 100);
    EXPECT_TRUE(back());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(screenBacks, 1);
}

TEST_F(CommonTest, DimLayerIsModalAndTheListenerGoesWithIt) {
    engine::LayerColor* dim = Common::createDimLayer(100);
    EXPECT_EQ(dim->getOpacity(), 100);
    layer->addChild(dim, 1000);
    tester.frame();
    EXPECT_TRUE(tester.tapAt({480, 320}));
    EXPECT_EQ(belowTaps, 0);
    // Nothing else is cleaned up here: removing the node must be enough to free the touches below
    // it.
    dim->removeFromParent();
    tester.frame();
    ASSERT_TRUE(tester.tap("below"));
    EXPECT_EQ(belowTaps, 1);
}

// A screen that sends one request whose answer touches it.
engine::HttpRequest* sendFrom(Common* screen, bool registered, int& answers) {
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setUrl("http://127.0.0.1:8080/Ovantis/user_new/getGameInfo?playInfo=00");
    // The callback holds a bare pointer to the screen, so it must not run once the screen is
    // destroyed. Registering the request is what ensures that.
    request->setResponseCallback([screen, &answers](engine::HttpClient*, engine::HttpResponse*) {
        ++answers;
        screen->stopIndicator();
    });
    // Comes before the send, as in downloadPicture, so the answer finds the request already
    // listed.
    if (registered) screen->addPendingRequest(request);
    engine::HttpClient::getInstance()->sendImmediate(request);
    return request;
}

TEST_F(CommonTest, PendingRequestsAnswerWhileTheScreenIsUpAndAreDroppedOnceItLeaves) {
    int answers = 0;
    sendFrom(layer, true, answers);
    EXPECT_EQ(layer->getPendingRequestCount(), 1u);
    ASSERT_TRUE(http->respond("getGameInfo", 200, "{}"));
    tester.frame();
    EXPECT_EQ(answers, 1) << "an answer in time reaches its handler";

    sendFrom(layer, true, answers);
    // `layer` is no longer valid from here on; the two frames let the change of scene finish
    // before the answer is given.
    tester.run(engine::Scene::create());  // the screen goes (and is destroyed)
    tester.frame();
    tester.frame();
    // The request can still be answered after its screen has gone, so the unchanged count means
    // that the answer was dropped, not that none came.
    ASSERT_TRUE(http->respond("getGameInfo", 200, "{}"));
    tester.frame();
    EXPECT_EQ(answers, 1) << "the late answer is dropped";
}

TEST_F(CommonTest, EnvelopedRequestsOfAScreenAreSentAtOnceAndDroppedOnceItLeaves) {
    int answers = 0;
    auto handler = [&](engine::HttpClient*, engine::HttpResponse*) { ++answers; };
    // The parts are handed over separately; sendRequest builds the address and registers the
    // request itself, with no call to addPendingRequest here.
    layer->sendRequest("/user_new/getGameInfo", "?playInfo=", "17::1::0::3::1.33.1.2", handler);
    ASSERT_EQ(http->getSent().size(), 1u);
    EXPECT_FALSE(http->getSent()[0].queued);
    // Compared with what RequestEnvelope builds from the same parts, so the test does not depend
    // on how the envelope looks.
    EXPECT_EQ(http->getSentUrls()[0],
              RequestEnvelope::url("/user_new/getGameInfo", "?playInfo=", "17::1::0::3::1.33.1.2"));
    EXPECT_EQ(layer->getPendingRequestCount(), 1u);
    // Only one request is waiting, so no part of its address is needed to pick it out.
    ASSERT_TRUE(http->respond("", 200, "{}"));
    tester.frame();
    EXPECT_EQ(answers, 1);

    layer->sendRequest("/user_new/resetBonusTime", "?resetInfo=", "17", handler);
    tester.run(engine::Scene::create());
    tester.frame();
    ASSERT_TRUE(http->respond("resetBonusTime", 200, "{}"));
    tester.frame();
    EXPECT_EQ(answers, 1) << "the late answer is dropped";
}

TEST_F(CommonTest, PendingRequestsOfAPopupAreCutWhenItIsRemoved) {
    int answers = 0;
    // The popup is a Common with a pending list of its own. The screen beneath it stays up, so
    // only the popup's removal can cut the request.
    Common* popup = Common::create();
    layer->addChild(popup, 1000);
    tester.frame();
    sendFrom(popup, true, answers);
    popup->removeFromParent();
    tester.frame();
    ASSERT_TRUE(http->respond("", 200, "{}"));
    tester.frame();
    EXPECT_EQ(answers, 0);
    // The button sits in the layer's content root, and the search upwards ends at the layer. A
    // null node has no owner.
    EXPECT_EQ(Common::ownerOf(below), layer);
    EXPECT_EQ(Common::ownerOf(nullptr), nullptr);
}

// The bytes of a real picture of the asset folder.
std::string pictureBytes() {
    // A real picture is needed because a body that does not read as one is not saved.
    return engine::FileUtils::getInstance()->getStringFromFile("images/CommonImages/nopic.png");
}

TEST_F(CommonTest, ProfilePictureIsFetchedOnceFromTheServerAndShownAtItsSize) {
    // The base address is shared by the whole process, so it is set back to "" at the end.
    RequestEnvelope::setBaseUrl("http://127.0.0.1:9/Ovantis/");
    Sprite* picture = Sprite::create("images/CommonImages/nopic.png");
    // loadProfileImage is given no screen. The sprite has to be in the layer's tree for the
    // request to land in that layer's list.
    layer->getContentRoot()->addChild(picture);
    loadProfileImage(7, picture, 80);
    ASSERT_EQ(http->getSentUrls(),
              std::vector<std::string>{"http://127.0.0.1:9/Ovantis/images/profile/p_7"});
    EXPECT_FALSE(http->getSent()[0].queued) << "sent at once";
    EXPECT_EQ(layer->getPendingRequestCount(), 1u) << "registered with the screen";
    ASSERT_TRUE(http->respond("p_7", 200, pictureBytes()));
    tester.frame();
    const std::string saved = folder.path() + "data/images/profile/p_7";
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(saved));
    EXPECT_EQ(picture->getTextureName(), saved);
    EXPECT_EQ(picture->getContentSize().width, 50);
    // The frame is always 50 wide, so a wanted size of 80 becomes a scale of 1.6, and the 100
    // asked for below becomes 2.
    EXPECT_FLOAT_EQ(picture->getScale(), 80.0f / 50);

    Sprite* again = Sprite::create();
    layer->getContentRoot()->addChild(again);
    loadProfileImage(7, again, 100);
    EXPECT_EQ(http->getSent().size(), 1u) << "the saved copy is used";
    EXPECT_EQ(again->getTextureName(), saved);
    EXPECT_FLOAT_EQ(again->getScale(), 2.0f);
    // Player 8 has no saved picture, so a request would have been sent if the missing sprite were
    // not noticed.
    loadProfileImage(8, nullptr, 100);
    EXPECT_EQ(http->getSent().size(), 1u) << "no sprite: nothing";
    RequestEnvelope::setBaseUrl("");
}

TEST_F(CommonTest, ProfilePictureAnswersThatAreNoPictureOrComeTooLateLeaveNoFile) {
    Sprite* picture = Sprite::create("images/CommonImages/nopic.png");
    layer->getContentRoot()->addChild(picture);
    loadProfileImage(3, picture, 80);
    // Status 200 with a body that is no picture; the next answer is the reverse, a real picture
    // with status 404. Each condition is thus tested alone.
    ASSERT_TRUE(http->respond("p_3", 200, "<html>temporarily unavailable</html>"));
    loadProfileImage(4, picture, 80);
    ASSERT_TRUE(http->respond("p_4", 404, pictureBytes()));
    tester.frame();
    auto* files = engine::FileUtils::getInstance();
    EXPECT_FALSE(files->isFileExist(folder.path() + "data/images/profile/p_3"));
    EXPECT_FALSE(files->isFileExist(folder.path() + "data/images/profile/p_4"));
    EXPECT_EQ(picture->getResourceName(), "images/CommonImages/nopic.png") << "unchanged";

    loadProfileImage(5, picture, 80);
    tester.run(engine::Scene::create());
    tester.frame();
    tester.frame();
    // This answer would be saved if the screen were still up, so the missing file can only come
    // from the dropped answer.
    ASSERT_TRUE(http->respond("p_5", 200, pictureBytes()));
    tester.frame();
    EXPECT_FALSE(files->isFileExist(folder.path() + "data/images/profile/p_5"))
        << "the screen had gone: the answer was dropped";
}

}  // namespace
