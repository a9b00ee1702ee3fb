// Scheduler timing: first delay, interval and repeat count; catching up inside one long frame;
// unscheduling and rescheduling from inside a callback; pausing; per-frame update order.
#include "engine/scene/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

// Drives a scheduler by hand with chosen frame lengths and compares which callbacks ran, when, and
// with what elapsed value against worked-out results. The fixture owns a private scheduler and a
// virtual clock; run() moves the clock and then the scheduler, so a callback can read the time of
// the frame it fires in. The table tests swap in a new scheduler for each row. The tests of
// node-level and member-function schedules go through the director's scheduler instead, because
// there a running scene decides whether a node's timers count.
class SchedulerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scheduler_ = Scheduler::create();
    }
    void TearDown() override {
        // Whatever the scheduler still holds, callbacks and targets included, has to go before the
        // base fixture tears down.
        scheduler_.reset();
        EngineTest::TearDown();
    }
    // Runs `frames` frames of `dt`, keeping the virtual time in now_.
    void run(int frames, float dt) {
        for (int i = 0; i < frames; ++i) {
            // The clock moves first, so a firing is recorded at the end of its frame: one frame of
            // 30 s reports 30 for all four firings inside it.
            now_ += dt;
            scheduler_->update(dt);
        }
    }

    RefPtr<Scheduler> scheduler_;
    double now_ = 0;
};

struct TimingCase {
    const char* what;
    float delay, interval;
    unsigned repeat;
    float dt;
    int frames;
    std::vector<double> firedAt;  // virtual time of the frame that fired
    std::vector<float> given;     // the elapsed value each call was given
};

