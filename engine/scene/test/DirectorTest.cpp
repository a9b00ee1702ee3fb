// The director: design resolution, scene changes at once and through a fade, the stopped frame
// loop, the main-thread queue and the lifecycle events, on the headless backend.
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/scene/AppDelegate.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/TransitionFade.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/SceneTester.h"

namespace engine {
namespace {

using DirectorTest = EngineTest;

// The game's rule for its design size: 960 x 640 grown along the longer side to the screen's
// aspect, shown with the policy that covers the screen.
Size coveringDesign(Size visible) {
    // Whichever side is longer for the aspect grows, so the other keeps its base length. A 1280 x
    // 720 screen has the aspect 1.78, above 1.5, and gives 1137.78 x 640; 1024 x 768 has 1.33 and
    // gives 960 x 720. An aspect of exactly 1.5 falls through to the second return, which yields
    // 960 x 640 as well.
    if (visible.width / visible.height > 960.0f / 640.0f)
        return {visible.width / visible.height * 640, 640};
    return {960, visible.height / visible.width * 960};
}

TEST_F(DirectorTest, DesignResolutionThatCoversTheScreen) {
    struct Case {
        Size frame;
        Size visible;
    };
    const std::vector<Case> cases = {
        {{1280, 720}, {1137.78f, 640}},
        {{1024, 768}, {960, 720}},
        {{960, 640}, {960, 640}},
        {{1920, 1280}, {960, 640}},
        {{2436, 1125}, {1385.81f, 640}},
        {{640, 960}, {960, 1440}},  // portrait: the width stays 960
    };
    Director* director = Director::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.width) + " x " + std::to_string(c.frame.height));
        // The director is one shared object, so without a reset the design of the previous case
        // would still be set and the visible size would not be the frame's.
        director->reset();
        director->setFrameSize(c.frame);
        // Until a design is set the visible size is the frame's.
        EXPECT_EQ(director->getVisibleSize(), c.frame);
        Size design = coveringDesign(director->getVisibleSize());
        director->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::NO_BORDER);
        EXPECT_NEAR(director->getVisibleSize().width, c.visible.width, 0.01);
        EXPECT_NEAR(director->getVisibleSize().height, c.visible.height, 0.01);
        // The design has the frame's own aspect, so covering the screen crops nothing and the
        // visible area starts at the design's corner.
        EXPECT_NEAR(director->getVisibleOrigin().x, 0, 1e-3);
        EXPECT_NEAR(director->getVisibleOrigin().y, 0, 1e-3);
        EXPECT_NEAR(director->getScaleX(), director->getScaleY(), 1e-6);
        // Pixels per design point: 1280 / 1137.78 is 1.125 for the first case, the same on both
        // axes.
        EXPECT_NEAR(director->getScaleX(), c.frame.width / c.visible.width, 1e-3);
    }
}

// To cover the frame, the larger of the two ratios wins: 1280 / 960 = 4/3 against 720 / 640 =
// 1.125. At 4/3 pixels a point the frame's 720 pixels show 540 of the 640 points, and the hidden
// 100 are split into 50 below and 50 above.
TEST_F(DirectorTest, CoveringADesignOfAnotherAspectCropsEvenlyAndMapsFramePixels) {
    Director* director = Director::getInstance();
    director->setFrameSize({1280, 720});
    director->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
    EXPECT_EQ(director->getWinSize(), Size(960, 640));
    EXPECT_NEAR(director->getVisibleSize().width, 960, 1e-3);
    EXPECT_NEAR(director->getVisibleSize().height, 540, 1e-3);
    EXPECT_NEAR(director->getVisibleOrigin().y, 50, 1e-3);
    // Window pixels count down from the top; design points up from the bottom.
    EXPECT_TRUE(director->convertFrameToDesign({0, 0}).fuzzyEquals({0, 590}, 1e-3f));
    // The bottom-right pixel is the lowest visible point, y = 50, and not y = 0, which is cropped
    // away. The centre below maps to 50 + 360 / (4/3) = 320.
    EXPECT_TRUE(director->convertFrameToDesign({1280, 720}).fuzzyEquals({960, 50}, 1e-3f));
    EXPECT_TRUE(director->convertFrameToDesign({640, 360}).fuzzyEquals({480, 320}, 1e-3f));

    // Here the smaller ratio, 1.125, applies, so that the whole design fits. It takes 960 x 1.125
    // = 1080 of the 1280 pixels and leaves a bar of 100 on each side, which is why pixel x = 100
    // is design x = 0.
    director->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(director->getVisibleSize(), Size(960, 640));
    EXPECT_TRUE(director->convertFrameToDesign({100, 720}).fuzzyEquals({0, 0}, 1e-3f));
}

