// TransitionFade: the director ticks it; it switches the scenes at the midpoint.
#include "engine/scene/TransitionFade.h"

#include <algorithm>

#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"

namespace engine {

// Fades a coloured layer in over one scene and out over the next. create() builds the object
// around the incoming scene, begin() stores the outgoing one, and each tick() advances elapsed_,
// which decides both the layer's opacity and when switchScenes() runs. visit() draws the scene
// that switched_ selects, then the layer above it.
TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    auto* transition = new TransitionFade();
    if (!transition->init(duration, scene, color)) {
        transition->release();
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

bool TransitionFade::init(float duration, Scene* scene, const Color3B& color) {
    if (!scene || !Scene::init()) return false;
    duration_ = std::max(0.0f, duration);
    inScene_ = scene;
    const Size& win = Director::getInstance()->getWinSize();
    layer_ = LayerColor::create(Color4B(color, 0), win.width, win.height);
    return true;
}

void TransitionFade::begin(Scene* outScene) {
    outScene_ = outScene;
    if (outScene_) outScene_->onExitTransitionDidStart();
    onEnter();
    // A zero duration, which negative input is clamped to, shows no fade: the switch happens
    // inside begin().
    if (duration_ <= 0) finishNow();
}

void TransitionFade::tick(float dt) {
    if (finished_) return;
    elapsed_ += std::max(0.0f, dt);
    double half = duration_ / 2.0;
    if (!switched_ && elapsed_ >= half - 1e-5) switchScenes();
    if (elapsed_ >= duration_ - 1e-5) {
        layer_->setOpacity(0);
        finished_ = true;
        return;
    }
    // With duration 0.5 and elapsed 0.3, half is 0.25 and the fraction is 1 - 0.05 / 0.25 = 0.8,
    // giving opacity 204.
    double fraction = switched_ ? 1.0 - (elapsed_ - half) / half : elapsed_ / half;
    layer_->setOpacity(static_cast<uint8_t>(std::clamp(fraction, 0.0, 1.0) * 255.0 + 0.5));
}

void TransitionFade::finishNow() {
    if (!switched_) switchScenes();
    layer_->setOpacity(0);
    finished_ = true;
}

void TransitionFade::switchScenes() {
    switched_ = true;
    if (outScene_) {
        // Moving the reference out empties outScene_ and drops it before the new scene enters.
        RefPtr<Scene> old = std::move(outScene_);
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    inScene_->onEnter();
    layer_->setOpacity(255);
}

void TransitionFade::visit(Renderer& renderer, const AffineTransform& parentWorld,
                           uint8_t parentOpacity) {
    if (Scene* shown = getShownScene()) shown->visit(renderer, parentWorld, parentOpacity);
    layer_->visit(renderer, parentWorld, parentOpacity);
}

}  // namespace engine
