// The reward budget's buckets: what a result is credited from a full, a spent and a refilling
// bucket, and what it never cuts.
#include <gtest/gtest.h>

#include "server/rules/RewardBudget.h"

namespace server {
namespace {

constexpr int64_t kMinute = 60 * 1000;
constexpr int64_t kNow = 1'700'000'000'000;

// 60 experience, 600 coins, 6 chips and 60 keys an hour; a burst of ten minutes' worth: 10,
// 100, 1 and 10.
RewardBudgetSettings small() {
    RewardBudgetSettings s;
    s.perHour = {60, 600, 6, 60};
    s.burstMinutes = 10;
    return s;
}

FinishReport gains(int exp, int coins, int chips, int keys) {
    FinishReport r;
    r.exp = exp;
    r.coins = coins;
    r.chips = chips;
    r.keys = keys;
    r.usedItems = {-1, 0, 0, 0, 0, 0};
    r.cardsCost = -4;
    return r;
}

struct Credited {
    int exp, coins, chips, keys;
    bool clipped;
};

TEST(RewardBudgetTest, AResultIsCutToWhatEachBucketHolds) {
    struct Case {
        const char* what;
        int64_t spentMinutesAgo;  // a first result of 100 coins this long ago; -1: none
        FinishReport report;
        Credited expected;
    };
    const Case cases[] = {
        {"a full budget credits a result within it whole",
         -1,
         gains(10, 100, 1, 10),
         {10, 100, 1, 10, false}},
        {"each gain past its bucket is cut to the bucket",
         -1,
         gains(11, 150, 5, 3),
         {10, 100, 1, 3, true}},
        {"the coins spent a moment ago are gone", 0, gains(0, 1, 0, 0), {0, 0, 0, 0, true}},
        {"a minute refills a tenth of the burst", 1, gains(0, 11, 0, 0), {0, 10, 0, 0, true}},
        {"ten minutes refill the whole burst", 10, gains(0, 100, 0, 0), {0, 100, 0, 0, false}},
        {"and never more than the burst", 600, gains(0, 101, 0, 0), {0, 100, 0, 0, true}},
        {"losses are never cut, an empty bucket or not",
         0,
         gains(-5, -7, -8, -3),
         {-5, -7, -8, -3, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RewardBudget b;
        const RewardBudgetSettings s = small();
        if (c.spentMinutesAgo >= 0) {
            auto first =
                spendRewardBudget(b, gains(0, 100, 0, 0), kNow - c.spentMinutesAgo * kMinute, s);
            ASSERT_FALSE(first.clipped);
        }
        const BudgetedFinish out = spendRewardBudget(b, c.report, kNow, s);
        EXPECT_EQ(out.report.exp, c.expected.exp);
        EXPECT_EQ(out.report.coins, c.expected.coins);
        EXPECT_EQ(out.report.chips, c.expected.chips);
        EXPECT_EQ(out.report.keys, c.expected.keys);
        EXPECT_EQ(out.clipped, c.expected.clipped);
        // What is not a gain passes as it came.
        EXPECT_EQ(out.report.usedItems, c.report.usedItems);
        EXPECT_EQ(out.report.cardsCost, c.report.cardsCost);
    }
}

TEST(RewardBudgetTest, ManySmallResultsEarnTheRateAndNoMore) {
    // A result every 6 s asking for 100 coins for an hour: the burst, then the hour's 600,
    // however the refill's fractions fall (a coin refills every 6 s).
    RewardBudget b;
    const RewardBudgetSettings s = small();
    int64_t credited = 0;
    for (int64_t t = 0; t < 60 * kMinute; t += 6000)
        credited += spendRewardBudget(b, gains(0, 100, 0, 0), kNow + t, s).report.coins;
    EXPECT_GE(credited, 100 + 600 - 1);
    EXPECT_LE(credited, 100 + 600);
    // An hour's refill spent by one result is the same as spent by many.
    EXPECT_EQ(budgetAvailable(b, 1, kNow + 60 * kMinute, s), 1);
}

TEST(RewardBudgetTest, OffOrARateOfZeroCutsNothing) {
    RewardBudgetSettings off = small();
    off.enabled = false;
    RewardBudgetSettings noCoinBound = small();
    noCoinBound.perHour[1] = 0;
    RewardBudget b;
    auto out = spendRewardBudget(b, gains(1000, 100000, 1000, 1000), kNow, off);
    EXPECT_FALSE(out.clipped);
    EXPECT_EQ(out.report.coins, 100000);
    EXPECT_EQ(b, RewardBudget{});
    out = spendRewardBudget(b, gains(5, 100000, 0, 0), kNow, noCoinBound);
    EXPECT_FALSE(out.clipped);
    EXPECT_EQ(out.report.coins, 100000);
    EXPECT_EQ(out.report.exp, 5);
}

TEST(RewardBudgetTest, AClockThatWentBackGivesNothingExtra) {
    // Another server's clock a minute behind: the bucket spent at kNow is still empty there.
    RewardBudget b;
    const RewardBudgetSettings s = small();
    spendRewardBudget(b, gains(0, 100, 0, 0), kNow, s);
    EXPECT_EQ(spendRewardBudget(b, gains(0, 100, 0, 0), kNow - kMinute, s).report.coins, 0);
    EXPECT_EQ(budgetAvailable(b, 1, kNow + 10 * kMinute, s), 100);
}

}  // namespace
}  // namespace server
