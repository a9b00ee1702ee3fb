// Local notifications on a fixed clock and scripted draws: the ids, delays, titles and bodies in
// their order, the timer reminders' conditions, the yearly holidays' drawn times and the
// one-year move, and the dated holidays that have passed.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Random.h"
#include "engine/service/Settings.h"
#include "engine/service/UserDefault.h"
#include "engine/testing/ZoneClock.h"
#include "game/account/LocalNotifications.h"
#include "game/net/NativeHelper.h"
#include "game/net/PacketRecords.h"
#include "game/testing/ScreenTest.h"
#include "host/testing/ScriptedHost.h"

namespace {

// Gives the values it is told, then zeros.
class ScriptedRandom : public engine::Random {
public:
    // Draws are taken from the front, so a test lists them in the order the scheduler asks for
    // them. One queue feeds hours and minutes alike, and a value too few or too many shifts every
    // later holiday.
    std::deque<uint32_t> values;
    uint32_t next32() override {
        if (values.empty()) return 0;
        uint32_t v = values.front();
        values.pop_front();
        return v;
    }
    // Takes from the same queue as next32, so a seed request would use up one of the scripted
    // draws.
    uint32_t deviceSeed() override { return next32(); }
};

// Seconds since the epoch of a UTC date and time.
int64_t utc(int year, int month, int day, int hour, int minute = 0) {
    // Zero-initialising leaves the seconds at 0. tm counts years from 1900 and months from 0,
    // hence the two subtractions. timegm reads the fields as UTC, so expected values do not depend
    // on the time zone of the machine running the tests.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return static_cast<int64_t>(timegm(&t));
}

constexpr int64_t kDay = 86400;

// Replaces clock, random source, host and settings store, all reached through global accessors, so
// that each test starts from the same state. Whatever SetUp installs, TearDown must take out
// again, or it would leak into the next test.
class LocalNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store path is set before the instance is destroyed, so a UserDefault made later in
        // the test is made with the temporary folder already in place.
        engine::Settings::getInstance().set("store", folder.path() + "store.json");
        engine::UserDefault::destroyInstance();
        // Saturday 1 March 2025, 10:00 UTC. January and February holidays have passed by then and
        // the rest of the year lies ahead, so both branches of the one-year move are exercised.
        clock = std::make_shared<engine::ManualClock>(utc(2025, 3, 1, 10));
        previousClock = engine::Clock::set(clock);
        random = std::make_shared<ScriptedRandom>();
        previousRandom = engine::Random::set(random);
        auto scripted = std::make_unique<host::ScriptedHost>();
        // The raw pointer is taken before the move because the unique_ptr is empty afterwards. It
        // is usable only until TearDown hands NativeHelper a null host.
        host = scripted.get();
        NativeHelper::setHost(std::move(scripted));
    }
    // Undoes SetUp in reverse order. After the first line the host pointer must not be used any
    // more.
    void TearDown() override {
        NativeHelper::setHost(nullptr);
        engine::Random::set(previousRandom);
        engine::Clock::set(previousClock);
        engine::UserDefault::destroyInstance();
        engine::Settings::getInstance().clear();
    }

    // Ids in call order with repeats kept, which lets tests check both the order and how often the
    // set was scheduled. Argument 0 of each call is the id as text, argument 1 the delay in
    // seconds.
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& call : host->callsOf("scheduleNotification"))
            out.push_back(std::stoi(call.args[0]));
        return out;
    }
    // Looks the id up in the host's current notifications rather than in the call log. The -1 for
    // an absent id cannot match an expected delay, since those are all positive.
    long long delayOf(int id) const {
        auto it = host->notifications().find(id);
        return it == host->notifications().end() ? -1 : it->second.seconds;
    }

    gametest::TempFolder folder;
    std::shared_ptr<engine::ManualClock> clock;
    std::shared_ptr<engine::Clock> previousClock;
    std::shared_ptr<ScriptedRandom> random;
    std::shared_ptr<engine::Random> previousRandom;
    host::ScriptedHost* host = nullptr;
};

