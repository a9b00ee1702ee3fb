// The application's lifecycle on the headless backend: the launch on a first and a later run,
// the design resolution, and the return from the background (restart, countdowns, the running
// round's catch-up) on a virtual clock.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/account/UserData.h"
#include "game/app/AppDelegate.h"
#include "game/app/Navigation.h"
#include "game/common/Common.h"
#include "game/net/NativeHelper.h"
#include "game/net/ResponsePacket.h"
#include "game/round/GameScene.h"
#include "game/round/test/RoundTestSupport.h"
#include "game/testing/ScreenTest.h"
#include "host/testing/ScriptedHost.h"

namespace {

// A stand-in round layer: tagged as the round is, it notes when each number is called.
class RecordingRound : public Common {
public:
    // The tag alone does not make a round here: runScreen(false) puts the same tag on a plain
    // Common, and only the dynamic type then tells the two apart.
    static RecordingRound* create() {
        auto* round = engine::makeAutoreleased<RecordingRound>();
        round->init();
        round->setTag(Navigation::kRoundTag);
        return round;
    }
    // Seconds from the return to the foreground (backAt) to each call, in the order the calls
    // came, so the size is also the number of numbers caught up.
    std::vector<double> calls;
};

// The hooks set here are static and two of them capture the fixture: restarts are seen through the
// navigation observer, caught-up numbers through the round functions. The app is not launched in
// SetUp; a test either launches it or hands it to the director as its delegate, so that going away
// and coming back reach it.
class AppDelegateTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        NativeHelper::setHost(std::make_unique<host::ScriptedHost>());
        // A restart is recognised by the request for the loading scene. A launch leads to that
        // scene too, so the tests that read this count do not launch the app.
        Navigation::setObserver([this](const NavigationRequest& r) {
            if (r.destination == Destination::LoadingScene) ++restarts;
        });
        // The first function decides whether a child is a round and gives null for any other type;
        // the second stands for calling one number. Together they let the catch-up run without a
        // real GameScene.
        AppDelegate::setRoundCatchUp(
            {[](engine::Node* child) -> Common* { return dynamic_cast<RecordingRound*>(child); },
             [this](Common* round) {
                 // The cast relies on the first function having let only a RecordingRound through.
                 // The time is taken from the monotonic clock, so setting the wall clock in a test
                 // does not distort it.
                 static_cast<RecordingRound*>(round)->calls.push_back(
                     tester.clock().monotonicSeconds() - backAt);
             }});
    }
    // The observer and the catch-up functions hold `this`, so they must be cleared before the
    // fixture is destroyed; otherwise a later test could call into a dead object. The base class
    // is torn down last, in the reverse of SetUp.
    void TearDown() override {
        AppDelegate::setRoundCatchUp({});
        Navigation::setObserver(nullptr);
        Navigation::screens() = {};
        NativeHelper::setHost(nullptr);
        // A launch turns this static texture setting on, and it would otherwise carry over into
        // the next test.
        engine::Texture2D::setPVRImagesHavePremultipliedAlpha(false);
        ScreenTest::TearDown();
    }

    // A running scene (a round, or a screen that is none) and a signed-in player.
    Common* runScreen(bool round) {
        Common* layer = round ? RecordingRound::create() : Common::create();
        if (!round) layer->setTag(Navigation::kRoundTag);  // a screen with the tag, but no round
        show(layer);
        // The countdowns arrive as strings of seconds, a day for the bonus and an hour for the
        // tournament. Each call of runScreen refreshes them, so a test that loops over cases
        // starts from full countdowns each time.
        engine::RefPtr<ResponsePacket> packet = ResponsePacket::create(
            R"({"result_packet":{"status":0,"message":""},"user_packet":{"user_id":"3",)"
            R"("bonus_date":"86400","tournament_rest_time":"3600"}})");
        UserData::getInstance()->refreshWithResponsePacket(packet.get());
        // Without a launch the director has no link to this app yet, and the background and
        // foreground events would not reach it.
        tester.director()->setAppDelegate(&app);
        return layer;
    }
    // Away for `seconds` (the wall clock moves, no frame runs), then back.
    void away(double seconds) {
        tester.enterBackground();
        tester.clock().advance(seconds);
        // Taken after the absence and before the return, so the recorded call times count from the
        // moment the player is back. Setting it after enterForeground would leave the previous
        // value in place for a call made during the return itself.
        backAt = tester.clock().monotonicSeconds();
        tester.enterForeground();
    }
    float bonus() const { return UserData::getInstance()->getUserPacket()->bonus_date; }
    float tournament() const {
        return UserData::getInstance()->getUserPacket()->tournament_rest_time;
    }

    AppDelegate app;
    // Counts up over the whole test; a test with several returns sets it back to 0 itself.
    int restarts = 0;
    double backAt = 0;
};

