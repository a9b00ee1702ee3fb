// The economy's rules: levels, prices, locks, the bonus, the honest-round check, support ids and
// the sandbox social token.
#include "server/rules/Economy.h"

#include <gtest/gtest.h>

#include "server/rules/SocialToken.h"

namespace server {
namespace {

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
    EconomySettings e;
    Balances before = startingBalances(e);  // chips 50, keys 5, Single Cell 2
    // A themed room with two cards at one chip each, so the cost is 2.
    OpenRoundInfo round{kRoomNormal, 0, 2, 2};
    // Starts from a report that matches the cost of the round and changes one thing, so a refusal
    // comes from that change alone.
    auto with = [](auto change) {
        FinishReport r;
        r.cardsCost = -2;
        change(r);
        return r;
    };
    EXPECT_FALSE(checkFinish(with([](FinishReport&) {}), round, before, 1, e));
    // Of the 50 chips, 2 pay for the cards, which leaves exactly 48 to spend.
    EXPECT_FALSE(checkFinish(with([](FinishReport& r) { r.chips = -48; }), round, before, 1, e));
    EXPECT_TRUE(checkFinish(with([](FinishReport& r) { r.chips = -49; }), round, before, 1, e));
    EXPECT_FALSE(
        checkFinish(with([](FinishReport& r) { r.usedItems[2] = -2; }), round, before, 1, e));
    EXPECT_TRUE(
        checkFinish(with([](FinishReport& r) { r.usedItems[2] = -3; }), round, before, 1, e));
    // The round's cost is paid in chips, so all 5 keys can be spent.
    EXPECT_FALSE(checkFinish(with([](FinishReport& r) { r.keys = -5; }), round, before, 1, e));
    EXPECT_TRUE(checkFinish(with([](FinishReport& r) { r.keys = -6; }), round, before, 1, e));
    // The player could afford 4 chips, but the open round cost 2, and the two must agree.
    EXPECT_TRUE(checkFinish(with([](FinishReport& r) { r.cardsCost = -4; }), round, before, 1, e));

    // The caps grow with the cards and with the chests that used Treasure Chest items give, so a
    // rich four-card round passes where the same total on one card does not.
    OpenRoundInfo one{kRoomNormal, 0, 1, 1}, four{kRoomNormal, 0, 4, 4};
    FinishReport big;
    big.coins = 30000;
    big.cardsCost = -1;
    // The cost matches the one-card round, so it is the coin cap that refuses the 30000.
    EXPECT_TRUE(checkFinish(big, one, before, 1, e));
    // The cost has to follow the four-card round, or the check would stop at the cost before it
    // reached the caps.
    big.cardsCost = -4;
    EXPECT_FALSE(checkFinish(big, four, before, 1, e));
    // The refusal names what is wrong.
    auto refused = checkFinish(with([](FinishReport& r) { r.exp = 1000000; }), round, before, 1, e);
    // ASSERT ends the test here if there is no refusal, since the next lines dereference it.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, ResultCode::BadRequest);
    EXPECT_NE(refused->message.find("experience"), std::string::npos);

    FinishReport tutorial;
    tutorial.coins = 100;
    EXPECT_TRUE(isTutorialFinish(tutorial, e));
    // A single point of experience is enough to make it an ordinary report.
    tutorial.exp = 1;
    EXPECT_FALSE(isTutorialFinish(tutorial, e));

    Balances d = finishDelta(with([](FinishReport& r) {
        r.chips = 3;
        r.usedItems[0] = -1;
    }));
    // Three chips won less the cost of 2 set by the helper.
    EXPECT_EQ(d.chips, 1);
    EXPECT_EQ(d.items[0], -1);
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

}  // namespace
}  // namespace server