// A repeat count of n means n + 1 firings. With delay 3, interval 5 and frames of 6 s the
// deadlines are 3, 8, 13 and 18: the frame ending at 6 covers the first, the one at 12 the second,
// the one at 18 both others. Each call is given its nominal 3 or 5, not the frame's 6.
TEST_F(SchedulerTest, FiresAtDelayThenEveryIntervalAsManyTimesAsAsked) {
    const float f = 1.0f / 60;
    const std::vector<TimingCase> cases = {
        {"delay 3, interval 5, three repeats, 60 fps",
         3,
         5,
         3,
         f,
         1800,
         {3, 8, 13, 18},
         {3, 5, 5, 5}},
        {"the same in one 30 s frame", 3, 5, 3, 30, 1, {30, 30, 30, 30}, {3, 5, 5, 5}},
        {"frames of 6 s span the deadlines unevenly", 3, 5, 3, 6, 4, {6, 12, 18, 18}, {3, 5, 5, 5}},
        {"no delay: first firing after one interval",
         0,
         0.5f,
         Scheduler::REPEAT_FOREVER,
         0.2f,
         10,
         {0.6, 1.0, 1.6, 2.0},
         {0.5f, 0.5f, 0.5f, 0.5f}},
        {"once after a delay", 3, 0, 0, f, 600, {3}, {3}},
        {"no repeat: one firing", 3, 5, 0, 1, 20, {3}, {3}},
        {"every frame, two repeats", 0, 0, 2, 0.1f, 10, {0.1, 0.2, 0.3}, {0.1f, 0.1f, 0.1f}},
        {"every frame after a delay", 1, 0, 2, 0.25f, 10, {1.0, 1.25, 1.5}, {1, 0.25f, 0.25f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Replacing the scheduler drops the previous row's timer; an endless one would still be
        // scheduled and refers to vectors that no longer exist.
        scheduler_ = Scheduler::create();
        now_ = 0;
        std::vector<double> firedAt;
        std::vector<float> given;
        scheduler_->schedule(
            [&](float elapsed) {
                firedAt.push_back(now_);
                given.push_back(elapsed);
            },
            nullptr, c.interval, c.repeat, c.delay, false, "timer");
        run(c.frames, c.dt);
        // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(firedAt.size(), c.firedAt.size());
        for (std::size_t i = 0; i < firedAt.size(); ++i) {
            // The tolerance absorbs the rounding of summed float frames but stays far below a 60
            // fps frame of about 0.0167 s, so firing one frame early or late fails.
            EXPECT_NEAR(firedAt[i], c.firedAt[i], 1e-4) << "firing " << i;
            EXPECT_NEAR(given[i], c.given[i], 1e-5) << "firing " << i;
        }
        // A counted timer is gone after its last firing; only the endless one must still be found.
        EXPECT_EQ(scheduler_->isScheduled("timer", nullptr), c.repeat == Scheduler::REPEAT_FOREVER);
    }
}

// Rows with an interval below 1/60 s expect one call per frame carrying the whole frame time, so
// ten frames give ten calls however tiny the interval. The 0.1 s rows keep every deadline instead:
// one frame of 1 s gives ten calls of 0.1, and so do four frames of 0.25 s together.
TEST_F(SchedulerTest, AnIntervalShorterThanAFrameFiresOncePerFrame) {
    const float f = 1.0f / 60;
    struct Case {
        float interval;
        unsigned repeat;
        float dt;
        int frames;
        int firings;
        float given;  // what each call is given
    };
    const Case cases[] = {
        {1e-30f, Scheduler::REPEAT_FOREVER, f, 10, 10, f},  // never left the catch-up loop
        {1e-9f, Scheduler::REPEAT_FOREVER, f, 10, 10, f},   // fired 16 million times a frame
        {0.001f, Scheduler::REPEAT_FOREVER, f, 10, 10, f},
        {1e-9f, 2, f, 10, 3, f},  // the repeat count still ends it
        {f, Scheduler::REPEAT_FOREVER, f, 10, 10, f},
        // A whole frame or longer still catches up inside one long frame.
        {0.1f, Scheduler::REPEAT_FOREVER, 1.0f, 1, 10, 0.1f},
        {0.1f, Scheduler::REPEAT_FOREVER, 0.25f, 4, 10, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval << ", frames of " << c.dt);
        scheduler_ = Scheduler::create();
        int firings = 0;
        std::vector<float> given;
        scheduler_->schedule(
            [&](float elapsed) {
                // Counts every call but keeps only 20 values, so a runaway timer shows up as a
                // wrong count and not as a huge vector; no row expects more than ten.
                if (++firings <= 20) given.push_back(elapsed);
            },
            nullptr, c.interval, c.repeat, 0, false, "fast");
        run(c.frames, c.dt);
        EXPECT_EQ(firings, c.firings);
        for (float g : given) EXPECT_NEAR(g, c.given, 1e-6);
    }
}

TEST_F(SchedulerTest, KeyedUnscheduleFromInsideItsOwnCallbackStopsTheCatchUp) {
    int calls = 0;
    scheduler_->schedule(
        [&](float) {
            // The second call comes at 1.0 s of the 10 s frame; the 18 intervals left in that
            // frame must be dropped.
            if (++calls == 2) scheduler_->unschedule("updateAuto", nullptr);
        },
        nullptr, 0.5f, false, "updateAuto");
    run(1, 10.0f);  // twenty intervals in one frame
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(scheduler_->isScheduled("updateAuto", nullptr));
    run(10, 1.0f);
    EXPECT_EQ(calls, 2);
}

// In the 3 s frame both timers owe three firings. The first callback runs at 1 s, removes "second"
// before its turn and replaces itself, so one entry is logged. The replacement starts from zero
// and does not inherit the 2 s left over; the next frame of 2 s then gives it exactly two firings.
TEST_F(SchedulerTest, ACallbackCanUnscheduleAnotherOrReplaceItself) {
    std::vector<std::string> log;
    scheduler_->schedule(
        [&](float) {
            log.push_back("first");
            scheduler_->unschedule("second", nullptr);
            // The same key again: the new callback takes over from the next frame.
            scheduler_->schedule([&](float) { log.push_back("replacement"); }, nullptr, 1.0f, false,
                                 "first");
        },
        nullptr, 1.0f, false, "first");
    scheduler_->schedule([&](float) { log.push_back("second"); }, nullptr, 1.0f, false, "second");
    run(1, 3.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    run(1, 2.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "replacement", "replacement"}));
}

// The outer timer fires in the frame ending at 1, and the inner one must count its second from
// there and fire at 2. The third frame would expose a second firing.
TEST_F(SchedulerTest, WhatIsScheduledDuringAFrameStartsCountingWithTheNextFrame) {
    std::vector<double> firedAt;
    scheduler_->scheduleOnce(
        [&](float) {
            scheduler_->scheduleOnce([&](float) { firedAt.push_back(now_); }, nullptr, 1.0f,
                                     "startGame");
        },
        nullptr, 1.0f, "start");
    run(3, 1.0f);
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_DOUBLE_EQ(firedAt[0], 2.0);
}

TEST_F(SchedulerTest, PausedTargetsNeitherFireNorAccumulateTime) {
    RefPtr<Node> node = Node::create();
    int calls = 0;
    scheduler_->schedule([&](float) { ++calls; }, node, 1.0f, false, "tick");
    run(1, 0.5f);
    scheduler_->pauseTarget(node);
    EXPECT_TRUE(scheduler_->isTargetPaused(node));
    run(10, 1.0f);
    EXPECT_EQ(calls, 0);
    scheduler_->resumeTarget(node);
    // Only 0.5 + 0.5 s count towards the interval. Losing the first half would give no call, and
    // counting the ten paused seconds would give more than one.
    run(1, 0.5f);  // the half second from before the pause plus this one
    EXPECT_EQ(calls, 1);
    scheduler_->unscheduleAllForTarget(node);
    run(5, 1.0f);
    EXPECT_EQ(calls, 1);
}

TEST_F(SchedulerTest, UnschedulingAPausedTargetKeepsItPausedUntilItIsForgotten) {
    RefPtr<Node> node = Node::create();
    scheduler_->schedule([](float) {}, node, 1.0f, false, "tick");
    scheduler_->pauseTarget(node);
    scheduler_->unscheduleAllForTarget(node);
    EXPECT_TRUE(scheduler_->isTargetPaused(node)) << "a pause is not a schedule";
    int calls = 0;
    // The schedule itself asks not to be paused, yet the pause kept for the target wins and three
    // intervals pass without a call.
    scheduler_->schedule([&](float) { ++calls; }, node, 1.0f, false, "again");
    run(3, 1.0f);
    EXPECT_EQ(calls, 0);
    scheduler_->forgetTarget(node);  // what a dying target does
    EXPECT_FALSE(scheduler_->isTargetPaused(node));
    EXPECT_FALSE(scheduler_->isScheduled("again", node));
}

// Lower priorities run first, and equal ones in the order they were added: b at -1, then c and d
// at 0, then a at 5. The timer comes last although it was scheduled first.
TEST_F(SchedulerTest, UpdatesRunBeforeTimersByPriorityThenArrival) {
    std::vector<std::string> order;
    RefPtr<Node> a = Node::create(), b = Node::create(), c = Node::create(), d = Node::create();
    scheduler_->schedule([&](float) { order.push_back("timer"); }, nullptr, 0.0f, false, "t");
    scheduler_->scheduleUpdate([&](float) { order.push_back("a5"); }, a, 5, false);
    scheduler_->scheduleUpdate([&](float) { order.push_back("b-1"); }, b, -1, false);
    scheduler_->scheduleUpdate([&](float) { order.push_back("c0"); }, c, 0, false);
    scheduler_->scheduleUpdate([&](float) { order.push_back("d0"); }, d, 0, false);
    run(1, 0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"b-1", "c0", "d0", "a5", "timer"}));
}

