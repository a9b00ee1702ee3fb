// An alternative first scene: the intro picture on black for a second, then the loading scene
// through a fade. The launch does not use it.
#pragma once

#include <string>

#include "game/common/Common.h"

namespace engine {
class Scene;
}

class SplashScene : public Common {
public:
    static engine::Scene* scene();
    static SplashScene* create();
    bool init() override;
    std::string getTypeName() const override { return "SplashScene"; }

    static constexpr float kShowSeconds = 1.0f;
    static constexpr float kFadeSeconds = 0.5f;

    SplashScene() = default;

protected:
    ~SplashScene() override = default;
};
