// Engine benchmarks: one frame with 10,000 nodes each running a sequence (goal: 2 ms), and one
// touch dispatched over 1,000 listeners that all have to be asked (goal: 50 us), beside the same
// nodes hit-tested in a plain loop, and a retain with its release beside a bare count; the ratios
// are printed at the end.
//
//   taskset -c 2 build/release/bench/engine/engine_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/backend/headless/NullRenderer.h"
#include "engine/input/Event.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"

namespace {

using namespace engine;

// Builds a scene of `count` nodes, each running an endless popup-like sequence.
void buildAnimatedScene(int count) {
    Director* director = Director::getInstance();
    director->reset();
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    for (int i = 0; i < count; ++i) {
        Node* node = Node::create();
        node->setPosition(static_cast<float>(i % 100) * 9, static_cast<float>(i / 100) * 6);
        node->setContentSize({8, 5});
        scene->addChild(node, i % 7);
        node->runAction(RepeatForever::create(Sequence::create(
            FadeIn::create(0.3f), ScaleTo::create(0.15f, 1.1f), ScaleTo::create(0.1f, 0.95f),
            ScaleTo::create(0.1f, 1.0f), MoveBy::create(0.5f, {3, 0}), DelayTime::create(0.2f),
            MoveBy::create(0.5f, {-3, 0}), nullptr)));
    }
    director->mainLoop(0);
}

void BM_FrameWithRunningSequences(benchmark::State& state) {
    buildAnimatedScene(static_cast<int>(state.range(0)));
    Director* director = Director::getInstance();
    for (auto _ : state) director->mainLoop(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    director->reset();
}
BENCHMARK(BM_FrameWithRunningSequences)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same frame, also visited for drawing by the counting renderer.
void BM_FrameWithRunningSequencesAndDraw(benchmark::State& state) {
    buildAnimatedScene(static_cast<int>(state.range(0)));
    Director* director = Director::getInstance();
    NullRenderer renderer;
    director->setRenderer(&renderer);
    for (auto _ : state) director->mainLoop(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    director->reset();
}
BENCHMARK(BM_FrameWithRunningSequencesAndDraw)->Arg(10000)->Unit(benchmark::kMillisecond);

// 1,000 buttons in nested panels, each with a touch listener that hit-tests its node.
struct ListenerPanels {
    std::vector<Node*> buttons;  // in the order they were added
    Node* mover = nullptr;

    explicit ListenerPanels(int count) {
        Director* director = Director::getInstance();
        director->reset();
        Scene* scene = Scene::create();
        director->runWithScene(scene);
        for (int panelIndex = 0; panelIndex < count / 10; ++panelIndex) {
            Node* panel = Node::create();
            panel->setPosition(static_cast<float>(panelIndex % 10) * 90, 0);
            scene->addChild(panel, panelIndex % 3);
            for (int i = 0; i < 10; ++i) {
                auto* node = LayerColor::create(Color4B::WHITE, 80, 40);
                node->setPosition(0, static_cast<float>(i) * 50);
                panel->addChild(node, i);
                buttons.push_back(node);
                auto* listener = EventListenerTouchOneByOne::create();
                listener->setSwallowTouches(true);
                listener->onTouchBegan = [node](Touch* touch, Event*) {
                    return node->hitTest(touch->getLocation());
                };
                director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                       node);
            }
        }
        mover = Node::create();
        scene->addChild(mover);
        director->mainLoop(0);
    }
    ~ListenerPanels() { Director::getInstance()->reset(); }
};

// The touch lands where none of the buttons is, so every listener is asked (the slowest case),
// then lifts. With range(1) set, something moves before every touch, as it does while actions
// run, so no cached world transform can be reused.
void BM_TouchOverListeners(benchmark::State& state) {
    ListenerPanels panels(static_cast<int>(state.range(0)));
    const bool moving = state.range(1) != 0;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const Vec2 nowhere{-50, -50};
    float x = 0;
    for (auto _ : state) {
        if (moving) panels.mover->setPositionX(x += 1);
        benchmark::DoNotOptimize(dispatcher->touchBegan(0, nowhere));
        dispatcher->touchEnded(0, nowhere);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TouchOverListeners)
    ->ArgNames({"listeners", "moving"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);

// The reference: the same nodes asked the same question in a plain loop, nothing dispatched.
void BM_PlainHitTestLoop(benchmark::State& state) {
    ListenerPanels panels(static_cast<int>(state.range(0)));
    const bool moving = state.range(1) != 0;
    const Vec2 nowhere{-50, -50};
    float x = 0;
    for (auto _ : state) {
        if (moving) panels.mover->setPositionX(x += 1);
        bool hit = false;
        for (auto it = panels.buttons.rbegin(); it != panels.buttons.rend() && !hit; ++it)
            hit = (*it)->hitTest(nowhere);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainHitTestLoop)
    ->ArgNames({"listeners", "moving"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);

// A holder taking and dropping a reference, its count checked both ways (every RefPtr copy does
// it), beside the bare count going up and down.
void BM_RetainRelease(benchmark::State& state) {
    RefPtr<Node> node = Node::create();
    for (auto _ : state) {
        node->retain();
        benchmark::ClobberMemory();
        node->release();
    }
}
BENCHMARK(BM_RetainRelease);

void BM_PlainCount(benchmark::State& state) {
    unsigned count = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(++count);
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(--count);
    }
}
BENCHMARK(BM_PlainCount);

// Prints the usual table, then each touch's ratio to its plain loop and the reference count's to
// the bare count, from this run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                cpu_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* args : {"/listeners:1000/moving:0", "/listeners:1000/moving:1"}) {
            const std::string ours = std::string("BM_TouchOverListeners") + args;
            const std::string plain = std::string("BM_PlainHitTestLoop") + args;
            if (!cpu_.count(ours) || !cpu_.count(plain) || cpu_[plain] <= 0) continue;
            std::printf("ratio %s / %s = %.1f\n", ours.c_str(), plain.c_str(),
                        cpu_[ours] / cpu_[plain]);
        }
        if (cpu_["BM_PlainCount"] > 0)
            std::printf("ratio BM_RetainRelease / BM_PlainCount = %.1f\n",
                        cpu_["BM_RetainRelease"] / cpu_["BM_PlainCount"]);
    }

private:
    std::map<std::string, double> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
