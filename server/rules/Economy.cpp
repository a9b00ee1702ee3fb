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

RoundShape roundShape(const OpenRoundInfo& round) {
    RoundShape s;
    if (round.roomClass == kRoomSpecial && round.theme == 0) {
        s.cellsPerCard = 16;
        s.calls = 60;
        s.callIntervalMs = 4500;
    }
    s.doubledBingoCoins = round.cardCount == 4 && round.roomClass != kRoomTournament;
    return s;
}

int64_t numbersShown(const OpenRoundInfo& round, int64_t openMs, int64_t slackMs) {
    const RoundShape shape = roundShape(round);
    int64_t t = openMs + slackMs - (kShortestCountdownMs + kFirstNumberMs + kRoundOverBannerMs);
    if (t < 0) return 0;
    return std::min<int64_t>(shape.calls, t / shape.callIntervalMs + 1);
}

namespace {

int64_t shownOf(const RoundShape& shape, int64_t numbers) {
    return numbers < 0 ? shape.calls : std::min<int64_t>(numbers, shape.calls);
}

// Cells the power items used daub for free on every card in play: a Single Cell one, a Double
// Cell two, an Instant Bingo three in a special room (elsewhere it places an item).
int64_t freeDaubsPerCard(const OpenRoundInfo& round, const std::array<int, 6>& usedItems) {
    auto used = [&](size_t kind) { return -int64_t(std::min(0, usedItems[kind])); };
    return used(2) + 2 * used(3) + (round.roomClass == kRoomSpecial ? 3 * used(4) : 0);
}

}  // namespace

bool bingoPossible(const OpenRoundInfo& round, const std::array<int, 6>& usedItems,
                   int64_t numbers) {
    const RoundShape shape = roundShape(round);
    const int64_t n = shownOf(shape, numbers);
    if (n <= 0) return false;
    // Daubed cells a pattern takes besides the free centre: a line or the corners 4, a
    // tournament square 3, special room 1 the whole card, special room 2 five gems.
    int64_t needed = 4;
    if (round.roomClass == kRoomTournament) needed = 3;
    if (round.roomClass == kRoomSpecial) needed = round.theme == 0 ? shape.cellsPerCard : 5;
    if (n + freeDaubsPerCard(round, usedItems) >= needed) return true;
    // An Instant Bingo item placed by a power item wins once a later number (or a later power
    // item's free daub, which takes three more daubs and so a second number) reaches its cell.
    return round.roomClass != kRoomSpecial && usedItems[4] < 0 && n >= 2;
}

FinishCaps finishCaps(const OpenRoundInfo& round, const std::array<int, 6>& usedItems,
                      int64_t changes, bool levelUp, int level, const EconomySettings& e,
                      int64_t numbers) {
    const RoundShape shape = roundShape(round);
    const int64_t n = shownOf(shape, numbers);
    const int64_t cards = round.cardCount;
    const int64_t boards = cards + changes;  // every change brings a new card
    auto used = [&](size_t kind) { return -int64_t(std::min(0, usedItems[kind])); };
    const int64_t daubs = std::min(cards * n, boards * shape.cellsPerCard);
    // Cells daubed on all the boards, by the numbers shown or by power items' free daubs: an
    // item is collected only from a daubed cell.
    const int64_t daubed = std::min(boards * shape.cellsPerCard,
                                    boards * n + cards * freeDaubsPerCard(round, usedItems));
    auto collected = [&](int64_t placed) { return std::min(placed, daubed); };
    const int64_t bingos = bingoPossible(round, usedItems, n) ? cards : 0;
    FinishCaps c;
    // A round that ended shows at least one chest. A round ends when the crowd has taken the
    // bingos or every card of the player has one: the crowd's earliest bingo needs a second
    // number (an Instant Bingo its power item placed on the first), so before that only the
    // player's own bingos on every card end it (a tournament square with a Double Cell can
    // come on the first number).
    const bool ended = n >= 2 || (n >= 1 && bingos > 0);
    c.chests = ended ? std::max<int64_t>(1, collected(boards + used(5) * cards)) : 0;
    c.exp = daubs * e.daubXp + collected(boards) * top(e.itemXp) + bingos * top(e.rewardXp);
    c.coins = collected(used(0) * cards) * top(e.itemCoin) +
              (shape.doubledBingoCoins ? 2 : 1) * bingos * top(e.rewardCoin);
    c.chips = collected(used(1) * cards) * top(e.itemChip) + bingos * top(e.rewardChip) +
              (levelUp ? level + 2 : 0);  // the level-up pays the new level + 1
    c.keys = collected(boards) * top(e.itemKey);
    return c;
}