// A node that says when it dies.
struct Watched : Node {
    bool* destroyed = nullptr;
    // Reports through a pointer because the node itself can't be asked once it is gone; the flag
    // must outlive the node.
    ~Watched() override {
        if (destroyed) *destroyed = true;
    }
};

TEST_F(SchedulerTest, ATargetRemovedByItsOwnCallbackLivesUntilTheCallbackReturns) {
    RefPtr<Scene> scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    bool destroyed = false;
    auto* node = makeAutoreleased<Watched>();
    node->destroyed = &destroyed;
    scene->addChild(node);
    // Must follow addChild: until then the pool's reference is what keeps the node alive.
    AutoreleasePool::current().clear();  // the scene holds the only reference now
    int calls = 0;
    node->schedule(
        [&, node](float) {
            ++calls;
            node->removeFromParent();
            EXPECT_FALSE(destroyed);
            node->setName("still usable");  // would be a use after free if it were gone
        },
        0.5f, "leave");
    Director::getInstance()->getScheduler()->update(2.0f);  // four intervals
    // The node must be gone as soon as update returns, so the raw pointer may not be used from
    // here on.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(calls, 1);
}

TEST_F(SchedulerTest, NodeSchedulesWaitForTheNodeToRunAndDieWithIt) {
    RefPtr<Scene> scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    RefPtr<Node> node = Node::create();
    int calls = 0;
    node->schedule([&](float) { ++calls; }, 1.0f, "tick");
    scheduler->update(5);
    EXPECT_EQ(calls, 0) << "not running yet";
    scene->addChild(node);
    scheduler->update(2);
    // Two calls, not seven: the 5 s that passed before the node ran were not saved up.
    EXPECT_EQ(calls, 2);
    scene->removeChild(node, false);  // exits: paused, still scheduled
    scheduler->update(2);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(node->isScheduled("tick"));
    node.reset();  // dies: nothing may fire on its behalf
    scheduler->update(2);
    EXPECT_EQ(calls, 2);
}

// The member-function form keys the schedule by the function.
struct Caller : Node {
    int calls = 0;
    void callNumber(float) {
        // Unscheduling by the same function pointer that scheduled it has to find this entry while
        // it is being called.
        if (++calls == 3) unschedule(&Caller::callNumber);
    }
    void other(float) {}
};

// With delay 3 and interval 5 the deadlines are 3, 8, 13 and so on, twenty of them within the 100
// s frame. The method ends its own schedule at the third, and the schedule of the other method on
// the same node must survive that.
TEST_F(SchedulerTest, MemberFunctionSchedulesAreKeyedByTheFunction) {
    RefPtr<Scene> scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    auto* caller = makeAutoreleased<Caller>();
    scene->addChild(caller);
    caller->schedule(&Caller::callNumber, 5.0f, 74, 3.0f);
    caller->schedule(&Caller::other, 1.0f);
    EXPECT_TRUE(caller->isScheduled(&Caller::callNumber));
    Director::getInstance()->getScheduler()->update(100);
    EXPECT_EQ(caller->calls, 3);
    EXPECT_FALSE(caller->isScheduled(&Caller::callNumber));
    EXPECT_TRUE(caller->isScheduled(&Caller::other));
}

}  // namespace
}  // namespace engine
