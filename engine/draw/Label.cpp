// Labels.
#include "engine/draw/Label.h"

#include <algorithm>

#include "engine/scene/Renderer.h"

namespace engine {

// Builds text labels and keeps their measured layout current. Changes to text, font, size, box,
// line spacing or outline end in relayout(), which measures the text again and sets the node's
// content size from the result. Alignment and shadow are only stored, because they do not enter
// the measurement; getLineOrigin() applies the alignment when a line's position is asked for.
// draw() hands the whole label to the renderer.
Label* Label::create() {
    return makeAutoreleased<Label>();
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment,
                            TextVAlignment vAlignment) {
    Label* label = create();
    label->hAlignment_ = hAlignment;
    label->vAlignment_ = vAlignment;
    label->dimensions_ = dimensions;
    label->text_ = text;
    // Comes last because it picks the face and lays the text out, so the text and the box must
    // already be in place.
    label->setTTFConfig({fontFile, fontSize});
    return label;
}

Label* Label::createWithTTF(const TTFConfig& config, const std::string& text,
                            TextHAlignment hAlignment, float maxLineWidth) {
    // A height of 0 leaves the height to the text; a maxLineWidth of 0 does the same for the
    // width.
    return createWithTTF(text, config.fontFilePath, config.fontSize, Size(maxLineWidth, 0),
                         hAlignment);
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
    Label* label = create();
    label->hAlignment_ = hAlignment;
    label->vAlignment_ = vAlignment;
    label->dimensions_ = dimensions;
    label->text_ = text;
    label->systemFont_ = true;
    label->systemFontName_ = font;
    label->systemFontSize_ = fontSize;
    label->face_ = &FontLibrary::getInstance().system(font);
    // The font fields are set directly above so that one layout pass serves them all.
    label->relayout();
    return label;
}

bool Label::init() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return Node::init();
}

void Label::setString(const std::string& text) {
    // Equal text skips the measuring, so a caller may set the same string every frame at little
    // cost.
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setTTFConfig(const TTFConfig& config) {
    ttf_ = config;
    systemFont_ = false;
    face_ = &FontLibrary::getInstance().ttf(config.fontFilePath);
    relayout();
}

void Label::setSystemFontName(const std::string& font) {
    systemFont_ = true;
    systemFontName_ = font;
    face_ = &FontLibrary::getInstance().system(font);
    relayout();
}

void Label::setSystemFontSize(float size) {
    // On a TrueType label this also switches to the system font, under whatever name is stored.
    // That call lays out with the old size; the relayout below replaces its result.
    if (!systemFont_) setSystemFontName(systemFontName_);
    systemFontSize_ = size;
    relayout();
}

void Label::enableOutline(const Color4B& color, int width) {
    outlineColor_ = color;
    // Without a width an outline is one point wide.
    outlineWidth_ = width > 0 ? width : 1;
    relayout();
}

void Label::enableShadow(const Color4B& color, const Size& offset, int blurRadius) {
    shadow_ = true;
    shadowColor_ = color;
    shadowOffset_ = offset;
    // No relayout here: a shadow does not count towards the content size.
    shadowBlur_ = std::max(0, blurRadius);
}

void Label::disableEffect() {
    shadow_ = false;
    // A width of 0 is what isOutlined() takes as off. The relayout then removes the outline's
    // margin from the size.
    outlineWidth_ = 0;
    relayout();
}

void Label::setAlignment(TextHAlignment h) {
    setAlignment(h, vAlignment_);
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    hAlignment_ = h;
    vAlignment_ = v;
}

void Label::setDimensions(float width, float height) {
    // Negative lengths become 0, which means that the text decides.
    dimensions_ = {std::max(0.f, width), std::max(0.f, height)};
    relayout();
}

void Label::setLineSpacing(float spacing) {
    lineSpacing_ = spacing;
    relayout();
}

void Label::relayout() {
    // A label made by plain create() has no face until its first layout.
    if (!face_) face_ = &FontLibrary::getInstance().ttf(ttf_.fontFilePath);
    layout_ = layoutText(*face_, text_, getFontSize(), dimensions_.width, lineSpacing_);
    // The outline needs room on both sides: with width 3, text 100 wide gives a label 106 wide. An
    // axis with a fixed dimension keeps it unchanged.
    float margin = 2.f * static_cast<float>(outlineWidth_);
    Size size(dimensions_.width > 0 ? dimensions_.width : layout_.width + margin,
              dimensions_.height > 0 ? dimensions_.height : layout_.height + margin);
    // Without this an empty outlined label would still be as large as its margin and a possible
    // line height.
    if (text_.empty()) {
        if (dimensions_.width <= 0) size.width = 0;
        if (dimensions_.height <= 0) size.height = 0;
    }
    setContentSize(size);
}

Vec2 Label::getLineOrigin(std::size_t line) const {
    const Size& box = getContentSize();
    float margin = static_cast<float>(outlineWidth_);
    // An index past the last line counts as a line of width 0 instead of reading outside the list.
    float width = line < layout_.lines.size() ? layout_.lines[line].width : 0;
    float x = margin;
    float inner = box.width - 2 * margin;
    if (hAlignment_ == TextHAlignment::CENTER) x = margin + (inner - width) / 2;
    if (hAlignment_ == TextHAlignment::RIGHT) x = margin + inner - width;
    // The text block sits at the top, middle or bottom of the box.
    float innerHeight = box.height - 2 * margin;
    float blockTop = box.height - margin;
    if (vAlignment_ == TextVAlignment::CENTER) blockTop -= (innerHeight - layout_.height) / 2;
    if (vAlignment_ == TextVAlignment::BOTTOM) blockTop -= innerHeight - layout_.height;
    float y = blockTop - static_cast<float>(line + 1) * layout_.lineHeight -
              static_cast<float>(line) * lineSpacing_;
    return {x, y};
}

void Label::draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {
    if (text_.empty()) return;
    renderer.drawLabel(world, *this, displayedOpacity);
}

}  // namespace engine
