// Progress bars.
#include "engine/draw/ProgressTimer.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Renderer.h"

namespace engine {

// Shows part of a sprite as a progress bar. The setters clamp percentage, midpoint and change
// rate, getVisibleRect() turns them into a rectangle in node space, and getImageDraw() cuts the
// sprite's draw call down to it. The sprite only supplies picture and size, so draw() issues the
// call on its behalf.
ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    return makeAutoreleased<ProgressTimer>(sprite);
}

bool ProgressTimer::init(Sprite* sprite) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = sprite;
    // This class takes the sprite's content size only here, so call setSprite() again after that
    // size changes.
    setContentSize(sprite ? sprite->getContentSize() : Size::ZERO);
}

void ProgressTimer::setPercentage(float percentage) {
    // NaN needs its own test because std::clamp passes it through.
    percentage_ = std::isnan(percentage) ? 0.f : std::clamp(percentage, 0.f, 100.f);
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    // A midpoint within 0..1 keeps the visible rectangle inside the content box.
    midpoint_ = {std::clamp(midpoint.x, 0.f, 1.f), std::clamp(midpoint.y, 0.f, 1.f)};
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
    changeRate_ = {std::clamp(rate.x, 0.f, 1.f), std::clamp(rate.y, 0.f, 1.f)};
}

Rect ProgressTimer::getVisibleRect() const {
    const Size& size = getContentSize();
    float share = percentage_ / 100.f;
    // Reversed, 30 percent shows 70 percent of the bar, so it shrinks as the percentage rises.
    if (reverse_) share = 1 - share;
    // Along an axis with change rate r the bar shows a share of (1 − r) + r × percent, placed
    // so that the midpoint stays where it is.
    auto axis = [share](float length, float mid, float rate, float& from, float& extent) {
        // At 25 percent with rate 1, a length of 200 gives an extent of 50, starting at 0, 75 or
        // 150 for a midpoint of 0, 0.5 or 1. Rate 0 gives the full length at any percentage.
        float fraction = (1 - rate) + rate * share;
        extent = length * fraction;
        from = (length - extent) * mid;
    };
    Rect visible;
    axis(size.width, midpoint_.x, changeRate_.x, visible.origin.x, visible.size.width);
    axis(size.height, midpoint_.y, changeRate_.y, visible.origin.y, visible.size.height);
    return visible;
}

ImageDraw ProgressTimer::getImageDraw(uint8_t displayedOpacity) const {
    // Needs a sprite; draw() checks for one before calling.
    ImageDraw image = sprite_->getImageDraw(displayedOpacity);
    // The timer's own colour and opacity replace the sprite's.
    image.color = Color4B(getDisplayedColor(), displayedOpacity);
    // Cut the sprite's drawn picture to the visible rectangle, and its part to match.
    Rect shown = image.destination;
    Rect visible = getVisibleRect();
    // The picture need not fill the content box, so the two rectangles are intersected. A picture
    // from 10 to 90 in a box of 100, filled to 50 percent from the left, shows 10 to 50.
    float left = std::max(shown.getMinX(), visible.getMinX());
    float right = std::min(shown.getMaxX(), visible.getMaxX());
    float bottom = std::max(shown.getMinY(), visible.getMinY());
    float top = std::min(shown.getMaxY(), visible.getMaxY());
    if (right <= left || top <= bottom) {
        // Empty rectangles tell draw() to skip the call.
        image.destination = image.part = Rect::ZERO;
        return image;
    }
    // Picture units per node unit: a part 160 wide drawn 80 wide gives 2, so 40 visible units take
    // 80 from the picture.
    float sx = shown.size.width > 0 ? image.part.size.width / shown.size.width : 0;
    float sy = shown.size.height > 0 ? image.part.size.height / shown.size.height : 0;
    // Picture parts count from the top; node space from the bottom.
    image.part = {image.part.origin.x + (left - shown.getMinX()) * sx,
                  image.part.origin.y + (shown.getMaxY() - top) * sy, (right - left) * sx,
                  (top - bottom) * sy};
    image.destination = {left, bottom, right - left, top - bottom};
    return image;
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& world,
                         uint8_t displayedOpacity) {
    if (!sprite_ || !sprite_->getTexture()) return;
    ImageDraw image = getImageDraw(displayedOpacity);
    if (image.destination.size.width <= 0 || image.destination.size.height <= 0) return;
    renderer.drawImage(world, image);
}

}  // namespace engine
