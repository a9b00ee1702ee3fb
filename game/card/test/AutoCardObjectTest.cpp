// The opponents' cards: their layout over many seeds, daubs by called numbers, power items and
// the bingo count of every mode.
#include <gtest/gtest.h>

#include <set>

#include "engine/base/Ref.h"
#include "game/card/AutoCardObject.h"
#include "game/card/BingoPatterns.h"
#include "game/card/GameMode.h"
#include "game/card/test/CardTestSupport.h"

namespace {

// Deals opponents' cards under a chosen mode, mostly from fixed seeds, and checks their layout,
// daubs, power items and bingo counts. A ModeScope is opened before the card is made and stays
// open while the card is asked, since grid size, gems and winning rule all follow the mode. The
// tests read and write the cells directly through getCells(), column first and row second; a flat
// index k means column k / n, row k % n. RefPtr holds a card for as long as the test uses it, and
// the autorelease pool is emptied after each test.
class AutoCardTest : public ::testing::Test {
protected:
    void TearDown() override { engine::AutoreleasePool::current().clear(); }

    engine::RefPtr<AutoCardObject> make() { return AutoCardObject::create(); }
};

TEST_F(AutoCardTest, LayoutOverManySeeds) {
    for (int mode : {kModeNormal, kModeTournament, kModeSpecial1, kModeSpecial2}) {
        ModeScope scope(mode);
        const int n = cardGridSize(mode);
        bool centreGemSeen = false;
        for (uint64_t seed = 1; seed <= 300; ++seed) {
            // The seed has to be in force before make(), because the card is dealt there; seeding
            // afterwards would leave the numbers to chance.
            SeedScope seeded(seed);
            auto card = make();
            ASSERT_EQ(card->getGridSize(), n);
            EXPECT_FALSE(card->isDone());
            std::set<int> numbers;
            int gems = 0;
            for (int c = 0; c < n; ++c) {
                // Stops the test on a short column, since the loop below indexes n rows without a
                // check.
                ASSERT_EQ(static_cast<int>(card->getCells()[c].size()), n);
                for (int r = 0; r < n; ++r) {
                    const _cellData& cell = card->getCells()[c][r];
                    // Column c draws from its own band of 15: column 0 holds 1 to 15 and column 2
                    // holds 31 to 45. The four columns of special room 1 therefore end at 60.
                    EXPECT_GE(cell.number, 15 * c + 1) << "seed " << seed;
                    EXPECT_LE(cell.number, 15 * c + 15) << "seed " << seed;
                    // The set swallows repeats, so a number dealt twice leaves it smaller than n *
                    // n.
                    numbers.insert(cell.number);
                    EXPECT_EQ(cell.item, 0);
                    // Only the 5x5 grid has a free centre; on the 4x4 grid column 2, row 2 is an
                    // ordinary cell and must start open.
                    const bool centre = n == 5 && c == 2 && r == 2;
                    EXPECT_EQ(cell.daubed, centre) << "mode " << mode << " seed " << seed;
                    gems += cell.gem;
                    if (centre && cell.gem) centreGemSeen = true;
                }
            }
            EXPECT_EQ(static_cast<int>(numbers.size()), n * n) << "a number repeats, seed " << seed;
            EXPECT_EQ(gems, mode == kModeSpecial2 ? 7 : 0) << "seed " << seed;
        }
        // An opponent's gem may sit on the free centre (7 in 25: seen within 300 cards).
        EXPECT_EQ(centreGemSeen, mode == kModeSpecial2) << mode;
    }
}

TEST_F(AutoCardTest, TheSameSeedDealsTheSameCard) {
    ModeScope scope(kModeSpecial2);
    // The seed scope ends with each call, so every deal starts from the first draw of its own seed
    // and nothing carries over from the deal before.
    auto deal = [this](uint64_t seed) {
        SeedScope seeded(seed);
        auto card = make();
        std::vector<std::pair<int, bool>> cells;
        for (const auto& column : card->getCells())
            for (const _cellData& cell : column) cells.emplace_back(cell.number, cell.gem);
        return cells;
    };
    EXPECT_EQ(deal(7), deal(7));
    EXPECT_NE(deal(7), deal(8));
}

TEST_F(AutoCardTest, CalledNumbersDaubTheirCell) {
    ModeScope scope(kModeNormal);
    SeedScope seeded(3);
    auto card = make();
    auto& cells = card->getCells();
    // Column 1, row 3: any cell off the centre would do, as the centre gives no hit.
    const int number = cells[1][3].number;
    EXPECT_TRUE(card->daubNumber(number));
    EXPECT_TRUE(cells[1][3].daubed);
    // A held number hits again; a number elsewhere in the band does not.
    EXPECT_TRUE(card->daubNumber(number));
    std::set<int> held;
    for (const auto& column : cells)
        for (const _cellData& cell : column) held.insert(cell.number);
    // The search is short: column 0 holds five of the numbers 1 to 15, so one of 1 to 6 is
    // missing. With 1, 2, 4, 7 and 9 held, it stops at 3.
    int absent = 1;
    while (held.count(absent)) ++absent;
    EXPECT_FALSE(card->daubNumber(absent));
    // The centre is skipped: its number is no hit.
    EXPECT_FALSE(card->daubNumber(cells[2][2].number));
    // The two bits are the free centre and the called cell; calling the same number twice adds no
    // third.
    EXPECT_EQ(BingoPatterns::popCount(card->getDaubedMask()), 2);
}

TEST_F(AutoCardTest, BingoCountByMode) {
    // Sets the flags without going through daubNumber, so a pattern can be built without knowing
    // the dealt numbers. On a 5x5 card 20 is column 4, row 0.
    auto daubAll = [](AutoCardObject& card, std::initializer_list<int> indices) {
        const int n = card.getGridSize();
        for (int k : indices) card.getCells()[k / n][k % n].daubed = true;
    };
    {
        ModeScope scope(kModeNormal);
        auto card = make();
        EXPECT_EQ(card->getBingoCount(), 0);
        daubAll(*card, {0, 4, 20});
        EXPECT_EQ(card->getBingoCount(), 0);
        daubAll(*card, {24});
        EXPECT_EQ(card->getBingoCount(), 1) << "four corners with the free centre";
        daubAll(*card, {1, 2, 3});
        EXPECT_EQ(card->getBingoCount(), 2) << "and column 0";
        // With these, several 2x2 blocks are full, yet no further line is: row 0 still lacks cell
        // 15 and column 1 lacks cell 7.
        daubAll(*card, {5, 6, 10, 11});
        EXPECT_EQ(card->getBingoCount(), 2) << "squares count only in the tournament";
        // A daubed Instant Bingo counts once per column however many the column holds.
        card->getCells()[0][0].item = static_cast<int>(ItemType::InstantBingo);
        card->getCells()[0][1].item = static_cast<int>(ItemType::InstantBingo);
        card->getCells()[3][2].item = static_cast<int>(ItemType::InstantBingo);
        // Two patterns plus one for column 0, whose two items sit on daubed cells. The item in
        // column 3 is still under an open number and adds nothing until its cell is daubed below.
        EXPECT_EQ(card->getBingoCount(), 3);
        card->getCells()[3][2].daubed = true;
        EXPECT_EQ(card->getBingoCount(), 4);
    }
    {
        ModeScope scope(kModeTournament);
        auto card = make();
        daubAll(*card, {5, 6, 10, 11});
        EXPECT_EQ(card->getBingoCount(), 1);
        daubAll(*card, {7});
        EXPECT_EQ(card->getBingoCount(), 2) << "and the block 6-7-11-12 with the free centre";
    }
    {
        ModeScope scope(kModeSpecial1);
        auto card = make();
        // Cells 0 to 14 fill three whole columns and most of the fourth, so a count of 0 also
        // shows that lines do not win here.
        for (int k = 0; k < 15; ++k) daubAll(*card, {k});
        EXPECT_EQ(card->getBingoCount(), 0) << "fifteen of sixteen";
        daubAll(*card, {15});
        EXPECT_EQ(card->getBingoCount(), 1);
    }
    {
        ModeScope scope(kModeSpecial2);
        SeedScope seeded(11);
        auto card = make();
        std::vector<int> gemCells, plainCells;
        for (int k = 0; k < 25; ++k)
            (card->getCells()[k / 5][k % 5].gem ? gemCells : plainCells).push_back(k);
        ASSERT_EQ(gemCells.size(), 7u);
        // Lines do not count: the whole card but the gems wins nothing.
        for (int k : plainCells) daubAll(*card, {k});
        EXPECT_EQ(card->getBingoCount(), 0);
        // The free centre is daubed from the start, so a gem on it already counts as one of the
        // five.
        int daubedGems = card->getCells()[2][2].gem ? 1 : 0;
        for (int k : gemCells) {
            // Cell 12 was counted above; counting it again would expect the bingo one gem too
            // early.
            if (k == 12) continue;
            daubAll(*card, {k});
            ++daubedGems;
            // The count stays at 1 for the sixth and seventh gem: five are a threshold, and
            // further gems make no second bingo.
            EXPECT_EQ(card->getBingoCount(), daubedGems >= 5 ? 1 : 0) << daubedGems;
        }
    }
}

TEST_F(AutoCardTest, PowerItemsOnAnOpponentCard) {
    struct Case {
        int mode;
        ItemType kind;
        int daubs;         // cells daubed by the item
        int recorded;      // cells that record an item
        // Differs from the item applied in the special rooms, where an Instant Bingo turns into
        // three daubs recorded as SingleCell.
        int32_t recordAs;  // what they record
    };
    const Case cases[] = {
        {kModeNormal, ItemType::SingleCell, 1, 1, static_cast<int>(ItemType::SingleCell)},
        {kModeNormal, ItemType::DoubleCell, 2, 2, static_cast<int>(ItemType::DoubleCell)},
        {kModeNormal, ItemType::InstantBingo, 0, 1, static_cast<int>(ItemType::InstantBingo)},
        {kModeNormal, ItemType::Coins, 0, 1, static_cast<int>(ItemType::Coins)},
        {kModeTournament, ItemType::TreasureChest, 0, 1, static_cast<int>(ItemType::TreasureChest)},
        {kModeSpecial1, ItemType::InstantBingo, 3, 3, static_cast<int>(ItemType::SingleCell)},
        {kModeSpecial2, ItemType::InstantBingo, 3, 3, static_cast<int>(ItemType::SingleCell)},
        {kModeSpecial2, ItemType::DoubleCell, 2, 2, static_cast<int>(ItemType::DoubleCell)},
    };
    for (const Case& c : cases) {
        ModeScope scope(c.mode);
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            SeedScope seeded(seed);
            auto card = make();
            const uint32_t before = card->getDaubedMask();
            card->applyItem(c.kind);
            const uint32_t after = card->getDaubedMask();
            // An item may only add daubs; a bit lost here would mean that it reopened a cell.
            EXPECT_EQ(after & before, before);
            EXPECT_EQ(BingoPatterns::popCount(after & ~before), c.daubs) << c.mode;
            int recorded = 0;
            // A dealt opponent card carries no items, so whatever is found here was recorded by
            // applyItem.
            for (const auto& column : card->getCells())
                for (const _cellData& cell : column)
                    if (cell.item != 0) {
                        ++recorded;
                        EXPECT_EQ(cell.item, c.recordAs);
                    }
            EXPECT_EQ(recorded, c.recorded) << c.mode << " " << static_cast<int>(c.kind);
        }
    }
}

