// The random service: arc4random-style 32-bit values and the seed reads of "/dev/urandom".
// Tests replace it with a seeded source so that rounds are reproducible.
#pragma once

#include <cstdint>
#include <memory>

namespace engine {

class Random {
public:
    virtual ~Random() = default;
    // A uniformly distributed 32-bit value (what arc4random returns).
    virtual uint32_t next32() = 0;
    // A seed as read from the random device "/dev/urandom".
    virtual uint32_t deviceSeed() = 0;

    static Random& get();
    // Replaces the process source (null restores the system one); returns the previous one.
    static std::shared_ptr<Random> set(std::shared_ptr<Random> random);
};

// The operating system's sources: getrandom for draws, "/dev/urandom" for seeds.
class SystemRandom : public Random {
public:
    uint32_t next32() override;
    uint32_t deviceSeed() override;
};

// A deterministic source (SplitMix64) for tests; draws and seeds come from one stream.
class SeededRandom : public Random {
public:
    explicit SeededRandom(uint64_t seed) : state_(seed) {}
    uint32_t next32() override;
    uint32_t deviceSeed() override { return next32(); }

private:
    uint64_t state_;
};

}  // namespace engine