TEST_F(AppDelegateTest, AFirstRunSetsTheSwitchesAndLaunchesIntoTheLoadingScene) {
    // The frames must be missing beforehand, or finding them after the launch would prove nothing
    // about the launch having loaded them.
    ASSERT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("ball_1.png"), nullptr);
    ASSERT_TRUE(tester.launch(app));
    engine::Director* director = tester.director();
    EXPECT_EQ(director->getViewName(), "Ovantis");
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_TRUE(engine::Texture2D::getPVRImagesHavePremultipliedAlpha());
    // The reads below pass the opposite of the expected value as the default, so a switch that was
    // not stored would fail the check instead of passing by its default.
    EXPECT_EQ(store().getIntegerForKey("playcount"), 1);
    EXPECT_TRUE(store().getBoolForKey("isMusicOn", false));
    EXPECT_TRUE(store().getBoolForKey("isSoundOn", false));
    EXPECT_TRUE(store().getBoolForKey("isNotificationOn", false));
    EXPECT_FALSE(store().getBoolForKey("didTutorial", true));
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
    EXPECT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("ball_1.png"), nullptr);
    EXPECT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("l_bg.png"), nullptr);
    std::vector<std::string> preloaded;
    // Only the effect preloads are compared, in order; other audio calls made during the launch,
    // such as setting volumes, do not matter here.
    for (const auto& call : audio->getCalls())
        if (call.what == "preloadEffect") preloaded.push_back(call.file);
    EXPECT_EQ(preloaded, (std::vector<std::string>{
                             "sounds/buy_success.mp3", "sounds/click.mp3", "sounds/levelup.mp3",
                             "sounds/open_chest.mp3", "sounds/ranked.mp3", "sounds/rewards.mp3",
                             "sounds/collection_rewards.mp3", "sounds/card_select.mp3"}));

    // The loading scene and its request are looked for only after a frame has run. Exactly one
    // request is expected, the maintenance check.
    tester.frame();
    ASSERT_NE(tester.findByName("loading_scene"), nullptr) << tester.dumpTree();
    ASSERT_EQ(http->getSentUrls().size(), 1u);
    EXPECT_NE(http->getSentUrls()[0].find("/notice/checkMaintainanceData"), std::string::npos);

    // The settings were flushed: a fresh read of the file sees them.
    engine::UserDefault::destroyInstance();
    EXPECT_EQ(store().getIntegerForKey("playcount"), 1);
}

// A stored play count marks a later run: it is raised by one (4 becomes 5) and the first-run
// defaults are not written. The volumes come from the two switches separately, 0.7 for music and
// 1.0 for effects when on, 0 when off.
TEST_F(AppDelegateTest, ALaterRunCountsOnAndTheVolumesFollowEachSwitch) {
    struct Case {
        const char* what;
        int stored;
        // With -1 the key is not written at all, which is a different case from a stored false: a
        // later run reads a missing switch as off, whereas a first run stores it as on.
        int music, sound;  // -1 absent, else the stored switch
        float musicVolume, effectsVolume;
    };
    const Case cases[] = {{"music off", 4, 0, 1, 0.0f, 1.0f},
                          {"sound off", 9, 1, 0, 0.7f, 0.0f},
                          {"switches absent: off at launch", 1, -1, -1, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case launches the same app again, so the director is emptied and given the backend
        // anew, and the settings instance is dropped so that the case's values go into a freshly
        // read store.
        tester.director()->reset();
        tester.director()->setViewHost(&tester.backend());
        engine::UserDefault::destroyInstance();
        store().setIntegerForKey("playcount", c.stored);
        if (c.music >= 0) store().setBoolForKey("isMusicOn", c.music == 1);
        if (c.sound >= 0) store().setBoolForKey("isSoundOn", c.sound == 1);
        store().deleteValueForKey("didTutorial");
        ASSERT_TRUE(tester.launch(app));
        EXPECT_EQ(store().getIntegerForKey("playcount"), c.stored + 1);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.musicVolume);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.effectsVolume);
        // A first run stores false under this key. It was deleted above, so reading back the
        // default of true shows that the launch left it alone.
        EXPECT_TRUE(store().getBoolForKey("didTutorial", true)) << "no first-run defaults";
        // The switches are removed and the removal flushed because the next case rereads the file;
        // without this the last case would find the switches of the one before it instead of none.
        store().deleteValueForKey("isMusicOn");
        store().deleteValueForKey("isSoundOn");
        store().flush();
    }
}

