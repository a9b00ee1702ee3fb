// The power items as the round offers them (the kinds themselves are the table of
// game/account/PowerItemKinds.h): what the power button shows with nothing to offer, and the draw
// of the kind the full gauge offers.
#pragma once

#include <vector>

#include "game/account/PowerItemKinds.h"
#include "game/common/ItemType.h"

// What the button shows with nothing to offer.
inline constexpr const char* kNoPowerItemIcon = "item_shop.png";
inline constexpr const char* kNoPowerItemTitle = "NO ITEM";
inline constexpr const char* kIdlePowerTitle = "POWER ITEM";

// Whether the weighted item draw over `weights` can ever give `type` (a kind of weight 0 never
// comes; with fewer than six weights or a sum of 0 or less the draw is uniform over 1..6, so
// Double Cell and Instant Bingo never come).
bool canDrawByWeight(const std::vector<int>& weights, ItemType type);

// The kind a full gauge offers: the weighted draw repeated until it gives a kind the player holds
// at least one of. When no kind the player holds can come from the weights, one of the held
// kinds is drawn uniformly instead (the repeated draw would never end); with none held, None.
ItemType drawOwnedPowerItem(const std::vector<int>& weights, const PowerItemStocks& stocks);
