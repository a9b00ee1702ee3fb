// Sprite frames.
#include "engine/draw/SpriteFrame.h"

#include "engine/draw/TextureCache.h"

namespace engine {

// Builds sprite frames either from a texture name, resolved at once through TextureCache, or from
// a texture already at hand. The short forms describe an unrotated, untrimmed picture, so the
// original size is the rectangle's own and the offset is zero. The values are passed on in the
// order that init takes them.
SpriteFrame* SpriteFrame::create(const std::string& textureName, const Rect& rect) {
    return create(textureName, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::create(const std::string& textureName, const Rect& rect, bool rotated,
                                 Vec2 offset, Size originalSize) {
    Texture2D* texture = TextureCache::getInstance()->addImage(textureName);
    return makeAutoreleased<SpriteFrame>(textureName, texture, rect, rotated, offset, originalSize);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    if (!texture) return nullptr;
    return makeAutoreleased<SpriteFrame>(texture->getName(), texture, rect, false, Vec2::ZERO,
                                         rect.size);
}

bool SpriteFrame::init(const std::string& textureName, Texture2D* texture, const Rect& rect,
                       bool rotated, Vec2 offset, Size originalSize) {
    // Only negative sizes are refused; an empty rectangle or a null texture is accepted, and the
    // texture name is kept in either case.
    if (rect.size.width < 0 || rect.size.height < 0) return false;
    textureName_ = textureName;
    texture_ = texture;
    rect_ = rect;
    rotated_ = rotated;
    offset_ = offset;
    originalSize_ = originalSize;
    return true;
}

}  // namespace engine
