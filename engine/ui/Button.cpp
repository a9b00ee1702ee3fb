// Buttons.
#include "engine/ui/Button.h"

#include "engine/draw/Sprite.h"

namespace engine {

namespace {

// Compares the end of the name only, in all-lower or all-upper case, so "Title.Ttf" counts as a
// system font. The length test must come first: for a shorter name the unsigned subtraction would
// wrap and compare() would throw.
bool isFontFile(const std::string& font) {
    auto endsWith = [&](const char* suffix) {
        std::string s(suffix);
        return font.size() >= s.size() && font.compare(font.size() - s.size(), s.size(), s) == 0;
    };
    return endsWith(".ttf") || endsWith(".otf") || endsWith(".TTF") || endsWith(".OTF");
}

}  // namespace

Button* Button::create() {
    return makeAutoreleased<Button>();
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType type) {
    return makeAutoreleased<Button>(normalImage, selectedImage, disableImage, type);
}

bool Button::init() {
    return Widget::init();
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage,
                  const std::string& disableImage, TextureResType type) {
    if (!Widget::init()) return false;
    loadTextures(normalImage, selectedImage, disableImage, type);
    return true;
}

// An empty name gives null, which is how a state goes without a picture. The kind of node is fixed
// here by scale9_, so a later change of that flag needs new pictures.
RefPtr<Node> Button::makePicture(const std::string& name, TextureResType type) const {
    if (name.empty()) return nullptr;
    Node* picture = nullptr;
    if (scale9_) {
        picture = type == TextureResType::PLIST
                      ? Scale9Sprite::createWithSpriteFrameName(name, capInsets_)
                      : Scale9Sprite::create(name, capInsets_);
    } else {
        picture = type == TextureResType::PLIST ? Sprite::createWithSpriteFrameName(name)
                                                : Sprite::create(name);
    }
    return picture;
}

// Remembers the name and type, swaps the picture in the slot and lays the button out again.
// rebuildPictures() passes the stored name as both name and nameSlot, so the first assignment may
// be a self-assignment, which leaves the string as it was.
void Button::replacePicture(RefPtr<Node>& slot, const std::string& name, TextureResType type,
                            std::string& nameSlot, TextureResType& typeSlot) {
    nameSlot = name;
    typeSlot = type;
    if (slot) slot->removeFromParent();
    slot = makePicture(name, type);
    // Pictures sit at order -1 and the title at 1, so the title is drawn over whichever picture is
    // shown.
    if (slot) addChild(slot, -1);
    layoutChildren();
}

void Button::loadTextures(const std::string& normal, const std::string& selected,
                          const std::string& disabled, TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(selected, type);
    loadTextureDisabled(disabled, type);
}

void Button::loadTextureNormal(const std::string& name, TextureResType type) {
    replacePicture(normal_, name, type, normalName_, normalType_);
}

void Button::loadTexturePressed(const std::string& name, TextureResType type) {
    replacePicture(pressed_, name, type, pressedName_, pressedType_);
}

void Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    replacePicture(disabled_, name, type, disabledName_, disabledType_);
}

void Button::rebuildPictures() {
    replacePicture(normal_, normalName_, normalType_, normalName_, normalType_);
    replacePicture(pressed_, pressedName_, pressedType_, pressedName_, pressedType_);
    replacePicture(disabled_, disabledName_, disabledType_, disabledName_, disabledType_);
}

void Button::setScale9Enabled(bool enabled) {
    // Without a change there is nothing to rebuild, and the existing picture nodes stay valid for
    // anyone holding them.
    if (scale9_ == enabled) return;
    scale9_ = enabled;
    rebuildPictures();
}

void Button::setCapInsets(const Rect& capInsets) {
    // Kept as well as applied, because makePicture() passes the stored insets to nine-slice
    // pictures made later. Plain sprites fail the cast below and are skipped.
    capInsets_ = capInsets;
    for (Node* picture : {normal_.get(), pressed_.get(), disabled_.get()})
        if (auto* nine = dynamic_cast<Scale9Sprite*>(picture)) nine->setCapInsets(capInsets);
}

// The flag is set first so that layoutChildren() keeps the new size for a nine-slice button.
// Without nine-slice, a button with a normal picture goes straight back to that picture's size.
void Button::setContentSize(const Size& size) {
    sizeSet_ = true;
    Widget::setContentSize(size);
    layoutChildren();
}

// A nine-slice picture is stretched by layoutChildren(), so its original size is used; its current
// size would only echo the last layout.
Size Button::pictureSize(const Node* picture) const {
    if (auto* nine = dynamic_cast<const Scale9Sprite*>(picture)) return nine->getOriginalSize();
    return picture ? picture->getContentSize() : Size::ZERO;
}

