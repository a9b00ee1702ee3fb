// The draw of the kind a full power gauge offers, and the power-item table.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/base/Random.h"
#include "game/account/UserData.h"
#include "game/net/PacketRecords.h"
#include "game/round/PowerItems.h"

namespace {

// Checks which power item a full gauge offers, first by sampling the draw and then by asking for
// the drawable kinds directly. The sampling tests pass six weights and six stocks, both in the
// same order of kinds, to drawMany, which counts the results of drawOwnedPowerItem. They share a
// fixture that swaps in a seeded generator, so the counts repeat from run to run. The last two
// tests draw nothing and need no fixture: one covers canDrawByWeight, the other the table that
// ties a kind to its stock, icon, title and counter.
const std::vector<int> kServerWeights = {20, 15, 25, 15, 10, 15};

// Stocks in the order Coins, BingoChip, SingleCell, DoubleCell, InstantBingo, TreasureChest.
std::map<ItemType, int> drawMany(const std::vector<int>& weights, const PowerItemStocks& stocks,
                                 int times = 3000) {
    // A kind gets an entry only once it is drawn, so the map's size is the number of different
    // results, with None counted as one if it comes up.
    std::map<ItemType, int> seen;
    for (int i = 0; i < times; ++i) ++seen[drawOwnedPowerItem(weights, stocks)];
    return seen;
}

class PowerDraw : public testing::Test {
protected:
    void SetUp() override {
        // Random::set hands back the generator it replaces; TearDown puts that one back so the
        // seed does not leak into other tests.
        previous = engine::Random::set(std::make_shared<engine::SeededRandom>(7));
    }
    void TearDown() override { engine::Random::set(previous); }
    std::shared_ptr<engine::Random> previous;
};

TEST_F(PowerDraw, OnlyHeldKindsAreOfferedInProportionToTheirWeights) {
    // The stocks are 3 and 1 but the expected shares are 25/40 = 0.625 and 15/40 = 0.375: how many
    // are held does not change the odds, only whether the kind is held.
    const auto seen = drawMany(kServerWeights, {0, 0, 3, 1, 0, 0});
    // Must stop the test on failure, since at() below throws for a kind that was never drawn.
    ASSERT_EQ(seen.size(), 2u);
    // Single Cell 25 against Double Cell 15.
    EXPECT_NEAR(static_cast<double>(seen.at(ItemType::SingleCell)) / 3000, 25.0 / 40, 0.03);
    EXPECT_NEAR(static_cast<double>(seen.at(ItemType::DoubleCell)) / 3000, 15.0 / 40, 0.03);
}

TEST_F(PowerDraw, AKindOfWeightZeroIsNeverOfferedWhileAnotherHeldKindCanBe) {
    // Four Bingo Chips of weight 0 lose to a single held Single Cell of weight 25.
    const auto seen = drawMany({20, 0, 25, 15, 10, 15}, {0, 4, 1, 0, 0, 0});
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.count(ItemType::SingleCell), 1u);
}

