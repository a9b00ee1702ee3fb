// A picture on screen: from an image file, a rectangle of one, or a sprite frame of a sheet. Its
// content size is the picture's (untrimmed) size; a missing file or frame gives an empty sprite
// of size 0 that the game can still place and animate.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/draw/ImageDraw.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/draw/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite : public Node {
public:
    static Sprite* create();
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& frameName);

    bool init() override;
    bool initWithFile(const std::string& file);
    bool initWithFile(const std::string& file, const Rect& rect);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithSpriteFrameName(const std::string& frameName);

    std::string getTypeName() const override { return "Sprite"; }

    // A new image file: the whole texture is shown and the content size follows it.
    void setTexture(const std::string& file);
    void setTexture(Texture2D* texture);
    // Shows a rectangle of the texture (pixels from its top left); the content size becomes its
    // size.
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& frameName);
    // Frame animations call these; a missing frame or file leaves the sprite as it was (one
    // warning).
    void setSpriteFrameByName(const std::string& frameName) override;
    void setPictureFile(const std::string& file) override;

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    // What a renderer and a test read.
    // The name the picture was asked for: a file name, or the frame name for sheet sprites.
    const std::string& getResourceName() const { return resourceName_; }
    // The texture's name ("" when none could be loaded).
    std::string getTextureName() const { return texture_ ? texture_->getName() : textureName_; }
    Texture2D* getTexture() const { return texture_.get(); }
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rotated_; }
    // Where the (possibly trimmed) picture sits in the content box, in node space.
    Rect getPictureRect() const;
    // The draw call for this sprite at the given displayed opacity (without a texture, the
    // texture name is empty).
    ImageDraw getImageDraw(uint8_t displayedOpacity) const;

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

private:
    void showFrame(SpriteFrame* frame);
    void clearPicture();

    std::string resourceName_;
    std::string textureName_;
    RefPtr<Texture2D> texture_;
    RefPtr<SpriteFrame> frame_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 frameOffset_;  // of the trimmed picture's centre from the content box's centre
    bool flippedX_ = false;
    bool flippedY_ = false;
};

}  // namespace engine
