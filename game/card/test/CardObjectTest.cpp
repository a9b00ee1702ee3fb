// A player's card as it is dealt: numbers, free centre, starting items and gems over many
// seeds; its frame, board, buttons and cells by mode; the empty card; places on the pages.
#include <map>
#include <set>

#include "game/card/BingoPatterns.h"
#include "game/card/GameMode.h"
#include "game/card/test/CardSceneTest.h"

namespace {

using CardTest = CardSceneTest;

// Checks a player's card as it stands right after dealing, and the empty card that takes no part
// in play. The mode is set before a card is made, because size, board, prices and gems depend on
// it, and cards are removed from the scene before the next one is examined. Cells are numbered
// column by column, so k is column k / n, row k % n. The dealing tests run over fixed seeds, while
// the layout tests compare with tables of exact positions and texts.
TEST_F(CardTest, DealtCardsOverManySeeds) {
    for (int mode : {kModeNormal, kModeTournament, kModeSpecial1, kModeSpecial2}) {
        ModeScope scope(mode);
        const int n = cardGridSize(mode);
        int withKey = 0;
        constexpr int kSeeds = 250;
        for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
            // Within a mode the seeds lie 7919 apart and the mode shifts them, so the modes do not
            // simply replay each other's draws.
            SeedScope seeded(seed * 7919 + mode);
            CardObject* card = addCard();
            // Stops before getCell(k) is asked for a cell that does not exist.
            ASSERT_EQ(static_cast<int>(card->getCells().size()), n * n);
            std::set<int> numbers;
            std::map<ItemType, int> items;
            int gems = 0, shown = 0;
            for (int k = 0; k < n * n; ++k) {
                CellObject* cell = card->getCell(k);
                const int column = k / n;
                EXPECT_GE(cell->getNumber(), 15 * column + 1) << "seed " << seed;
                EXPECT_LE(cell->getNumber(), 15 * column + 15) << "seed " << seed;
                numbers.insert(cell->getNumber());
                // The grid size is part of the test because on a 4x4 card index 12 is column 3,
                // row 0, an ordinary cell.
                const bool centre = n == 5 && k == BingoPatterns::kCentre;
                EXPECT_EQ(cell->getStatus(),
                          centre ? CellStatusType::FreeDaub : CellStatusType::Open);
                if (cell->getItem() != ItemType::None) {
                    ++items[cell->getItem()];
                    EXPECT_FALSE(centre) << "an item on the free centre, seed " << seed;
                    // A cell with an item is raised above its plain neighbours, which stay at 5.
                    EXPECT_EQ(cell->getLocalZOrder(), 10);
                } else {
                    EXPECT_EQ(cell->getLocalZOrder(), 5);
                }
                gems += cell->hasGem();
                if (centre) {
                    EXPECT_FALSE(cell->hasGem()) << "a gem on the centre, seed " << seed;
                }
                const std::string text = cell->getNumberLabel()->getString();
                // Counts the labels that show exactly the cell's number; the free centre is left
                // out, hence 24 of 25 on the large card and 16 of 16 on the small one.
                if (!centre && text == std::to_string(cell->getNumber())) ++shown;
                if (centre) {
                    // Accepts an empty text as well as one of spaces only: both give npos.
                    EXPECT_EQ(text.find_first_not_of(' '), std::string::npos);
                }
            }
            EXPECT_EQ(static_cast<int>(numbers.size()), n * n) << "a number repeats, seed " << seed;
            EXPECT_EQ(shown, n == 5 ? 24 : 16);
            // One experience item and one chest always, a key sometimes; one item per cell.
            const int keys = items.count(ItemType::Key) ? items[ItemType::Key] : 0;
            EXPECT_EQ(items.size(), keys ? 3u : 2u) << "seed " << seed;
            EXPECT_EQ(items[ItemType::Exp], 1);
            EXPECT_EQ(items[ItemType::TreasureChest], 1);
            EXPECT_LE(keys, 1);
            // For 250 cards 15 % is 37.5 keys. The bounds below work out to more than 20 and fewer
            // than 55, wide enough for the scatter of the draws.
            withKey += keys;
            EXPECT_EQ(gems, mode == kModeSpecial2 ? 7 : 0);
            card->removeFromParent();
        }
        // A key in 15 % of the cards.
        EXPECT_GT(withKey, kSeeds * 8 / 100) << mode;
        EXPECT_LT(withKey, kSeeds * 22 / 100) << mode;
    }
}

