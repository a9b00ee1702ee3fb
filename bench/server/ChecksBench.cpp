// What the round-time check and the rate limits cost a request, piece by piece: the limits'
// token buckets (per address and per user), the second opening of the envelope that finds the
// user id for the limit per user, and a result's check against the caps alone and with the
// numbers its time allows on top (a finish runs both), and the reward budget's spend.
#include <benchmark/benchmark.h>

#include <string>

#include "server/codec/Envelope.h"
#include "server/http/RateLimiter.h"
#include "server/rules/Economy.h"
#include "server/rules/RewardBudget.h"

namespace {

const server::CipherKeys kKeys{"QuartzMelonTiger", "7c1e5b08d2a94f63"};

void BM_RateLimiterTake(benchmark::State& state) {
    server::RateLimiter limit(1000000, 1000);
    int64_t t = 0;
    int key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(limit.take(std::to_string(key++ % 1000), ++t));
    }
}
BENCHMARK(BM_RateLimiterTake);

void BM_UserIdFromTheEnvelope(benchmark::State& state) {
    std::string hex = server::sealEnvelope("12345::15::40::1::0::0::0::0::0::0::0::-2", kKeys);
    for (auto _ : state) {
        auto text = server::openEnvelope(hex, kKeys);
        auto fields = server::splitFields(*text);
        benchmark::DoNotOptimize(server::parseInt32(fields[0]));
    }
}
BENCHMARK(BM_UserIdFromTheEnvelope);

// A load run's result (two cards, theme 0) for a player with 5,000 chips to spare.
void checkResult(benchmark::State& state, int64_t numbers) {
    server::EconomySettings e;
    server::OpenRoundInfo round{server::kRoomNormal, 0, 2, 2};
    server::Balances before = server::startingBalances(e);
    before.chips = 5000;
    server::FinishReport r;
    r.exp = 15;
    r.coins = 40;
    r.chips = 1;
    r.cardsCost = -2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(server::checkFinish(r, round, before, 1, e));
        if (numbers != server::kAllNumbers)
            benchmark::DoNotOptimize(server::checkFinish(r, round, before, 1, e, numbers));
    }
}
void BM_CheckFinishCaps(benchmark::State& state) {
    checkResult(state, server::kAllNumbers);
}
void BM_CheckFinishCapsAndClock(benchmark::State& state) {
    checkResult(state, 2);
}
BENCHMARK(BM_CheckFinishCaps);
BENCHMARK(BM_CheckFinishCapsAndClock);

// The budget's spend of a result, its buckets one round (2.5 minutes) further each time: the
// arithmetic an accepted finish adds (its state travels in the account row already read and
// written).
void BM_RewardBudgetSpend(benchmark::State& state) {
    server::RewardBudgetSettings s;
    server::RewardBudget b;
    server::FinishReport r;
    r.exp = 150;
    r.coins = 300;
    r.chips = 4;
    r.keys = 1;
    r.cardsCost = -2;
    int64_t t = 1'700'000'000'000;
    for (auto _ : state) {
        t += 150'000;
        benchmark::DoNotOptimize(server::spendRewardBudget(b, r, t, s));
    }
}
BENCHMARK(BM_RewardBudgetSpend);

}  // namespace

BENCHMARK_MAIN();
