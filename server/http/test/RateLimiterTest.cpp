// The token buckets of the rate limits: a burst of the limit, the refill, one log line per burst.
#include "server/http/RateLimiter.h"

#include <gtest/gtest.h>

namespace server {
namespace {

using V = RateLimiter::Verdict;

TEST(RateLimiterTest, ABurstPassesThenTheBucketRefillsAtTheLimitsPace) {
    // 4 per second: a burst of 4, then one every 250 ms.
    RateLimiter limit(4, 1000);
    struct Step {
        int64_t at;
        const char* key;
        V verdict;
    };
    const Step steps[] = {
        {0, "a", V::Allowed},
        {0, "a", V::Allowed},
        {0, "a", V::Allowed},
        {0, "a", V::Allowed},
        {0, "a", V::RefusedFirst},
        {10, "a", V::Refused},
        {0, "b", V::Allowed},  // another key has its own bucket
        {249, "a", V::Refused},
        {250, "a", V::Allowed},
        {251, "a", V::Refused},
        // Keeping at the limit is one burst: a token now and then, one log line.
        {500, "a", V::Allowed},
        {600, "a", V::Refused},
        {750, "a", V::Allowed},
        {760, "a", V::Refused},
        // A whole window without a refusal ends the burst; a long pause refills to the burst.
        {5000, "a", V::Allowed},
        {5000, "a", V::Allowed},
        {5000, "a", V::Allowed},
        {5000, "a", V::Allowed},
        {5000, "a", V::RefusedFirst},
        // A clock that steps back refills nothing.
        {4000, "a", V::Refused},
    };
    for (const Step& s : steps)
        EXPECT_EQ(limit.take(s.key, s.at), s.verdict) << s.key << " at " << s.at;
    EXPECT_FALSE(limit.wouldAllow("a", 5000));
    EXPECT_TRUE(limit.wouldAllow("a", 5250));
    EXPECT_TRUE(limit.wouldAllow("a", 5250)) << "asking takes nothing";
}

TEST(RateLimiterTest, ZeroTurnsTheLimitOffAndManyKeysKeepTheirOwnBuckets) {
    RateLimiter off(0, 1000);
    EXPECT_FALSE(off.enabled());
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(off.take("a", 0), V::Allowed);
    // Far more keys than the shards keep before they forget the full ones (a flood of new
    // addresses): an exhausted key stays exhausted while the others are forgotten.
    RateLimiter limit(1, 60000);
    EXPECT_EQ(limit.take("flooder", 69000), V::Allowed);
    for (int i = 0; i < 100000; ++i) limit.take("k" + std::to_string(i), 70000);
    EXPECT_EQ(limit.take("flooder", 80000), V::RefusedFirst);
    EXPECT_EQ(limit.take("k1", 80000), V::RefusedFirst);
    EXPECT_EQ(limit.take("flooder", 129000), V::Allowed);
}

}  // namespace
}  // namespace server
