// Local notifications: the tables and the order they are scheduled in.
#include "game/account/LocalNotifications.h"

#include <ctime>

#include "engine/base/Clock.h"
#include "engine/base/Random.h"
#include "engine/service/UserDefault.h"
#include "game/account/UserData.h"
#include "game/common/StoredKeys.h"
#include "game/net/NativeHelper.h"
#include "game/net/PacketRecords.h"

namespace {

// Hands the host the whole set of local reminders, each as an id, a delay in seconds and two
// texts. The stored switch is checked first; then come the timer reminders of the given record,
// the come-back table and the two holiday tables. A holiday date goes through getDateTime, which
// turns it into epoch seconds, and then through scheduleAt, which turns that moment into a delay
// from now. Scheduling does not cancel what was handed over before; that is left to
// cancelAllNotifications.
constexpr const char* kNotificationSwitch = StoredKeys::kNotificationOn;
constexpr int64_t kMinimumLead = 12 * 3600;

// Timer reminders.
constexpr int kBonusId = 100;
constexpr const char* kBonusTitle = "🎁Daily Bonus is ready!!";
constexpr const char* kBonusBody = "Come and visit now to collect your Daily Bonus!";
constexpr int kTournamentIds[] = {200, 201};
// Added to the tournament's rest time and paired by index with kTournamentIds. 72050 is 20 hours
// and 50 seconds, and 158450 is exactly one day (86400) more.
constexpr long long kTournamentLeads[] = {72050, 158450};
constexpr const char* kTournamentTitle = "🏆Today's Tournament!!";
constexpr const char* kTournamentBody =
    "Today's Tournament is Closing Soon! Come & Get More Scores!";

struct ComeBack {
    int id;
    long long seconds;
    const char* title;
    const char* body;
};
// Delays run from the moment of scheduling, so each new scheduling pushes them out again. They are
// 3, 7, 7, 5 and 15 days: the rows are not in order of time, and ids 500 and 700 fall at the same
// moment.
constexpr ComeBack kComeBack[] = {
    {300, 259200, "🎁Daily Bonus is ready!!", "Collect your Daily Bonus on Ovantis's way!"},
    {500, 604800, "🚀Rank Up & Get Rewards!!", "Play 🏆Today's Tournament!!"},
    {700, 604800, "🔴It's BINGO TIME!!", "Come back to complete Ovantis's collections!"},
    {1000, 432000, "🎉Special Offer is ready for you!!", "Come back to check it!"},
    {1500, 1296000, "⭐Lucky Ovantis!!!", "Time to Daub & Call BINGO on Ovantis's way!"},
};

constexpr const char* kHolidayBody = "Come & play Ovantis now!";

struct Holiday {
    int id;
    int year;  // 0: every year
    int month;
    int day;
    const char* title;
};
// Yearly, at an afternoon or evening time drawn for each.
constexpr Holiday kYearly[] = {
    {1000101, 0, 1, 1, "🎉Happy New Year!"},
    {1000214, 0, 2, 14, "💝Happy Valentine's Day!"},
    {1000317, 0, 3, 17, "🍀Happy St. Patrick's Day!"},
    {1000704, 0, 7, 4, "🎉Happy 4th of July!"},
    {1001031, 0, 10, 31, "🎃Happy Halloween!"},
    {1001224, 0, 12, 24, "🎄Happy Holidays!"},
};
// Dated, at nine in the morning.
constexpr Holiday kDated[] = {
    {2400006, 2024, 11, 28, "🎁Happy Thanksgiving!"},
    {2500001, 2025, 1, 29, "🎉Happy New Lunar Year!"},
    {2500003, 2025, 4, 20, "🐣Happy Easter!"},
    {2500004, 2025, 5, 11, "💐Happy Mother's Day!"},
    {2500005, 2025, 6, 15, "👔Happy Father's Day!"},
    {2500006, 2025, 11, 27, "🎁Happy Thanksgiving!"},
};
constexpr int kDatedHour = 9;

// A holiday's delay; only a moment still ahead is handed to the host (a dated holiday that has
// passed even a year on would be a negative delay).
void scheduleAt(int id, int64_t when, const char* title) {
    const int64_t delay = when - engine::Clock::get().wallSeconds();
    if (delay <= 0) return;
    NativeHelper::scheduleNotification(id, delay, title, kHolidayBody);
}

}  // namespace

int64_t getDateTime(int year, int month, int day, int hour, int minute, int second) {
    engine::Clock& clock = engine::Clock::get();
    const int64_t now = clock.wallSeconds();
    const std::tm local = clock.localTime();
    // The date's local time, with the offset of that date (summer time may differ from today's).
    auto at = [&](int y) {
        std::tm t{};
        // std::tm counts years from 1900 and months from 0, so 4 July 2025 goes in as 125, 6 and
        // 4.
        t.tm_year = y - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        return clock.wallSecondsAt(t);
    };
    const int thisYear = year <= 0 ? local.tm_year + 1900 : year;
    int64_t when = at(thisYear);
    // At 20:00 on 31 December, 07:00 on 1 January is only 11 hours ahead and moves to the year
    // after. The date moves one year at most, so a date two years back is still past afterwards;
    // scheduleAt drops it.
    if (when - now < kMinimumLead) when = at(thisYear + 1);
    return when;
}

void cancelAllNotifications() {
    NativeHelper::unscheduleAllNotifications();
}

void scheduleNotifications() {
    const std::shared_ptr<UserPacket>& user = UserData::getInstance()->getUserPacket();
    scheduleNotifications(user.get());
}

void scheduleNotifications(const UserPacket* user) {
    // The default of true means a player who has never stored the switch gets the reminders.
    if (!engine::UserDefault::getInstance()->getBoolForKey(kNotificationSwitch, true)) return;

    if (user) {
        const auto bonus = static_cast<long long>(user->bonus_date);
        // bonus_date is a countdown in seconds, not a date, so it serves directly as the delay. At
        // zero the bonus is already due and needs no reminder.
        if (user->bonus_date > 0)
            NativeHelper::scheduleNotification(kBonusId, bonus, kBonusTitle, kBonusBody);
        if (user->tournament_rest_time > 0) {
            const auto rest = static_cast<long long>(user->tournament_rest_time);
            // A rest time of 3600 gives delays of 75650 and 162050 seconds.
            for (int i = 0; i < 2; ++i)
                NativeHelper::scheduleNotification(kTournamentIds[i], rest + kTournamentLeads[i],
                                                   kTournamentTitle, kTournamentBody);
        }
    }

    for (const ComeBack& reminder : kComeBack)
        NativeHelper::scheduleNotification(reminder.id, reminder.seconds, reminder.title,
                                           reminder.body);

    engine::Random& random = engine::Random::get();
    for (const Holiday& holiday : kYearly) {
        // Gives a time from 12:00 to 23:45 in quarter-hour steps. It is drawn anew on each call,
        // so scheduling again can move a holiday's reminder to another time of the day.
        const int hour = 12 + static_cast<int>(random.next32() % 12);
        const int minute = 15 * static_cast<int>(random.next32() % 4);
        scheduleAt(holiday.id, getDateTime(0, holiday.month, holiday.day, hour, minute, 0),
                   holiday.title);
    }
    for (const Holiday& holiday : kDated)
        scheduleAt(holiday.id,
                   getDateTime(holiday.year, holiday.month, holiday.day, kDatedHour, 0, 0),
                   holiday.title);
}
