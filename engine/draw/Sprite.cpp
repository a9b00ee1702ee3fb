// Sprites.
#include "engine/draw/Sprite.h"

#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Renderer.h"

namespace engine {

// Turns a file name, a texture or a sheet frame into one set of fields (texture, rectangle,
// rotation, offset, content size) and hands them to the renderer as an ImageDraw. Names are
// resolved by TextureCache or SpriteFrameCache; a plain texture then ends in setTextureRect, a
// frame in showFrame, and a failed init in clearPicture. resourceName_ is kept apart from these
// fields: clearPicture leaves it, so an empty sprite still tells what it was asked for. The name
// setters for animations look up first and change nothing on failure, while setTexture with a
// missing file empties the sprite.
Sprite* Sprite::create() {
    return makeAutoreleased<Sprite>();
}

Sprite* Sprite::create(const std::string& file) {
    Sprite* sprite = create();
    sprite->initWithFile(file);
    return sprite;
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    Sprite* sprite = create();
    sprite->initWithFile(file, rect);
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    Sprite* sprite = create();
    sprite->setTexture(texture);
    return sprite;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    Sprite* sprite = create();
    sprite->initWithSpriteFrame(frame);
    return sprite;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    Sprite* sprite = create();
    sprite->initWithSpriteFrameName(frameName);
    return sprite;
}

bool Sprite::init() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return Node::init();
}

bool Sprite::initWithFile(const std::string& file) {
    setTexture(file);
    return texture_ != nullptr;
}

bool Sprite::initWithFile(const std::string& file, const Rect& rect) {
    setTexture(file);
    // Must follow setTexture, which selects the whole texture and would overwrite a narrower
    // rectangle.
    if (texture_) setTextureRect(rect);
    return texture_ != nullptr;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    setSpriteFrame(frame);
    // True for a frame without a texture too, unlike initWithFile, which reports on the texture.
    return frame != nullptr;
}

bool Sprite::initWithSpriteFrameName(const std::string& frameName) {
    resourceName_ = frameName;
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        clearPicture();
        return false;
    }
    showFrame(frame);
    return true;
}

void Sprite::clearPicture() {
    texture_ = nullptr;
    frame_ = nullptr;
    textureName_.clear();
    rect_ = Rect::ZERO;
    rotated_ = false;
    frameOffset_ = Vec2::ZERO;
    setContentSize(Size::ZERO);
}

void Sprite::setTexture(const std::string& file) {
    resourceName_ = file;
    Texture2D* texture = TextureCache::getInstance()->addImage(file);  // warns once if missing
    if (!texture) {
        clearPicture();
        return;
    }
    setTexture(texture);
    resourceName_ = file;
}

void Sprite::setTexture(Texture2D* texture) {
    if (!texture) {
        clearPicture();
        return;
    }
    frame_ = nullptr;
    texture_ = texture;
    textureName_ = texture->getName();
    // Fills an empty name only; the overload taking a file and setPictureFile set the name
    // themselves.
    if (resourceName_.empty()) resourceName_ = textureName_;
    setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    rect_ = rect;
    rotated_ = rotated;
    // Zeroing the offset centres the rectangle in the untrimmed size and drops what an earlier
    // frame left.
    frameOffset_ = Vec2::ZERO;
    setContentSize(untrimmedSize);
}

void Sprite::showFrame(SpriteFrame* frame) {
    RefPtr<SpriteFrame> keep = frame;  // the frame may be the one held now
    frame_ = frame;
    // Null when the frame has no texture; the name and size below are still taken, so the node
    // keeps its box while draw() does nothing.
    texture_ = frame->getTexture();
    textureName_ = frame->getTextureName();
    rect_ = frame->getRect();
    rotated_ = frame->isRotated();
    frameOffset_ = frame->getOffset();
    setContentSize(frame->getOriginalSize());
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        clearPicture();
        return;
    }
    showFrame(frame);
    if (resourceName_.empty()) resourceName_ = frame->getTextureName();
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) return;
    resourceName_ = frameName;
    showFrame(frame);
}

void Sprite::setSpriteFrameByName(const std::string& frameName) {
    setSpriteFrame(frameName);
}

void Sprite::setPictureFile(const std::string& file) {
    Texture2D* texture = TextureCache::getInstance()->addImage(file);  // warns once if missing
    if (!texture) return;
    setTexture(texture);
    resourceName_ = file;
}

// Centres the picture in the content box, then shifts it by the offset. A 60 by 40 picture in a
// 100 by 80 box with offset (5, -10) starts at x = 20 + 5 = 25 and y = 20 - 10 = 10.
Rect Sprite::getPictureRect() const {
    const Size& box = getContentSize();
    return {(box.width - rect_.size.width) / 2 + frameOffset_.x,
            (box.height - rect_.size.height) / 2 + frameOffset_.y, rect_.size.width,
            rect_.size.height};
}

ImageDraw Sprite::getImageDraw(uint8_t displayedOpacity) const {
    ImageDraw image;
    image.texture = texture_ ? texture_->getName() : std::string();
    image.picture = rect_;
    image.rotated = rotated_;
    // Relative to rect_, not to the texture, so it starts at zero and covers the whole picture.
    image.part = Rect(Vec2::ZERO, rect_.size);
    image.destination = getPictureRect();
    image.color = Color4B(getDisplayedColor(), displayedOpacity);
    image.flipX = flippedX_;
    image.flipY = flippedY_;
    return image;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return;
    renderer.drawImage(world, getImageDraw(displayedOpacity));
}

}  // namespace engine
