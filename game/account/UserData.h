// The process-wide player holder: for now the round's reward counters, kept only enciphered,
// and the server's game configuration, with the draws made from it. The player record,
// collections and status panel join it later.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "game/account/ItemType.h"
#include "game/net/ConfigData.h"

enum class RewardDataType {
    Exp = 1,
    ItemCoins = 2,
    Chips = 3,
    Keys = 4,
    Chests = 5,
    UsedCoins = 6,
    UsedChips = 7,
    UsedSingleCell = 8,
    UsedDoubleCell = 9,
    UsedInstantBingo = 10,
    UsedTreasureChest = 11,
    ChangeCardChips = 12,
    CardChips = 13,
    BingoCoins = 14,
};

// The fourteen counters of a round, one per RewardDataType in order, each held only as the
// enciphered text of its decimal value so that the plain numbers never sit in memory.
struct RewardData {
    static constexpr int kCount = 14;
    std::array<std::string, kCount> counters;
};

// The enciphered number format of the counters: the payload cipher of the decimal digits.
std::string convertToEncString(int value);
// The leading decimal integer of the deciphered text (0 when there is none).
int convertToDecInteger(const std::string& text);

// A value from a configuration range: empty gives 0; one entry, or a second entry below the
// first, gives the first; otherwise first + (a 32-bit draw modulo the span). Entries after the
// second are ignored.
int drawFromRange(const std::vector<int>& range);

// A power-item kind drawn by the weights Coins, BingoChip, SingleCell, DoubleCell, InstantBingo,
// TreasureChest. Fewer than six weights, or a sum of 0 or less, give a uniform draw of the
// values 1..6, which the callers redraw when it is no power item.
ItemType drawItemType(const std::vector<int>& weights);

// UserData is an engine node that lives as long as the process; the status panel it builds
// later hangs from it.
class UserData : public engine::Node {
public:
    // The single instance, created (and initialised) on first use.
    static UserData* getInstance();

    UserData() = default;
    bool init() override;

    // Every counter := the enciphered 0.
    void initRewardData();
    // The plain value of one counter; a type outside 1..14 reads as 0.
    int getRewardData(RewardDataType type) const;
    // counter := enciphered (plain + delta), stopping at the ends of the int range; a type
    // outside 1..14 changes nothing.
    void setRewardChange(RewardDataType type, int delta);
    const RewardData& rewardData() const { return rewardData_; }

    // The configuration of the last answer that carried one; none before sign-in.
    const std::shared_ptr<ConfigData>& getConfigData() const { return configData_; }
    void setConfigData(std::shared_ptr<ConfigData> config) { configData_ = std::move(config); }

private:
    ~UserData() override = default;

    std::shared_ptr<ConfigData> configData_;
    RewardData rewardData_;
};
