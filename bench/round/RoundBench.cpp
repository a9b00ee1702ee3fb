// The round's benchmarks. A steady frame of a round in play, drawn offscreen at 1136 x 640 by the
// SDL software renderer: four cards on two pages, the ball tray, the power button, the players
// panel and a crowd of 30 opponents, with the robot player daubing; beside it the same frame
// without drawing (the scene's own work: actions, schedules, the crowd, the player), so the
// difference is what drawing costs. And whole simulated rounds per second (ovantis-sim round
// with 30 opponents), the figure operators tune with.
//
//   build/release/bench/round/round_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backend/sdl/Screen.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/base/Clock.h"
#include "engine/base/Random.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/NodeSearch.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"
#include "engine/service/Settings.h"
#include "game/account/UserData.h"
#include "game/common/StaticVars.h"
#include "game/net/ResponsePacket.h"
#include "game/round/GameScene.h"
#include "game/round/RoundBot.h"
#include "game/testing/ServerDefaults.h"
#include "tools/sim/SimCommands.h"

namespace {

using namespace engine;

constexpr int kWidth = 1136, kHeight = 640;
constexpr float kFrame = 1.0f / 60;

ConfigData serverConfig() {
    ConfigData c = gametest::serverDefaults();
    c.percent = 100;  // the crowd leaves bingos for the whole benchmark
    return c;
}

void signIn() {
    auto* packet = new ResponsePacket();
    packet->status = 0;
    auto user = std::make_shared<UserPacket>();
    user->user_id = 1;
    user->level = 1;
    user->chips = 50;
    user->item_single = user->item_double = user->item_coins = 2;
    packet->user_packet = user;
    packet->config_packet = std::make_shared<ConfigData>(serverConfig());
    UserData::getInstance()->refreshWithResponsePacket(packet);
    packet->release();
}

// A round 20 s into play, four cards, drawn (or not) by the SDL renderer offscreen.
struct RoundInPlay {
    std::unique_ptr<sdl::Screen> screen = sdl::Screen::offscreen(kWidth, kHeight);
    std::unique_ptr<sdl::SdlRenderer> renderer =
        std::make_unique<sdl::SdlRenderer>(screen->renderer());
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<Clock> previousClock = Clock::set(clock);
    std::shared_ptr<Random> previousRandom = Random::set(std::make_shared<SeededRandom>(5));
    GameScene* round = nullptr;
    std::unique_ptr<RoundBot> bot;

    explicit RoundInPlay(bool draw) {
        FileUtils::getInstance()->setSearchPaths({OVANTIS_BENCH_ASSETS "/"});
        Director* director = Director::getInstance();
        director->reset();
        director->setFrameSize(Size(kWidth, kHeight));
        director->setRenderer(draw ? renderer.get() : nullptr);
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/Pack/numbers.plist");
        StaticVars::s_gameMode = kModeNormal;
        signIn();
        Scene* scene = Scene::create();
        round = GameScene::create(0, 4);
        scene->addChild(round);
        director->runWithScene(scene);
        bot = std::make_unique<RoundBot>(round, nullptr);
        for (int i = 0; i < 20 * 60; ++i) frame();
    }
    ~RoundInPlay() {
        Director::getInstance()->reset();
        renderer.reset();
        TextureCache::getInstance()->removeAllTextures();
        Clock::set(previousClock);
        Random::set(previousRandom);
    }
    void frame() {
        clock->advance(kFrame);
        Director::getInstance()->mainLoop(kFrame);
        bot->step(clock->monotonicSeconds());
    }
};

int countNodes(Node* node) {
    int n = 1;
    for (Node* child : node->getChildren()) n += countNodes(child);
    return n;
}

void BM_RoundFrame(benchmark::State& state) {
    RoundInPlay play(true);
    const uint64_t rendersBefore = play.renderer->labels().renderCount();
    for (auto _ : state) play.frame();
    state.counters["nodes"] = countNodes(Director::getInstance()->getRunningScene());
    state.counters["label_renders_per_frame"] =
        static_cast<double>(play.renderer->labels().renderCount() - rendersBefore) /
        static_cast<double>(state.iterations());
    state.counters["round_over"] = play.round->isRoundOver();
}
// 20 s of play (1,200 frames at 60 per second), from 20 s into the round.
constexpr int kFramesMeasured = 1200;
BENCHMARK(BM_RoundFrame)->Unit(benchmark::kMillisecond)->Iterations(kFramesMeasured);

// Where the frame goes: the same frame with only one part of the screen shown. The software
// renderer's time follows the pixels it blends, not the number of nodes.
const std::vector<std::pair<const char*, std::vector<std::string>>>& screenParts() {
    static const std::vector<std::pair<const char*, std::vector<std::string>>> parts = {
        {"nothing (clear and copy)", {}},
        {"background", {"background"}},
        {"cards", {"card_pages"}},
        {"top bar",
         {"ball_tray", "lobby_button", "shop_button", "side_panel_button", "power_button",
          "power_ray"}},
        {"side panel", {"players_panel", "number_board", "page_arrow"}},
    };
    return parts;
}

void BM_RoundFramePart(benchmark::State& state) {
    RoundInPlay play(true);
    const auto& [label, shown] = screenParts()[static_cast<std::size_t>(state.range(0))];
    std::vector<Node*> all;
    for (const auto& part : screenParts())
        for (const std::string& name : part.second)
            if (Node* node = findNodeByName(play.round, name)) all.push_back(node);
    auto apply = [&] {
        for (Node* node : all)
            node->setVisible(std::find(shown.begin(), shown.end(), node->getName()) != shown.end());
    };
    for (auto _ : state) {
        apply();
        play.frame();
    }
    state.SetLabel(label);
}
BENCHMARK(BM_RoundFramePart)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFramesMeasured);

void BM_RoundFrameWithoutDrawing(benchmark::State& state) {
    RoundInPlay play(false);
    for (auto _ : state) play.frame();
    state.counters["round_over"] = play.round->isRoundOver();
}
BENCHMARK(BM_RoundFrameWithoutDrawing)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kFramesMeasured)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// ovantis-sim round --mode normal --cards 4 --rounds N --seed 1 (30 opponents by default).
void BM_SimRounds(benchmark::State& state) {
    const std::string rounds = std::to_string(state.range(0));
    for (auto _ : state) {
        std::ostringstream out, err;
        const int status =
            runSim({"round", "--mode", "normal", "--cards", "4", "--rounds", rounds, "--seed", "1"},
                   out, err);
        if (status != 0) state.SkipWithError(err.str().c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["rounds_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimRounds)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("OVANTIS_SETTINGS", "/nonexistent/ovantis-bench-settings.ini", 0);
    Settings::getInstance().set("store", "/nonexistent/ovantis-bench-store/UserDefault.json");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
