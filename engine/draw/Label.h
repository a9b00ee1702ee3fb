// A text label in a TrueType resource font or a system font: size, colour, outline, shadow,
// alignment, a box to wrap in and line spacing. Its content size comes from the measured text
// (see FontLibrary for how text is measured without the font file).
#pragma once

#include <string>

#include "engine/draw/FontLibrary.h"
#include "engine/scene/Node.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;
};

class Label : public Node {
public:
    static Label* create();
    static Label* createWithTTF(const std::string& text, const std::string& fontFile,
                                float fontSize, const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                float maxLineWidth = 0);
    static Label* createWithSystemFont(const std::string& text, const std::string& font,
                                       float fontSize, const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);

    bool init() override;
    std::string getTypeName() const override { return "Label"; }

    void setString(const std::string& text);
    std::string getString() const override { return text_; }

    // Font: a TrueType resource, or a system font by family name.
    void setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return ttf_; }
    void setSystemFontName(const std::string& font);
    void setSystemFontSize(float size);
    bool isSystemFont() const { return systemFont_; }
    const std::string& getFontName() const {
        return systemFont_ ? systemFontName_ : ttf_.fontFilePath;
    }
    float getFontSize() const { return systemFont_ ? systemFontSize_ : ttf_.fontSize; }

    // The text's own colour; the node colour (setColor) tints on top of it.
    void setTextColor(const Color4B& color) { textColor_ = color; }
    const Color4B& getTextColor() const { return textColor_; }
    // An outline around every glyph; it widens the label by twice its width.
    void enableOutline(const Color4B& color, int width = -1);
    bool isOutlined() const { return outlineWidth_ > 0; }
    const Color4B& getOutlineColor() const { return outlineColor_; }
    int getOutlineWidth() const { return outlineWidth_; }
    void enableShadow(const Color4B& color = Color4B(0, 0, 0, 128),
                      const Size& offset = Size(2, -2), int blurRadius = 0);
    bool isShadowEnabled() const { return shadow_; }
    const Color4B& getShadowColor() const { return shadowColor_; }
    Size getShadowOffset() const { return shadowOffset_; }
    int getShadowBlurRadius() const { return shadowBlur_; }
    // Drops outline and shadow.
    void disableEffect();

    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, vAlignment_); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(hAlignment_, v); }
    TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }

    // A box: text wraps at a width above 0, and a height above 0 fixes the label's height (text
    // that does not fit is clipped by the renderer). 0 lets the text decide.
    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    void setWidth(float width) { setDimensions(width, dimensions_.height); }
    void setMaxLineWidth(float width) { setDimensions(width, dimensions_.height); }
    float getMaxLineWidth() const { return dimensions_.width; }
    // Extra space between lines (negative draws them closer).
    void setLineSpacing(float spacing);
    float getLineSpacing() const { return lineSpacing_; }

    // The laid-out text and, per line, its lower-left corner in node space (for renderers).
    const TextLayout& getLayout() const { return layout_; }
    Vec2 getLineOrigin(std::size_t line) const;
    // Whether the font file was measured (false: the approximate metric).
    bool isMeasuredWithFont() const { return !face_ || !face_->path().empty(); }

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

private:
    void relayout();

    std::string text_;
    TTFConfig ttf_;
    bool systemFont_ = false;
    std::string systemFontName_;
    float systemFontSize_ = 12;
    FontFace* face_ = nullptr;
    Color4B textColor_ = Color4B::WHITE;
    Color4B outlineColor_ = Color4B::BLACK;
    int outlineWidth_ = 0;
    bool shadow_ = false;
    Color4B shadowColor_ = Color4B(0, 0, 0, 128);
    Size shadowOffset_;
    int shadowBlur_ = 0;
    TextHAlignment hAlignment_ = TextHAlignment::LEFT;
    TextVAlignment vAlignment_ = TextVAlignment::TOP;
    Size dimensions_;
    float lineSpacing_ = 0;
    TextLayout layout_;
};

}  // namespace engine
