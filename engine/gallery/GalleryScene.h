// The widget gallery: one scene with every drawing node, widget and kind of action of the
// engine, each doing something a player would see. The gallery program runs it headless.
#pragma once

#include <string>

#include "engine/draw/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/PageView.h"

namespace engine {

class GalleryScene : public Scene, public EditBoxDelegate {
public:
    static GalleryScene* create();
    bool init() override;
    std::string getTypeName() const override { return "GalleryScene"; }

    // Opens the popup over a layer that takes every touch; its CLOSE button removes both.
    void showPopup();
    int getTapCount() const { return taps_; }

    void editBoxTextChanged(EditBox* box, const std::string& text) override;
    void editBoxReturn(EditBox* box) override;

private:
    void addSprites();
    void addLabels();
    void addButtons();
    void addViews();
    void addEditBox();
    void addProgressAndEffects();
    void addActions();
    void emitStars(float);
    void typeNextLetter(float);
    static std::string getOrdinal(int place);

    Label* tapLabel_ = nullptr;
    Label* pageLabel_ = nullptr;
    Label* echoLabel_ = nullptr;
    PageView* pages_ = nullptr;
    EditBox* editBox_ = nullptr;
    int taps_ = 0;
    std::size_t typed_ = 0;
};

}  // namespace engine