TEST_F(CardTest, ASeedDealsTheSameCardAgain) {
    ModeScope scope(kModeSpecial2);
    auto deal = [this](uint64_t seed) {
        SeedScope seeded(seed);
        CardObject* card = addCard();
        // One value per cell packs number, item and gem: number 37 with an item of value 2 and a
        // gem gives 3721.
        std::vector<int> cells;
        for (const auto& cell : card->getCells())
            cells.push_back(cell->getNumber() * 100 + static_cast<int>(cell->getItem()) * 10 +
                            cell->hasGem());
        card->removeFromParent();
        return cells;
    };
    EXPECT_EQ(deal(2024), deal(2024));
    EXPECT_NE(deal(2024), deal(2025));
}

TEST_F(CardTest, FrameBoardButtonsAndCellsByMode) {
    struct Layout {
        int mode;
        engine::Size card;
        const char* board;
        engine::Vec2 boardPos, bingoPos, changePos;
        // The second frame is column 1, row 1, one cell to the right and one up from the first: 10
        // + 70 = 80 and 91 + 70 = 161.
        engine::Rect cell00, cell11;
        const char* price;  // in room 0 (or 10000, 20000, 20001)
        int roomCode;
    };
    const Layout layouts[] = {
        {kModeNormal,
         {372, 508},
         "images/CardObjectImages/board.png",
         {184, 268},
         {135, 40},
         {304, 40},
         {10, 91, 70, 70},
         {80, 161, 70, 70},
         "2",
         0},
        {kModeTournament,
         {372, 508},
         "images/CardObjectImages/board.png",
         {184, 268},
         {135, 40},
         {304, 40},
         {10, 91, 70, 70},
         {80, 161, 70, 70},
         "5",
         10000},
        {kModeSpecial1,
         {382, 438},
         "images/CardObjectImages/board_s1.png",
         {191, 268},
         {139, 40},
         {307, 40},
         {38, 93, 76, 76},
         {114, 169, 76, 76},
         "6",
         20000},
        {kModeSpecial2,
         {372, 508},
         "images/CardObjectImages/board_s2.png",
         {184, 268},
         {135, 40},
         {304, 40},
         {10, 92, 70, 70},
         {80, 162, 70, 70},
         "9",
         20001},
    };
    for (const Layout& l : layouts) {
        ModeScope scope(l.mode);
        // Set before the card is made, since its price label is read straight afterwards and
        // depends on the room.
        round_.roomCode = l.roomCode;
        EXPECT_EQ(CardObject::getCardSize(), l.card);
        CardObject* card = addCard({30, 40});
        EXPECT_EQ(card->getContentSize(), l.card);
        EXPECT_EQ(card->getPosition(), engine::Vec2(30, 40));
        EXPECT_EQ(card->getOpacity(), 0) << "a transparent layer";
        EXPECT_FALSE(card->isFinished());
        EXPECT_FALSE(card->didBingo());
        EXPECT_EQ(card->getPlace(), 0);
        EXPECT_EQ(card->getBoard()->getResourceName(), l.board);
        EXPECT_EQ(card->getBoard()->getPosition(), l.boardPos);
        EXPECT_EQ(card->getBoard()->getLocalZOrder(), 1);
        engine::Button* bingo = card->getBingoButton();
        EXPECT_EQ(bingo->getPosition(), l.bingoPos);
        EXPECT_EQ(bingo->getLocalZOrder(), 2);
        EXPECT_EQ(bingo->getTitleText(), "BINGO!");
        EXPECT_EQ(bingo->getTitleFontName(), "fonts/Rubik-SemiBold.ttf");
        EXPECT_EQ(bingo->getTitleFontSize(), 36);
        EXPECT_EQ(bingo->getTitleLabel()->getOutlineWidth(), 2);
        EXPECT_TRUE(bingo->isScale9Enabled());
        EXPECT_EQ(bingo->getContentSize(), engine::Size(232, 74));
        EXPECT_FLOAT_EQ(bingo->getZoomScale(), 0.1f);
        EXPECT_EQ(bingo->getNormalImageName(), "images/CommonImages/btn_purple.png");
        engine::Button* change = card->getChangeButton();
        EXPECT_EQ(change->getPosition(), l.changePos);
        EXPECT_EQ(change->getLocalZOrder(), 3);
        EXPECT_EQ(change->getNormalImageName(), "images/CardObjectImages/btn_change.png");
        auto* price = dynamic_cast<engine::Label*>(change->getChildByName("change_price"));
        // The cast gives null both for a missing child and for one that is no label, so the test
        // stops before reading it.
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(price->getString(), l.price);
        EXPECT_EQ(price->getPosition(), engine::Vec2(86, 60));
        EXPECT_EQ(card->getCell(0)->getBoundingBox(), l.cell00);
        // Grid size plus one is column 1, row 1 on either grid: index 6 on the 5x5 card and 5 on
        // the 4x4 card.
        EXPECT_EQ(card->getCell(card->getGridSize() + 1)->getBoundingBox(), l.cell11);
        // The static frame needs no card, so it must agree with where the cell was really put.
        EXPECT_EQ(CardObject::getCellFrame(1, 1), l.cell11);
        card->removeFromParent();
    }
}

