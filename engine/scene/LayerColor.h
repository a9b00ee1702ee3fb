// A node filled with one colour over its content size, positioned by its bottom-left corner.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class LayerColor : public Node {
public:
    // Fills the visible size.
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    // A fully transparent layer of the visible size.
    static LayerColor* create();
    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);
    std::string getTypeName() const override { return "LayerColor"; }

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;
};

}  // namespace engine
