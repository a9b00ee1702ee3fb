// The power button of the round's top bar, which the tutorial round shows as well: the button
// with its title, the offered item's icon, the gauge bar on its background, the count of power
// items the player holds, the rays behind it and the arrow hint beside it; the idle and ready
// looks, the gauge's moves and the red cool-down.
#pragma once

#include <functional>

#include "engine/base/Ref.h"
#include "engine/draw/Label.h"
#include "engine/draw/ProgressTimer.h"
#include "engine/draw/Sprite.h"
#include "engine/ui/Button.h"
#include "game/common/ItemType.h"

class PowerButton {
public:
    // The button ("power_button", touch off) at its place in the top bar of `root`, a round's
    // content root; a tap plays the click and calls `onTap`. The count shows `count`.
    void build(engine::Node* root, int count, std::function<void()> onTap);

    // Ready: the ready sound, the gauge hidden, the ready picture, the rays turning, the icon
    // pulsing (to 1.4 for a treasure chest, 1.2 otherwise), the title naming `offered` ("NO ITEM"
    // for none) and the arrow hint swinging. Idle: the gauge shown, the idle picture, no rays, no
    // arrow, no pulse, "POWER ITEM".
    void setAnimation(bool ready, ItemType offered);
    // The icon of `offered` (the shop's icon for none), shown.
    void showIcon(ItemType offered);
    // Stops and hides the arrow hint of the ready look (where another pointer stands instead).
    void hideArrowHint();
    void hideIcon();
    void setCount(int count);
    // The gauge bar moves from where it stands to `percent` in `seconds`.
    void moveGaugeTo(float percent, float seconds);
    // The red bar runs from 100 down to 0 in `seconds`; then the bar is blue again and `done`
    // runs.
    void startCoolDown(float seconds, std::function<void()> done);

    engine::Button* getButton() const { return button_.get(); }
    engine::ProgressTimer* getGauge() const { return gauge_.get(); }
    engine::Sprite* getIcon() const { return icon_.get(); }

private:
    engine::RefPtr<engine::Button> button_;
    engine::RefPtr<engine::Sprite> icon_;
    engine::RefPtr<engine::Sprite> gaugeBackground_;
    engine::RefPtr<engine::Sprite> ray_;
    engine::RefPtr<engine::Sprite> arrow_;
    engine::RefPtr<engine::Label> count_;
    engine::RefPtr<engine::ProgressTimer> gauge_;
};
