// The rules of the economy, free of storage and sockets: levels, card prices, theme locks, the
// daily bonus and the check of a round's result against what an honest round can produce.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "server/Settings.h"

namespace server {

// Result codes of an answer's result_packet.status.
enum class ResultCode : int {
    Ok = 0,
    BadRequest = 1,
    UnknownUser = 2,
    NotNow = 3,
    SignInFailed = 4,
    NotEnoughBalance = 5,
    PurchaseNotVerified = 6,
    Internal = 9,
};

// The balances that the ledger follows, in one record: experience, coins, chips, keys and the six
// power items (Coins, Bingo Chip, Single Cell, Double Cell, Instant Bingo, Treasure Chest).
struct Balances {
    int64_t exp = 0;
    int64_t coins = 0;
    int64_t chips = 0;
    int64_t keys = 0;
    std::array<int64_t, 6> items{};

    Balances& operator+=(const Balances& d);
    bool operator==(const Balances&) const = default;
    bool isZero() const { return *this == Balances{}; }
};

Balances startingBalances(const EconomySettings& e);

// Going from level L to L + 1 takes 100 * L experience.
int64_t minExpForLevel(int level);  // 50 * L * (L - 1)
int64_t maxExpForLevel(int level);  // 50 * L * (L + 1)
// The level after a change of experience: it rises while exp >= max_exp, never falls.
int levelAfter(int level, int64_t exp);

// Room classes of the start request: 0 themed rooms, 1 the tournament, 2 the special rooms.
constexpr int kRoomNormal = 0;
constexpr int kRoomTournament = 1;
constexpr int kRoomSpecial = 2;
constexpr int kThemeCount = 12;
constexpr int kSpecialRoomCount = 2;
// Level at which each themed room opens.
constexpr std::array<int, kThemeCount> kThemeUnlockLevel{1,  3,  9,  15, 20, 25,
                                                         33, 44, 55, 70, 85, 100};

// The room code the game uses for a room class and theme index (theme, 10000, 20000 + theme).
int roomCode(int roomClass, int theme);
// Chips per card, or nothing for a room that does not exist.
std::optional<int> cardPrice(int roomClass, int theme);
// Chips for one card change in that room.
int cardChangePrice(int roomClass, int theme);
bool themeUnlocked(int roomClass, int theme, int level);

// The daily bonus: (level - 10) / 10 + 20 chips (truncating), plus per completed collection.
int64_t dailyBonusChips(int level, int completedCollections, const EconomySettings& e);

// One round's result as the game reports it (the twelve fields after the user id).
struct FinishReport {
    int exp = 0;
    int coins = 0;
    int chips = 0;                   // chips won minus chips spent on card changes
    int keys = 0;                    // keys won minus keys spent on chests
    std::array<int, 6> usedItems{};  // Coins, Bingo Chip, Single Cell, Double Cell, Instant, Chest
    int cardsCost = 0;               // minus the round's cost
};

struct OpenRoundInfo {
    int roomClass = 0;
    int theme = 0;
    int cardCount = 1;
    int cost = 0;
};

struct Refusal {
    ResultCode code = ResultCode::BadRequest;
    std::string message;
};

// What one round can hold, by room: the numbers a card shows (24 around the free centre, 16 on
// the 4x4 card of special room 1), the balls the caller draws (75, or 60 in special room 1) and
// how often it draws one (every 5 s, every 4.5 s in special room 1).
struct RoundShape {
    int cellsPerCard = 24;
    int calls = 75;
    int64_t callIntervalMs = 5000;
    bool doubledBingoCoins = false;  // four bingos double the bingo coins (not in the tournament)
};
RoundShape roundShape(const OpenRoundInfo& round);

// How the game paces a round from the moment the server accepts its start: card selection counts
// down at least 7 s before the round opens, the caller shows its first number 3 s after that and
// then one per interval, and a result that carries anything leaves at least 2.4 s after the
// round's end (the round-over banner comes before the chests; only leaving early skips it, and
// that result carries nothing but the round's cost and its card changes).
constexpr int64_t kShortestCountdownMs = 7000;
constexpr int64_t kFirstNumberMs = 3000;
constexpr int64_t kRoundOverBannerMs = 2400;
// How many numbers the caller can have shown in a round whose result came `openMs` after its
// start, with `slackMs` added for latency and the game's catch-up after the background; at most
// the room's calls.
int64_t numbersShown(const OpenRoundInfo& round, int64_t openMs, int64_t slackMs);

// What an honest round can give apart from its chests, with `changes` card changes in it and
// `numbers` numbers shown, and how many chests it can hold. Per card: one daub per shown number
// (never more than one per call), the card's items (one experience item, one treasure chest and
// at most one key), one item per card for every Coins, Bingo Chip and Treasure Chest power item
// used, and one bingo reward; a changed card brings new numbers and items but no second bingo.
// Chips add the level-up reward when the round's experience reaches the next level. An item
// counts only on a cell that was daubed, by a shown number or by a power item's free daubs; a
// bingo needs the daubs its room's pattern takes; a round that showed no number never ended, so
// it had no chest.
struct FinishCaps {
    int64_t exp = 0;
    int64_t coins = 0;
    int64_t chips = 0;  // chips won, before the card changes are paid
    int64_t keys = 0;   // keys from key items
    int64_t chests = 0;
};
FinishCaps finishCaps(const OpenRoundInfo& round, const std::array<int, 6>& usedItems,
                      int64_t changes, bool levelUp, int level, const EconomySettings& e,
                      int64_t numbers);
// Whether a card can have reached a bingo with `numbers` numbers shown and these power items
// used: its pattern's daubs come from the numbers and from the items' free daubs.
bool bingoPossible(const OpenRoundInfo& round, const std::array<int, 6>& usedItems,
                   int64_t numbers);
constexpr int64_t kAllNumbers = -1;  // checkFinish without a bound of time

// Checks a result against the open round and the player's balances before it (chips already
// include nothing of this round; the round's cost is charged with the result). A result passes
// when some number of card changes explains it: the changes its chips field pays for (field 4 is
// chips won minus chips spent on changes), at most what the chips left after the cards can pay
// and at most one per call and card, with every gain within the caps for that many changes.
// Each chest gives one reward when opened, and opening them all costs one key each from the
// player's keys: experience, coins and chips beyond the other sources need chests of their own,
// and the keys field is what the items and the remaining chests give less the keys spent.
// `numbers` bounds the numbers shown (numbersShown); kAllNumbers checks the caps of a round that
// ran its whole course. Power items used need a full gauge each: three accepted daubs.
// Nothing when the result is possible.
std::optional<Refusal> checkFinish(const FinishReport& r, const OpenRoundInfo& round,
                                   const Balances& before, int level, const EconomySettings& e,
                                   int64_t numbers = kAllNumbers);

// The first round of a new player is the tutorial: no round is opened for it and it reports
// exactly the tutorial's coins and nothing else.
bool isTutorialFinish(const FinishReport& r, const EconomySettings& e);

// What the result changes: every field, plus the round's cost (field 12 is already negative).
Balances finishDelta(const FinishReport& r);

// A readable support id of 8 characters from a 40-bit random value: no 0, O, 1 or I.
std::string makeUserCode(uint64_t random);
bool isUserCode(const std::string& text);

}  // namespace server
