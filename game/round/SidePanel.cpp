// Placing and flipping the side panel's faces.
#include "game/round/SidePanel.h"

#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/action/Sequence.h"

namespace SidePanel {

namespace {
// Moves the panel's two faces between a shown x and a hidden x to its right, and keeps the
// toggle's picture in step. place() sets the starting state at once, while flip() animates from
// whatever state the caller passes in; the caller must store the returned flag for the next flip.
// Both cancel a running flip by its tag first. The toggle may be null, the faces may not.
void showButtonFor(engine::Button* toggle, bool boardShown) {
    if (toggle)
        toggle->loadTextureNormal(boardShown ? kBoardFaceButton : kPlayersFaceButton,
                                  engine::TextureResType::PLIST);
}
}  // namespace

void place(engine::Node* playersPanel, engine::Node* board, engine::Button* toggle,
           float visibleWidth, float y) {
    // With a visible width of 960 the shown x is 862 and the hidden one 1222.
    const float shownX = visibleWidth - kInset;
    // A flip left running would go on moving the faces and could show the board again after this
    // reset.
    playersPanel->stopAllActionsByTag(kFlipActionTag);
    board->stopAllActionsByTag(kFlipActionTag);
    playersPanel->setPosition(shownX, y);
    playersPanel->setVisible(true);
    board->setPosition(shownX + kHiddenShift, y);
    board->setVisible(false);
    showButtonFor(toggle, false);
}

bool flip(engine::Node* playersPanel, engine::Node* board, engine::Button* toggle, bool boardShown,
          float visibleWidth) {
    engine::Node* leaving = boardShown ? board : playersPanel;
    engine::Node* coming = boardShown ? playersPanel : board;
    leaving->stopAllActionsByTag(kFlipActionTag);
    coming->stopAllActionsByTag(kFlipActionTag);

    const float shownX = visibleWidth - kInset;
    auto* out = engine::Sequence::create(
        engine::MoveTo::create(kSlideTime, {shownX + kHiddenShift, leaving->getPositionY()}),
        engine::Hide::create());
    out->setTag(kFlipActionTag);
    leaving->runAction(out);
    // The delay equals the other face's slide-out time, so one has left before the next appears; a
    // whole flip takes 0.6 s.
    auto* in = engine::Sequence::create(
        engine::DelayTime::create(kSlideTime), engine::Show::create(),
        engine::MoveTo::create(kSlideTime, {shownX, coming->getPositionY()}));
    in->setTag(kFlipActionTag);
    coming->runAction(in);

    showButtonFor(toggle, !boardShown);
    return !boardShown;
}

}  // namespace SidePanel
