// The crowd's step (AutoPlayManager::updateAuto) with 1,000 opponents of four cards each (goal:
// 0.5 ms): once with the number of the last call held, as in nine of every ten steps, and once
// with a new number in every step, as in the step right after a call; beside them the cost of
// looking into every card in a step, for reference.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/account/UserData.h"
#include "game/common/StaticVars.h"
#include "game/net/ConfigData.h"
#include "game/round/AutoPlayManager.h"
#include "game/round/AutoPlayRound.h"
#include "game/testing/ServerDefaults.h"

namespace {

constexpr int kOpponents = 1000;

// Seeded draws that are all 3 modulo 4, so that every opponent is dealt four cards.
class FourCardRandom : public engine::Random {
public:
    explicit FourCardRandom(uint64_t seed) : inner_(seed) {}
    uint32_t next32() override { return inner_.next32() | 3u; }
    uint32_t deviceSeed() override { return inner_.deviceSeed(); }

private:
    engine::SeededRandom inner_;
};

class BenchRound : public AutoPlayRound {
public:
    void autoPlayCallback() override { ++bingos; }
    bool isRoundOver() const override { return false; }
    int bingos = 0;
};

// The server's default tuning, for a crowd of kOpponents.
void useDefaultConfig() {
    auto config = std::make_shared<ConfigData>(gametest::serverDefaults());
    config->player_count = kOpponents;
    UserData::getInstance()->setConfigData(config);
}

// A normal room's crowd in a running scene, `calls` numbers into the round.
AutoPlayManager* buildCrowd(BenchRound& round, engine::Scene* scene, int calls) {
    StaticVars::s_gameMode = kModeNormal;
    engine::Random::set(std::make_shared<FourCardRandom>(2024));
    AutoPlayManager* crowd = AutoPlayManager::create(&round, kOpponents);
    scene->addChild(crowd);
    for (int i = 1; i <= calls; ++i) {
        crowd->setLastCalledNumber((i * 37) % 75 + 1);
        crowd->updateAuto(AutoPlayManager::kStepInterval);
    }
    return crowd;
}

engine::Scene* startScene() {
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    director->mainLoop(0);
    useDefaultConfig();
    return scene;
}

void BM_CrowdStepHeldNumber(benchmark::State& state) {
    BenchRound round;
    engine::Scene* scene = startScene();
    AutoPlayManager* crowd = buildCrowd(round, scene, 10);
    if (crowd->getTotalCards() != 4 * kOpponents) state.SkipWithError("not four cards each");
    for (auto _ : state) crowd->updateAuto(AutoPlayManager::kStepInterval);
    state.counters["cards"] = crowd->getTotalCards();
    engine::Director::getInstance()->reset();
    engine::Random::set(nullptr);
}
BENCHMARK(BM_CrowdStepHeldNumber)->Unit(benchmark::kMicrosecond);

void BM_CrowdStepNewNumber(benchmark::State& state) {
    BenchRound round;
    engine::Scene* scene = startScene();
    AutoPlayManager* crowd = buildCrowd(round, scene, 0);
    int calls = 0;
    for (auto _ : state) {
        if (calls == 30) {  // a fresh crowd before most of its cards have won
            state.PauseTiming();
            crowd->removeFromParent();
            engine::AutoreleasePool::current().clear();
            crowd = buildCrowd(round, scene, 0);
            calls = 0;
            state.ResumeTiming();
        }
        ++calls;
        crowd->setLastCalledNumber((calls * 37) % 75 + 1);
        crowd->updateAuto(AutoPlayManager::kStepInterval);
    }
    engine::Director::getInstance()->reset();
    engine::Random::set(nullptr);
}
BENCHMARK(BM_CrowdStepNewNumber)->Unit(benchmark::kMicrosecond);

// The reference, in the same run: the cell work of a step that looks into every card (a daub
// by the held number and the bingo count on each card still playing), as the step did before
// it skipped the cards that cannot have changed.
void BM_EveryCardLookedInto(benchmark::State& state) {
    BenchRound round;
    engine::Scene* scene = startScene();
    AutoPlayManager* crowd = buildCrowd(round, scene, 10);
    const int number = crowd->getLastCalledNumber();
    int bingos = 0;
    for (auto _ : state) {
        for (const auto& opponent : crowd->getOpponents()) {
            if (opponent->isDone()) continue;
            for (const auto& card : opponent->getCards()) {
                if (card->isDone()) continue;
                card->daubNumber(number);
                bingos += card->getBingoCount();
            }
        }
    }
    benchmark::DoNotOptimize(bingos);
    engine::Director::getInstance()->reset();
    engine::Random::set(nullptr);
}
BENCHMARK(BM_EveryCardLookedInto)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
