// ovantis-sim cards: N cards played alone, every called number daubed at once; how many calls
// a card takes to its first bingo.
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <ostream>

#include "engine/base/Ref.h"
#include "game/card/AutoCardObject.h"
#include "game/card/CardObject.h"
#include "game/card/CardShuffle.h"
#include "game/card/GameMode.h"
#include "tools/sim/SimCommands.h"
#include "tools/sim/SimOptions.h"
#include "tools/sim/SimRound.h"
#include "tools/sim/SimWorld.h"

namespace {

constexpr uint64_t kMaxTrials = 10'000'000;
constexpr int kReportedCalls[] = {10, 20, 30, 40, 50};

// The caller's draw: the remaining pool shuffled afresh, its last number taken.
int drawNumber(std::vector<int>& pool) {
    shuffleFromDevice(pool);
    const int number = pool.back();
    pool.pop_back();
    return number;
}

std::vector<int> freshPool(int mode) {
    std::vector<int> pool(mode == kModeSpecial1 ? 60 : 75);
    std::iota(pool.begin(), pool.end(), 1);
    return pool;
}

// Calls until the player's card wins, touching every called number on it. One card plays every
// trial, dealt afresh for each (as a new card would be dealt), and it shows no effects: nobody
// looks.
int playPlayerCard(SimWorld& world, SimRound& round, engine::RefPtr<CardObject>& card, int mode) {
    round.reset();
    if (!card) {
        card = CardObject::create(engine::Rect(engine::Vec2(10, 10), CardObject::getCardSize()),
                                  &round);
        card->setEffectsShown(false);
        world.scene()->addChild(card.get());
    } else {
        card->redeal();
    }
    std::vector<int> pool = freshPool(mode);
    int calls = 0;
    while (!pool.empty()) {
        const int number = drawNumber(pool);
        ++calls;
        round.call(number);
        for (const auto& cell : card->getCells()) {
            if (cell->getNumber() == number && !cell->isDaubed()) {
                cell->touch();
                break;
            }
        }
        if (card->hasWinningPattern()) break;
    }
    world.frame();  // lets what the trial started go
    return calls;
}

int playOpponentCard(int mode) {
    int calls = 0;
    {
        engine::RefPtr<AutoCardObject> card = AutoCardObject::create();
        std::vector<int> pool = freshPool(mode);
        while (!pool.empty()) {
            card->daubNumber(drawNumber(pool));
            ++calls;
            if (card->getBingoCount() >= 1) break;
        }
    }
    // A trial is a frame of its own: the card created for it goes with its pending release, as
    // the director lets a frame's objects go, instead of waiting for the end of the command.
    engine::AutoreleasePool::current().clear();
    return calls;
}

}  // namespace

int runCards(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto options = parseOptions(args,
                                      {{"mode", true, true},
                                       {"trials", true, true},
                                       {"seed", true, false},
                                       {"opponent", false, false}},
                                      error);
    if (!options) {
        err << "ovantis-sim cards: " << error << '\n';
        return 2;
    }
    const auto mode = parseMode(options->value("mode"));
    if (!mode) {
        err << "ovantis-sim cards: --mode is normal, tournament, special1 or special2\n";
        return 2;
    }
    const auto trials = parseNumber(options->value("trials"), kMaxTrials);
    if (!trials || *trials == 0) {
        err << "ovantis-sim cards: --trials is a whole number 1.." << kMaxTrials << '\n';
        return 2;
    }
    std::optional<uint64_t> seed;
    if (options->has("seed")) {
        seed = parseNumber(options->value("seed"), UINT64_MAX);
        if (!seed) {
            err << "ovantis-sim cards: --seed is a whole number 0.." << UINT64_MAX << '\n';
            return 2;
        }
    }
    const bool opponent = options->has("opponent");

    std::vector<int> calls;
    calls.reserve(*trials);
    {
        SimWorld world(*mode, seed);
        SimRound round;
        engine::RefPtr<CardObject> card;
        for (uint64_t t = 0; t < *trials; ++t)
            calls.push_back(opponent ? playOpponentCard(*mode)
                                     : playPlayerCard(world, round, card, *mode));
        if (card) card->removeFromParent();
    }

    const double mean =
        std::accumulate(calls.begin(), calls.end(), 0.0) / static_cast<double>(calls.size());
    std::sort(calls.begin(), calls.end());
    const std::size_t middle = calls.size() / 2;
    const double median =
        calls.size() % 2 ? calls[middle] : (calls[middle - 1] + calls[middle]) / 2.0;
    char line[128];
    std::snprintf(line, sizeof line, "mean calls to the first bingo: %.2f\n", mean);
    out << line;
    std::snprintf(line, sizeof line, "median calls to the first bingo: %g\n", median);
    out << line;
    for (int by : kReportedCalls) {
        const auto within = std::upper_bound(calls.begin(), calls.end(), by) - calls.begin();
        std::snprintf(line, sizeof line, "probability of a bingo by %d calls: %.4f\n", by,
                      static_cast<double>(within) / static_cast<double>(calls.size()));
        out << line;
    }
    return 0;
}
