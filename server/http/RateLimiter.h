// Token buckets by key (a user id, a client address): a limit of N per window refills
// continuously at N per window and lets a burst of N through at once.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    // `perWindow` requests per `windowMs` milliseconds; 0 turns the limit off.
    RateLimiter(int64_t perWindow, int64_t windowMs);

    enum class Verdict {
        Allowed,
        RefusedFirst,  // the first refusal of a burst (none for a window before): one log line
        Refused,
    };
    // Takes one token of `key` at `nowMs` (any clock that does not run backwards by much: a
    // step back refills nothing).
    Verdict take(const std::string& key, int64_t nowMs);
    // Whether `key` has a token left, without taking it.
    bool wouldAllow(const std::string& key, int64_t nowMs);

    bool enabled() const { return perWindow_ > 0; }
    int64_t perWindow() const { return perWindow_; }

private:
    struct Bucket {
        double tokens = 0;
        int64_t at = 0;
        int64_t refusedAt = std::numeric_limits<int64_t>::min();  // the last refusal
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
        int64_t sweptAt = 0;
    };
    // The bucket of `key` refilled to `nowMs` (a new one starts full).
    Bucket& refilled(Shard& shard, const std::string& key, int64_t nowMs);

    // Buckets a shard keeps before it forgets the full ones (a full bucket is the same as none).
    static constexpr size_t kSweepAbove = 4096;
    int64_t perWindow_;
    int64_t windowMs_;
    std::array<Shard, 16> shards_;
};

}  // namespace server
