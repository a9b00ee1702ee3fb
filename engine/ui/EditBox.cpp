// Edit boxes.
#include "engine/ui/EditBox.h"

#include "engine/draw/FontLibrary.h"
#include "engine/input/EventDispatcher.h"

namespace engine {

namespace {

// Text sits this far from the box's left edge.
constexpr float kTextInset = 6;

// Only all-lower or all-upper suffixes count; any other name, the empty one included, is treated
// as a system font name.
bool isFontFile(const std::string& font) {
    auto endsWith = [&](const char* suffix) {
        std::string s(suffix);
        // The length test comes first so that the subtraction cannot wrap for short names.
        return font.size() >= s.size() && font.compare(font.size() - s.size(), s.size(), s) == 0;
    };
    return endsWith(".ttf") || endsWith(".otf") || endsWith(".TTF") || endsWith(".OTF");
}

// Cuts by code points, so a multi-byte character is never split: "héllo" kept to 3 becomes "hél",
// which is 4 bytes.
std::string keepFirst(const std::string& text, int characters) {
    if (characters <= 0) return text;
    std::u32string decoded = decodeUtf8(text);
    if (decoded.size() <= static_cast<std::size_t>(characters)) return text;
    decoded.resize(static_cast<std::size_t>(characters));
    return encodeUtf8(decoded);
}

}  // namespace

EditBox* EditBox::create(const Size& size, const std::string& backgroundImage,
                         TextureResType type) {
    return makeAutoreleased<EditBox>(size, backgroundImage, type);
}

bool EditBox::init(const Size& size, const std::string& backgroundImage, TextureResType type) {
    if (!Widget::init()) return false;
    background_ = type == TextureResType::PLIST
                      ? Scale9Sprite::createWithSpriteFrameName(backgroundImage)
                      : Scale9Sprite::create(backgroundImage);
    background_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    background_->setPreferredSize(size);
    addChild(background_, -1);
    textLabel_ = Label::create();
    placeholderLabel_ = Label::create();
    for (Label* label : {textLabel_.get(), placeholderLabel_.get()}) {
        label->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
        label->setAlignment(TextHAlignment::LEFT, TextVAlignment::CENTER);
        addChild(label, 1);
    }
    placeholderLabel_->setTextColor(Color4B(128, 128, 128, 255));
    // The size is set before the fonts because both font setters end in refresh, which positions
    // the labels from the content size. It also touches the background and both labels, so all
    // three must exist by now.
    setContentSize(size);
    setFont("", fontSize_);
    setPlaceholderFont("", placeholderSize_);
    return true;
}

void EditBox::setLabelFont(Label* label, const std::string& font, float size) {
    if (isFontFile(font)) {
        label->setTTFConfig({font, size});
    } else {
        label->setSystemFontName(font);
        label->setSystemFontSize(size);
    }
}

void EditBox::refresh() {
    const Size& size = getContentSize();
    std::string shown = text_;
    // Counts decoded characters rather than bytes: "né" is 3 bytes but shows two stars.
    if (inputFlag_ == InputFlag::PASSWORD) shown.assign(decodeUtf8(text_).size(), '*');
    shown += composition_;
    textLabel_->setString(shown);
    placeholderLabel_->setString(placeholder_);
    textLabel_->setVisible(!shown.empty());
    // Tests the shown string, not text_, so the placeholder also hides while a composition is
    // pending over an empty text.
    placeholderLabel_->setVisible(shown.empty());
    for (Label* label : {textLabel_.get(), placeholderLabel_.get()})
        label->setPosition(kTextInset, size.height / 2);
    background_->setPreferredSize(size);
}

// Line breaks are dropped before the cut so they do not use up the limit: with a maximum of 3,
// "a", a line break and "bcd" give "abc".
void EditBox::setText(const std::string& text) {
    std::string oneLine;
    for (char c : text)
        if (c != '\n' && c != '\r') oneLine += c;
    text_ = keepFirst(oneLine, maxLength_);
    refresh();
}

void EditBox::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void EditBox::setFont(const std::string& font, float size) {
    fontName_ = font;
    fontSize_ = size;
    setLabelFont(textLabel_, font, size);
    refresh();
}

void EditBox::setFontColor(const Color4B& color) {
    textLabel_->setTextColor(color);
}

void EditBox::setPlaceholderFont(const std::string& font, float size) {
    placeholderFont_ = font;
    placeholderSize_ = size;
    setLabelFont(placeholderLabel_, font, size);
    refresh();
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    placeholderLabel_->setTextColor(color);
}

void EditBox::setMaxLength(int length) {
    maxLength_ = length;
    // Passing the text through setText again applies the new limit; a cut made this way fires no
    // TEXT_CHANGED.
    setText(text_);
}

void EditBox::setInputFlag(InputFlag flag) {
    inputFlag_ = flag;
    refresh();
}

void EditBox::fire(EventType type) {
    RefPtr<EditBox> keep = this;  // a handler may remove the box
    if (delegate_) {
        switch (type) {
            case EventType::EDITING_DID_BEGIN:
                delegate_->editBoxEditingDidBegin(this);
                break;
            case EventType::TEXT_CHANGED:
                delegate_->editBoxTextChanged(this, text_);
                break;
            case EventType::EDITING_DID_END:
                delegate_->editBoxEditingDidEnd(this);
                break;
            case EventType::RETURN:
                delegate_->editBoxReturn(this);
                break;
        }
    }
    if (eventCallback_) {
        // Runs a copy so that the handler can replace the listener without destroying the function
        // being executed.
        auto callback = eventCallback_;
        callback(this, type);
    }
}

void EditBox::onTouchEnded(Touch* touch) {
    // Read before the base handler, so the decision does not depend on what that does to the
    // highlight.
    bool inside = isHighlighted();
    Widget::onTouchEnded(touch);
    if (inside) openKeyboard();
}

EditBox::~EditBox() {
    // openKeyboard handed this box to the dispatcher as its target, so it is withdrawn before the
    // object goes.
    getEventDispatcher()->clearTextInputTarget(this);
}

void EditBox::onExit() {
    closeKeyboard();
    Widget::onExit();
}

// The flag is set before the event goes out, so a handler that calls this again returns at the
// guard and the begin event is not repeated.
void EditBox::openKeyboard() {
    if (editing_ || !isEnabled()) return;
    editing_ = true;
    getEventDispatcher()->setTextInputTarget(this);
    fire(EventType::EDITING_DID_BEGIN);
}

void EditBox::setComposition(const std::string& text) {
    if (!editing_) return;
    std::string oneLine;
    for (char c : text)
        if (c != '\n' && c != '\r') oneLine += c;
    // Kept apart from text_, so getText and the maximum length ignore it until insertText commits
    // something.
    composition_ = oneLine;
    refresh();
}

void EditBox::insertText(const std::string& text) {
    if (!editing_) openKeyboard();
    // Checked again because a disabled box refuses to open, and a begin handler may have closed it
    // already.
    if (!editing_) return;
    // Cleared before setText refreshes the label, or the pending composition would be shown after
    // the committed text.
    composition_.clear();
    std::string before = text_;
    setText(text_ + text);
    // With a maximum of 3, adding "d" to "abc" is cut back to "abc", so no change is reported.
    if (text_ != before) fire(EventType::TEXT_CHANGED);
}

void EditBox::deleteBackward() {
    if (!editing_ || text_.empty()) return;
    std::u32string decoded = decodeUtf8(text_);
    // Works on decoded text so that a multi-byte character goes as a whole.
    decoded.pop_back();
    text_ = encodeUtf8(decoded);
    refresh();
    fire(EventType::TEXT_CHANGED);
}

void EditBox::sendReturn() {
    if (!editing_) return;
    // The reference held inside fire ends with that call, but closeKeyboard still needs the box if
    // the return handler removed it.
    RefPtr<EditBox> keep = this;
    fire(EventType::RETURN);
    closeKeyboard();
}

// The flag drops first, so a nested call from the dispatcher or a handler returns at once and the
// end event fires once per edit. It fires last, when the composition and the input target are
// already cleared.
void EditBox::closeKeyboard() {
    if (!editing_) return;
    editing_ = false;
    composition_.clear();
    refresh();
    getEventDispatcher()->clearTextInputTarget(this);
    fire(EventType::EDITING_DID_END);
}

}  // namespace engine
