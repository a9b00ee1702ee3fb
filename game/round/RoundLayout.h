// Where the round's top bar puts its buttons, in its content root (W wide, H high); the tutorial
// round's top bar is laid out the same way.
#pragma once

namespace RoundLayout {
// The centre of the top bar's buttons below the top edge.
inline constexpr float kTopBarFromTop = 50;
inline constexpr float kLobbyButtonX = 55;
inline constexpr float kShopButtonX = 160;
// The power button's centre left of the right edge.
inline constexpr float kPowerButtonFromRight = 222;
}  // namespace RoundLayout
