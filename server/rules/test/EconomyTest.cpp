// The economy's rules: levels, prices, locks, the bonus, the honest-round check, support ids and
// the sandbox social token.
#include "server/rules/Economy.h"

#include <gtest/gtest.h>

#include "server/Settings.h"
#include "server/rules/SocialToken.h"

namespace server {
namespace {

// The tuning the hand-worked figures of the finish checks below were made for: five keys for a
// new account, chests of one or two keys and key items of one (the defaults until the economy
// report chose new ones; server/README.md).
EconomySettings handWorked() {
    EconomySettings e;
    e.startKeys = 5;
    e.chestKey = {1, 2};
    e.itemKey = {1, 1};
    return e;
}

// Pins down the rules with values on both sides of each limit: level thresholds, room prices and
// locks, the bonus, the round check, support ids and social tokens. The tests need no storage or
// network; they call the functions directly with default settings or literal values. checkFinish
// and the lookups return optionals, so EXPECT_FALSE on checkFinish means that the round was
// accepted, while on a price or a token it means that there is none.
TEST(EconomyTest, LevelsRiseWhileExperienceReachesTheNext) {
    EXPECT_EQ(minExpForLevel(1), 0);
    EXPECT_EQ(maxExpForLevel(1), 100);
    EXPECT_EQ(minExpForLevel(3), 300);
    EXPECT_EQ(maxExpForLevel(3), 600);
    struct Case {
        int level;
        int64_t exp;
        int after;
    };
    const Case cases[] = {{1, 0, 1},   {1, 99, 1},  {1, 100, 2}, {1, 299, 2},
                          {1, 300, 3}, {1, 600, 4}, {5, 0, 5},   {99, 495000, 100}};
    // The pairs 99 and 100, and 299 and 300, sit on either side of a threshold. Level 5 with no
    // experience stays at 5 because levels do not fall, and 495000 is 50 * 99 * 100, exactly the
    // end of level 99.
    for (const auto& c : cases)
        EXPECT_EQ(levelAfter(c.level, c.exp), c.after) << c.level << " " << c.exp;
}

TEST(EconomyTest, PricesLocksAndBonus) {
    EXPECT_EQ(cardPrice(kRoomNormal, 0), 1);
    EXPECT_EQ(cardPrice(kRoomNormal, 11), 12);
    EXPECT_EQ(cardPrice(kRoomTournament, 0), 1);
    EXPECT_EQ(cardPrice(kRoomSpecial, 0), 3);
    EXPECT_EQ(cardPrice(kRoomSpecial, 1), 5);
    // Index 12 is one past the last themed room, and below, class 3 is no room class at all.
    EXPECT_FALSE(cardPrice(kRoomNormal, 12));
    EXPECT_FALSE(cardPrice(kRoomNormal, -1));
    EXPECT_FALSE(cardPrice(kRoomTournament, 1));
    EXPECT_FALSE(cardPrice(3, 0));
    EXPECT_EQ(cardChangePrice(kRoomNormal, 11), 24);
    EXPECT_EQ(cardChangePrice(kRoomSpecial, 1), 9);

    // Theme 2 opens at exactly level 9, while theme 3 needs 15 and so stays shut at 14. The
    // special room further down is open at level 1 because locks apply to themed rooms only.
    EXPECT_TRUE(themeUnlocked(kRoomNormal, 2, 9));
    EXPECT_FALSE(themeUnlocked(kRoomNormal, 3, 14));
    EXPECT_TRUE(themeUnlocked(kRoomNormal, 11, 100));
    EXPECT_TRUE(themeUnlocked(kRoomSpecial, 1, 1));

    EconomySettings e;
    struct Case {
        int level, collections;
        int64_t chips;
    };
    // Truncation toward zero: levels 1..19 give 20.
    const Case cases[] = {{1, 0, 20},  {9, 2, 24},   {19, 0, 20}, {20, 0, 21},
                          {25, 0, 21}, {100, 0, 29}, {109, 1, 31}};
    // The cases with collections rest on the default of 2 chips for each: level 109 with one gives
    // 99 / 10 + 20 + 2 = 31.
    for (const auto& c : cases)
        EXPECT_EQ(dailyBonusChips(c.level, c.collections, e), c.chips) << c.level;
}

TEST(EconomyTest, FinishCheckKeepsToWhatAnHonestRoundCanProduce) {
    const EconomySettings e = handWorked();
    Balances before = startingBalances(e);  // chips 50, keys 5, Single Cell 2
    OpenRoundInfo round{kRoomNormal, 0, 2, 2};
    auto with = [](auto change) {
        FinishReport r;
        r.cardsCost = -2;
        change(r);
        return r;
    };
    EXPECT_FALSE(checkFinish(with([](FinishReport&) {}), round, before, 1, e));
    EXPECT_FALSE(checkFinish(with([](FinishReport& r) { r.chips = -48; }), round, before, 1, e));
    EXPECT_TRUE(checkFinish(with([](FinishReport& r) { r.chips = -49; }), round, before, 1, e));
    EXPECT_FALSE(
        checkFinish(with([](FinishReport& r) { r.usedItems[2] = -2; }), round, before, 1, e));
    EXPECT_TRUE(
        checkFinish(with([](FinishReport& r) { r.usedItems[2] = -3; }), round, before, 1, e));
    EXPECT_FALSE(checkFinish(with([](FinishReport& r) { r.keys = -5; }), round, before, 1, e));
    EXPECT_TRUE(checkFinish(with([](FinishReport& r) { r.keys = -6; }), round, before, 1, e));
    EXPECT_TRUE(checkFinish(with([](FinishReport& r) { r.cardsCost = -4; }), round, before, 1, e));

    // The caps grow with the cards, so a four-card round passes where the same total on one
    // card does not.
    OpenRoundInfo one{kRoomNormal, 0, 1, 1}, four{kRoomNormal, 0, 4, 4};
    FinishReport big;
    big.coins = 3000;
    big.cardsCost = -1;
    EXPECT_TRUE(checkFinish(big, one, before, 1, e));
    big.cardsCost = -4;
    EXPECT_FALSE(checkFinish(big, four, before, 1, e));
    // The refusal names what is wrong.
    auto refused = checkFinish(with([](FinishReport& r) { r.exp = 1000000; }), round, before, 1, e);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, ResultCode::BadRequest);
    EXPECT_NE(refused->message.find("experience"), std::string::npos);

