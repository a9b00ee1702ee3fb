// The tournament's days on a movable clock, its sets and score lists, the ranking order and the
// rewards by rank.
#include "server/rules/Tournament.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace server {
namespace {

TEST(TournamentTest, DaysEndAtMidnightInTheTimeZoneAndFreezeAfterTheGrace) {
    const int64_t midnight = 1700006400;  // 2023-11-15 00:00 UTC
    TournamentCalendar utc(0, 900);
    int64_t day = utc.dayOf(midnight);
    EXPECT_EQ(utc.dayOf(midnight - 1), day - 1);
    EXPECT_EQ(utc.endOf(day - 1), midnight);
    EXPECT_EQ(utc.restTime(midnight - 1), 1);
    EXPECT_EQ(utc.restTime(midnight), 86400);
    EXPECT_FALSE(utc.frozen(day - 1, midnight + 899));
    EXPECT_TRUE(utc.frozen(day - 1, midnight + 900));

    // UTC+09:00: the day ends at 15:00 UTC; UTC-05:30 at 05:30 UTC.
    TournamentCalendar tokyo(9 * 3600, 0), westward(-(5 * 3600 + 1800), 0);
    EXPECT_EQ(tokyo.restTime(midnight - 9 * 3600), 86400);
    EXPECT_EQ(tokyo.dayOf(midnight - 9 * 3600), tokyo.dayOf(midnight - 9 * 3600 - 1) + 1);
    EXPECT_EQ(westward.restTime(midnight), 5 * 3600 + 1800);
    // Before 1970 in the zone the day number is negative, and still counts down to its end.
    EXPECT_EQ(utc.dayOf(-1), -1);
    EXPECT_EQ(utc.restTime(-1), 1);
}

TEST(TournamentTest, RoundsLeftAndScoreSets) {
    EXPECT_EQ(roundsLeft({1, 0}, 4), 4);
    EXPECT_EQ(roundsLeft({1, 3}, 4), 1);
    EXPECT_EQ(roundsLeft({1, 4}, 4), 0);
    EXPECT_EQ(roundsLeft({2, 4}, 4), 4);
    EXPECT_EQ(setAndRound(5, 4), (std::pair<int, int>{1, 1}));

    using Sets = std::vector<std::vector<int>>;
    // Nothing played: one empty set, so the score view shows four dashes.
    EXPECT_EQ(scoreSets({}, {1, 0}, 4), (Sets{{}}));
    // Two of four played (the second still open shows nothing yet).
    EXPECT_EQ(scoreSets({{0, 120}}, {1, 2}, 4), (Sets{{120}}));
    EXPECT_EQ(scoreSets({{1, 80}, {0, 120}}, {1, 2}, 4), (Sets{{120, 80}}));
    // A full set and no rounds left; after a replay the new set appears empty.
    Sets full{{1, 2, 3, 4}};
    std::vector<std::pair<int, int>> four{{0, 1}, {1, 2}, {2, 3}, {3, 4}};
    EXPECT_EQ(scoreSets(four, {1, 4}, 4), full);
    EXPECT_EQ(scoreSets(four, {2, 4}, 4), (Sets{{1, 2, 3, 4}, {}}));
    four.push_back({4, 9});
    EXPECT_EQ(scoreSets(four, {2, 5}, 4), (Sets{{1, 2, 3, 4}, {9}}));
    // Round numbers outside what started are ignored.
    EXPECT_EQ(scoreSets({{7, 5}, {-1, 5}}, {1, 1}, 4), (Sets{{}}));
}

TEST(TournamentTest, RankingOrderAndRewards) {
    std::vector<Standing> s = {{1, 300, 50}, {2, 500, 90}, {3, 300, 40},
                               {4, 0, 10},   {5, 500, 90}, {6, 300, 40}};
    std::sort(s.begin(), s.end(), ranksBefore);
    std::vector<int64_t> order;
    for (const auto& x : s) order.push_back(x.userId);
    // Higher totals first; equal totals to whoever reached them first; then the lower id.
    EXPECT_EQ(order, (std::vector<int64_t>{2, 5, 3, 6, 1, 4}));

    TournamentSettings t;
    struct Case {
        int rank;
        int64_t total;
        TournamentReward reward;
    };
    const Case cases[] = {{1, 10, {5000, 100, 10}}, {2, 10, {3000, 60, 6}},  {3, 10, {2000, 40, 4}},
                          {4, 10, {1000, 20, 2}},   {10, 10, {1000, 20, 2}}, {11, 10, {300, 5, 1}},
                          {100, 10, {300, 5, 1}},   {101, 10, {100, 2, 0}},  {1, 0, {100, 2, 0}}};
    for (const auto& c : cases) EXPECT_EQ(rewardFor(c.rank, c.total, t), c.reward) << c.rank;
}

}  // namespace
}  // namespace server