TEST_F(LocalNotificationsTest, TheWholeSetInItsOrderWithItsTextsAndDelays) {
    UserPacket user;
    // The fractions are there to be dropped: 3600.9 must give a delay of 3600, and 100.5 must
    // count as 100 before the tournament offsets are added.
    user.bonus_date = 3600.9f;
    user.tournament_rest_time = 100.5f;
    // Hour draw then minute draw, for each yearly holiday: 12 + 3 = 15:00 +15 min...
    random->values = {3, 1, 0, 0, 11, 3, 5, 2, 2, 0, 1, 1};
    scheduleNotifications(&user);

    // The whole list is compared, so order matters as well as content: fixed reminders first, then
    // yearly holidays, then dated ones. A yearly id is 1000000 + month * 100 + day, so 14 February
    // gives 1000214.
    EXPECT_EQ(ids(),
              (std::vector<int>{100,     200,     201,     300,     500,     700,     1000,
                                1500,    1000101, 1000214, 1000317, 1000704, 1001031, 1001224,
                                2400006, 2500001, 2500003, 2500004, 2500005, 2500006}));
    // ASSERT_NE returns from the lambda only, so a missing id ends its own check and the remaining
    // ids are still examined. The trace puts the id into each failure message.
    auto expect = [&](int id, long long delay, const char* title, const char* body) {
        SCOPED_TRACE(id);
        auto it = host->notifications().find(id);
        ASSERT_NE(it, host->notifications().end());
        EXPECT_EQ(it->second.seconds, delay);
        EXPECT_EQ(it->second.title, title);
        EXPECT_EQ(it->second.body, body);
    };
    const char* holiday = "Come & play Ovantis now!";
    const int64_t now = utc(2025, 3, 1, 10);
    expect(100, 3600, "🎁Daily Bonus is ready!!", "Come and visit now to collect your Daily Bonus!");
    expect(200, 100 + 72050, "🏆Today's Tournament!!",
           "Today's Tournament is Closing Soon! Come & Get More Scores!");
    // Exactly one day after notification 200: 72050 + 86400 = 158450, both added to the 100 whole
    // seconds left.
    expect(201, 100 + 158450, "🏆Today's Tournament!!",
           "Today's Tournament is Closing Soon! Come & Get More Scores!");
    // This and the next four delays are whole days from now, whatever the record says: 3, 7, 7, 5
    // and 15.
    expect(300, 259200, "🎁Daily Bonus is ready!!", "Collect your Daily Bonus on Ovantis's way!");
    expect(500, 604800, "🚀Rank Up & Get Rewards!!", "Play 🏆Today's Tournament!!");
    expect(700, 604800, "🔴It's BINGO TIME!!", "Come back to complete Ovantis's collections!");
    expect(1000, 432000, "🎉Special Offer is ready for you!!", "Come back to check it!");
    expect(1500, 1296000, "⭐Lucky Ovantis!!!", "Time to Daub & Call BINGO on Ovantis's way!");
    // 1 January and 14 February have passed this year: next year, at 15:15 and 12:00.
    expect(1000101, utc(2026, 1, 1, 15, 15) - now, "🎉Happy New Year!", holiday);
    expect(1000214, utc(2026, 2, 14, 12, 0) - now, "💝Happy Valentine's Day!", holiday);
    // Third pair of draws, 11 and 3: hour 12 + 11 = 23, minute 3 * 15 = 45. The delay is 16 days
    // and 13 h 45 min, or 1431900 seconds.
    expect(1000317, utc(2025, 3, 17, 23, 45) - now, "🍀Happy St. Patrick's Day!", holiday);
    expect(1000704, utc(2025, 7, 4, 17, 30) - now, "🎉Happy 4th of July!", holiday);
    expect(1001031, utc(2025, 10, 31, 14, 0) - now, "🎃Happy Halloween!", holiday);
    expect(1001224, utc(2025, 12, 24, 13, 15) - now, "🎄Happy Holidays!", holiday);
    // Dated ones at nine; a moment passed this year moves one year on.
    expect(2400006, utc(2025, 11, 28, 9) - now, "🎁Happy Thanksgiving!", holiday);
    expect(2500001, utc(2026, 1, 29, 9) - now, "🎉Happy New Lunar Year!", holiday);
    expect(2500003, utc(2025, 4, 20, 9) - now, "🐣Happy Easter!", holiday);
    expect(2500004, utc(2025, 5, 11, 9) - now, "💐Happy Mother's Day!", holiday);
    expect(2500005, utc(2025, 6, 15, 9) - now, "👔Happy Father's Day!", holiday);
    expect(2500006, utc(2025, 11, 27, 9) - now, "🎁Happy Thanksgiving!", holiday);
}