TEST_F(CardTest, TheFreeCentreInSpecialRoomTwoShowsItsMark) {
    ModeScope scope(kModeSpecial2);
    CardObject* card = addCard();
    CellObject* centre = card->getCell(12);
    EXPECT_EQ(centre->getStatus(), CellStatusType::FreeDaub);
    // The status alone shows the player nothing: the mark has to be visible and the number under
    // it hidden.
    EXPECT_TRUE(centre->getDaubMark()->isVisible());
    EXPECT_FALSE(centre->getNumberLabel()->isVisible());
}

TEST_F(CardTest, TheEmptyCardNeverReacts) {
    for (int mode : {kModeNormal, kModeSpecial1, kModeSpecial2}) {
        ModeScope scope(mode);
        auto* card = CardObject::createEmptyCard(
            engine::Rect(engine::Vec2(400, 10), CardObject::getCardSize()));
        scene()->addChild(card);
        EXPECT_TRUE(card->isFinished());
        EXPECT_EQ(card->getPlace(), 0);
        // Without cells and buttons, the play calls below have to return without reaching for
        // either.
        EXPECT_TRUE(card->getCells().empty());
        EXPECT_EQ(card->getBingoButton(), nullptr);
        EXPECT_EQ(card->getChangeButton(), nullptr);
        EXPECT_EQ(card->getChildrenCount(), 1u) << "only the board";
        // The board sits at height 271, three points above the 268 of a dealt card.
        EXPECT_EQ(card->getBoard()->getPosition(),
                  engine::Vec2(CardObject::getCardSize().width / 2, 271));
        EXPECT_EQ(card->getBoard()->getOpacity(), 128);
        // Cleared so that the list read at the end holds only sounds caused by the calls below.
        audio()->clearCalls();
        card->setEnable(true);
        card->setEnable(false);
        card->setItem(ItemType::DoubleCell);
        card->checkBingo();
        card->callBingo();
        card->freeze(-1, nullptr);
        card->changeCard(nullptr);
        // Longer than the five seconds of a bad bingo, so a delayed action started by one of these
        // calls would have run by now and left its trace in the checks.
        tester().advance(6);
        EXPECT_EQ(card->getChildrenCount(), 1u);
        EXPECT_FALSE(card->didBingo());
        EXPECT_FALSE(card->isFrozen());
        EXPECT_TRUE(round_.bingos.empty());
        EXPECT_TRUE(audio()->getPlayedEffects().empty());
        card->removeFromParent();
    }
}

TEST_F(CardTest, PlacesOnThePages) {
    // The positions fit x = 10 + 2g + slot * (382 + g), with slot = index % 2 and page = index /
    // 2. For index 1 on a 960 page: 10 + 78.4 + 421.2 = 509.6. Index 3 on a 1136 page is slot 1 of
    // page 1: 10 + 148.8 + 456.4 = 615.2.
    struct Case {
        int index;
        float pageWidth;
        engine::Vec2 position;
        int page;
    };
    // g = (W - 764) x 0.2: 39.2 on a 960 page, 74.4 on a 1136 page, 0 on a 764 page.
    const Case cases[] = {
        {0, 960, {88.4f, 10}, 0},   {1, 960, {509.6f, 10}, 0}, {2, 960, {88.4f, 10}, 1},
        {3, 1136, {615.2f, 10}, 1}, {0, 764, {10, 10}, 0},     {1, 764, {392, 10}, 0},
    };
    for (const Case& c : cases) {
        const engine::Vec2 p = CardObject::getPagePosition(c.index, c.pageWidth);
        // x comes from a multiplication by 0.2 in floating point, so it is compared with a
        // tolerance; y is a plain 10.
        EXPECT_NEAR(p.x, c.position.x, 1e-3) << c.index << " on " << c.pageWidth;
        EXPECT_EQ(p.y, c.position.y);
        EXPECT_EQ(CardObject::getPageIndex(c.index), c.page);
    }
}

}  // namespace
