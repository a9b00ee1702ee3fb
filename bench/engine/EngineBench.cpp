// Engine benchmarks: one frame with 10,000 nodes each running a sequence (goal: 2 ms), and one
// touch dispatched over 1,000 listeners that all have to be asked (goal: 50 us).
#include <benchmark/benchmark.h>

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

// 1,000 buttons in nested panels; the touch lands where none of them is, so every listener is
// asked (the slowest case), then lifts. With range(1) set, something moves before every touch,
// as it does while actions run, so no cached world transform can be reused.
void BM_TouchOverListeners(benchmark::State& state) {
    Director* director = Director::getInstance();
    director->reset();
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    const int count = static_cast<int>(state.range(0));
    const bool moving = state.range(1) != 0;
    for (int panelIndex = 0; panelIndex < count / 10; ++panelIndex) {
        Node* panel = Node::create();
        panel->setPosition(static_cast<float>(panelIndex % 10) * 90, 0);
        scene->addChild(panel, panelIndex % 3);
        for (int i = 0; i < 10; ++i) {
            auto* node = LayerColor::create(Color4B::WHITE, 80, 40);
            node->setPosition(0, static_cast<float>(i) * 50);
            panel->addChild(node, i);
            auto* listener = EventListenerTouchOneByOne::create();
            listener->setSwallowTouches(true);
            listener->onTouchBegan = [node](Touch* touch, Event*) {
                return node->hitTest(touch->getLocation());
            };
            director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        }
    }
    Node* mover = Node::create();
    scene->addChild(mover);
    director->mainLoop(0);
    EventDispatcher* dispatcher = director->getEventDispatcher();
    const Vec2 nowhere{-50, -50};
    float x = 0;
    for (auto _ : state) {
        if (moving) mover->setPositionX(x += 1);
        benchmark::DoNotOptimize(dispatcher->touchBegan(0, nowhere));
        dispatcher->touchEnded(0, nowhere);
    }
    state.SetItemsProcessed(state.iterations());
    director->reset();
}
BENCHMARK(BM_TouchOverListeners)
    ->ArgNames({"listeners", "moving"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
