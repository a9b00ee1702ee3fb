// The power-item table and the draw of the offered kind.
#include "game/round/PowerItems.h"

#include <algorithm>
#include <cstdint>

#include "engine/base/Random.h"
#include "game/account/UserData.h"
#include "game/net/PacketRecords.h"

namespace {
constexpr std::array<PowerItemKind, kPowerItemKindCount> kKinds = {{
    {ItemType::Coins, "p_item_01.png", "Coins", &UserPacket::item_coins, RewardDataType::UsedCoins},
    {ItemType::BingoChip, "p_item_02.png", "Bingo Chip", &UserPacket::item_chips,
     RewardDataType::UsedChips},
    {ItemType::SingleCell, "p_item_03.png", "Single Cell", &UserPacket::item_single,
     RewardDataType::UsedSingleCell},
    {ItemType::DoubleCell, "p_item_04.png", "Double Cell", &UserPacket::item_double,
     RewardDataType::UsedDoubleCell},
    {ItemType::InstantBingo, "p_item_05.png", "Instant Bingo", &UserPacket::item_instant,
     RewardDataType::UsedInstantBingo},
    {ItemType::TreasureChest, "p_item_06.png", "Treasure Chest", &UserPacket::item_chest,
     RewardDataType::UsedTreasureChest},
}};

int kindIndex(ItemType type) {
    for (int i = 0; i < kPowerItemKindCount; ++i)
        if (kKinds[i].type == type) return i;
    return -1;
}
}  // namespace

const std::array<PowerItemKind, kPowerItemKindCount>& powerItemKinds() {
    return kKinds;
}

const PowerItemKind* findPowerItemKind(ItemType type) {
    const int index = kindIndex(type);
    return index < 0 ? nullptr : &kKinds[index];
}

PowerItemStocks powerItemStocks(const UserPacket& user) {
    PowerItemStocks stocks{};
    for (int i = 0; i < kPowerItemKindCount; ++i) stocks[i] = user.*kKinds[i].stock;
    return stocks;
}

bool canDrawByWeight(const std::vector<int>& weights, ItemType type) {
    int64_t sum = 0;
    if (weights.size() >= 6)
        for (int i = 0; i < 6; ++i) sum += weights[i];
    if (sum <= 0) {
        // The uniform draw of 1..6.
        const int value = static_cast<int>(type);
        return value >= 1 && value <= 6;
    }
    // The weighted draw takes r in [0, sum) and gives kind i for the r below the running sum of
    // weights 0..i that no earlier kind took: kind i covers [max(0, earlier sums), its sum), the
    // last kind everything from there to the sum.
    const int index = kindIndex(type);
    if (index < 0) return false;
    int64_t cumulative = 0, taken = 0;
    for (int i = 0; i < 6; ++i) {
        cumulative += weights[i];
        const int64_t end = i == 5 ? sum : std::min(cumulative, sum);
        if (i == index) return end > taken;
        taken = std::max(taken, end);
    }
    return false;
}

ItemType drawOwnedPowerItem(const std::vector<int>& weights, const PowerItemStocks& stocks) {
    std::vector<ItemType> held, drawable;
    for (int i = 0; i < kPowerItemKindCount; ++i) {
        if (stocks[i] < 1) continue;
        held.push_back(kKinds[i].type);
        if (canDrawByWeight(weights, kKinds[i].type)) drawable.push_back(kKinds[i].type);
    }
    if (held.empty()) return ItemType::None;
    if (drawable.empty())
        return held[engine::Random::get().next32() % static_cast<uint32_t>(held.size())];
    for (;;) {
        const ItemType drawn = drawItemType(weights);
        if (std::find(drawable.begin(), drawable.end(), drawn) != drawable.end()) return drawn;
    }
}
