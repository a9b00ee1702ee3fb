// A single-line text field on a nine-slice background: its text, a placeholder shown while the
// text is empty (with its own font and colour), the text's font, size and colour, and a maximum
// length in characters. A tap starts editing: the box becomes the event dispatcher's text input
// target (the backend opens its keyboard), and the player's typing arrives through insertText,
// deleteBackward and sendReturn (from the backend's text and key events, or a test), which tell
// the delegate or the callback. Editing ends with Enter, the back key, another box taking the
// text, or the box leaving the screen. setText changes the text without telling anyone.
#pragma once

#include <functional>
#include <string>

#include "engine/draw/Label.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/ui/Widget.h"

namespace engine {

class EditBox;

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* editBox) {}
    virtual void editBoxTextChanged(EditBox* editBox, const std::string& text) {}
    virtual void editBoxEditingDidEnd(EditBox* editBox) {}
    // The return key: editing ends after this.
    virtual void editBoxReturn(EditBox* editBox) = 0;
};

class EditBox : public Widget, public TextInputTarget {
public:
    enum class InputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
    enum class InputFlag {
        PASSWORD,
        SENSITIVE,
        INITIAL_CAPS_WORD,
        INITIAL_CAPS_SENTENCE,
        INITIAL_CAPS_ALL_CHARACTERS,
        LOWERCASE_ALL_CHARACTERS
    };
    enum class KeyboardReturnType { DEFAULT, DONE, SEND, SEARCH, GO, NEXT };
    enum class EventType { EDITING_DID_BEGIN, TEXT_CHANGED, EDITING_DID_END, RETURN };
    using EventCallback = std::function<void(EditBox* sender, EventType type)>;

    static EditBox* create(const Size& size, const std::string& backgroundImage,
                           TextureResType type = TextureResType::LOCAL);
    bool init(const Size& size, const std::string& backgroundImage, TextureResType type);
    std::string getTypeName() const override { return "EditBox"; }

    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    std::string getString() const override { return text_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    // Font names are resource font files (".ttf", ".otf") or system font names.
    void setFont(const std::string& font, float size);
    void setFontName(const std::string& font) { setFont(font, fontSize_); }
    void setFontSize(float size) { setFont(fontName_, size); }
    void setFontColor(const Color4B& color);
    void setFontColor(const Color3B& color) { setFontColor(Color4B(color)); }
    void setPlaceholderFont(const std::string& font, float size);
    void setPlaceholderFontName(const std::string& font) {
        setPlaceholderFont(font, placeholderSize_);
    }
    void setPlaceholderFontSize(float size) { setPlaceholderFont(placeholderFont_, size); }
    void setPlaceholderFontColor(const Color4B& color);
    void setPlaceholderFontColor(const Color3B& color) { setPlaceholderFontColor(Color4B(color)); }
    const std::string& getFontName() const { return fontName_; }
    float getFontSize() const { return fontSize_; }
    const std::string& getPlaceholderFontName() const { return placeholderFont_; }
    float getPlaceholderFontSize() const { return placeholderSize_; }
    // Characters, not bytes; 0 or less means no limit. A shorter limit cuts the text.
    void setMaxLength(int length);
    int getMaxLength() const { return maxLength_; }
    void setInputMode(InputMode mode) { inputMode_ = mode; }
    InputMode getInputMode() const { return inputMode_; }
    // PASSWORD shows one "*" per character.
    void setInputFlag(InputFlag flag);
    InputFlag getInputFlag() const { return inputFlag_; }
    void setReturnType(KeyboardReturnType type) { returnType_ = type; }
    KeyboardReturnType getReturnType() const { return returnType_; }

    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
    EditBoxDelegate* getDelegate() const { return delegate_; }
    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

    // Editing: a tap calls openKeyboard.
    void openKeyboard();
    bool isEditing() const { return editing_; }
    // Typing: appends what fits under the maximum length (text changed, when anything did).
    void insertText(const std::string& text) override;
    // Shown after the text until it is committed (insertText) or given up (empty).
    void setComposition(const std::string& text) override;
    // Deletes the last character.
    void deleteBackward() override;
    // The return key: return, then editing ends.
    void sendReturn() override;
    // Editing ends without return (the player tapped elsewhere).
    void closeKeyboard() override;
    void onExit() override;

    // What is shown: the text label (or the placeholder label while the text is empty).
    const Label* getTextLabel() const { return textLabel_.get(); }
    const Label* getPlaceholderLabel() const { return placeholderLabel_.get(); }
    const Scale9Sprite* getBackground() const { return background_.get(); }

protected:
    ~EditBox() override;
    void onTouchEnded(Touch* touch) override;

private:
    void refresh();
    void setLabelFont(Label* label, const std::string& font, float size);
    void fire(EventType type);

    RefPtr<Scale9Sprite> background_;
    RefPtr<Label> textLabel_, placeholderLabel_;
    std::string text_, placeholder_, composition_;
    std::string fontName_, placeholderFont_;
    float fontSize_ = 20, placeholderSize_ = 20;
    int maxLength_ = 0;
    InputMode inputMode_ = InputMode::SINGLE_LINE;
    InputFlag inputFlag_ = InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    KeyboardReturnType returnType_ = KeyboardReturnType::DEFAULT;
    EditBoxDelegate* delegate_ = nullptr;
    EventCallback eventCallback_;
    bool editing_ = false;
};

}  // namespace engine