// Settles the button's size first, then centres the children on it: at 200 x 80 they go to (100,
// 40) and nine-slice pictures stretch to 200 x 80. The size is set through Node:: because the
// virtual call would mark it as set by the caller and come back here without end.
void Button::layoutChildren() {
    // Without nine-slice (or before a size is set) the button is as large as its picture.
    if (!(scale9_ && sizeSet_) && normal_) Node::setContentSize(pictureSize(normal_));
    const Size& size = getContentSize();
    Vec2 centre(size.width / 2, size.height / 2);
    for (Node* picture : {normal_.get(), pressed_.get(), disabled_.get()}) {
        if (!picture) continue;
        picture->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        picture->setPosition(centre);
        if (auto* nine = dynamic_cast<Scale9Sprite*>(picture)) nine->setPreferredSize(size);
    }
    if (title_) title_->setPosition(centre);
    // A picture or title just added has not had the current visibility and scale applied, so they
    // are set for all children again.
    onPressStateChanged();
}

// The zoom needs a press, the action switched on and a non-zero scale; otherwise the result is 1.
// With a zoom scale of 0.1, a press gives 1.1.
float Button::getPressedScale() const {
    return highlighted_ && pressedAction_ && zoomScale_ != 0 ? 1 + zoomScale_ : 1;
}

// Only stores the values; the children take the new scale the next time onPressStateChanged()
// runs.
void Button::setZoomScale(float scale) {
    zoomScale_ = scale;
    pressedAction_ = true;
}

// Disabled is tested before highlighted, so it wins when both hold. A state without its own
// picture falls through to the normal one.
Node* Button::getShownRenderer() const {
    if (!enabled_ && disabled_) return disabled_.get();
    if (highlighted_ && pressed_) return pressed_.get();
    return normal_.get();
}

// Pictures are shown and hidden, not swapped in the tree. Hidden ones are scaled too, so all of
// them agree when the state changes.
void Button::onPressStateChanged() {
    Node* shown = getShownRenderer();
    float scale = getPressedScale();
    for (Node* picture : {normal_.get(), pressed_.get(), disabled_.get()}) {
        if (!picture) continue;
        picture->setVisible(picture == shown);
        picture->setScale(scale);
    }
    if (title_) title_->setScale(scale);
}

// The setters for font, size, colour and alignment all come through here, so calling any of them
// creates an empty label. title_ is filled before layoutChildren() runs, which is what centres the
// new label.
Label* Button::getTitleLabel() {
    if (!title_) {
        title_ = isFontFile(titleFont_) ? Label::createWithTTF("", titleFont_, titleSize_)
                                        : Label::createWithSystemFont("", titleFont_, titleSize_);
        title_->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
        addChild(title_, 1);
        layoutChildren();
    }
    return title_.get();
}

void Button::setTitleText(const std::string& text) {
    // Clearing a title that was never made should not create a label.
    if (text.empty() && !title_) return;
    getTitleLabel()->setString(text);
}

std::string Button::getTitleText() const {
    return title_ ? title_->getString() : "";
}

void Button::setTitleFontName(const std::string& font) {
    // Stored before the label is fetched, so a label made by that call already uses the new font.
    // The branch below is for a label that existed before.
    titleFont_ = font;
    Label* label = getTitleLabel();
    if (isFontFile(font))
        label->setTTFConfig({font, titleSize_});
    else {
        label->setSystemFontName(font);
        label->setSystemFontSize(titleSize_);
    }
}

std::string Button::getTitleFontName() const {
    return titleFont_;
}

void Button::setTitleFontSize(float size) {
    titleSize_ = size;
    Label* label = getTitleLabel();
    // Asks the label which kind of font it has, and for a font file passes its current path back
    // along with the new size.
    if (label->isSystemFont())
        label->setSystemFontSize(size);
    else
        label->setTTFConfig({label->getTTFConfig().fontFilePath, size});
}

float Button::getTitleFontSize() const {
    return titleSize_;
}

void Button::setTitleColor(const Color3B& color) {
    getTitleLabel()->setTextColor(Color4B(color));
}

Color3B Button::getTitleColor() const {
    // Reading the colour does not create the label; white is reported until there is one. The
    // alpha of the label's colour is dropped.
    if (!title_) return Color3B::WHITE;
    const Color4B& c = title_->getTextColor();
    return {c.r, c.g, c.b};
}

void Button::setTitleAlignment(TextHAlignment h, TextVAlignment v) {
    getTitleLabel()->setAlignment(h, v);
}

}  // namespace engine
