// The power-item table.
#include "game/account/PowerItemKinds.h"

#include "game/account/UserData.h"
#include "game/net/PacketRecords.h"

namespace {
// Keeps one row for each power-item kind and answers lookups by type, by index and by stock from
// it. Each row points to the UserPacket member that counts the kind, so the stocks can be read in
// a loop with no switch over types. A row's position is the index that powerItemKindIndex returns
// and the slot that powerItemStocks fills, so moving a row changes both.
constexpr std::array<PowerItemKind, kPowerItemKindCount> kKinds = {{
    {ItemType::Coins, "p_item_01.png", "Coins", "Coins", "Gives free coins",
     &UserPacket::item_coins, RewardDataType::UsedCoins},
    {ItemType::BingoChip, "p_item_02.png", "Bingo Chip", "Bingo Chips", "Gives free bingo\nchips",
     &UserPacket::item_chips, RewardDataType::UsedChips},
    {ItemType::SingleCell, "p_item_03.png", "Single Cell", "Single Cell", "Daub 1 random cell",
     &UserPacket::item_single, RewardDataType::UsedSingleCell},
    {ItemType::DoubleCell, "p_item_04.png", "Double Cell", "Double Cell", "Daub 2 random cell",
     &UserPacket::item_double, RewardDataType::UsedDoubleCell},
    {ItemType::InstantBingo, "p_item_05.png", "Instant Bingo", "Instant Bingo",
     "Instant bingo if you\ndaub on selected cell", &UserPacket::item_instant,
     RewardDataType::UsedInstantBingo},
    {ItemType::TreasureChest, "p_item_06.png", "Treasure Chest", "Treasure Chest",
     "Add Treasure Chests\nto your cards", &UserPacket::item_chest,
     RewardDataType::UsedTreasureChest},
}};
}  // namespace

const std::array<PowerItemKind, kPowerItemKindCount>& powerItemKinds() {
    return kKinds;
}

int powerItemKindIndex(ItemType type) {
    for (int i = 0; i < kPowerItemKindCount; ++i)
        if (kKinds[i].type == type) return i;
    return -1;
}

const PowerItemKind* findPowerItemKind(ItemType type) {
    const int index = powerItemKindIndex(type);
    // The pointer leads into the constant table, so it stays valid for the whole run and the
    // caller must not free it.
    return index < 0 ? nullptr : &kKinds[index];
}

PowerItemStocks powerItemStocks(const UserPacket& user) {
    PowerItemStocks stocks{};
    // The member pointer is applied to the given record: for i = 2 the row is SingleCell, so
    // stocks[2] takes user.item_single.
    for (int i = 0; i < kPowerItemKindCount; ++i) stocks[i] = user.*kKinds[i].stock;
    return stocks;
}