// A scene that logs its lifecycle and counts its own one-shot timer.
struct LoggingScene : Scene {
    // Must be set before the scene enters or dies, since both write through it unchecked, and the
    // vector must outlive the scene because the destructor logs too.
    std::vector<std::string>* log = nullptr;
    void onEnter() override {
        Scene::onEnter();
        log->push_back("enter " + getName());
        // Started on entry, this timer shows from which moment the scene's own time is counted:
        // the tests below check the exact frame in which it fires.
        scheduleOnce([this](float) { log->push_back("timer " + getName()); }, 1.0f, "startGame");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        log->push_back("shown " + getName());
    }
    void onExit() override {
        log->push_back("exit " + getName());
        Scene::onExit();
    }
    // Marks the moment the last reference goes. The name can still be read here because the base
    // class is destroyed after this body.
    ~LoggingScene() override { log->push_back("gone " + getName()); }
};

// The scene comes back autoreleased, so it lives on only if something such as the director retains
// it. Name and log are filled in before anyone can enter it.
LoggingScene* loggingScene(const std::string& name, std::vector<std::string>* log) {
    auto* scene = makeAutoreleased<LoggingScene>();
    scene->setName(name);
    scene->log = log;
    return scene;
}

TEST_F(DirectorTest, ReplaceSceneSwitchesAtTheStartOfTheNextFrame) {
    std::vector<std::string> log;
    SceneTester tester;
    tester.run(loggingScene("A", &log));
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "shown A"}));
    log.clear();
    tester.director()->replaceScene(loggingScene("B", &log));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tester.scene()->getName(), "A");
    tester.frame();
    // The old scene exits before the new one enters, yet it is destroyed last, after the new one
    // has been shown.
    EXPECT_EQ(log, (std::vector<std::string>{"exit A", "enter B", "shown B", "gone A"}));
    EXPECT_EQ(tester.scene()->getName(), "B");
    // B's time counts from the request (the frame that switched ran on B's clock): its
    // one-second timer fires one second after replaceScene was called.
    log.clear();
    // The switching frame already gave B 1/60 s. These 58 frames bring it to 59/60 s, one frame
    // short of the timer, and the single frame after them completes the second.
    tester.advance(1.0 - 2.0 / 60);
    EXPECT_TRUE(log.empty());
    tester.frame();
    EXPECT_EQ(log, (std::vector<std::string>{"timer B"}));
}

TEST_F(DirectorTest, AFadeExitsTheOldSceneAndEntersTheNewOneHalfWayThrough) {
    std::vector<std::string> log;
    SceneTester tester;
    tester.run(loggingScene("A", &log));
    log.clear();
    // Something to tap, to see that touches are ignored while the fade runs.
    auto* listenerNode = LayerColor::create(Color4B::WHITE);
    tester.scene()->addChild(listenerNode);

    tester.director()->replaceScene(loggingScene("B", &log), 0.5f);
    // The fade lasts 30 frames, so the switch falls on frame 15. Stopping after 14 checks the last
    // frame that still belongs to A.
    tester.advance(14.0 / 60);
    EXPECT_TRUE(tester.director()->isInTransition());
    EXPECT_TRUE(log.empty()) << "A is still on screen";
    EXPECT_EQ(tester.scene()->getName(), "A");
    // The black layer is more than half way in and drawn over A.
    ASSERT_FALSE(tester.renderer().getLastFrameFills().empty());
    // The last fill is the topmost one. Its red of 0 tells the fade's layer from the white layer
    // in A, which is drawn beneath it.
    NullRenderer::Fill over = tester.renderer().getLastFrameFills().back();
    EXPECT_EQ(over.color.r, 0);
    EXPECT_NEAR(over.color.a, 255 * 14 / 15, 1);

    tester.frame();  // 0.25 s: the switch
    // A is released during the switch itself, before B enters. B's "shown" is absent because the
    // fade still covers it.
    EXPECT_EQ(log, (std::vector<std::string>{"exit A", "gone A", "enter B"}));
    EXPECT_EQ(tester.scene()->getName(), "B");
    EXPECT_EQ(tester.renderer().getLastFrameFills().back().color.a, 255);

    log.clear();
    // Frame 29 of 30: B has been running since frame 15 but has not been told that the transition
    // is over.
    tester.advance(14.0 / 60);
    EXPECT_TRUE(tester.director()->isInTransition());
    EXPECT_TRUE(log.empty());
    tester.frame();  // 0.5 s: done
    EXPECT_FALSE(tester.director()->isInTransition());
    EXPECT_EQ(tester.director()->getRunningScene()->getName(), "B");
    EXPECT_EQ(log, (std::vector<std::string>{"shown B"}));
    // Neither the fade's layer nor A's white one is left, and B itself draws nothing.
    EXPECT_TRUE(tester.renderer().getLastFrameFills().empty());
    // B entered at 0.25 s, so its one-second timer fires at 1.25 s.
    log.clear();
    // Unlike in a plain change, the switching frame does not count for B. Frames 16 to 30 gave it
    // 15, these 44 make 59, and the next one is the 60th.
    tester.advance(0.75 - 1.0 / 60);
    EXPECT_TRUE(log.empty());
    tester.frame();
    EXPECT_EQ(log, (std::vector<std::string>{"timer B"}));
}

