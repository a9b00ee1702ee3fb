// The shuffle of the cards and the number pool: a fresh minimal-standard generator (multiplier
// 48271, modulus 2^31 - 1, a seed of 0 becomes 1) seeded with one read of the random device,
// then the swap shuffle. Seeds come from engine::Random, so a seeded service reproduces a card.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/base/Random.h"

class MinStdGenerator {
public:
    static constexpr uint32_t kModulus = 2147483647u;
    static constexpr uint32_t kMultiplier = 48271u;

    explicit MinStdGenerator(uint32_t seed) : state_(seed % kModulus) {
        if (state_ == 0) state_ = 1;
    }
    // The next value, 1 .. 2^31 - 2.
    uint32_t next() {
        state_ = static_cast<uint32_t>(uint64_t{state_} * kMultiplier % kModulus);
        return state_;
    }
    // A uniform value 0 .. bound - 1 (bound >= 1), by rejection so that no value is favoured.
    uint32_t below(uint32_t bound) {
        constexpr uint32_t span = kModulus - 1;  // next() - 1 covers 0 .. span - 1
        const uint32_t limit = span - span % bound;
        uint32_t value;
        do value = next() - 1;
        while (value >= limit);
        return value % bound;
    }

private:
    uint32_t state_;
};

// For each position from the first to the last but one, swap it with a uniform pick among the
// positions not yet fixed (itself included).
template <typename T>
void swapShuffle(std::vector<T>& items, MinStdGenerator& generator) {
    if (items.size() < 2) return;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        const std::size_t j = i + generator.below(static_cast<uint32_t>(items.size() - i));
        std::swap(items[i], items[j]);
    }
}

// One pass with a generator seeded from the random device.
template <typename T>
void shuffleFromDevice(std::vector<T>& items) {
    MinStdGenerator generator(engine::Random::get().deviceSeed());
    swapShuffle(items, generator);
}
