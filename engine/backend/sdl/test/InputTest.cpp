// SDL events into the director: single touches in design coordinates, resizes and lifecycle.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/sdl/InputTranslator.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/AppDelegate.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/testing/EngineTest.h"

namespace engine::sdl::test {
namespace {

// Feeds hand-built SDL events through an InputTranslator and checks what comes out on the
// director's side: touches, the frame size and the lifecycle calls. The fixture runs a scene whose
// touch listener appends a phase and a location to heard on each callback. Small builders make the
// events, send passes them on in order, and phases joins the record into one string to compare.
// The translator remembers state between events, such as which finger is down, so the order within
// a send list is part of each test.
struct Heard {
    std::string phase;
    Vec2 at;
};

class InputTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Director* director = Director::getInstance();
        // A 480 × 320 window showing a 960 × 640 design: one pixel is two points.
        director->setFrameSize(Size(480, 320));
        // Both axes scale by the same 2 (960 / 480 and 640 / 320), so NO_BORDER has nothing to
        // crop and no offset enters the expected coordinates.
        director->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
        Scene* scene = Scene::create();
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch* t, Event*) {
            heard.push_back({"began", t->getLocation()});
            // Claims the touch, so that its later phases come to this listener too.
            return true;
        };
        listener->onTouchMoved = [this](Touch* t, Event*) {
            heard.push_back({"moved", t->getLocation()});
        };
        listener->onTouchEnded = [this](Touch* t, Event*) {
            heard.push_back({"ended", t->getLocation()});
        };
        listener->onTouchCancelled = [this](Touch* t, Event*) {
            heard.push_back({"cancelled", t->getLocation()});
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
        director->runWithScene(scene);
        // One tick of zero length runs the loop with the scene before any event is sent, without
        // moving time on.
        director->mainLoop(0);
        // SDL gives finger positions as fractions of the window, so the translator needs its size
        // to place them: 0.25 × 480 is pixel 120. It must agree with the frame size given to the
        // director above.
        input.setWindowSize(480, 320);
    }

    // The empty braces zero the event, so fields not set here read as 0. The device matters for
    // SDL_TOUCH_MOUSEID, which marks mouse events that SDL makes up from touches.
    static SDL_Event button(Uint32 type, Uint8 which, int x, int y, Uint32 device = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.which = device;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event motion(int x, int y, Uint32 device = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = device;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // Positions run from 0 to 1 across the window, counted from the top left, unlike the pixel
    // positions of the mouse builders.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // A size event carries the new width and height in data1 and data2; the other window events
    // used here leave them 0.
    static SDL_Event window(Uint8 what, int w = 0, int h = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.data1 = w;
        e.window.data2 = h;
        return e;
    }
    // Ignored events must return true as well: false is the answer to SDL_QUIT, which is why that
    // event is passed to handle directly.
    void send(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& e : events) EXPECT_TRUE(input.handle(e));
    }
    std::string phases() const {
        std::string all;
        // The space goes in only once something is there, so three records give "began moved
        // ended" with no leading blank.
        for (const Heard& h : heard) all += (all.empty() ? "" : " ") + h.phase;
        return all;
    }

    InputTranslator input;
    std::vector<Heard> heard;
};

TEST_F(InputTest, LeftButtonIsOneTouchInDesignCoordinates) {
    // The right button, the motion before the press and the motion after the release must leave no
    // record, so six events give three phases.
    send({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5), motion(6, 6),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 20), motion(110, 30),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 120, 40), motion(130, 50)});
    // An assertion that stops the test, since the lines below index heard and would read past its
    // end if a phase were missing.
    ASSERT_EQ(phases(), "began moved ended");
    // Window pixels count from the top left; design points from the bottom left.
    EXPECT_FLOAT_EQ(heard[0].at.x, 200);
    // Row 20 is 40 points below the top, so y is 640 - 40 = 600.
    EXPECT_FLOAT_EQ(heard[0].at.y, 600);
    EXPECT_FLOAT_EQ(heard[1].at.x, 220);
    EXPECT_FLOAT_EQ(heard[1].at.y, 580);
    EXPECT_FLOAT_EQ(heard[2].at.x, 240);
    EXPECT_FLOAT_EQ(heard[2].at.y, 560);
}