TEST_F(DirectorTest, ANewSceneChangeCutsAFadeShort) {
    std::vector<std::string> log;
    SceneTester tester;
    tester.run(loggingScene("A", &log));
    tester.director()->replaceScene(loggingScene("B", &log), 0.5f);
    // Six frames in, well before the switch at frame 15, so A is still the scene on show when the
    // next change is requested.
    tester.advance(0.1);
    log.clear();
    tester.director()->replaceScene(loggingScene("C", &log));
    tester.frame();
    // The fade is carried to its end rather than dropped: B enters and is shown, then exits at
    // once for C. Each scene that entered therefore gets its matching exit.
    EXPECT_EQ(log, (std::vector<std::string>{"exit A", "gone A", "enter B", "shown B", "exit B",
                                             "enter C", "shown C", "gone B"}));
    EXPECT_FALSE(tester.director()->isInTransition());
}

TEST_F(DirectorTest, AStoppedFrameLoopRunsNothingUntilStartedAgain) {
    SceneTester tester;
    tester.run(Scene::create());
    int calls = 0, tasks = 0;
    tester.scene()->schedule([&](float) { ++calls; }, 0.5f, "tick");
    tester.director()->stopAnimation();
    tester.director()->getMainThreadQueue().post([&] { ++tasks; });
    tester.advance(10);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(tasks, 0);
    // Starting the first scene does not count as a frame either.
    EXPECT_EQ(tester.director()->getTotalFrames(), 0u);
    EXPECT_NEAR(tester.clock().monotonicSeconds(), 10, 1e-6) << "the clock runs on";
    tester.director()->startAnimation();
    tester.advance(1);
    EXPECT_EQ(tasks, 1);
    // One second at an interval of 0.5 s gives two calls. The ten stopped seconds are not made up
    // for, or there would be twenty more. The task posted during the stop stayed queued and ran
    // once.
    EXPECT_EQ(calls, 2);
}

TEST_F(DirectorTest, TasksPostedFromAnyThreadRunFirstInTheNextFrame) {
    SceneTester tester;
    tester.run(Scene::create());
    std::vector<std::string> order;
    tester.scene()->schedule([&](float) { order.push_back("scheduled"); }, "every frame");
    std::thread worker(
        [&] { tester.director()->getMainThreadQueue().post([&] { order.push_back("answer"); }); });
    // Joining first guarantees that the task is queued before the frame starts. The worker only
    // posts; the vector is written while the frame runs, so it needs no lock.
    worker.join();
    tester.frame();
    EXPECT_EQ(order, (std::vector<std::string>{"answer", "scheduled"}));
}

TEST_F(DirectorTest, AdvanceRunsWholeFramesAndOneShortFrameForTheRest) {
    SceneTester tester;
    // 0.65 s is exactly 39 frames of 1/60 s, so no short frame is added. The 0.01 s below is less
    // than one frame and runs as a single frame of that length, which keeps the total at 0.65 +
    // 0.01 + 1 = 1.66 s.
    EXPECT_EQ(tester.advance(0.65), 39);
    EXPECT_EQ(tester.advance(0.01), 1);
    tester.director()->setAnimationInterval(0.25);
    EXPECT_EQ(tester.advance(1), 4);
    EXPECT_NEAR(tester.director()->getTotalTime(), 1.66, 1e-5);
    EXPECT_NEAR(tester.clock().monotonicSeconds(), 1.66, 1e-5);
}

