// CardinalSplineTo: each segment between two points is a cubic Hermite curve whose tangents come
// from the neighbouring points, scaled by (1 - tension) / 2.
#include "engine/action/CardinalSplineTo.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

// Moves the target by passing progress to pointAt, which finds the segment and blends its two end
// points with their tangents. Each segment gets an equal share of the time, whatever its length.
CardinalSplineTo* CardinalSplineTo::create(float duration, const std::vector<Vec2>& points,
                                           float tension) {
    return makeAutoreleased<CardinalSplineTo>(duration, points, tension);
}

bool CardinalSplineTo::init(float duration, const std::vector<Vec2>& points, float tension) {
    if (points.empty()) return false;
    points_ = points;
    tension_ = tension;
    return initWithDuration(duration);
}

Vec2 CardinalSplineTo::pointAt(const std::vector<Vec2>& points, float tension, float t) {
    if (points.empty()) return Vec2::ZERO;
    const std::size_t n = points.size();
    if (n == 1 || t <= 0) return points.front();
    if (t >= 1) return points.back();
    const float segments = static_cast<float>(n - 1);
    // With 5 points, t = 0.6 gives 2.4: segment 2, local 0.4. The min keeps a product rounded up
    // to n - 1 in the last segment.
    const auto segment = std::min(static_cast<std::size_t>(t * segments), n - 2);
    const float local = t * segments - static_cast<float>(segment);
    auto at = [&](std::ptrdiff_t i) {
        // Past either end the end point is repeated, so the outer segments have four points too.
        return points[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, n - 1))];
    };
    const auto i = static_cast<std::ptrdiff_t>(segment);
    const Vec2 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    const float s = (1 - tension) / 2;
    const Vec2 m1 = (p2 - p0) * s, m2 = (p3 - p1) * s;
    const float u = local, u2 = u * u, u3 = u2 * u;
    // At u = 0 only h00 is 1 and at u = 1 only h01 is, the rest being 0, so the curve passes
    // through p1 and p2.
    const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u;
    const float h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    return p1 * h00 + m1 * h10 + p2 * h01 + m2 * h11;
}

void CardinalSplineTo::update(float t) {
    if (target_) target_->setPosition(pointAt(points_, tension_, t));
}

}  // namespace engine
