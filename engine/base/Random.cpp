// The system random source and the seeded one used by tests.
#include "engine/base/Random.h"

#include <sys/random.h>

#include <cstdio>
#include <random>

namespace engine {

namespace {
// Holds the process's random source in one shared slot, created on first use and swapped by set().
// The system source asks the kernel and has a fallback for each kind of read; the seeded one
// computes its values from its state alone.
std::shared_ptr<Random>& slot() {
    static std::shared_ptr<Random> random = std::make_shared<SystemRandom>();
    return random;
}
}  // namespace

Random& Random::get() {
    return *slot();
}

std::shared_ptr<Random> Random::set(std::shared_ptr<Random> random) {
    if (!random) random = std::make_shared<SystemRandom>();
    std::shared_ptr<Random> previous = slot();
    slot() = std::move(random);
    return previous;
}

uint32_t SystemRandom::next32() {
    uint32_t value = 0;
    if (getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) return value;
    static std::random_device device;  // getrandom unavailable: the library's device instead
    return device();
}

uint32_t SystemRandom::deviceSeed() {
    uint32_t value = 0;
    if (FILE* device = std::fopen("/dev/urandom", "rb")) {
        size_t got = std::fread(&value, sizeof value, 1, device);
        std::fclose(device);
        // Only a complete four-byte read counts; otherwise the seed is an ordinary draw.
        if (got == 1) return value;
    }
    return next32();
}

// Each draw advances the state, so a seed read also shifts the draws that follow it.
uint32_t SeededRandom::next32() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

}  // namespace engine