    FinishReport tutorial;
    tutorial.coins = 100;
    EXPECT_TRUE(isTutorialFinish(tutorial, e));
    tutorial.exp = 1;
    EXPECT_FALSE(isTutorialFinish(tutorial, e));

    Balances d = finishDelta(with([](FinishReport& r) {
        r.chips = 3;
        r.usedItems[0] = -1;
    }));
    EXPECT_EQ(d.chips, 1);
    EXPECT_EQ(d.items[0], -1);
}

// The honest maximum of each field, per room and card count, with the hand-worked tuning and
// no power items or card changes: one more is refused. Worked out by hand: a card pays 5 per daub
// of its 24 numbers (16 on the 4x4 card), 30 for its experience item, the bingo's 100 and 60 per
// chest; coins are the bingo's 300 (doubled when four cards bingo outside the tournament) and 150
// per chest; chips the bingo's 5 and 3 per chest; keys the key item's 1 and 2 per chest less the
// key that opens it.
TEST(EconomyTest, FinishCapsAdmitTheHonestMaximumAndNothingMore) {
    const EconomySettings e = handWorked();
    struct Case {
        const char* room;
        int roomClass, theme, cards;
        int exp, coins, chips, keys;
    };
    const Case cases[] = {
        {"theme 0, 1 card", kRoomNormal, 0, 1, 310, 450, 8, 2},
        {"theme 0, 2 cards", kRoomNormal, 0, 2, 620, 900, 16, 4},
        {"theme 11, 3 cards", kRoomNormal, 11, 3, 930, 1350, 24, 6},
        {"theme 0, 4 cards", kRoomNormal, 0, 4, 1240, 3000, 32, 8},
        {"tournament, 1 card", kRoomTournament, 0, 1, 310, 450, 8, 2},
        {"tournament, 4 cards", kRoomTournament, 0, 4, 1240, 1800, 32, 8},
        {"special 1, 1 card", kRoomSpecial, 0, 1, 270, 450, 8, 2},
        {"special 1, 4 cards", kRoomSpecial, 0, 4, 1080, 3000, 32, 8},
        {"special 2, 2 cards", kRoomSpecial, 1, 2, 620, 900, 16, 4},
    };
    for (const Case& c : cases) {
        int cost = *cardPrice(c.roomClass, c.theme) * c.cards;
        OpenRoundInfo round{c.roomClass, c.theme, c.cards, cost};
        Balances before = startingBalances(e);
        before.exp = 1000000;  // level 1 with this much is no level-up: keep the chips exact
        before.chips = cost;   // nothing left for card changes
        before.keys = 10;
        auto report = [&](int FinishReport::*field, int value) {
            FinishReport r;
            r.cardsCost = -cost;
            r.*field = value;
            return r;
        };
        const std::pair<int FinishReport::*, int> fields[] = {{&FinishReport::exp, c.exp},
                                                              {&FinishReport::coins, c.coins},
                                                              {&FinishReport::chips, c.chips},
                                                              {&FinishReport::keys, c.keys}};
        for (const auto& [field, most] : fields) {
            auto accepted = checkFinish(report(field, most), round, before, 1000, e);
            EXPECT_FALSE(accepted) << c.room << " " << most << ": " << accepted->message;
            EXPECT_TRUE(checkFinish(report(field, most + 1), round, before, 1000, e))
                << c.room << " " << most + 1;
        }
    }
}

TEST(EconomyTest, FinishCapsFollowItemsChangesChestsAndTheLevelUp) {
    const EconomySettings e = handWorked();
    OpenRoundInfo one{kRoomNormal, 0, 1, 1};
    Balances before = startingBalances(e);  // chips 50, keys 5, one Coins and one Chest item
    before.chips = 1;
    auto fits = [&](FinishReport r, const Balances& b) {
        r.cardsCost = -1;
        return !checkFinish(r, one, b, 1, e);
    };
    FinishReport r;
    // The bingo's 100, the experience item's 30 and 24 daubs: 250 without a chest; each chest
    // that is opened for experience adds up to 60, and one chest cannot also give coins.
    r.exp = 310;
    EXPECT_TRUE(fits(r, before));
    r.coins = 301;
    EXPECT_FALSE(fits(r, before));
    r.coins = 300;
    EXPECT_TRUE(fits(r, before));
    // A chest needs a key to open.
    Balances noKeys = before;
    noKeys.keys = 0;
    EXPECT_FALSE(fits(r, noKeys));
    r = {};
    r.exp = 250;
    EXPECT_TRUE(fits(r, noKeys));

    // One Coins power item puts a coin item (up to 60) on the card; a Treasure Chest one a chest.
    r = {};
    r.coins = 510;
    EXPECT_FALSE(fits(r, before));
    r.usedItems[0] = -1;
    EXPECT_TRUE(fits(r, before));
    // Two chests cost two keys to open, and the key item gives one at most.
    r = {};
    r.coins = 600;
    r.keys = -1;
    EXPECT_FALSE(fits(r, before));
    r.usedItems[5] = -1;
    EXPECT_TRUE(fits(r, before));
    r.keys = 0;
    EXPECT_FALSE(fits(r, before));

    // The level-up popup pays the new level + 1 in chips once (level 1 to 2: 3).
    r = {};
    r.chips = 11;
    r.exp = 99;
    EXPECT_FALSE(fits(r, before));
    r.exp = 100;
    EXPECT_TRUE(fits(r, before));

    // A card change (2 chips in theme 0) brings 24 more numbers and a new experience item, paid
    // from the chips left after the cards. Without keys no chest opens, so the chips won are at
    // most the bingo's 5 and the level-up's 3: a chips field of -24 means 12 to 16 changes, and
    // 16 changes give 75 daubs (one per call), 17 experience items and the bingo: 375 + 510 + 100.
    Balances rich = before;
    rich.chips = 10000;
    rich.keys = 0;
    r = {};
    r.chips = -24;
    r.exp = 985;
    EXPECT_TRUE(fits(r, rich));
    Balances poor = rich;
    poor.chips = 20;
    EXPECT_FALSE(fits(r, poor)) << "not enough chips left for the changes";
    r.exp = 986;
    EXPECT_FALSE(fits(r, rich));
    // Claimed changes must be paid: with a chips field of 0 the 8 chips won pay for four at most
    // (75 daubs, five experience items), however rich the player.
    r.chips = 0;
    r.exp = 625;
    EXPECT_TRUE(fits(r, rich));
    r.exp = 626;
    EXPECT_FALSE(fits(r, rich));
}

TEST(EconomyTest, SupportIdsAreReadable) {
    // The values include both ends of the 40-bit range: zero gives AAAAAAAA and all bits set gives
    // 99999999.
    for (uint64_t r : {0ull, 1ull, 0xFFFFFFFFFFull, 0x123456789Aull}) {
        std::string code = makeUserCode(r);
        EXPECT_TRUE(isUserCode(code)) << code;
        EXPECT_EQ(code.find_first_of("0O1I"), std::string::npos);
    }
    // The two values differ in the lowest five bits, which choose the first letter.
    EXPECT_NE(makeUserCode(1), makeUserCode(2));
    // Covers the empty text, one letter too few and too many, the excluded 0 and I, and lower
    // case, which is not folded to upper case.
    for (const char* bad : {"", "ABCDEFG", "ABCDEFGHJ", "ABCDEFG0", "abcdefgh", "ABCDEFGI"})
        EXPECT_FALSE(isUserCode(bad));
}

TEST(EconomyTest, SocialTokensVerifyOnlyUnderTheSecret) {
    std::string token = makeSocialToken({"fb-1", "Isis of Memphis"}, "secret");
    // The name contains spaces, so this shows that the encoding hides them.
    EXPECT_EQ(token.find_first_of(" :"), std::string::npos);
    auto who = verifySocialToken(token, "secret");
    ASSERT_TRUE(who);
    EXPECT_EQ(who->id, "fb-1");
    EXPECT_EQ(who->name, "Isis of Memphis");
    EXPECT_FALSE(verifySocialToken(token, "other"));
    EXPECT_FALSE(verifySocialToken(token, ""));
    // The extra letter still decodes, but to 33 bytes instead of 32, so the length comparison
    // refuses it.
    EXPECT_FALSE(verifySocialToken(token + "A", "secret"));
    EXPECT_FALSE(verifySocialToken("v2" + token.substr(2), "secret"));
    // This token and the next are signed with the right secret; they fail on their content, an
    // empty id and a line break.
    EXPECT_FALSE(verifySocialToken(makeSocialToken({"", "x"}, "secret"), "secret"));
    EXPECT_FALSE(verifySocialToken(makeSocialToken({"a\nb", "x"}, "secret"), "secret"));

    EXPECT_EQ(urlDecode("a+b%26c~"), std::string("a b&c~"));
    // One escape is cut short and the other has no hex digits; both refuse the whole text instead
    // of passing it through.
    EXPECT_FALSE(urlDecode("%2"));
    EXPECT_FALSE(urlDecode("%zz"));
}

// The numbers a round can have shown: none until the shortest countdown (7 s), the caller's
// first delay (3 s) and the round-over banner (2.4 s) have passed, less the slack; then one per
// call interval, at most the room's calls.
TEST(EconomyTest, NumbersShownFollowTheCallersPaceFromTheStart) {
    struct Case {
        const char* what;
        OpenRoundInfo round;
        int64_t openMs, slackMs, shown;
    };
    const OpenRoundInfo normal{kRoomNormal, 0, 1, 1}, special1{kRoomSpecial, 0, 1, 3},
        tournament{kRoomTournament, 0, 1, 1};
    const Case cases[] = {
        {"50 ms with the default slack", normal, 50, 10000, 0},
        {"just before the first number", normal, 2399, 10000, 0},
        {"the first number", normal, 2400, 10000, 1},
        {"just before the second", normal, 7399, 10000, 1},
        {"the second", normal, 7400, 10000, 2},
        {"no slack: the first number", normal, 12400, 0, 1},
        {"no slack: just before it", normal, 12399, 0, 0},
        {"special room 1's second number", special1, 6900, 10000, 2},
        {"special room 1 just before it", special1, 6899, 10000, 1},
        {"the tournament's pace", tournament, 6900, 10000, 1},
        {"a long round shows every ball", normal, 3600000, 10000, 75},
        {"special room 1 has 60 balls", special1, 3600000, 10000, 60},
        {"a huge slack", normal, 0, 1000000000000, 75},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbersShown(c.round, c.openMs, c.slackMs), c.shown) << c.what;
}

// What a round open for a while can pay at most, with the default slack and no chips for card
// changes: each field alone, one more refused. Worked out by hand from the numbers shown: 5 per
// daub (one per number and card), a card's items only on daubed cells, a bingo only when its
// pattern's daubs can be there (four numbers on one card in a themed room, sixteen in special
// room 1, three cells of a tournament square, which a Double Cell's free daubs help reach), and
// the chests (one at least once a number was shown) at 60 experience, 150 coins, 3 chips or
// 2 keys for the key that opens each.
TEST(EconomyTest, TheTimeARoundWasOpenBoundsWhatItCanPay) {
    const EconomySettings e = handWorked();
    struct Case {
        const char* what;
        int roomClass, theme, cards;
        int64_t openMs;
        std::array<int, 6> used;
        int exp, coins, chips, keys;
    };
    const std::array<int, 6> none{}, doubleCell{0, 0, 0, -1, 0, 0};
    const Case cases[] = {
        {"50 ms: nothing", kRoomNormal, 0, 1, 50, none, 0, 0, 0, 0},
        {"no number yet", kRoomNormal, 0, 1, 10399, none, 0, 0, 0, 0},
        // One number: a daub and the item on its cell, but no end (no chest) yet.
        {"one number", kRoomNormal, 0, 1, 10400, none, 35, 0, 0, 1},
        {"still one number", kRoomNormal, 0, 1, 15399, none, 35, 0, 0, 1},
        {"two numbers, no bingo yet", kRoomNormal, 0, 1, 15400, none, 100, 150, 3, 2},
        {"three numbers", kRoomNormal, 0, 1, 25399, none, 105, 150, 3, 2},
        {"four numbers: a line", kRoomNormal, 0, 1, 25400, none, 210, 450, 8, 2},
        {"the whole round", kRoomNormal, 0, 1, 3600000, none, 310, 450, 8, 2},
        {"special 1: fifteen numbers", kRoomSpecial, 0, 1, 77899, none, 165, 150, 3, 2},
        {"special 1: sixteen, a full card", kRoomSpecial, 0, 1, 77900, none, 270, 450, 8, 2},
        {"tournament, 4 cards, one number", kRoomTournament, 0, 4, 10400, none, 140, 0, 0, 4},
        {"the same with a Double Cell: a square", kRoomTournament, 0, 4, 10400, doubleCell, 780,
         1800, 32, 8},
    };
    for (const Case& c : cases) {
        int cost = *cardPrice(c.roomClass, c.theme) * c.cards;
        OpenRoundInfo round{c.roomClass, c.theme, c.cards, cost};
        Balances before = startingBalances(e);
        before.exp = 1000000;  // no level-up: keep the chips exact
        before.chips = cost;   // nothing left for card changes
        // The server's default slack: the table is what a deployment admits out of the box.
        const int64_t shown =
            numbersShown(round, c.openMs, int64_t(Settings{}.roundTimeSlackSeconds) * 1000);
        auto report = [&](int FinishReport::*field, int value) {
            FinishReport r;
            r.cardsCost = -cost;
            r.usedItems = c.used;
            r.*field = value;
            return r;
        };
        const std::pair<int FinishReport::*, int> fields[] = {{&FinishReport::exp, c.exp},
                                                              {&FinishReport::coins, c.coins},
                                                              {&FinishReport::chips, c.chips},
                                                              {&FinishReport::keys, c.keys}};
        for (const auto& [field, most] : fields) {
            auto accepted = checkFinish(report(field, most), round, before, 1000, e, shown);
            EXPECT_FALSE(accepted) << c.what << " " << most << ": " << accepted->message;
            EXPECT_TRUE(checkFinish(report(field, most + 1), round, before, 1000, e, shown))
                << c.what << " " << most + 1;
        }
    }
}

TEST(EconomyTest, PowerItemsAndEarlyLeavesNeedTheNumbersTheyTake) {
    const EconomySettings e = handWorked();
    Balances before = startingBalances(e);  // chips 50: card changes at 2 are affordable
    OpenRoundInfo one{kRoomNormal, 0, 1, 1};
    auto leave = [](int changes) {
        FinishReport r;
        r.cardsCost = -1;
        r.chips = -2 * changes;
        return r;
    };
    // A round left before any number carries its cost and its card changes, nothing else.
    EXPECT_FALSE(checkFinish(leave(0), one, before, 1, e, 0));
    EXPECT_FALSE(checkFinish(leave(3), one, before, 1, e, 0));
    FinishReport gain = leave(0);
    gain.exp = 5;
    EXPECT_TRUE(checkFinish(gain, one, before, 1, e, 0));
    // A power item takes a full gauge: three accepted daubs, so three numbers on one card.
    FinishReport single = leave(0);
    single.usedItems[2] = -1;
    EXPECT_TRUE(checkFinish(single, one, before, 1, e, 2));
    EXPECT_FALSE(checkFinish(single, one, before, 1, e, 3));
    OpenRoundInfo three{kRoomNormal, 0, 3, 3};
    single.cardsCost = -3;
    EXPECT_FALSE(checkFinish(single, three, before, 1, e, 1)) << "three cards fill it at once";
    // An Instant Bingo placed by a power item wins on the next number: no bingo coins before it.
    FinishReport instant;
    instant.cardsCost = -3;
    instant.usedItems[4] = -1;
    instant.coins = 900;
    EXPECT_TRUE(checkFinish(instant, three, before, 1, e, 1));
    EXPECT_FALSE(checkFinish(instant, three, before, 1, e, 2));
}

// The honest maximum of a one-card round in theme 0 for a new player (50 chips, 5 keys): card
// changes, paid from the chips held at the start, bring boards with items and chests, and the
// chips the round wins (the bingo's 5, the level-up's 3, 3 per chest) may offset them in field 4.
// Experience: 75 daubs, 5 boards' experience items, the bingo and 5 chests (4 changes paid by
// the bingo and the level-up); coins: the bingo's 300 and 4 chests (the fifth pays the last
// chip); chips: the bingo and 5 chests less 4 changes; keys: 5 key items and 4 chests' 2 less the
// 5 keys that open the chests. One more is refused.
TEST(EconomyTest, ANewPlayersOneCardRoundAdmitsExactlyTheDocumentedMaximum) {
    const EconomySettings e = handWorked();
    OpenRoundInfo round{kRoomNormal, 0, 1, 1};
    const Balances before = startingBalances(e);
    const std::pair<int FinishReport::*, int> fields[] = {{&FinishReport::exp, 925},
                                                          {&FinishReport::coins, 900},
                                                          {&FinishReport::chips, 12},
                                                          {&FinishReport::keys, 8}};
    for (const auto& [field, most] : fields) {
        FinishReport r;
        r.cardsCost = -1;
        r.*field = most;
        auto accepted = checkFinish(r, round, before, 1, e);
        EXPECT_FALSE(accepted) << most << ": " << accepted->message;
        r.*field = most + 1;
        EXPECT_TRUE(checkFinish(r, round, before, 1, e)) << most + 1;
    }
}
}  // namespace
}  // namespace server
