// Rectangles and affine transforms: composition order, inversion, and bounding boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/Geometry.h"

using engine::AffineTransform;
using engine::Rect;
using engine::Vec2;

namespace {

// Checks Rect and AffineTransform against points worked out by hand. rotation() builds {cos, sin,
// -sin, cos, 0, 0} from degrees, so rotation(90) takes (x, y) to (-y, x); the last test uses it
// both inside a composed transform and alone.
AffineTransform rotation(float degrees) {
    float r = degrees * static_cast<float>(M_PI) / 180.f;
    return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
}

TEST(Geometry, RectContainsItsEdgesAndNothingBeyond) {
    Rect r(10, 20, 100, 50);
    struct Case {
        Vec2 p;
        bool inside;
    } cases[] = {
        {{10, 20}, true},    {{110, 70}, true},    {{60, 45}, true},
        {{9.9f, 45}, false}, {{60, 70.1f}, false}, {{111, 20}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    // Touching counts as intersecting: r ends at (110, 70), exactly the corner where this
    // rectangle begins.
    EXPECT_TRUE(r.intersectsRect(Rect(110, 70, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(Rect(111, 0, 5, 5)));
}

TEST(Geometry, AfterAppliesTheInnerTransformFirst) {
    AffineTransform translate{1, 0, 0, 1, 100, 0};
    AffineTransform scale{2, 0, 0, 2, 0, 0};
    // scale, then translate: (1,1) -> (2,2) -> (102,2)
    EXPECT_TRUE(translate.after(scale).apply({1, 1}).fuzzyEquals({102, 2}, 1e-5f));
    // translate, then scale: (1,1) -> (101,1) -> (202,2)
    EXPECT_TRUE(scale.after(translate).apply({1, 1}).fuzzyEquals({202, 2}, 1e-5f));
}

TEST(Geometry, InverseUndoesAndBoundingBoxCoversARotatedRect) {
    // Read from the right: scale by (3, 0.5), rotate by 30 degrees, then move by (30, -4).
    AffineTransform t =
        AffineTransform{1, 0, 0, 1, 30, -4}.after(rotation(30)).after({3, 0, 0, 0.5f, 0, 0});
    Vec2 p{7, -11};
    EXPECT_TRUE(t.inverse().apply(t.apply(p)).fuzzyEquals(p, 1e-4f));

    // The corner (10, 20) lands on (-20, 10) and the origin stays, hence x from -20 to 0 and y
    // from 0 to 10.
    Rect box = rotation(90).applyToRect(Rect(0, 0, 10, 20));
    EXPECT_NEAR(box.getMinX(), -20, 1e-4);
    EXPECT_NEAR(box.getMaxX(), 0, 1e-4);
    EXPECT_NEAR(box.getMinY(), 0, 1e-4);
    EXPECT_NEAR(box.getMaxY(), 10, 1e-4);
}

}  // namespace
