// The reward counters, the configuration holder and the configuration draws.
#include "game/account/UserData.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "engine/base/Random.h"
#include "game/net/EncryptUtil.h"
#include "game/net/TextNumber.h"

namespace {
// Keeps fourteen counters as enciphered decimal text and draws integers and item kinds from
// configured numbers. A counter access first passes the type check, which also makes the cast
// value minus 1 a valid array index; a change then deciphers, adds and enciphers again. The single
// instance is built and zeroed on the first request, while the draws are free functions that
// depend only on their argument and the current engine::Random source.
bool validType(RewardDataType type) {
    int t = static_cast<int>(type);
    return t >= 1 && t <= RewardData::kCount;
}
}  // namespace

std::string convertToEncString(int value) {
    // The longest int text, -2147483648, takes 11 characters and a terminator, so 16 bytes hold
    // every value.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    return EncryptUtil::Encrypt(digits);
}

int convertToDecInteger(const std::string& text) {
    return textToInt(EncryptUtil::Decrypt(text));
}

int drawFromRange(const std::vector<int>& range) {
    if (range.empty()) return 0;
    if (range.size() < 2 || range[1] < range[0]) return range[0];
    // The span reaches 2^32 for the widest range, so it is counted in 64 bits.
    const uint64_t span = static_cast<uint64_t>(int64_t{range[1]} - range[0]) + 1;
    const uint64_t offset = engine::Random::get().next32() % span;
    return static_cast<int>(int64_t{range[0]} + static_cast<int64_t>(offset));
}

ItemType drawItemType(const std::vector<int>& weights) {
    auto uniform = [] { return static_cast<ItemType>(engine::Random::get().next32() % 6 + 1); };
    if (weights.size() < 6) return uniform();
    int64_t sum = 0;
    for (int i = 0; i < 6; ++i) sum += weights[i];
    if (sum <= 0) return uniform();
    // A draw of 19 with a sum of 15 gives r = 4.
    const int64_t r = static_cast<int64_t>(engine::Random::get().next32() % uint64_t(sum));
    constexpr ItemType kinds[6] = {ItemType::Coins,        ItemType::BingoChip,
                                   ItemType::SingleCell,   ItemType::DoubleCell,
                                   ItemType::InstantBingo, ItemType::TreasureChest};
    int64_t cumulative = 0;
    // Weights 1, 2, 3, 0, 4, 5 with r = 6 pass the running sums 1, 3, 6 and 6 and stop at 10,
    // InstantBingo. What lies beyond the fifth sum belongs to the chest.
    for (int i = 0; i < 5; ++i) {
        cumulative += weights[i];
        if (r < cumulative) return kinds[i];
    }
    return ItemType::TreasureChest;
}

UserData* UserData::getInstance() {
    static UserData* instance = nullptr;
    if (!instance) {
        auto* created = new UserData();
        // If init fails, instance stays null, so this call returns null and the next one tries
        // again.
        if (created->init())
            instance = created;  // keeps its first reference for the life of the process
        else
            created->release();
    }
    return instance;
}

bool UserData::init() {
    if (!Node::init()) return false;
    initRewardData();
    return true;
}

void UserData::initRewardData() {
    const std::string zero = convertToEncString(0);
    for (std::string& counter : rewardData_.counters) counter = zero;
}

int UserData::getRewardData(RewardDataType type) const {
    if (!validType(type)) return 0;
    return convertToDecInteger(rewardData_.counters[static_cast<int>(type) - 1]);
}

void UserData::setRewardChange(RewardDataType type, int delta) {
    if (!validType(type)) return;
    std::string& counter = rewardData_.counters[static_cast<int>(type) - 1];
    // Added in 64 bits so that the limits can be tested before narrowing: INT_MAX + 1 is stored as
    // INT_MAX.
    int64_t sum = int64_t{convertToDecInteger(counter)} + delta;
    if (sum > INT_MAX) sum = INT_MAX;
    if (sum < INT_MIN) sum = INT_MIN;
    counter = convertToEncString(static_cast<int>(sum));
}