TEST_F(AutoCardTest, AnItemOnAFullCardChangesNothing) {
    ModeScope scope(kModeSpecial1);
    auto card = make();
    for (auto& column : card->getCells())
        for (_cellData& cell : column) cell.daubed = true;
    card->applyItem(ItemType::DoubleCell);  // must not search for ever
    for (const auto& column : card->getCells())
        for (const _cellData& cell : column) EXPECT_EQ(cell.item, 0);
}

TEST_F(AutoCardTest, AnInstantBingoWinsWhenItsNumberIsCalled) {
    ModeScope scope(kModeNormal);
    SeedScope seeded(5);
    auto card = make();
    card->applyItem(ItemType::InstantBingo);
    // 0 can stand for "not found", as the dealt numbers start at 1.
    int number = 0;
    for (const auto& column : card->getCells())
        for (const _cellData& cell : column)
            if (cell.item == static_cast<int>(ItemType::InstantBingo)) number = cell.number;
    ASSERT_NE(number, 0);
    EXPECT_EQ(card->getBingoCount(), 0);
    card->daubNumber(number);
    EXPECT_EQ(card->getBingoCount(), 1);

    // The same when the card was counted before the item came (its cells only read).
    SeedScope again(5);
    // Seed 5 deals the same card again. Counting before the item comes must use up no draws, or
    // the item would land on another number than in the first half.
    auto counted = make();
    EXPECT_EQ(counted->getBingoCount(), 0);
    counted->applyItem(ItemType::InstantBingo);
    const AutoCardObject& cells = *counted;
    int itemNumber = 0;
    for (const auto& column : cells.getCells())
        for (const _cellData& cell : column)
            if (cell.item == static_cast<int>(ItemType::InstantBingo)) itemNumber = cell.number;
    EXPECT_EQ(itemNumber, number);
    // Asked again between item and daub: an answer kept from before the daub would still be 0
    // after the number is called.
    EXPECT_EQ(counted->getBingoCount(), 0);
    counted->daubNumber(number);
    EXPECT_EQ(counted->getBingoCount(), 1);
}

}  // namespace
