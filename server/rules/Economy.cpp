// The economy's rules: levels, prices, the bonus and the honest-round check of a result.
#include "server/rules/Economy.h"

#include <algorithm>

namespace server {

// Holds the arithmetic of the economy as functions without state of their own: level thresholds,
// prices, locks, the bonus, the check of a reported round and support ids. A finished round passes
// through checkFinish first, which compares the report with the open round and the balances before
// it. finishDelta then turns the report into signed changes that this operator can add to a
// balance. The operator and finishDelta check nothing, so the check has to come before them.
Balances& Balances::operator+=(const Balances& d) {
    exp += d.exp;
    coins += d.coins;
    chips += d.chips;
    keys += d.keys;
    for (size_t i = 0; i < items.size(); ++i) items[i] += d.items[i];
    return *this;
}

Balances startingBalances(const EconomySettings& e) {
    Balances b;
    b.exp = e.startExp;
    b.coins = e.startCoins;
    b.chips = e.startChips;
    b.keys = e.startKeys;
    for (size_t i = 0; i < 6; ++i) b.items[i] = e.startItems[i];
    return b;
}

// The sum of 100 * k for every level k below this one. The maximum of a level equals the minimum
// of the next, so the ranges join without a gap; 50LL keeps the product in 64 bits.
int64_t minExpForLevel(int level) {
    return 50LL * level * (level - 1);
}
int64_t maxExpForLevel(int level) {
    return 50LL * level * (level + 1);
}

// Takes total experience, not the part gained, and can climb several levels at once: level 1 with
// 300 passes 100 and 300, then stops at level 3 because 300 is below 600.
int levelAfter(int level, int64_t exp) {
    while (exp >= maxExpForLevel(level)) ++level;
    return level;
}

int roomCode(int roomClass, int theme) {
    return roomClass * 10000 + theme;
}

std::optional<int> cardPrice(int roomClass, int theme) {
    switch (roomClass) {
        case kRoomNormal:
            if (theme < 0 || theme >= kThemeCount) return std::nullopt;
            return theme + 1;
        case kRoomTournament:
            if (theme != 0) return std::nullopt;
            return 1;
        case kRoomSpecial:
            if (theme < 0 || theme >= kSpecialRoomCount) return std::nullopt;
            return theme == 0 ? 3 : 5;
        default:
            return std::nullopt;
    }
}

// Gives a price for any input, without the room check of cardPrice. Special room 1 costs 1 * 3 + 6
// = 9 and themed room 11 costs 11 * 2 + 2 = 24.
int cardChangePrice(int roomClass, int theme) {
    if (roomClass == kRoomTournament) return 5;
    if (roomClass == kRoomSpecial) return theme * 3 + 6;
    return theme * 2 + 2;
}

bool themeUnlocked(int roomClass, int theme, int level) {
    if (roomClass != kRoomNormal) return true;
    // The range tests must stay ahead of the table lookup, which they keep in bounds.
    return theme >= 0 && theme < kThemeCount && level >= kThemeUnlockLevel[theme];
}

int64_t dailyBonusChips(int level, int completedCollections, const EconomySettings& e) {
    // C++ integer division truncates toward zero, as the bonus popup computes it.
    return (level - 10) / 10 + 20 + int64_t(completedCollections) * e.bonusChipsPerCollection;
}

namespace {
// The largest value a configured range allows: none counts as 0, a single number is fixed, and a
// pair may stand in either order. Later entries are ignored.
int64_t top(const std::vector<int>& range) {
    if (range.empty()) return 0;
    if (range.size() == 1) return range[0];
    return std::max(range[0], range[1]);
}
}  // namespace

std::optional<Refusal> checkFinish(const FinishReport& r, const OpenRoundInfo& round,
                                   const Balances& before, int level, const EconomySettings& e) {
    auto refuse = [](std::string m) { return Refusal{ResultCode::BadRequest, std::move(m)}; };
    if (r.cardsCost != -round.cost) return refuse("The cards cost does not match the round.");
    for (size_t i = 0; i < 6; ++i) {
        // Used items are reported as zero or negative counts, so a positive one would add items.
        // Widening before the negation keeps the smallest int from overflowing.
        if (r.usedItems[i] > 0 || -int64_t(r.usedItems[i]) > before.items[i])
            return refuse("More power items used than owned.");
    }
    if (r.exp < 0 || r.coins < 0) return refuse("A round cannot take experience or coins.");
    // Chips spent on card changes come out of what is left after paying for the cards.
    int64_t spendable = before.chips - round.cost;
    // With 50 chips and a round cost of 2, spending 48 on card changes passes and 49 is refused.
    if (r.chips < 0 && -int64_t(r.chips) > spendable) return refuse("More chips spent than owned.");
    if (r.keys < 0 && -int64_t(r.keys) > before.keys) return refuse("More keys spent than owned.");

    const int64_t cards = round.cardCount;
    const int64_t daubs = cards * kMaxCallsPerRound;  // one daub per call and card
    // Power items used that put a chest on every card, and the items on the cells.
    const int64_t usedChest = -int64_t(r.usedItems[5]);
    // The loop above has made usedChest zero or more. Four cards and one used chest item give 300
    // + 4 + 1 = 305 chests.
    const int64_t chests = daubs + usedChest * cards + 1;  // every round ends with at least one
    const int64_t levelUpChips = level + 2;                // one level-up popup per round
    const int64_t bingoCoinFactor = cards == 4 ? 2 : 1;    // four bingos double the bingo coins

    // Each cap assumes the best draw every time: every daub brings an item at its top value, every
    // card its top reward and every chest its top content. A cap is therefore an upper bound, not
    // an expected value.
    int64_t capExp =
        daubs * (e.daubXp + top(e.itemXp)) + cards * top(e.rewardXp) + chests * top(e.chestXp);
    int64_t capCoins = daubs * top(e.itemCoin) + bingoCoinFactor * cards * top(e.rewardCoin) +
                       chests * top(e.chestCoin);
    int64_t capChips = daubs * top(e.itemChip) + cards * top(e.rewardChip) +
                       chests * top(e.chestChip) + levelUpChips;
    int64_t capKeys = daubs * top(e.itemKey) + chests * top(e.chestKey);
    if (r.exp > capExp) return refuse("More experience than a round can give.");
    if (r.coins > capCoins) return refuse("More coins than a round can give.");
    if (r.chips > capChips) return refuse("More chips than a round can give.");
    if (r.keys > capKeys) return refuse("More keys than a round can give.");
    return std::nullopt;
}

bool isTutorialFinish(const FinishReport& r, const EconomySettings& e) {
    FinishReport t;
    t.coins = e.tutorialCoins;
    // Every field must match exactly, so a report with a round cost or a used item is not taken
    // for the tutorial.
    return r.exp == t.exp && r.coins == t.coins && r.chips == 0 && r.keys == 0 &&
           r.usedItems == t.usedItems && r.cardsCost == 0;
}

Balances finishDelta(const FinishReport& r) {
    Balances d;
    d.exp = r.exp;
    d.coins = r.coins;
    // Both parts are signed: 3 chips won with a cost of -2 change the balance by 1.
    d.chips = int64_t(r.chips) + r.cardsCost;
    d.keys = r.keys;
    for (size_t i = 0; i < 6; ++i) d.items[i] = r.usedItems[i];
    return d;
}

namespace {
constexpr char kCodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // 32 letters: no 0 O 1 I
}

std::string makeUserCode(uint64_t random) {
    std::string code(8, 'A');
    for (int i = 0; i < 8; ++i) {
        // Each letter uses the low five bits, so eight letters use 40 bits and higher ones are
        // ignored. The value 1 gives BAAAAAAA and 32 gives ABAAAAAA.
        code[i] = kCodeAlphabet[random & 31];
        random >>= 5;
    }
    return code;
}

bool isUserCode(const std::string& text) {
    if (text.size() != 8) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        for (const char* a = kCodeAlphabet; *a; ++a)
            if (*a == c) return true;
        return false;
    });
}

}  // namespace server