TEST_F(LocalNotificationsTest, TimerRemindersNeedATimeAheadAndTheSwitchDecidesEverything) {
    UserPacket user;
    user.bonus_date = 0;
    // Adding 72050 to -5 would still give a moment in the future, so this checks that the
    // condition looks at the remaining time itself and not at the resulting delay.
    user.tournament_rest_time = -5;
    scheduleNotifications(&user);
    std::vector<int> got = ids();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), 300) << "no 100, 200 or 201";
    scheduleNotifications(nullptr);
    // The call log was not cleared in between, so the second run's ids are appended to the first
    // run's.
    EXPECT_EQ(ids().size(), 2 * got.size()) << "no record: the same set without timers";

    // Empties the log so that the check below sees only calls made while the switch is off.
    host->clearCalls();
    engine::UserDefault::getInstance()->setBoolForKey("isNotificationOn", false);
    user.bonus_date = 50;
    scheduleNotifications(&user);
    EXPECT_TRUE(host->calls().empty()) << "nothing scheduled, nothing cancelled";

    // Cancelling still reaches the host although the switch is off.
    cancelAllNotifications();
    EXPECT_EQ(host->count("unscheduleAllNotifications"), 1u);
}

TEST_F(LocalNotificationsTest, OnNewYearsMorningOnlyAGreetingTwelveHoursAheadStaysOnThatDay) {
    clock->setWallSeconds(utc(2026, 1, 1, 8));
    struct Case {
        uint32_t hourDraw, minuteDraw;
        int64_t at;
    };
    // The clock stands at 08:00, so 20:00 is exactly 12 hours ahead and stays in 2026, while 19:45
    // is 11 h 45 min ahead and moves to 2027.
    const Case cases[] = {{0, 0, utc(2027, 1, 1, 12, 0)},
                          {7, 3, utc(2027, 1, 1, 19, 45)},
                          {8, 0, utc(2026, 1, 1, 20, 0)},
                          {11, 2, utc(2026, 1, 1, 23, 30)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hourDraw);
        // Only New Year's pair is scripted, as it is drawn first; the other five holidays get
        // zeros. Assigning anew also drops anything left from the previous case.
        random->values = {c.hourDraw, c.minuteDraw};
        scheduleNotifications(nullptr);
        EXPECT_EQ(delayOf(1000101), c.at - utc(2026, 1, 1, 8));
    }
    // In 2027 every dated holiday (2024 and 2025) has passed even a year on: none is scheduled.
    clock->setWallSeconds(utc(2027, 1, 1, 8));
    host->clearCalls();
    scheduleNotifications(nullptr);
    // Five fixed reminders (300, 500, 700, 1000, 1500) and six yearly holidays. The null record
    // rules out the timer reminders.
    EXPECT_EQ(ids().size(), 5u + 6u);
    for (int id : ids()) EXPECT_LT(id, 2000000) << id;
}

TEST_F(LocalNotificationsTest, OnNewYearsEveTheGreetingIsForTheComingFirstOfJanuary) {
    clock->setWallSeconds(utc(2025, 12, 31, 21, 30));
    random->values = {0, 1};
    scheduleNotifications(nullptr);
    // The drawn time is 12:15 on the next day, 14 h 45 min or 53100 seconds ahead, so one year is
    // added to the passed January date and no more.
    EXPECT_EQ(delayOf(1000101), utc(2026, 1, 1, 12, 15) - utc(2025, 12, 31, 21, 30));
}

TEST_F(LocalNotificationsTest, DrawnTimesAreAfternoonHoursOnTheQuarterInLocalTime) {
    // Local time is UTC + 2 h; any draw gives 12..23 h and 0, 15, 30 or 45 minutes.
    clock->setUtcOffset(2 * 3600);
    auto seeded = std::make_shared<engine::SeededRandom>(99);
    // The return value can be ignored: previousRandom still holds the source that TearDown must
    // restore.
    engine::Random::set(seeded);
    for (int round = 0; round < 20; ++round) {
        host->clearCalls();
        scheduleNotifications(nullptr);
        for (const auto& call : host->callsOf("scheduleNotification")) {
            const int id = std::stoi(call.args[0]);
            // Keeps only the yearly holidays, since the fixed and dated reminders have no drawn
            // time.
            if (id < 1000000 || id >= 2000000) continue;
            // The offset is added by hand so that gmtime_r, which applies no zone, yields the
            // local calendar fields.
            std::time_t local = static_cast<std::time_t>(clock->wallSeconds() +
                                                         std::stoll(call.args[1]) + 2 * 3600);
            std::tm t{};
            gmtime_r(&local, &t);
            EXPECT_GE(t.tm_hour, 12) << id;
            EXPECT_LE(t.tm_hour, 23) << id;
            EXPECT_EQ(t.tm_min % 15, 0) << id;
            EXPECT_EQ(t.tm_sec, 0) << id;
            EXPECT_GE(std::stoll(call.args[1]), 12 * 3600) << id;
        }
    }
}

