// A scene change through a colour: over the first half a layer of that colour fades in over the
// old scene; at the midpoint the old scene exits and the new one enters; over the second half
// the layer fades out over the new scene. The director drives it frame by frame.
#pragma once

#include "engine/scene/Scene.h"

namespace engine {

class LayerColor;

class TransitionFade : public Scene {
public:
    static TransitionFade* create(float duration, Scene* scene,
                                  const Color3B& color = Color3B::BLACK);
    bool init(float duration, Scene* scene, const Color3B& color);
    std::string getTypeName() const override { return "TransitionFade"; }

    Scene* getInScene() const { return inScene_; }
    Scene* getOutScene() const { return outScene_; }
    // The scene the player sees now: the old one until the midpoint, then the new one.
    Scene* getShownScene() const { return switched_ ? inScene_.get() : outScene_.get(); }
    float getDuration() const { return duration_; }
    bool isSwitched() const { return switched_; }
    bool isFinished() const { return finished_; }

    void visit(Renderer& renderer, const AffineTransform& parentWorld,
               uint8_t parentOpacity = 255) override;

private:
    friend class Director;
    TransitionFade() = default;
    // Called by the director with the scene being left (may be null).
    void begin(Scene* outScene);
    void tick(float dt);
    // Jumps to the end (a new scene change arrived first).
    void finishNow();
    void switchScenes();

    float duration_ = 0;
    double elapsed_ = 0;
    RefPtr<Scene> inScene_;
    RefPtr<Scene> outScene_;
    RefPtr<LayerColor> layer_;
    bool switched_ = false;
    bool finished_ = false;
};

}  // namespace engine
