// Helpers of the card tests: the game mode and a seeded random service for one scope.
#pragma once

#include <memory>
#include <vector>

#include "engine/base/Random.h"
#include "game/common/StaticVars.h"

// Plays in `mode` while alive.
class ModeScope {
public:
    explicit ModeScope(int mode) : previous_(StaticVars::s_gameMode) {
        StaticVars::s_gameMode = mode;
    }
    ~ModeScope() { StaticVars::s_gameMode = previous_; }
    ModeScope(const ModeScope&) = delete;
    ModeScope& operator=(const ModeScope&) = delete;

private:
    int previous_;
};

// Every draw and device seed comes from a SplitMix64 stream of `seed` while alive.
class SeedScope {
public:
    explicit SeedScope(uint64_t seed)
        : previous_(engine::Random::set(std::make_shared<engine::SeededRandom>(seed))) {}
    ~SeedScope() { engine::Random::set(previous_); }
    SeedScope(const SeedScope&) = delete;
    SeedScope& operator=(const SeedScope&) = delete;

private:
    std::shared_ptr<engine::Random> previous_;
};

// A random service that replays a script of values (draws and seeds alike), for a test that
// must steer one particular draw.
class ScriptedRandom : public engine::Random {
public:
    explicit ScriptedRandom(std::vector<uint32_t> values) : values_(std::move(values)) {}
    uint32_t next32() override { return values_.at(next_++ % values_.size()); }
    uint32_t deviceSeed() override { return next32(); }

private:
    std::vector<uint32_t> values_;
    std::size_t next_ = 0;
};
