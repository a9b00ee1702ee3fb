// What every ovantis-sim command plays in: the headless engine on its virtual clock with a
// running scene, the random service seeded (or the system's), the game mode, and a store that
// is never the player's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/scene/Scene.h"

class SimWorld {
public:
    // With a seed every draw and device read comes from it; without, from the system.
    SimWorld(int mode, std::optional<uint64_t> seed);
    ~SimWorld();
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    engine::Scene* scene() const { return scene_.get(); }
    // Where a robot taps.
    engine::HeadlessBackend& backend() const { return *backend_; }
    // One frame of virtual time: actions run, what was let go is released, the sounds recorded
    // by the silent audio engine are forgotten.
    void frame(float seconds = 1.0f / 60);

private:
    std::shared_ptr<engine::Random> previousRandom_;
    int previousMode_;
    std::unique_ptr<engine::HeadlessBackend> backend_;
    engine::RefPtr<engine::Scene> scene_;
};