TEST_F(LocalNotificationsTest, GetDateTimeReadsTheLocalDateAndMovesAPassedOneAYearOn) {
    clock->setUtcOffset(-5 * 3600);  // local 05:00 on 1 March 2025
    EXPECT_EQ(getDateTime(0, 3, 2, 9, 0, 0), utc(2025, 3, 2, 14)) << "local 09:00 is 14:00 UTC";
    // Local 16:59:59 is one second short of 12 hours after 05:00, so the date moves to 2026; the
    // next case, one second later, stays.
    EXPECT_EQ(getDateTime(2025, 3, 1, 16, 59, 59), utc(2026, 3, 1, 21, 59) + 59)
        << "less than 12 hours ahead";
    EXPECT_EQ(getDateTime(2025, 3, 1, 17, 0, 0), utc(2025, 3, 1, 22)) << "exactly 12 hours";
    EXPECT_EQ(getDateTime(2020, 6, 1, 9, 0, 0), utc(2021, 6, 1, 14)) << "past: one year on only";
    // The result can therefore lie in the past, and a caller has to check for that before turning
    // it into a delay.
    EXPECT_LT(getDateTime(2020, 6, 1, 9, 0, 0), clock->wallSeconds());
    // A negative year is read like 0, as the current local year.
    EXPECT_EQ(getDateTime(-3, 12, 25, 0, 0, 0), utc(2025, 12, 25, 5));
}

// Summer time: a date is read with the offset that holds on that date, not today's, from a
// winter day and from a summer day, in a zone whose summer time starts in March and one whose
// starts at the end of March.
TEST_F(LocalNotificationsTest, ALocalDateKeepsItsHourAcrossSummerTime) {
    struct Case {
        int month, day, hour, minute;
    };
    // 2 November is a telling date: in the first zone it is winter time in 2026 but still summer
    // time in 2027, and the two starting days below lead to one each.
    const Case dates[] = {{7, 4, 12, 0},    {3, 17, 23, 0},  {1, 1, 12, 0}, {10, 31, 18, 30},
                          {12, 24, 23, 45}, {3, 29, 12, 15}, {11, 2, 9, 0}};
    // POSIX zone rules: M3.2.0 is the second Sunday of March, M11.1.0 the first of November, and
    // week 5 means the last Sunday of the month.
    for (const char* zone : {"EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
        engine::ZoneSetting setting(zone);
        for (int64_t now : {utc(2026, 12, 30, 12), utc(2026, 7, 1, 12)}) {
            SCOPED_TRACE(std::string(zone) + " on " + std::to_string(now));
            auto zoned = std::make_shared<engine::ZoneClock>(now);
            engine::Clock::set(zoned);
            for (const Case& c : dates) {
                const std::tm local =
                    engine::ZoneClock::localAt(getDateTime(0, c.month, c.day, c.hour, c.minute, 0));
                EXPECT_EQ(local.tm_mon + 1, c.month) << c.month << "/" << c.day;
                EXPECT_EQ(local.tm_mday, c.day) << c.month << "/" << c.day;
                EXPECT_EQ(local.tm_hour, c.hour) << c.month << "/" << c.day;
                EXPECT_EQ(local.tm_min, c.minute) << c.month << "/" << c.day;
            }

            // The yearly greetings land on their day, at a drawn afternoon or evening hour.
            host->clearCalls();
            // Pairs for 12:00, 23:45, 17:15, 23:30, 12:45 and 23:45. Times at both ends of the
            // range show an offset wrong by one hour: 12:00 would become 11:00, and 23:45 would
            // spill into the next day.
            random->values = {0, 0, 11, 3, 5, 1, 11, 2, 0, 3, 11, 3};
            scheduleNotifications(nullptr);
            for (const auto& call : host->callsOf("scheduleNotification")) {
                const int id = std::stoi(call.args[0]);
                if (id < 1000000 || id >= 2000000) continue;
                const std::tm local = engine::ZoneClock::localAt(now + std::stoll(call.args[1]));
                // Reads the date back from the id: 1001031 / 100 % 100 is 10, and 1001031 % 100 is
                // 31.
                EXPECT_EQ(local.tm_mon + 1, id / 100 % 100) << id;
                EXPECT_EQ(local.tm_mday, id % 100) << id;
                EXPECT_GE(local.tm_hour, 12) << id;
                EXPECT_EQ(local.tm_min % 15, 0) << id;
            }
        }
    }
}

}  // namespace
