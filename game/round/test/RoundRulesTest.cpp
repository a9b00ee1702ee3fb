// The round's rules by mode and room: card prices, pool and cadence, bingos left, the payloads.
#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "game/account/UserData.h"
#include "game/common/StaticVars.h"
#include "game/round/RoundRules.h"

namespace {

TEST(RoundRules, CardsCostByRoomAndCount) {
    // The cost is the room's price for one card times the number of cards. Room 11 charges 36 for
    // 3, so 12 a card; special rooms 20000 and 20001 charge 3 and 5 a card, and the tournament and
    // normal room 0 charge 1.
    struct Case {
        int mode, roomCode, cards, cost;
    } cases[] = {
        {kModeNormal, 0, 1, 1},        {kModeNormal, 0, 4, 4},
        {kModeNormal, 11, 3, 36},      {kModeTournament, 10000, 4, 4},
        {kModeSpecial1, 20000, 1, 3},  {kModeSpecial1, 20000, 4, 12},
        {kModeSpecial2, 20001, 2, 10}, {kModeSpecial2, 20001, 4, 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundCardsCost(c.mode, c.roomCode, c.cards), c.cost)
            << c.mode << " room " << c.roomCode << " x" << c.cards;
}

TEST(RoundRules, SpecialRoomOneHasSixtyNumbersEveryFourAndAHalfSeconds) {
    EXPECT_EQ(roundPoolSize(kModeSpecial1), 60);
    EXPECT_FLOAT_EQ(roundCallInterval(kModeSpecial1), 4.5f);
    for (int mode : {kModeNormal, kModeTournament, kModeSpecial2}) {
        EXPECT_EQ(roundPoolSize(mode), 75);
        EXPECT_FLOAT_EQ(roundCallInterval(mode), 5.0f);
    }
}

TEST(RoundRules, BingosLeftArePercentOfTheOpponentsCardsTruncated) {
    // The share is cut down, not rounded: 50% of 7 is 3.5 and gives 3, 30% of 75 is 22.5 and gives
    // 22, and 33% of 3 is 0.99 and gives 0. No cards at all gives 0.
    struct Case {
        int percent, cards, left;
    } cases[] = {{50, 7, 3},    {30, 10, 3}, {30, 75, 22}, {0, 90, 0},
                 {100, 75, 75}, {33, 3, 0},  {30, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(bingosLeftAtStart(c.percent, c.cards), c.left) << c.percent << "% of " << c.cards;
}

TEST(RoundRules, TheResultPayloadsCarryTheRoundsCounters) {
    engine::RefPtr<UserData> held(UserData::create());
    engine::AutoreleasePool::current().clear();
    UserData* user = held.get();
    // Nearly every counter gets a value of its own, so one that lands in the wrong field changes
    // the expected string.
    user->setRewardChange(RewardDataType::Exp, 215);
    user->setRewardChange(RewardDataType::ItemCoins, 40);
    user->setRewardChange(RewardDataType::BingoCoins, 300);
    user->setRewardChange(RewardDataType::Chips, 7);
    user->setRewardChange(RewardDataType::ChangeCardChips, -4);
    user->setRewardChange(RewardDataType::Keys, 1);
    user->setRewardChange(RewardDataType::UsedSingleCell, -1);
    user->setRewardChange(RewardDataType::UsedTreasureChest, -2);
    user->setRewardChange(RewardDataType::CardChips, -12);
    // Two fields are sums: coins 340 is 40 item coins plus 300 bingo coins, and chips 3 is 7 won
    // less 4 spent on changing cards.
    EXPECT_EQ(finishPayload(42, *user), "42::215::340::3::1::0::0::-1::0::0::-2::-12");
    // Leaving keeps the twelve fields but drops the winnings and used items. The 7 won chips no
    // longer offset the card change, so the chips field reads -4, and the card price of -12 stays
    // last.
    EXPECT_EQ(leavePayload(42, *user), "42::0::0::-4::0::0::0::0::0::0::0::-12");
}

}  // namespace
