// The side panel beside the cards has two faces, the players panel and the called-number board,
// in one place right of the pages; the toggle in the top bar flips between them. These helpers
// place the faces and run the flip; the round keeps which face is shown.
#pragma once

#include "engine/scene/Node.h"
#include "engine/ui/Button.h"

namespace SidePanel {

// The faces' centre is this far left of the visible area's right edge; a face out of view sits
// kHiddenShift further right.
constexpr float kInset = 98;
constexpr float kHiddenShift = 360;
constexpr float kSlideTime = 0.3f;
// The toggle's picture (sheet frames) while each face is shown.
constexpr const char* kPlayersFaceButton = "btn_all_1.png";
constexpr const char* kBoardFaceButton = "btn_all_2.png";
// The tag of a running flip on either face.
constexpr int kFlipActionTag = 0x5350;

// Where a round starts: the players panel shown at x = W - 98, the board hidden out of view at
// the same height; the toggle shows the players-panel picture. `visibleWidth` is W.
void place(engine::Node* playersPanel, engine::Node* board, engine::Button* toggle,
           float visibleWidth, float y);

// Flips from the face shown (the board when `boardShown`) to the other and returns whether the
// board is shown now: the shown face slides in 0.3 s out of view to x = W - 98 + 360 and hides;
// after 0.3 s the other face is shown and slides in 0.3 s to x = W - 98. A flip still running is
// cut where it stands first, so a quick second tap turns the panel back instead of running two
// flips at once (whose moves fight over the faces and leave the hidden face parked in the shown
// one's place, from where the next flip shows it without sliding).
bool flip(engine::Node* playersPanel, engine::Node* board, engine::Button* toggle, bool boardShown,
          float visibleWidth);

}  // namespace SidePanel