TEST_F(AppDelegateTest, TheDesignGrowsAlongOneSideToTheScreensAspect) {
    struct Case {
        engine::Size visible, design;
    };
    // The base is 960x640, an aspect of 1.5. A wider screen keeps the height of 640 and widens:
    // 1280/720 * 640 = 1137.78. A narrower one keeps the width of 960 and grows taller: 1024x768
    // gives 960 * 768/1024 = 720, and the upright 640x960 gives 1440.
    const Case cases[] = {{{1280, 720}, {1280.0f / 720 * 640, 640}},
                          {{1024, 768}, {960, 720}},
                          {{960, 640}, {960, 640}},
                          {{2400, 1080}, {2400.0f / 1080 * 640, 640}},
                          {{640, 960}, {960, 1440}}};
    for (const Case& c : cases) {
        engine::Size got = AppDelegate::designSizeFor(c.visible);
        EXPECT_NEAR(got.width, c.design.width, 0.01) << c.visible.width << "x" << c.visible.height;
        EXPECT_NEAR(got.height, c.design.height, 0.01);
    }
    EXPECT_NEAR(AppDelegate::designSizeFor({1280, 720}).width, 1137.78, 0.01);

    // The same rule through a real launch, on a tester of its own because the fixture's window has
    // another size. Equal visible and design sizes mean that no edge of the design falls outside
    // the window.
    engine::SceneTester wide({1280, 720});
    ASSERT_TRUE(wide.launch(app));
    EXPECT_NEAR(wide.director()->getWinSize().width, 1137.78, 0.01);
    EXPECT_EQ(wide.director()->getVisibleSize(), wide.director()->getWinSize())
        << "nothing cropped";
}

// A window resized under a screen: the screen keeps the layout it was built with, drawn whole
// (a button laid out 108 in from the old right edge would otherwise be cut at the new one); the
// next screen is laid out for the new window. The director tells the app of the new frame.
TEST_F(AppDelegateTest, AResizedWindowShowsTheScreenWholeAndLaysTheNextOneOut) {
    // 1136x640 is wider than 1.5, so the design takes the window's size unchanged and the scale
    // starts at 1, which keeps the numbers below easy to follow.
    engine::SceneTester window({1136, 640});
    ASSERT_TRUE(window.launch(app));
    engine::Director* director = window.director();
    ASSERT_NE(director->getRunningScene(), nullptr);
    // The frame point of the design's corners: both within the window, nothing cut.
    auto corner = [&](float x, float y) {
        // The scaled design is centred in the frame, so a design larger than the frame gives a
        // negative low corner. At 1000x700 the width allows a scale of 1000/1136 = 0.88, leaving
        // bars of about 68 above and below; filling the height instead (1.09) would push the left
        // edge to about -121.
        const float sx = director->getScaleX(), sy = director->getScaleY();
        const engine::Size& frame = director->getFrameSize();
        const engine::Size& design = director->getWinSize();
        return engine::Vec2((frame.width - design.width * sx) / 2 + x * sx,
                            (frame.height - design.height * sy) / 2 + y * sy);
    };
    // One frame that is only narrower, one that is narrower but taller, and one that is only
    // wider, so that both the width and the height get to be the limiting side.
    const engine::Size frames[] = {{960, 640}, {1000, 700}, {1400, 640}};
    for (const engine::Size& frame : frames) {
        // The director gets the new frame first and the app is told afterwards, since the app fits
        // the running screen to the frame the director holds.
        director->setFrameSize(frame);
        app.applicationScreenSizeChanged(static_cast<int>(frame.width),
                                         static_cast<int>(frame.height));
        EXPECT_EQ(director->getWinSize(), engine::Size(1136, 640)) << frame.width;
        EXPECT_EQ(director->getVisibleSize(), director->getWinSize()) << "the whole design shows";
        const engine::Vec2 low = corner(0, 0), high = corner(1136, 640);
        EXPECT_GE(low.x, -0.01f) << frame.width;
        EXPECT_GE(low.y, -0.01f) << frame.width;
        EXPECT_LE(high.x, frame.width + 0.01f) << frame.width;
        EXPECT_LE(high.y, frame.height + 0.01f) << frame.width;
    }
    // A 4:3 window calls for a 960x720 design, but the running screen was laid out for 1136x640,
    // so the new design must wait until navigation replaces the screen.
    director->setFrameSize({1024, 768});
    app.applicationScreenSizeChanged(1024, 768);
    EXPECT_EQ(director->getWinSize(), engine::Size(1136, 640)) << "until the next scene";
    Navigation::goToLoadingScene();
    EXPECT_EQ(director->getWinSize(), engine::Size(960, 720)) << "the next scene's design";
    EXPECT_NEAR(director->getVisibleSize().width, 960, 0.01) << "nothing cropped";
    EXPECT_NEAR(director->getVisibleSize().height, 720, 0.01);
    // Lets the new scene become the running one; its first child must have been built with the new
    // design size, not merely be shown at it.
    window.advance(0.1);
    const engine::Size laidOut =
        director->getRunningScene()->getChildren().front()->getContentSize();
    EXPECT_NEAR(laidOut.width, 960, 0.01) << "laid out for the window";
    EXPECT_NEAR(laidOut.height, 720, 0.01);
}