// What a game's application does: first scene on launch, frame loop off in the background.
struct TestApp : AppDelegate {
    std::vector<std::string> events;
    bool applicationDidFinishLaunching() override {
        events.push_back("launched");
        Director::getInstance()->setAnimationInterval(1.0 / 60);
        Director::getInstance()->runWithScene(Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {
        events.push_back("background");
        Director::getInstance()->stopAnimation();
    }
    void applicationWillEnterForeground() override {
        events.push_back("foreground");
        Director::getInstance()->startAnimation();
    }
    void applicationWillTerminate() override { events.push_back("teardown"); }
    void applicationScreenSizeChanged(int width, int height) override {
        events.push_back("resized " + std::to_string(width) + "x" + std::to_string(height));
        // Only the ratio of the frame's sides matters to the rule, so pixels serve as input: 1024
        // x 768 gives a design of 960 x 720.
        Size design = coveringDesign(Director::getInstance()->getFrameSize());
        Director::getInstance()->setDesignResolutionSize(design.width, design.height,
                                                         ResolutionPolicy::NO_BORDER);
    }
};

TEST_F(DirectorTest, LifecycleEventsReachTheDelegate) {
    SceneTester tester;
    TestApp app;
    ASSERT_TRUE(tester.launch(app));
    ASSERT_NE(tester.scene(), nullptr);
    int calls = 0;
    // Fires at 5 s, then again after the 5 s that follow the return to the foreground. The 300 s
    // in between add nothing to its elapsed time.
    tester.scene()->schedule([&](float) { ++calls; }, 5.0f, "caller");
    tester.advance(5);
    tester.enterBackground();
    tester.advance(300);
    tester.enterForeground();
    tester.advance(5);
    tester.backend().terminate();
    EXPECT_EQ(app.events,
              (std::vector<std::string>{"launched", "background", "foreground", "teardown"}));
    EXPECT_EQ(calls, 2) << "no calls while in the background";
    // The wall clock does count the background: 5 + 300 + 5 = 310 seconds.
    EXPECT_EQ(tester.clock().wallSeconds(), 1'800'000'310);
}

TEST_F(DirectorTest, ANewFrameSizeLetsTheDelegateDeriveItsDesignAgain) {
    Director* director = Director::getInstance();
    TestApp app;
    director->setAppDelegate(&app);
    director->setFrameSize({1280, 720});
    director->setFrameSize({1280, 720});  // the same size again is no change
    director->setFrameSize({1024, 768});
    // The delegate is a local of this test while the director lives on, so the pointer must be
    // cleared before the delegate goes out of scope.
    director->setAppDelegate(nullptr);
    EXPECT_EQ(app.events, (std::vector<std::string>{"resized 1280x720", "resized 1024x768"}));
    EXPECT_NEAR(director->getVisibleSize().width, 960, 0.01);
    EXPECT_NEAR(director->getVisibleSize().height, 720, 0.01);
}

TEST_F(DirectorTest, TheSafeAreaIsTheVisibleRectLessTheFramesInsets) {
    struct Case {
        const char* what;
        // The frame and the insets are in pixels, the design and the expected rectangle in design
        // points with y upwards. Insets are listed left, top, right, bottom.
        Size frame, design;
        SafeAreaInsets insets;
        Rect safe;
    };
    // With twice the pixels, insets of 88 and 42 become 44 and 21 points, leaving 960 - 88 = 872
    // by 640 - 21 = 619. In the cropped case 40 pixels are 40 / (4/3) = 30 points. Insets that add
    // up to more than the frame give a width of 0, not a negative one.
    const Case cases[] = {
        {"a desktop: no insets", {960, 640}, {960, 640}, {}, {0, 0, 960, 640}},
        {"a notch and a home bar", {960, 640}, {960, 640}, {44, 0, 44, 21}, {44, 21, 872, 619}},
        {"twice the pixels", {1920, 1280}, {960, 640}, {88, 0, 88, 42}, {44, 21, 872, 619}},
        // 1280 x 640 covered by 960 x 640: 960 x 480 visible from y = 80, 4/3 pixels a point.
        {"cropped design, no insets", {1280, 640}, {960, 640}, {}, {0, 80, 960, 480}},
        {"cropped design, left inset", {1280, 640}, {960, 640}, {40, 0, 0, 0}, {30, 80, 930, 480}},
        {"insets wider than the frame", {960, 640}, {960, 640}, {600, 0, 600, 0}, {600, 0, 0, 640}},
        {"negative insets count as none",
         {960, 640},
         {960, 640},
         {-5, -5, -5, -5},
         {0, 0, 960, 640}},
    };
    Director* director = Director::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        director->reset();
        director->setFrameSize(c.frame);
        director->setDesignResolutionSize(c.design.width, c.design.height,
                                          ResolutionPolicy::NO_BORDER);
        director->setSafeAreaInsets(c.insets);
        Rect safe = director->getSafeAreaRect();
        EXPECT_NEAR(safe.origin.x, c.safe.origin.x, 1e-3);
        EXPECT_NEAR(safe.origin.y, c.safe.origin.y, 1e-3);
        EXPECT_NEAR(safe.size.width, c.safe.size.width, 1e-3);
        EXPECT_NEAR(safe.size.height, c.safe.size.height, 1e-3);
        // Without insets the two rectangles must match exactly, not just within a tolerance. The
        // case with negative insets does not enter here and is checked by its numbers alone.
        if (c.insets == SafeAreaInsets{}) {
            EXPECT_EQ(safe, director->getVisibleRect());
        }
    }
}

// An application as the game's launch builds it: it names its view first, then reads the
// visible size, and ends the program from a scene (the maintenance alert's button).
struct ViewApp : AppDelegate {
    std::vector<std::string> events;
    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        if (!director->hasView())
            events.push_back(director->createView("Ovantis") ? "view" : "none");
        Scene* scene = Scene::create();
        // Ends the program from inside a scheduled callback, in the middle of a frame, while the
        // scene that owns the callback is running.
        scene->scheduleOnce([](float) { Director::getInstance()->end(); }, 1.0f, "maintenance");
        scene->schedule([this](float) { ++frames; }, "count");
        director->runWithScene(scene);
        return true;
    }
    void applicationWillTerminate() override {
        events.push_back("teardown");
        // Recorded during the teardown call itself, since the scene is gone by the time the test
        // can look.
        sceneAtTeardown = Director::getInstance()->getRunningScene() != nullptr;
    }
    int frames = 0;
    bool sceneAtTeardown = false;
};

TEST_F(DirectorTest, TheApplicationNamesItsViewAndEndingStopsTheLoopAndTheBackend) {
    SceneTester tester;
    ViewApp app;
    ASSERT_TRUE(tester.launch(app));
    Director* director = tester.director();
    EXPECT_TRUE(director->hasView());
    EXPECT_EQ(director->getViewName(), "Ovantis");
    // A second request is refused and leaves the first view's name in place.
    EXPECT_FALSE(director->createView("Another")) << "one view";
    EXPECT_EQ(director->getViewName(), "Ovantis");

    // Five seconds would be 300 frames, but the one-second timer ends the program in the 60th.
    EXPECT_EQ(tester.advance(5), 60) << "the frame that ended the program is the last";
    EXPECT_TRUE(tester.backend().hasEnded());
    EXPECT_EQ(app.events, (std::vector<std::string>{"view", "teardown"}));
    EXPECT_TRUE(app.sceneAtTeardown) << "the application tears down before its scenes go";
    EXPECT_EQ(director->getRunningScene(), nullptr) << "every scene released";
    // The count includes the ending frame: the every-frame callback ran in it as well, so ending
    // does not take that frame's call away.
    EXPECT_EQ(app.frames, 60);
    // Further frames after the end run nothing and send no second teardown.
    tester.frame();
    EXPECT_EQ(tester.advance(1), 0);
    EXPECT_EQ(app.events.size(), 2u) << "the backend exits once";
}

TEST_F(DirectorTest, WithoutABackendNoViewOpens) {
    // No tester is made here, so the director has no backend to open a view with or to pass the
    // end on to. Ending still takes effect at once.
    Director* director = Director::getInstance();
    EXPECT_FALSE(director->createView("Ovantis"));
    EXPECT_FALSE(director->hasView());
    director->end();
    EXPECT_TRUE(director->hasEnded());
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(director->getTotalFrames(), 0u) << "an ended loop runs no frame";
    // Clears the ended state, so that the shared director can run again.
    director->reset();
    EXPECT_FALSE(director->hasEnded());
}

}  // namespace
}  // namespace engine
