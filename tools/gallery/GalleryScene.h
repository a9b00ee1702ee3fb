// The widget gallery: one scene with every drawing node, widget and kind of action of the
// engine, each doing something a player would see. The gallery program runs it headless.
#pragma once

#include <string>

#include "engine/draw/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/PageView.h"

namespace gallery {

class GalleryScene : public engine::Scene, public engine::EditBoxDelegate {
public:
    static GalleryScene* create();
    bool init() override;
    std::string getTypeName() const override { return "GalleryScene"; }

    // Opens the popup over a layer that takes every touch; its CLOSE button removes both.
    void showPopup();
    int getTapCount() const { return taps_; }

    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
    void editBoxReturn(engine::EditBox* box) override;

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

    engine::Label* tapLabel_ = nullptr;
    engine::Label* pageLabel_ = nullptr;
    engine::Label* echoLabel_ = nullptr;
    engine::PageView* pages_ = nullptr;
    engine::EditBox* editBox_ = nullptr;
    int taps_ = 0;
    std::size_t typed_ = 0;
};

}  // namespace gallery
