// A bar that shows a share of its sprite: 0 to 100 percent, growing from the midpoint along the
// axes of the change rate. The usual horizontal bar has midpoint (0, y) and change rate (1, 0):
// it fills from the left.
#pragma once

#include "engine/base/Ref.h"
#include "engine/draw/Sprite.h"
#include "engine/scene/Node.h"

namespace engine {

class ProgressTimer : public Node {
public:
    enum class Type { BAR };

    static ProgressTimer* create(Sprite* sprite);
    bool init(Sprite* sprite);
    std::string getTypeName() const override { return "ProgressTimer"; }

    void setType(Type type) { type_ = type; }
    Type getType() const { return type_; }
    // Clamped to 0..100 (anything that is not a number counts as 0).
    void setPercentage(float percentage) override;
    float getPercentage() const override { return percentage_; }
    // Where the bar grows from, as a fraction of the size (0, 0 is the bottom left).
    void setMidpoint(const Vec2& midpoint);
    Vec2 getMidpoint() const { return midpoint_; }
    // Which axes the bar grows along: (1, 0) horizontal, (0, 1) vertical.
    void setBarChangeRate(const Vec2& rate);
    Vec2 getBarChangeRate() const { return changeRate_; }
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }

    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }
    // The shown part of the bar, in node space.
    Rect getVisibleRect() const;
    // The draw call for the shown part (the sprite's picture cut to the visible rectangle).
    ImageDraw getImageDraw(uint8_t displayedOpacity) const;

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

private:
    RefPtr<Sprite> sprite_;  // drawn through this node, never added as a child
    Type type_ = Type::BAR;
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 changeRate_{1, 1};
    bool reverse_ = false;
};

}  // namespace engine
