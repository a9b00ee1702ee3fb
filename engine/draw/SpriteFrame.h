// One picture of a sheet: a rectangle of a texture (possibly stored rotated), and where the
// trimmed picture sits in its original, untrimmed size.
#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/draw/Texture2D.h"

namespace engine {

class SpriteFrame : public Ref {
public:
    // A frame cut from a texture file, loaded through the texture cache (a missing file leaves
    // the frame without texture; getTexture() is then null).
    static SpriteFrame* create(const std::string& textureName, const Rect& rect);
    // rect: in the texture, as drawn (width and height before any rotation); offset: of the
    // trimmed picture's centre from the original's centre; originalSize: untrimmed size.
    static SpriteFrame* create(const std::string& textureName, const Rect& rect, bool rotated,
                               Vec2 offset, Size originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);

    const std::string& getTextureName() const { return textureName_; }
    Texture2D* getTexture() const { return texture_.get(); }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    Vec2 getOffset() const { return offset_; }
    Size getOriginalSize() const { return originalSize_; }

    bool init(const std::string& textureName, Texture2D* texture, const Rect& rect, bool rotated,
              Vec2 offset, Size originalSize);

private:
    std::string textureName_;
    RefPtr<Texture2D> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
};

}  // namespace engine