namespace {

// Chests that must have given `gain - base` at `perChest` each; -1 when no number can.
int64_t chestsNeeded(int64_t gain, int64_t base, int64_t perChest) {
    if (gain <= base) return 0;
    if (perChest <= 0) return -1;
    return (gain - base + perChest - 1) / perChest;
}

}  // namespace

std::optional<Refusal> checkFinish(const FinishReport& r, const OpenRoundInfo& round,
                                   const Balances& before, int level, const EconomySettings& e,
                                   int64_t numbers) {
    auto refuse = [](std::string m) { return Refusal{ResultCode::BadRequest, std::move(m)}; };
    if (r.cardsCost != -round.cost) return refuse("The cards cost does not match the round.");
    for (size_t i = 0; i < 6; ++i) {
        if (r.usedItems[i] > 0 || -int64_t(r.usedItems[i]) > before.items[i])
            return refuse("More power items used than owned.");
    }
    if (r.exp < 0 || r.coins < 0) return refuse("A round cannot take experience or coins.");
    if (r.keys < 0 && -int64_t(r.keys) > before.keys) return refuse("More keys spent than owned.");
    // Every power item used took a full gauge: three accepted daubs, one per card and number.
    int64_t uses = 0;
    for (int u : r.usedItems) uses -= u;
    const int64_t shown = shownOf(roundShape(round), numbers);
    if (uses > int64_t(round.cardCount) * shown / 3)
        return refuse("More power items used than the numbers shown allow.");

    // Card changes are paid from the chips left after the cards, one change per call and card
    // at most; a negative chips field needs at least as many changes as it pays for.
    const int64_t price = cardChangePrice(round.roomClass, round.theme);
    const int64_t spendable = std::max<int64_t>(0, before.chips - round.cost);
    const int64_t mostChanges =
        std::min<int64_t>(spendable / price, int64_t(round.cardCount) * roundShape(round).calls);
    const int64_t fewestChanges = r.chips < 0 ? (-int64_t(r.chips) + price - 1) / price : 0;
    if (fewestChanges > mostChanges) return refuse("More chips spent than owned.");

    const bool levelUp = before.exp + r.exp >= maxExpForLevel(level);
    const int64_t keyPerChest = top(e.chestKey);
    // The refusal names what the fewest changes leave over the caps.
    const char* over = nullptr;
    for (int64_t k = fewestChanges; k <= mostChanges; ++k) {
        FinishCaps cap = finishCaps(round, r.usedItems, k, levelUp, level, e, numbers);
        const int64_t chipsWon = int64_t(r.chips) + k * price;
        const int64_t forExp = chestsNeeded(r.exp, cap.exp, top(e.chestXp));
        const int64_t forCoins = chestsNeeded(r.coins, cap.coins, top(e.chestCoin));
        const int64_t forChips = chestsNeeded(chipsWon, cap.chips, top(e.chestChip));
        // Chests open all at once, one key each, from the keys the player holds.
        const int64_t openable = std::min(cap.chests, before.keys);
        const int64_t needed = forExp + forCoins + forChips;
        const char* why = nullptr;
        if (forExp < 0 || forExp > openable) {
            why = "More experience than a round can give.";
        } else if (forCoins < 0 || forCoins > openable) {
            why = "More coins than a round can give.";
        } else if (forChips < 0 || forChips > openable) {
            why = "More chips than a round can give.";
        } else if (needed > openable) {
            why = "More chest rewards than the round's chests and keys allow.";
        } else {
            // Opening n chests (at least `needed`, or none when nothing needs them) gives keys
            // from the n - needed chests left for keys and costs n keys.
            auto keysWith = [&](int64_t n) { return cap.keys + (n - needed) * keyPerChest - n; };
            int64_t mostKeys = std::max(keysWith(needed), keysWith(openable));
            if (needed == 0) mostKeys = std::max(mostKeys, cap.keys);
            if (r.keys > mostKeys) {
                why = "More keys than a round can give.";
            } else if (r.keys < -openable) {
                why = "More keys spent than the round has chests.";
            } else {
                return std::nullopt;
            }
        }
        if (!over) over = why;
    }
    return refuse(over ? over : "The result does not fit the round.");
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
