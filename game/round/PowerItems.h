// The six power-item kinds as the round offers them: the icon and title of each on the power
// button, the player's stock it is taken from and the counter its use is booked on, and the draw
// of the kind the full gauge offers.
#pragma once

#include <array>
#include <vector>

#include "game/common/ItemType.h"

struct UserPacket;
enum class RewardDataType;

struct PowerItemKind {
    ItemType type;
    const char* icon;   // a frame of the round's sprite sheet
    const char* title;  // the power button's title while it is offered
    int UserPacket::*stock;
    RewardDataType usedCounter;
};

// In the order of the configuration's weight lists: Coins, BingoChip, SingleCell, DoubleCell,
// InstantBingo, TreasureChest.
inline constexpr int kPowerItemKindCount = 6;
const std::array<PowerItemKind, kPowerItemKindCount>& powerItemKinds();
// The kind's entry, or null for anything that is not a power item.
const PowerItemKind* findPowerItemKind(ItemType type);

// What the button shows with nothing to offer.
inline constexpr const char* kNoPowerItemIcon = "item_shop.png";
inline constexpr const char* kNoPowerItemTitle = "NO ITEM";
inline constexpr const char* kIdlePowerTitle = "POWER ITEM";

// The player's stock of each kind, in the order of powerItemKinds().
using PowerItemStocks = std::array<int, kPowerItemKindCount>;
PowerItemStocks powerItemStocks(const UserPacket& user);

// Whether the weighted item draw over `weights` can ever give `type` (a kind of weight 0 never
// comes; with fewer than six weights or a sum of 0 or less the draw is uniform over 1..6, so
// Double Cell and Instant Bingo never come).
bool canDrawByWeight(const std::vector<int>& weights, ItemType type);

// The kind a full gauge offers: the weighted draw repeated until it gives a kind the player holds
// at least one of. When no kind the player holds can come from the weights, one of the held
// kinds is drawn uniformly instead (the repeated draw would never end); with none held, None.
ItemType drawOwnedPowerItem(const std::vector<int>& weights, const PowerItemStocks& stocks);
