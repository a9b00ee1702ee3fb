// The buckets of the reward budget, kept as one time per currency: the moment the bucket is
// full again. What it holds follows from that time and the rate, so a spend is one write of the
// time and nothing refills in the background.
#include "server/rules/RewardBudget.h"

#include <algorithm>

namespace server {

namespace {

constexpr int64_t kMsPerHour = 3600 * 1000;

int64_t capacity(const RewardBudgetSettings& s, int currency) {
    return s.perHour[currency] * s.burstMinutes / 60;
}

}  // namespace

int64_t budgetAvailable(const RewardBudget& b, int currency, int64_t nowMs,
                        const RewardBudgetSettings& s) {
    const int64_t rate = s.perHour[currency];
    const int64_t behind = std::max<int64_t>(0, b.fullAtMs[currency] - nowMs);
    // What is still missing, rounded up: a bucket never holds a fraction it has not refilled.
    const int64_t missing = (behind * rate + kMsPerHour - 1) / kMsPerHour;
    return std::max<int64_t>(0, capacity(s, currency) - missing);
}

BudgetedFinish spendRewardBudget(RewardBudget& b, const FinishReport& report, int64_t nowMs,
                                 const RewardBudgetSettings& s) {
    BudgetedFinish out{report, false};
    if (!s.enabled) return out;
    int* gains[kBudgetCurrencies] = {&out.report.exp, &out.report.coins, &out.report.chips,
                                     &out.report.keys};
    for (int c = 0; c < kBudgetCurrencies; ++c) {
        const int64_t rate = s.perHour[c];
        int& gain = *gains[c];
        if (rate <= 0 || gain <= 0) continue;
        const int64_t credit = std::min<int64_t>(gain, budgetAvailable(b, c, nowMs, s));
        if (credit < gain) {
            out.clipped = true;
            gain = static_cast<int>(credit);
        }
        // The time the credit takes to refill, rounded up, is added to when the bucket is full.
        const int64_t refillMs = (credit * kMsPerHour + rate - 1) / rate;
        b.fullAtMs[c] = std::max(b.fullAtMs[c], nowMs) + refillMs;
    }
    return out;
}

}  // namespace server
