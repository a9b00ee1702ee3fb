// Moves the target along a cardinal spline through the given points (absolute positions).
// Tension 0 gives a Catmull-Rom curve; 1 gives straight lines between the points.
#pragma once

#include <vector>

#include "engine/action/Action.h"
#include "engine/base/Geometry.h"

namespace engine {

class CardinalSplineTo : public ActionInterval {
public:
    static CardinalSplineTo* create(float duration, const std::vector<Vec2>& points, float tension);
    bool init(float duration, const std::vector<Vec2>& points, float tension);
    void update(float t) override;
    const std::vector<Vec2>& getPoints() const { return points_; }

    // The point at progress t (0..1) of a spline through `points`.
    static Vec2 pointAt(const std::vector<Vec2>& points, float tension, float t);

private:
    std::vector<Vec2> points_;
    float tension_ = 0;
};

}  // namespace engine
