// LayerColor: one filled rectangle over the content size.
#include "engine/scene/LayerColor.h"

#include "engine/scene/Director.h"
#include "engine/scene/Renderer.h"

namespace engine {

// Draws a plain rectangle by storing a colour and size in the node's own fields and passing them
// to the renderer. Every create ends in the three-argument initWithColor, and alpha is kept as the
// node's opacity, so it cascades like any other.
LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new LayerColor();
    if (!layer->initWithColor(color)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new LayerColor();
    if (!layer->initWithColor(color, width, height)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create() {
    return makeAutoreleased<LayerColor>();
}

bool LayerColor::init() {
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color) {
    // The size is read once here; a later resolution change does not resize the layer.
    const Size& visible = Director::getInstance()->getVisibleSize();
    return initWithColor(color, visible.width, visible.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // Position means the bottom-left corner, while scaling and rotation still turn about the
    // middle.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize({width, height});
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {
    if (displayedOpacity == 0) return;
    renderer.fillRect(world, {Vec2::ZERO, getContentSize()},
                      Color4B(getDisplayedColor(), displayedOpacity));
}

}  // namespace engine
