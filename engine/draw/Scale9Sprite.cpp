// Nine-slice sprites.
#include "engine/draw/Scale9Sprite.h"

#include <algorithm>

#include "engine/scene/Renderer.h"

namespace engine {

// Draws a picture at any size by cutting it into a three by three grid and sending the non-empty
// pieces to the renderer. An inner Sprite holds the texture or frame, while this node holds the
// cap insets and the content size. sliceNine combines the three anew on each draw, so a changed
// inset or size needs no update step. Every picture setter ends in pictureChanged, which lets the
// node follow the picture's size until setContentSize is first called. init creates the inner
// sprite, which the setters use without a check.
std::array<NineSlice, 9> sliceNine(const Size& picture, const Rect& capInsets, const Size& size) {
    Rect inner = capInsets;
    // The middle third is used only when both sizes are zero or less and the origin is zero too. A
    // zero size at origin (10,10) is kept as a cut at 10 with no middle part.
    if (inner.size.width <= 0 && inner.size.height <= 0 && inner.origin == Vec2::ZERO)
        inner = {picture.width / 3, picture.height / 3, picture.width / 3, picture.height / 3};
    // Insets that reach outside the picture are cut back to it.
    float x0 = std::clamp(inner.origin.x, 0.f, picture.width);
    float y0 = std::clamp(inner.origin.y, 0.f, picture.height);
    // Using x0 as the lower bound keeps the middle from going negative. In a picture 30 wide, an
    // inset at 10 with width 40 gives x1 = 30, so the last column is 0 wide.
    float x1 = std::clamp(inner.origin.x + std::max(0.f, inner.size.width), x0, picture.width);
    float y1 = std::clamp(inner.origin.y + std::max(0.f, inner.size.height), y0, picture.height);
    const float srcX[3] = {0, x0, x1}, srcW[3] = {x0, x1 - x0, picture.width - x1};
    const float srcY[3] = {0, y0, y1}, srcH[3] = {y0, y1 - y0, picture.height - y1};

    // Destination widths: the caps keep their size while they fit.
    auto split = [](float total, float first, float last, float out[3]) {
        total = std::max(0.f, total);
        float caps = first + last;
        // Caps of 10 and 30 in a total of 20 shrink to 5 and 15 with no middle; in a total of 100
        // they stay and the middle gets 60.
        if (caps > total && caps > 0) {
            out[0] = first * total / caps;
            out[2] = last * total / caps;
            out[1] = 0;
        } else {
            out[0] = first;
            out[2] = last;
            out[1] = total - caps;
        }
    };
    float dstW[3], dstH[3];
    split(size.width, srcW[0], srcW[2], dstW);
    split(size.height, srcH[0], srcH[2], dstH);
    const float dstX[3] = {0, dstW[0], dstW[0] + dstW[1]};
    // Row 0 is the top row of the picture, drawn at the top of the node.
    const float dstTop[3] = {std::max(0.f, size.height), std::max(0.f, size.height) - dstH[0],
                             std::max(0.f, size.height) - dstH[0] - dstH[1]};

    std::array<NineSlice, 9> slices;
    // Picture rows count downwards but node space counts upwards, so each row's height is taken
    // off its top edge: at height 100 with a top cap of 10, row 0 starts at y = 90.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            slices[row * 3 + col] = {{srcX[col], srcY[row], srcW[col], srcH[row]},
                                     {dstX[col], dstTop[row] - dstH[row], dstW[col], dstH[row]}};
    return slices;
}

Scale9Sprite* Scale9Sprite::create() {
    return makeAutoreleased<Scale9Sprite>();
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
    Scale9Sprite* sprite = create();
    sprite->capInsets_ = capInsets;
    sprite->setTexture(file);
    return sprite;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& frameName,
                                                      const Rect& capInsets) {
    Scale9Sprite* sprite = create();
    sprite->capInsets_ = capInsets;
    sprite->setSpriteFrame(frameName);
    return sprite;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    Scale9Sprite* sprite = create();
    sprite->capInsets_ = capInsets;
    sprite->setSpriteFrame(frame);
    return sprite;
}

bool Scale9Sprite::init() {
    picture_ = Sprite::create();
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return picture_ && Node::init();
}

void Scale9Sprite::setTexture(const std::string& file) {
    picture_->setTexture(file);
    pictureChanged();
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    picture_->setSpriteFrame(frame);
    pictureChanged();
}

void Scale9Sprite::setSpriteFrame(const std::string& frameName) {
    // A missing frame leaves an empty picture here, unlike Sprite::setSpriteFrame by name, which
    // would keep the old one.
    if (!picture_->initWithSpriteFrameName(frameName)) picture_->setSpriteFrame(nullptr);
    pictureChanged();
}

void Scale9Sprite::pictureChanged() {
    // The Node version is called because this class's own setContentSize would set
    // preferredSizeSet_ and stop later pictures from changing the size.
    if (!preferredSizeSet_) Node::setContentSize(getOriginalSize());
}

void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
}

void Scale9Sprite::setContentSize(const Size& size) {
    preferredSizeSet_ = true;
    Node::setContentSize(size);
}

Size Scale9Sprite::getOriginalSize() const {
    // For a trimmed sheet frame this is the trimmed rectangle, not the untrimmed size, so the
    // slices are cut from pixels the frame really has.
    return picture_->getTextureRect().size;
}

std::array<NineSlice, 9> Scale9Sprite::getSlices() const {
    return sliceNine(getOriginalSize(), capInsets_, getContentSize());
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& world,
                        uint8_t displayedOpacity) {
    if (!picture_->getTexture()) return;
    ImageDraw image = picture_->getImageDraw(displayedOpacity);
    // The inner sprite is no child and takes no part in this node's colour, so the tint is
    // replaced with the node's own.
    image.color = Color4B(getDisplayedColor(), displayedOpacity);
    image.flipX = image.flipY = false;
    for (const NineSlice& slice : getSlices()) {
        if (slice.part.size.width <= 0 || slice.part.size.height <= 0) continue;
        if (slice.destination.size.width <= 0 || slice.destination.size.height <= 0) continue;
        image.part = slice.part;
        image.destination = slice.destination;
        renderer.drawImage(world, image);
    }
}

}  // namespace engine
