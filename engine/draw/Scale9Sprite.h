// A nine-slice sprite: the picture is cut by its cap insets (the inner rectangle, in picture
// pixels from the top left) into corners that keep their size, edges that stretch along one
// axis and a centre that stretches along both, so it can take any preferred size.
#pragma once

#include <array>
#include <string>

#include "engine/draw/ImageDraw.h"
#include "engine/draw/Sprite.h"
#include "engine/scene/Node.h"

namespace engine {

// One piece of the nine: a part of the picture and where it goes in node space.
struct NineSlice {
    Rect part;         // picture pixels, from the top left
    Rect destination;  // node space, from the bottom left
};

// Cuts a picture of `picture` size with inner rectangle `capInsets` for drawing at `size`.
// Pieces come row by row from the top left. Insets of zero size mean the middle third on each
// axis. When the size is smaller than both caps together, the caps shrink in proportion (then
// nothing is left to stretch).
std::array<NineSlice, 9> sliceNine(const Size& picture, const Rect& capInsets, const Size& size);

class Scale9Sprite : public Node {
public:
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file, const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& frameName,
                                                   const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame,
                                               const Rect& capInsets = Rect::ZERO);

    bool init() override;
    std::string getTypeName() const override { return "Scale9Sprite"; }

    // A new picture keeps the insets and the preferred size (or takes the picture's size when
    // none was set).
    void setTexture(const std::string& file);
    void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& frameName);
    void setSpriteFrameByName(const std::string& frameName) override { setSpriteFrame(frameName); }

    void setCapInsets(const Rect& capInsets) { capInsets_ = capInsets; }
    const Rect& getCapInsets() const { return capInsets_; }
    // The size it is drawn at (its content size).
    void setPreferredSize(const Size& size);
    Size getPreferredSize() const { return getContentSize(); }
    void setContentSize(const Size& size) override;
    // The picture's own size.
    Size getOriginalSize() const;

    // What a renderer and a test read.
    const std::string& getResourceName() const { return picture_->getResourceName(); }
    std::string getTextureName() const { return picture_->getTextureName(); }
    const Sprite* getSprite() const { return picture_.get(); }
    std::array<NineSlice, 9> getSlices() const;

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

private:
    void pictureChanged();

    RefPtr<Sprite> picture_;  // holds the texture and frame; never added as a child
    Rect capInsets_;
    bool preferredSizeSet_ = false;
};

}  // namespace engine