TEST_F(AppDelegateTest, GoingAwayStoresTheMomentAndStopsTheLoopAndTheSound) {
    runScreen(false);
    // The virtual wall clock stands still unless the test moves it, so the stored moment can be
    // compared exactly.
    const int64_t now = engine::Clock::get().wallSeconds();
    tester.enterBackground();
    EXPECT_DOUBLE_EQ(store().getDoubleForKey("time_from_background", -1), static_cast<double>(now));
    EXPECT_FALSE(tester.director()->isAnimating());
    EXPECT_TRUE(audio->areEffectsPaused());
    engine::UserDefault::destroyInstance();
    EXPECT_DOUBLE_EQ(store().getDoubleForKey("time_from_background", -1), static_cast<double>(now))
        << "flushed";
    tester.enterForeground();
    EXPECT_TRUE(tester.director()->isAnimating());
    EXPECT_FALSE(audio->areEffectsPaused());
    // Coming back overwrites the stamp with -1 instead of deleting the key; the default of 0 given
    // here tells the two apart. That is what keeps a second return from counting the same absence
    // twice.
    EXPECT_DOUBLE_EQ(store().getDoubleForKey("time_from_background", 0), -1) << "consumed";
}

// An absence of up to 300 s is caught up: the countdowns drop by it, and a round calls one number
// per full 5 s away, 0.3 s apart. So 12 s gives 2 numbers and the indicator stays for 0.6 s; 300 s
// gives 60 numbers and 18 s.
TEST_F(AppDelegateTest, ComingBackRestartsAfterFiveMinutesOrCatchesTheRoundUp) {
    struct Case {
        const char* what;
        bool round;
        double seconds;
        bool restart;
        int calls;
        double indicatorUntil;
    };
    const Case cases[] = {{"300 s in a round", true, 300, false, 60, 18.0},
                          {"301 s in a round", true, 301, true, 0, 0},
                          {"4 s in a round", true, 4, false, 0, 0},
                          {"12 s in a round", true, 12, false, 2, 0.6},
                          {"100 s in the lobby", false, 100, false, 0, 0},
                          {"a day and two minutes", true, 86400 + 120, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restarts = 0;
        Common* screen = runScreen(c.round);
        away(c.seconds);
        EXPECT_EQ(restarts, c.restart ? 1 : 0);
        EXPECT_TRUE(tester.director()->isAnimating());
        // On a restart the countdowns keep their old values.
        EXPECT_FLOAT_EQ(bonus(), c.restart ? 86400.0f : static_cast<float>(86400 - c.seconds));
        EXPECT_FLOAT_EQ(tournament(), c.restart ? 3600.0f : static_cast<float>(3600 - c.seconds));
        if (!c.round || c.restart) {
            EXPECT_FALSE(screen->isIndicatorShown());
            continue;
        }
        auto* round = static_cast<RecordingRound*>(screen);
        EXPECT_TRUE(round->isIndicatorShown());
        if (c.indicatorUntil > 0) {
            // Checks the indicator 0.05 s before and 0.05 s after its expected end; for 12 s away
            // that is at 0.55 s and 0.65 s after the return.
            tester.advance(c.indicatorUntil - 0.05);
            EXPECT_TRUE(round->isIndicatorShown());
            tester.advance(0.1);
        } else {
            tester.frame();  // starts and stops at once
        }
        EXPECT_FALSE(round->isIndicatorShown());
        // A further second would bring out numbers called beyond the expected count. Each call may
        // be late by up to one frame, as calls happen on frames.
        tester.advance(1);
        ASSERT_EQ(round->calls.size(), static_cast<std::size_t>(c.calls));
        for (int i = 0; i < c.calls; ++i)
            EXPECT_NEAR(round->calls[i], 0.3 * (i + 1), 1.0 / 60 + 1e-6) << i;
    }
}

TEST_F(AppDelegateTest, TheStampMeasuresAcrossMidnightAndAClockSetBackStartsAfresh) {
    // 23:58 local time, away 4 minutes: a time of day would say -86160 s.
    tester.clock().setUtcOffset(3600);
    // The start of a UTC day plus 23 hours is midnight at an offset of one hour, and 120 s less is
    // 23:58. Four minutes later it is 00:02 the next day.
    tester.clock().setWallSeconds(1'800'000'000 - (1'800'000'000 % 86400) + 86400 - 3600 - 120);
    auto* round = static_cast<RecordingRound*>(runScreen(true));
    away(240);
    EXPECT_EQ(restarts, 0);
    EXPECT_FLOAT_EQ(bonus(), 86400 - 240);
    // 240 s away are 48 numbers, which take 48 * 0.3 = 14.4 s, so 15 s is enough to hear them all.
    tester.advance(15);
    EXPECT_EQ(round->calls.size(), 48u);

    // The clock went back an hour while away: how long the player was away is unknown.
    runScreen(true);
    tester.enterBackground();
    // Puts the present before the stored moment, so the time away comes out negative; it must lead
    // to a restart, not to a negative catch-up.
    tester.clock().setWallSeconds(tester.clock().wallSeconds() - 3600);
    tester.enterForeground();
    EXPECT_EQ(restarts, 1);

    // A time of day stored by an older build reads as a long absence too.
    restarts = 0;
    // Read as seconds since the epoch, 50000 lies decades before the virtual clock, far over the
    // 300 s limit.
    store().setIntegerForKey("time_from_background", 50000);
    tester.enterForeground();
    EXPECT_EQ(restarts, 1);
}