TEST_F(InputTest, OnlyTheFirstFingerTouches) {
    // Finger 7 owns the touch until it lifts, so everything finger 8 and the mouse do in between
    // must neither move nor end it.
    send({finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f),
          finger(SDL_FINGERDOWN, 8, 0.75f, 0.5f),              // a second finger: ignored
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1),  // the mouse meanwhile: ignored
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 2, SDL_TOUCH_MOUSEID),
          finger(SDL_FINGERMOTION, 8, 0.8f, 0.5f), finger(SDL_FINGERUP, 8, 0.8f, 0.5f),
          finger(SDL_FINGERMOTION, 7, 0.5f, 0.25f), finger(SDL_FINGERUP, 7, 0.5f, 0.25f),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1)});
    ASSERT_EQ(phases(), "began moved ended");
    EXPECT_FLOAT_EQ(heard[0].at.x, 240);
    EXPECT_FLOAT_EQ(heard[0].at.y, 320);
    EXPECT_FLOAT_EQ(heard[2].at.x, 480);
    // 0.25 of 320 is row 80, or 160 points below the top: 640 - 160 = 480.
    EXPECT_FLOAT_EQ(heard[2].at.y, 480);
    // Once the first finger is up, a new touch may begin.
    send({finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f)});
    EXPECT_EQ(phases(), "began moved ended began");
}

TEST_F(InputTest, ResizingTellsTheDirectorTheNewFrameSize) {
    // The frame now matches the design, so one pixel becomes one point for the touches that
    // follow.
    send({window(SDL_WINDOWEVENT_SIZE_CHANGED, 960, 640)});
    EXPECT_EQ(Director::getInstance()->getFrameSize().width, 960);
    EXPECT_EQ(Director::getInstance()->getFrameSize().height, 640);
    // The left button's release comes while a finger holds the touch and must not end it; the
    // press after the finger lifts starts a touch of its own.
    send({finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 0),
          finger(SDL_FINGERUP, 1, 0.5f, 0.5f),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 96, 64)});
    ASSERT_EQ(phases(), "began ended began");
    EXPECT_FLOAT_EQ(heard[0].at.x, 480);
    EXPECT_FLOAT_EQ(heard[0].at.y, 320);
    EXPECT_FLOAT_EQ(heard[2].at.x, 96);
    // 640 - 64 = 576. With the old scale of 2 the same press would have landed at (192, 512).
    EXPECT_FLOAT_EQ(heard[2].at.y, 576);
}

class LifecycleDelegate : public AppDelegate {
public:
    std::vector<std::string> events;
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { events.push_back("background"); }
    void applicationWillEnterForeground() override { events.push_back("foreground"); }
};

TEST_F(InputTest, MinimisingIsTheBackgroundAndQuitEndsTheRun) {
    LifecycleDelegate delegate;
    Director::getInstance()->setAppDelegate(&delegate);
    // Minimising cancels the held touch, the second minimise must not report the background again,
    // and the release and press that follow are dropped.
    send({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10), window(SDL_WINDOWEVENT_MINIMIZED),
          window(SDL_WINDOWEVENT_MINIMIZED), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10)});  // no touches while away
    EXPECT_TRUE(input.isInBackground());
    // Both events say that the window is back, yet only one foreground call may result.
    send({window(SDL_WINDOWEVENT_RESTORED), window(SDL_WINDOWEVENT_SHOWN)});
    EXPECT_FALSE(input.isInBackground());
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_EQ(phases(), "began cancelled");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(input.handle(quit));
    // The delegate is a local, so the director is told to drop its pointer before the test
    // returns.
    Director::getInstance()->setAppDelegate(nullptr);
}

}  // namespace
}  // namespace engine::sdl::test
