// What an account's finished rounds may be credited over time: one bucket per currency
// (experience, coins, chips, keys) that refills at a steady rate up to a capacity. A result
// within what the buckets hold is credited whole; past it, each gain is cut to what its bucket
// holds, so a client that finishes rounds as fast as the clock allows earns no faster than the
// refill rate however lucky its claims.
#pragma once

#include <array>
#include <cstdint>

#include "server/Settings.h"
#include "server/rules/Economy.h"

namespace server {

// The buckets' state as the account row keeps it: per currency the time (milliseconds on the
// server's clock) at which its bucket is full again. A time at or before now is a full bucket,
// so a new account, or one that has not played for a while, starts full.
struct RewardBudget {
    std::array<int64_t, kBudgetCurrencies> fullAtMs{};
    bool operator==(const RewardBudget&) const = default;
};

// What a bucket holds at `nowMs`.
int64_t budgetAvailable(const RewardBudget& b, int currency, int64_t nowMs,
                        const RewardBudgetSettings& s);

// The round's gains as credited: every positive gain (experience, coins, chips, keys) cut to what
// its bucket holds at `nowMs`, and the buckets emptied by what is credited. Losses (card changes,
// keys spent on chests, the round's cost, power items used) are never cut. `clipped` tells
// whether anything was cut.
struct BudgetedFinish {
    FinishReport report;
    bool clipped = false;
};
BudgetedFinish spendRewardBudget(RewardBudget& b, const FinishReport& report, int64_t nowMs,
                                 const RewardBudgetSettings& s);

}  // namespace server
