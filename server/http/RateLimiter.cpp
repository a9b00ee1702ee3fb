// Token buckets by key, sharded so that requests of different keys rarely wait on one lock.
#include "server/http/RateLimiter.h"

#include <algorithm>
#include <functional>

namespace server {

RateLimiter::RateLimiter(int64_t perWindow, int64_t windowMs)
    : perWindow_(std::max<int64_t>(0, perWindow)), windowMs_(std::max<int64_t>(1, windowMs)) {}

RateLimiter::Bucket& RateLimiter::refilled(Shard& shard, const std::string& key, int64_t nowMs) {
    const double capacity = double(perWindow_);
    if (shard.buckets.size() > kSweepAbove && nowMs - shard.sweptAt >= windowMs_) {
        // A bucket untouched for a whole window is full again and its burst over: forget it.
        std::erase_if(shard.buckets,
                      [&](const auto& kv) { return nowMs - kv.second.at >= windowMs_; });
        shard.sweptAt = nowMs;
    }
    auto [it, added] = shard.buckets.try_emplace(key);
    Bucket& b = it->second;
    if (added) {
        b.tokens = capacity;
    } else if (nowMs > b.at) {
        b.tokens = std::min(capacity, b.tokens + double(nowMs - b.at) * capacity / windowMs_);
    }
    b.at = std::max(b.at, nowMs);
    return b;
}

RateLimiter::Verdict RateLimiter::take(const std::string& key, int64_t nowMs) {
    if (!enabled()) return Verdict::Allowed;
    Shard& shard = shards_[std::hash<std::string>{}(key) % shards_.size()];
    std::lock_guard<std::mutex> lock(shard.mutex);
    Bucket& b = refilled(shard, key, nowMs);
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return Verdict::Allowed;
    }
    // A client that keeps at the limit gets a token now and then; its burst goes on until it
    // has been refused nothing for a whole window.
    const bool first =
        b.refusedAt == std::numeric_limits<int64_t>::min() || nowMs - b.refusedAt >= windowMs_;
    b.refusedAt = nowMs;
    return first ? Verdict::RefusedFirst : Verdict::Refused;
}

bool RateLimiter::wouldAllow(const std::string& key, int64_t nowMs) {
    if (!enabled()) return true;
    Shard& shard = shards_[std::hash<std::string>{}(key) % shards_.size()];
    std::lock_guard<std::mutex> lock(shard.mutex);
    return refilled(shard, key, nowMs).tokens >= 1;
}

}  // namespace server
