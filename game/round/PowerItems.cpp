// The draw of the power-item kind a full gauge offers.
#include "game/round/PowerItems.h"

#include <algorithm>
#include <cstdint>

#include "engine/base/Random.h"
#include "game/account/UserData.h"
#include "game/net/PacketRecords.h"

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
    const int index = powerItemKindIndex(type);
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
        const ItemType type = powerItemKinds()[i].type;
        held.push_back(type);
        if (canDrawByWeight(weights, type)) drawable.push_back(type);
    }
    if (held.empty()) return ItemType::None;
    if (drawable.empty())
        return held[engine::Random::get().next32() % static_cast<uint32_t>(held.size())];
    for (;;) {
        const ItemType drawn = drawItemType(weights);
        if (std::find(drawable.begin(), drawable.end(), drawn) != drawable.end()) return drawn;
    }
}
