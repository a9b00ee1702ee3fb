// A push button: normal, pressed and disabled pictures (files or sheet frames, optionally
// nine-slice with cap insets at a set size), a title label, and a zoom while pressed (a zoom
// scale of 0.1 grows the picture and title by 10 %, −0.1 shrinks them by 10 %). The click
// callback runs when a press is released over the button; the button swallows its touches.
#pragma once

#include <string>

#include "engine/draw/Label.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/ui/Widget.h"

namespace engine {

class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "",
                          TextureResType type = TextureResType::LOCAL);
    bool init() override;
    bool init(const std::string& normalImage, const std::string& selectedImage,
              const std::string& disableImage, TextureResType type);
    std::string getTypeName() const override { return "Button"; }

    void loadTextures(const std::string& normal, const std::string& selected,
                      const std::string& disabled, TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);

    // Nine-slice pictures keep their corners and take the button's size (setContentSize);
    // otherwise the button takes its normal picture's size.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9_; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }
    void setContentSize(const Size& size) override;

    // The press zoom; setting it also turns the pressed action on.
    void setZoomScale(float scale);
    float getZoomScale() const { return zoomScale_; }
    void setPressedActionEnabled(bool enabled) { pressedAction_ = enabled; }
    bool isPressedActionEnabled() const { return pressedAction_; }
    // The scale the pictures and title are shown at now (1 + zoom while pressed).
    float getPressedScale() const;

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    // A font file among the resources (".ttf", ".otf") or a system font name.
    void setTitleFontName(const std::string& font);
    std::string getTitleFontName() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleAlignment(TextHAlignment h, TextVAlignment v = TextVAlignment::CENTER);
    // The title label (made on first use); outline and shadow are set on it.
    Label* getTitleLabel();
    const Label* getTitleLabel() const { return title_.get(); }
    std::string getString() const override { return getTitleText(); }

    // The picture shown now: pressed while highlighted (when there is one), disabled while
    // disabled (when there is one), else normal. Null before any picture is loaded.
    Node* getShownRenderer() const;
    Node* getRendererNormal() const { return normal_.get(); }
    Node* getRendererClicked() const { return pressed_.get(); }
    Node* getRendererDisabled() const { return disabled_.get(); }
    const std::string& getNormalImageName() const { return normalName_; }

protected:
    void onPressStateChanged() override;

private:
    RefPtr<Node> makePicture(const std::string& name, TextureResType type) const;
    void replacePicture(RefPtr<Node>& slot, const std::string& name, TextureResType type,
                        std::string& nameSlot, TextureResType& typeSlot);
    void rebuildPictures();
    void layoutChildren();
    Size pictureSize(const Node* picture) const;

    RefPtr<Node> normal_, pressed_, disabled_;
    std::string normalName_, pressedName_, disabledName_;
    TextureResType normalType_ = TextureResType::LOCAL, pressedType_ = TextureResType::LOCAL,
                   disabledType_ = TextureResType::LOCAL;
    RefPtr<Label> title_;
    std::string titleFont_;
    float titleSize_ = 14;
    bool scale9_ = false;
    Rect capInsets_;
    bool sizeSet_ = false;
    float zoomScale_ = 0;
    bool pressedAction_ = false;
};

}  // namespace engine
