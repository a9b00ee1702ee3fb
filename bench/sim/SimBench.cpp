// The simulator at the cost of its work: ovantis-sim cards and ovantis-sim round on the game's
// real card and round classes, each beside a plain loop that plays the same rules on bare arrays
// (cards dealt from shuffled columns, every call drawn from the pool shuffled afresh, the card's
// lines checked on a bit mask), measured in the same run; the ratios are printed at the end.
//
//   taskset -c 2 build/release/bench/sim/sim_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/service/Settings.h"
#include "game/card/BingoPatterns.h"
#include "game/card/CardShuffle.h"
#include "tools/sim/SimCommands.h"

namespace {

constexpr int kTrials = 5000;
constexpr int kRounds = 200;
// What one round of ovantis-sim round --mode normal --cards 4 plays, on the mean: the player's
// four cards and the crowd's 80, called until 24 bingos are taken.
constexpr int kPlayerCards = 4, kCrowdCards = 80, kBingosPerRound = 24;

void runOrSkip(benchmark::State& state, const std::vector<std::string>& args) {
    std::ostringstream out, err;
    if (runSim(args, out, err) != 0) state.SkipWithError(err.str().c_str());
    benchmark::DoNotOptimize(out.str());
}

// A card on bare arrays: five columns of fifteen numbers, five of each drawn by the game's
// shuffle, the centre free; its daubs as a bit mask over the cells (cell k in column k / 5).
struct PlainCard {
    int numbers[25];
    uint32_t daubed = 0;

    void deal() {
        std::vector<int> column(15);
        for (int c = 0; c < 5; ++c) {
            std::iota(column.begin(), column.end(), 15 * c + 1);
            shuffleFromDevice(column);
            for (int r = 0; r < 5; ++r) numbers[5 * c + r] = column[static_cast<std::size_t>(r)];
        }
        daubed = BingoPatterns::bit(BingoPatterns::kCentre);
    }
    // Daubs the number if the card has it; true when a line is complete.
    bool daub(int number) {
        for (int i = 0; i < 25; ++i)
            if (numbers[i] == number) {
                daubed |= BingoPatterns::bit(i);
                return BingoPatterns::countCompletePatterns(daubed, false) >= 1;
            }
        return false;
    }
};

// The caller's draw, as ovantis-sim's: the remaining pool shuffled afresh, its last number taken.
int drawNumber(std::vector<int>& pool) {
    shuffleFromDevice(pool);
    const int number = pool.back();
    pool.pop_back();
    return number;
}

std::vector<int> freshPool() {
    std::vector<int> pool(75);
    std::iota(pool.begin(), pool.end(), 1);
    return pool;
}

// ovantis-sim cards --mode normal --trials 5000 --seed 1: a card played alone to its first bingo.
void BM_SimCards(benchmark::State& state) {
    for (auto _ : state)
        runOrSkip(state, {"cards", "--mode", "normal", "--trials", std::to_string(kTrials),
                          "--seed", "1"});
    state.counters["trials_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kTrials), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimCards)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_PlainCards(benchmark::State& state) {
    auto previous = engine::Random::set(std::make_shared<engine::SeededRandom>(1));
    long calls = 0;
    for (auto _ : state)
        for (int t = 0; t < kTrials; ++t) {
            PlainCard card;
            card.deal();
            std::vector<int> pool = freshPool();
            while (!pool.empty()) {
                ++calls;
                if (card.daub(drawNumber(pool))) break;
            }
        }
    benchmark::DoNotOptimize(calls);
    engine::Random::set(previous);
    state.counters["trials_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kTrials), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainCards)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// ovantis-sim round --mode normal --cards 4 --rounds 200 --seed 1: whole rounds against a crowd
// of 30 on the real round scene, through the round's end to its report.
void BM_SimRounds(benchmark::State& state) {
    for (auto _ : state)
        runOrSkip(state, {"round", "--mode", "normal", "--cards", "4", "--rounds",
                          std::to_string(kRounds), "--seed", "1"});
    state.counters["rounds_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kRounds), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_PlainRounds(benchmark::State& state) {
    auto previous = engine::Random::set(std::make_shared<engine::SeededRandom>(1));
    long bingos = 0;
    for (auto _ : state)
        for (int r = 0; r < kRounds; ++r) {
            std::vector<PlainCard> cards(kPlayerCards + kCrowdCards);
            std::vector<bool> won(cards.size(), false);
            for (PlainCard& card : cards) card.deal();
            std::vector<int> pool = freshPool();
            int left = kBingosPerRound;
            while (!pool.empty() && left > 0) {
                const int number = drawNumber(pool);
                for (std::size_t c = 0; c < cards.size() && left > 0; ++c)
                    if (!won[c] && cards[c].daub(number)) {
                        won[c] = true;
                        --left;
                        ++bingos;
                    }
            }
        }
    benchmark::DoNotOptimize(bingos);
    engine::Random::set(previous);
    state.counters["rounds_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kRounds), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Prints the usual table, then each ratio of a benchmark's median to its plain loop's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                real_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        ratio("BM_SimCards", "BM_PlainCards", kTrials, "trials");
        ratio("BM_SimRounds", "BM_PlainRounds", kRounds, "rounds");
    }

private:
    void ratio(const char* ours, const char* plain, int items, const char* what) {
        if (!real_.count(ours) || !real_.count(plain) || real_[plain] <= 0) return;
        // Medians in milliseconds per run of `items`.
        std::printf("%s: %.0f %s/s, ratio to %s = %.1f\n", ours, items * 1000.0 / real_[ours], what,
                    plain, real_[ours] / real_[plain]);
    }
    std::map<std::string, double> real_;
};

}  // namespace

int main(int argc, char** argv) {
    ::setenv("OVANTIS_SETTINGS", "/nonexistent/ovantis-bench-settings.ini", 0);
    engine::Settings::getInstance().set("store",
                                        "/nonexistent/ovantis-bench-store/UserDefault.json");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
