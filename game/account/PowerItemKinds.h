// The six power-item kinds, one table for every screen that shows them: the round's icon and
// power-button title, the shop's name and description, the player's stock each is taken from and
// the counter its use in a round is booked on.
#pragma once

#include <array>

#include "game/common/ItemType.h"

struct UserPacket;
enum class RewardDataType;

struct PowerItemKind {
    ItemType type;
    const char* icon;         // a frame of the round's sprite sheet
    const char* title;        // the power button's title while it is offered
    const char* shopName;     // the shop's inventory bubble
    const char* description;  // below the name in the bubble
    int UserPacket::*stock;
    RewardDataType usedCounter;
};

// In the order of the configuration's weight lists and of the user record's counts: Coins,
// BingoChip, SingleCell, DoubleCell, InstantBingo, TreasureChest.
inline constexpr int kPowerItemKindCount = 6;
const std::array<PowerItemKind, kPowerItemKindCount>& powerItemKinds();
// The kind's place in powerItemKinds(), or -1 for anything that is not a power item.
int powerItemKindIndex(ItemType type);
// The kind's entry, or null for anything that is not a power item.
const PowerItemKind* findPowerItemKind(ItemType type);

// The player's stock of each kind, in the order of powerItemKinds().
using PowerItemStocks = std::array<int, kPowerItemKindCount>;
PowerItemStocks powerItemStocks(const UserPacket& user);
