// Replaceable services: the manual clock, the seeded random source, the task queue, warnings once,
// the application's identity.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/AppIdentity.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/TaskQueue.h"

namespace {

// Exercises the clock, random source, task queue, log and application identity through their
// public calls. The installed clock, the log sink and the identity outlive a single test, so each
// test that changes one puts it back or resets it before it ends. The random and queue tests work
// on local objects and need no such cleanup.
TEST(Services, ManualClockMovesMonotonicAndWallTimeTogether) {
    auto clock = std::make_shared<engine::ManualClock>(1'000'000, 3600);
    auto previous = engine::Clock::set(clock);
    // Two steps of 0.6 make 1.2 seconds, so the wall clock shows one whole second more. Were each
    // step cut to whole seconds on its own, it would still stand at 1'000'000.
    clock->advance(0.6);
    clock->advance(0.6);
    EXPECT_DOUBLE_EQ(engine::Clock::get().monotonicSeconds(), 1.2);
    EXPECT_EQ(engine::Clock::get().wallSeconds(), 1'000'001);
    std::tm local = engine::Clock::get().localTime();
    // 1'003'601 / 3600 is 278, and 278 % 24 gives hour 14.
    EXPECT_EQ(local.tm_hour, (1'000'001 + 3600) / 3600 % 24);
    // A local calendar time reads back with the fixed offset, on any date.
    local.tm_mon = (local.tm_mon + 6) % 12;
    // timegm() may rewrite the struct it is given, so it gets a copy. It reads the fields as UTC,
    // and local time runs 3600 seconds ahead, hence the subtraction.
    std::tm copy = local;
    EXPECT_EQ(engine::Clock::get().wallSecondsAt(local), timegm(&copy) - 3600);
    engine::Clock::set(previous);
}

TEST(Services, AFrameClockStepsOnVirtualTimeButDatesByTheSystemClock) {
    std::shared_ptr<engine::ManualClock> clock = engine::makeFrameClock(engine::FrameDates::System);
    auto previous = engine::Clock::set(clock);
    const int64_t before = std::time(nullptr);
    // Neither thirty days of frames nor an explicit wall time may move the dates. The result is
    // bracketed by two readings of the system clock, so a slow run still passes.
    clock->advance(86400 * 30);
    clock->setWallSeconds(1'000'000);
    EXPECT_DOUBLE_EQ(engine::Clock::get().monotonicSeconds(), 86400 * 30);
    const int64_t wall = engine::Clock::get().wallSeconds();
    EXPECT_GE(wall, before);
    EXPECT_LE(wall, static_cast<int64_t>(std::time(nullptr)));
    EXPECT_LT(engine::Clock::get().processSeconds(), 3600) << "processor time, not frame time";
    // The local time is read again, so a second may have ticked since `wall`.
    std::tm local = engine::Clock::get().localTime();
    const int64_t after = engine::Clock::get().wallSeconds();
    EXPECT_GE(engine::Clock::get().wallSecondsAt(local), wall);
    EXPECT_LE(engine::Clock::get().wallSecondsAt(local), after);
    engine::Clock::set(previous);

    // Virtual dates: a fixed start that moves with the frames.
    clock = engine::makeFrameClock(engine::FrameDates::Virtual);
    // A fresh ManualClock supplies the expected start, so the date is not repeated here.
    clock->advance(2);
    EXPECT_EQ(clock->wallSeconds(), engine::ManualClock().wallSeconds() + 2);
}

TEST(Services, SeededRandomRepeatsAndDiffersBySeed) {
    engine::SeededRandom a(42), b(42), c(43);
    std::vector<uint32_t> va, vb, vc;
    // The draws are interleaved on purpose: if a and b shared state, their sequences would part.
    for (int i = 0; i < 8; ++i) {
        va.push_back(a.next32());
        vb.push_back(b.next32());
        vc.push_back(c.next32());
    }
    EXPECT_EQ(va, vb);
    EXPECT_NE(va, vc);
}

TEST(Services, TaskQueueRunsPostedTasksInOrderAndDefersTheirOwnPosts) {
    engine::TaskQueue queue;
    std::vector<int> ran;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) queue.post([&ran, i] { ran.push_back(i); });
    });
    // Joining first means all 100 tasks are queued before the next post. The worker only posts;
    // `ran` is written by the tasks, which run on this thread in drain().
    worker.join();
    // This task posts while drain() is running it, which works because drain() has released its
    // mutex by then. The inner task lands in the emptied queue, so the first drain leaves 100
    // entries and a queue that is not empty.
    queue.post([&] { queue.post([&] { ran.push_back(-1); }); });
    queue.drain();
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
    EXPECT_FALSE(queue.empty());
    queue.drain();
    EXPECT_EQ(ran.back(), -1);
}

TEST(Services, WarnOnceWarnsOncePerKey) {
    std::vector<std::string> seen;
    engine::log::resetOnce();
    engine::log::setSink([&](std::string_view, std::string_view m) { seen.emplace_back(m); });
    for (int i = 0; i < 3; ++i)
        engine::log::warnOnce("images/missing.png", "missing images/missing.png");
    engine::log::warnOnce("other", "missing other");
    // The sink refers to the local `seen`, so it must be removed before the test returns.
    engine::log::setSink(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"missing images/missing.png", "missing other"}));
}

TEST(Services, TheApplicationNamesItsFoldersAndVariablesElseTheProgramFileDoes) {
    engine::AppIdentity::reset();
    // Holds only while the test program's file is called engine_base_test.
    EXPECT_EQ(engine::AppIdentity::get().name, "engine_base_test");
    EXPECT_EQ(engine::AppIdentity::get().environmentPrefix(), "ENGINE_BASE_TEST_");

    EXPECT_TRUE(engine::AppIdentity::set({"Ovantis", ""}));
    const engine::AppIdentity& named = engine::AppIdentity::get();
    EXPECT_EQ(named.folderName(), "ovantis");
    EXPECT_EQ(named.environmentPrefix(), "OVANTIS_");
    EXPECT_EQ(named.title, "Ovantis") << "no title: the name";
    EXPECT_TRUE(engine::AppIdentity::set({"sky-Garden2", "Sky Garden"}));
    EXPECT_EQ(engine::AppIdentity::get().folderName(), "sky-garden2");
    // The dash becomes an underscore here, while the folder name keeps it and only changes case.
    EXPECT_EQ(engine::AppIdentity::get().environmentPrefix(), "SKY_GARDEN2_");
    EXPECT_EQ(engine::AppIdentity::get().title, "Sky Garden");

    std::vector<std::string> warnings;
    engine::log::setSink([&](std::string_view, std::string_view m) { warnings.emplace_back(m); });
    for (const char* bad : {"", "..", "../x", "a/b", "-x", "my game", "a.b"})
        EXPECT_FALSE(engine::AppIdentity::set({bad, "Title"})) << bad;
    engine::log::setSink(nullptr);
    // One warning for each of the seven refused names.
    EXPECT_EQ(warnings.size(), 7u);
    EXPECT_EQ(engine::AppIdentity::get().name, "sky-Garden2") << "a refused name changes nothing";
    engine::AppIdentity::reset();
}

}  // namespace