TEST_F(AppDelegateTest, WithoutAStoredTimeOnlyTheLoopAndTheSoundResume) {
    auto* round = static_cast<RecordingRound*>(runScreen(true));
    // Stops the loop without going to the background, so no moment is stored and the return has no
    // absence to measure.
    tester.director()->stopAnimation();
    tester.enterForeground();
    EXPECT_TRUE(tester.director()->isAnimating());
    EXPECT_EQ(restarts, 0);
    EXPECT_FLOAT_EQ(bonus(), 86400);
    EXPECT_FALSE(round->isIndicatorShown());

    // A second return without going away in between does nothing either.
    away(30);
    EXPECT_FLOAT_EQ(bonus(), 86400 - 30);
    // The first return used up the stamp, so the bonus stays at 86370 and does not drop by another
    // 30.
    tester.enterForeground();
    EXPECT_FLOAT_EQ(bonus(), 86400 - 30);
}

TEST_F(AppDelegateTest, ARealRoundCallsTheNumbersItMissedOneEveryThreeTenths) {
    AppDelegate::setRoundCatchUp({});  // the GameScene itself
    // No launch loads the sprite sheets in this test, so the number frames the round draws are
    // added by hand.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/Pack/numbers.plist");
    roundtest::signIn(roundtest::newPlayer(), gametest::serverDefaults());
    tester.director()->setAppDelegate(&app);
    tester.run(GameScene::scene(0, 1));
    tester.advance(3.5);  // READY, GO and the first number
    auto* round = dynamic_cast<GameScene*>(tester.findByTagPath({Navigation::kRoundTag}));
    ASSERT_NE(round, nullptr) << tester.dumpTree();
    ASSERT_EQ(round->getCalledNumbers().size(), 1u);

    away(12);
    EXPECT_TRUE(round->isIndicatorShown());
    // The 12 s away are worth two numbers, due 0.3 s and 0.6 s after the return. At 0.35 s one has
    // come, at 0.65 s both, and the indicator is gone with the last of them.
    tester.advance(0.35);
    EXPECT_EQ(round->getCalledNumbers().size(), 2u);
    tester.advance(0.3);
    EXPECT_EQ(round->getCalledNumbers().size(), 3u);
    EXPECT_FALSE(round->isIndicatorShown());

    // Less than 5 s away owes no number, and 0.7 s is also too short for the round's own next
    // call, so the count must stand still.
    away(4);
    tester.advance(0.7);
    EXPECT_EQ(round->getCalledNumbers().size(), 3u) << "4 s away: no number";
}

}  // namespace