// In these cases no held kind can come out of the weighted draw, so redrawing until a held one
// appears would never end. The expected result is an even choice among the held kinds.
TEST_F(PowerDraw, HeldKindsTheWeightsCannotGiveAreDrawnUniformlyInsteadOfHanging) {
    struct Case {
        const char* what;
        std::vector<int> weights;
        PowerItemStocks stocks;
        std::set<ItemType> offered;
    } cases[] = {
        {"only kinds of weight 0",
         {20, 0, 25, 0, 10, 15},
         {0, 2, 0, 1, 0, 0},
         {ItemType::BingoChip, ItemType::DoubleCell}},
        {"Double Cell without weights", {}, {0, 0, 0, 1, 0, 0}, {ItemType::DoubleCell}},
        {"Instant Bingo, weights summing to 0",
         {0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 2, 0},
         {ItemType::InstantBingo}},
        {"Double and Instant with five weights",
         {1, 1, 1, 1, 1},
         {0, 0, 0, 1, 1, 0},
         {ItemType::DoubleCell, ItemType::InstantBingo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::set<ItemType> offered;
        // 400 draws over two kinds average 200 each, so the bound of 100 leaves wide room for
        // chance while still catching a lopsided choice.
        for (const auto& [kind, times] : drawMany(c.weights, c.stocks, 400)) {
            offered.insert(kind);
            EXPECT_GT(times, 100);  // roughly even
        }
        EXPECT_EQ(offered, c.offered);
    }
}

TEST_F(PowerDraw, WithoutWeightsTheUniformDrawOffersTheHeldKindsItCanGive) {
    // Fewer than six weights: the draw is uniform over 1..6, which can give Coins and Single Cell
    // but never Double Cell (7); held Double Cells wait while another held kind can come.
    const auto seen = drawMany({1, 2}, {1, 0, 1, 1, 0, 0});
    // Two kinds out of three held: the Double Cell must be the one missing.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.count(ItemType::Coins), 1u);
    EXPECT_EQ(seen.count(ItemType::SingleCell), 1u);
}

TEST_F(PowerDraw, NothingIsOfferedWithNothingHeld) {
    EXPECT_EQ(drawOwnedPowerItem(kServerWeights, {0, 0, 0, 0, 0, 0}), ItemType::None);
    // Negative stocks count as nothing held, and empty weights do not change the answer.
    EXPECT_EQ(drawOwnedPowerItem({}, {-1, 0, 0, 0, -3, 0}), ItemType::None);
}

TEST(PowerDrawWeights, WhichKindsTheWeightedDrawCanGive) {
    using T = ItemType;
    // The draw takes r from 0 up to the sum less 1 and gives the first kind whose running total
    // exceeds r. For {5, -3, 3, 0, 0, 1} the sum is 6 and the totals are 5, 2, 5, 5, 5, 6: r = 0
    // to 4 gives Coins, r = 5 Treasure Chest. With no weights, or a negative sum, the uniform
    // draw's kinds are expected.
    struct Case {
        std::vector<int> weights;
        std::set<T> drawable;
    } cases[] = {
        {{20, 15, 25, 15, 10, 15},
         {T::Coins, T::BingoChip, T::SingleCell, T::DoubleCell, T::InstantBingo, T::TreasureChest}},
        {{0, 0, 5, 0, 0, 0}, {T::SingleCell}},
        {{5, -5, 5, 0, 0, 0}, {T::Coins}},                 // the sum 5 is all taken by Coins
        {{5, -3, 4, 0, 0, 0}, {T::Coins, T::SingleCell}},  // r = 5 is below 5 - 3 + 4
        {{5, -3, 3, 0, 0, 1}, {T::Coins, T::TreasureChest}},
        {{}, {T::TreasureChest, T::Coins, T::BingoChip, T::SingleCell}},
        {{-1, -1, -1, -1, -1, -1}, {T::TreasureChest, T::Coins, T::BingoChip, T::SingleCell}},
    };
    for (const Case& c : cases) {
        std::set<T> drawable;
        for (const PowerItemKind& kind : powerItemKinds())
            if (canDrawByWeight(c.weights, kind.type)) drawable.insert(kind.type);
        EXPECT_EQ(drawable, c.drawable) << testing::PrintToString(c.weights);
    }
    // A type that is not one of the six stocked kinds is refused even with full weights.
    EXPECT_FALSE(canDrawByWeight({20, 15, 25, 15, 10, 15}, T::Exp));
}

TEST(PowerItemTable, EachKindHasItsIconTitleStockAndUsedCounter) {
    // Six different values, so two stocks read in the wrong order would show up.
    UserPacket user;
    user.item_coins = 1;
    user.item_chips = 2;
    user.item_single = 3;
    user.item_double = 4;
    user.item_instant = 5;
    user.item_chest = 6;
    EXPECT_EQ(powerItemStocks(user), (PowerItemStocks{1, 2, 3, 4, 5, 6}));
    const PowerItemKind* chest = findPowerItemKind(ItemType::TreasureChest);
    ASSERT_NE(chest, nullptr);
    EXPECT_STREQ(chest->icon, "p_item_06.png");
    EXPECT_STREQ(chest->title, "Treasure Chest");
    EXPECT_EQ(chest->usedCounter, RewardDataType::UsedTreasureChest);
    EXPECT_STREQ(findPowerItemKind(ItemType::InstantBingo)->title, "Instant Bingo");
    // Types outside the table give null, which callers have to check before using the result.
    EXPECT_EQ(findPowerItemKind(ItemType::Key), nullptr);
    EXPECT_EQ(findPowerItemKind(ItemType::None), nullptr);
}

}  // namespace
