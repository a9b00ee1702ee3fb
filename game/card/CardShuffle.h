// The shuffle of the cards and the number pool: a fresh minimal-standard generator (multiplier
// 48271, modulus 2^31 - 1, a seed of 0 becomes 1) seeded with one read of the random device,
// then the swap shuffle. Seeds come from engine::Random, so a seeded service reproduces a card.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/base/Random.h"

namespace shuffle_detail {

constexpr uint32_t kSpan = 2147483646u;  // the generator's next() - 1 covers 0 .. kSpan - 1
// Bounds up to this one have their divisor worked out in advance.
constexpr uint32_t kTableBounds = 128;

// x % d as the high half of (magic * x mod 2^64) * d, where magic is 2^64 / d rounded up: exact
// for every 32-bit x (and 0 for d = 1, whose magic wraps to 0).
struct Divisor {
    uint64_t magic = 0;
    uint32_t limit = 0;  // the values below it give every remainder equally often
};
constexpr uint32_t remainder(uint32_t x, uint32_t d, uint64_t magic) {
    const uint64_t low = magic * x;
    return static_cast<uint32_t>(((low >> 32) * d + (((low & 0xffffffffu) * d) >> 32)) >> 32);
}
constexpr std::array<Divisor, kTableBounds + 1> makeDivisors() {
    std::array<Divisor, kTableBounds + 1> table{};
    for (uint32_t d = 1; d <= kTableBounds; ++d)
        table[d] = {~uint64_t{0} / d + 1, kSpan - kSpan % d};
    return table;
}
inline constexpr std::array<Divisor, kTableBounds + 1> kDivisors = makeDivisors();

}  // namespace shuffle_detail

class MinStdGenerator {
public:
    static constexpr uint32_t kModulus = 2147483647u;
    static constexpr uint32_t kMultiplier = 48271u;

    explicit MinStdGenerator(uint32_t seed) : state_(seed % kModulus) {
        if (state_ == 0) state_ = 1;
    }
    // The next value, 1 .. 2^31 - 2.
    uint32_t next() {
        // The product modulo 2^31 - 1 without a division: 2^31 leaves 1, so the high bits
        // fold onto the low ones, and one subtraction brings the sum below the modulus.
        const uint64_t product = uint64_t{state_} * kMultiplier;
        uint64_t folded = (product & kModulus) + (product >> 31);
        if (folded >= kModulus) folded -= kModulus;
        state_ = static_cast<uint32_t>(folded);
        return state_;
    }
    // A uniform value 0 .. bound - 1 (bound >= 1), by rejection so that no value is favoured.
    uint32_t below(uint32_t bound) {
        using namespace shuffle_detail;
        if (bound <= kTableBounds) {
            // The same values without a division: a card's columns and the number pool.
            const Divisor& d = kDivisors[bound];
            uint32_t value;
            do value = next() - 1;
            while (value >= d.limit);
            return remainder(value, bound, d.magic);
        }
        const uint32_t limit = kSpan - kSpan % bound;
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
