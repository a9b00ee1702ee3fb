// Card play as a player meets it: daubs and their experience, the BINGO button and its validity
// rule in every mode, the bad-bingo freeze on the virtual clock, enabling, power items on a card
// and changing the card.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/card/BingoPatterns.h"
#include "game/card/CardShuffle.h"
#include "game/card/GameMode.h"
#include "game/card/test/CardSceneTest.h"
#include "game/card/test/CardTestSupport.h"

namespace {

// Plays cards through simulated touches and a test round that records calls, bingos, gauge fills
// and opened shops, while time moves only when a test advances it. A daub needs two steps in
// order: the number is called in the round, then the cell is touched. Tests that play several
// cards replace round_ and, where rewards are compared, reset the reward data, since both outlive
// a card. Seeds are fixed where dealt items or gems matter, and several tests open or fill chosen
// cells so that a random choice has one possible result. Cell indices run column by column.
class CardPlayTest : public CardSceneTest {
protected:
    // Calls the number of cell k and touches the cell.
    void callAndDaub(CardObject* card, int k) {
        // The call has to come first: a cell touched before its number is called only becomes
        // Marked.
        round_.call(card->getCell(k)->getNumber());
        ASSERT_TRUE(tester().tap(card->getCell(k))) << "cell " << k;
    }
    // A failed assertion inside the single-cell helper leaves only that helper, so the remaining
    // cells are still tried and the calling test goes on.
    void callAndDaub(CardObject* card, std::initializer_list<int> cells) {
        for (int k : cells) callAndDaub(card, k);
    }
    // False when the button does not take the touch, as when it is hidden on a frozen card, so the
    // tests assert the result before judging the bingo.
    bool tapBingo(CardObject* card) { return tester().tap(card->getBingoButton()); }
    // Takes a plain function pointer, so only lambdas without captures can be passed. The indices
    // come back in ascending order.
    static std::vector<int> cellsWith(CardObject* card, bool (*test)(CellObject*)) {
        std::vector<int> found;
        for (int k = 0; k < static_cast<int>(card->getCells().size()); ++k)
            if (test(card->getCell(k))) found.push_back(k);
        return found;
    }
    static std::vector<int> gemCells(CardObject* card) {
        return cellsWith(card, [](CellObject* c) { return c->hasGem(); });
    }
    static std::vector<int> itemCells(CardObject* card) {
        return cellsWith(card, [](CellObject* c) { return c->getItem() != ItemType::None; });
    }
    // Every cell but `keep` (and the centre) free-daubed, leaving only those open.
    static void leaveOpen(CardObject* card, const std::set<int>& keep) {
        for (int k = 0; k < static_cast<int>(card->getCells().size()); ++k)
            if (!keep.count(k)) {
                // The item is taken off before the daub, so the filled cells carry nothing that a
                // later count of items or patterns could pick up.
                card->getCell(k)->resetItem();
                card->getCell(k)->addFreeDaub();
            }
    }
    // Null whenever no bad bingo is showing, which the tests use as the sign that the cover has
    // gone.
    engine::Node* badBingoOverlay(CardObject* card) {
        return card->getChildByName("badbingo_overlay");
    }
    std::string countdown(CardObject* card) {
        engine::Node* overlay = badBingoOverlay(card);
        engine::Node* label = overlay ? overlay->getChildByName("badbingo_countdown") : nullptr;
        // One text for a missing cover and a missing label, so the result can be compared with a
        // table of expected texts.
        return label ? label->getString() : "(none)";
    }
};

TEST_F(CardPlayTest, ACalledNumberIsDaubedAndPaysExperience) {
    ModeScope mode(kModeNormal);
    SeedScope seed(1);
    CardObject* card = addCard();
    // Taken before any daub, because collecting an item clears it from its cell.
    const std::vector<int> items = itemCells(card);
    // Looks for the first cell without an item. A dealt card carries three at most, so the search
    // ends at cell 3 or earlier and does not reach the centre.
    int plain = 0;
    while (card->getCell(plain)->getItem() != ItemType::None) ++plain;

    callAndDaub(card, plain);
    EXPECT_EQ(card->getCell(plain)->getStatus(), CellStatusType::Daubed);
    EXPECT_EQ(round_.gaugeFills, 1);
    EXPECT_EQ(reward(RewardDataType::Exp), kDaubXp);
    auto* xp = dynamic_cast<engine::Label*>(card->getChildByName("xp_label"));
    ASSERT_NE(xp, nullptr);
    EXPECT_EQ(xp->getString(), "XP+10");
    EXPECT_EQ(xp->getFontName(), "fonts/Rubik-Medium.ttf");
    EXPECT_EQ(xp->getFontSize(), 22);
    EXPECT_EQ(xp->getTextColor().b, 251);
    EXPECT_EQ(xp->getLocalZOrder(), 50);
    const engine::Rect cell = card->getCell(plain)->getBoundingBox();
    EXPECT_EQ(xp->getPosition(), engine::Vec2(cell.getMidX(), cell.getMidY()));
    // Half way through its life the label has risen about 50 points; at 1.1 seconds it must have
    // gone.
    tester().advance(0.5);
    EXPECT_NEAR(xp->getPositionY(), cell.getMidY() + 50, 1);
    tester().advance(0.6);
    EXPECT_EQ(card->getChildByName("xp_label"), nullptr) << "the label removes itself";

    // An experience item adds its amount to the same label; every daub pays daub_xp.
    int expCell = -1, keyOrChest = -1;
    // The conditional chooses which variable is assigned. When the card has both a key and a
    // chest, keyOrChest ends up as the one with the higher index.
    for (int k : items) (card->getCell(k)->getItem() == ItemType::Exp ? expCell : keyOrChest) = k;
    callAndDaub(card, expCell);
    // Two daubs at the daub rate plus the item's own amount; the label shows the sum for this daub
    // alone, 10 + 5 = 15.
    EXPECT_EQ(reward(RewardDataType::Exp), kDaubXp * 2 + kItemXp);
    xp = dynamic_cast<engine::Label*>(card->getChildByName("xp_label"));
    ASSERT_NE(xp, nullptr);
    EXPECT_EQ(xp->getString(), "XP+15");
    EXPECT_EQ(card->getCell(expCell)->getItem(), ItemType::None);
    callAndDaub(card, keyOrChest);
    EXPECT_EQ(reward(RewardDataType::Exp), kDaubXp * 3 + kItemXp);
    // The cell held either a chest or a key item, and a key item pays kItemKeys keys. Dividing by
    // that makes either case add up to exactly 1.
    EXPECT_EQ(reward(RewardDataType::Chests) + reward(RewardDataType::Keys) / kItemKeys, 1);
    EXPECT_EQ(round_.gaugeFills, 3);
}

TEST_F(CardPlayTest, ANumberNotYetCalledStaysMarked) {
    ModeScope mode(kModeNormal);
    CardObject* card = addCard();
    CellObject* cell = card->getCell(0);
    // The number has not been called, so the card's handler does not accept the touch and the cell
    // stays Marked: no gauge, no experience, no label.
    ASSERT_TRUE(tester().tap(cell));
    EXPECT_EQ(cell->getStatus(), CellStatusType::Marked);
    EXPECT_EQ(round_.gaugeFills, 0);
    EXPECT_EQ(reward(RewardDataType::Exp), 0);
    EXPECT_EQ(card->getChildByName("xp_label"), nullptr);
    // Calling it later does not accept the mark; touching twice more does.
    round_.call(cell->getNumber());
    EXPECT_EQ(cell->getStatus(), CellStatusType::Marked);
    // The second touch takes the mark back, and only the third, coming from Open, is put to the
    // round again and accepted.
    ASSERT_TRUE(tester().tap(cell));
    EXPECT_EQ(cell->getStatus(), CellStatusType::Open);
    ASSERT_TRUE(tester().tap(cell));
    EXPECT_EQ(cell->getStatus(), CellStatusType::Daubed);
    // Of the three touches only the accepted one fills the gauge.
    EXPECT_EQ(round_.gaugeFills, 1);
}

TEST_F(CardPlayTest, TheValidityRule) {
    // A bingo needs a pattern made of daubed cells and no mark whose number is still uncalled. A
    // mark called since does no harm, but it does not complete a row either.
    struct Case {
        const char* what;
        std::vector<int> daubed;       // called, then touched
        std::vector<int> markedEarly;  // touched before their number is called
        std::vector<int> calledLater;  // of those, called afterwards
        bool bingo;
    };
    // 0, 5, 10, 15 and 20 are row 0. Cell 3 lies outside it, and as numbers do not repeat on a
    // card, calling the row cannot call the number of cell 3.
    const std::vector<Case> cases = {
        {"a complete row", {0, 5, 10, 15, 20}, {}, {}, true},
        {"a complete row and a mis-daub", {0, 5, 10, 15, 20}, {3}, {}, false},
        {"a complete row and a mark called since", {0, 5, 10, 15, 20}, {3}, {3}, true},
        {"four of a row and a marked fifth, called since", {0, 5, 10, 15}, {20}, {20}, false},
        {"nothing at all", {}, {}, {}, false},
    };
    ModeScope mode(kModeNormal);
    for (const Case& c : cases) {
        // A new round forgets the numbers called for the last card; one of them could otherwise
        // turn an early mark into an accepted daub.
        round_ = TestRound();
        CardObject* card = addCard();
        for (int k : c.daubed) callAndDaub(card, k);
        for (int k : c.markedEarly) ASSERT_TRUE(tester().tap(card->getCell(k)));
        // Calls without touching, so the cell stays Marked although its number is now known.
        for (int k : c.calledLater) round_.call(card->getCell(k)->getNumber());
        ASSERT_TRUE(tapBingo(card)) << c.what;
        EXPECT_EQ(card->didBingo(), c.bingo) << c.what;
        // A refused call always shows as a freeze in this table, so bingo and freeze must be exact
        // opposites.
        EXPECT_EQ(card->isFrozen(), !c.bingo) << c.what;
        EXPECT_EQ(round_.bingos.size(), c.bingo ? 1u : 0u) << c.what;
        card->removeFromParent();
    }
}

TEST_F(CardPlayTest, WhatWinsInEachMode) {
    struct Case {
        int mode;
        const char* what;
        std::vector<int> cells;  // daubed besides the free centre
        bool bingo;
    };
    // Index lists for the 4x4 card: all cells but the last, and all sixteen.
    std::vector<int> fifteen, sixteen;
    for (int k = 0; k < 16; ++k) {
        if (k < 15) fifteen.push_back(k);
        sixteen.push_back(k);
    }
    // The centre is free on 5x5 cards, so column 2 needs four daubs and the block 6-7-11-12 three;
    // 7 and 11 alone leave it one short. In special room 2 the corners hold four gems at most, one
    // below the five needed. The last row lists 0, 4, 8, 12, which is row 0 of a 4x4 card.
    const std::vector<Case> cases = {
        {kModeNormal, "row 3", {3, 8, 13, 18, 23}, true},
        {kModeNormal, "column 2 through the centre", {10, 11, 13, 14}, true},
        {kModeNormal, "four corners", {0, 4, 20, 24}, true},
        {kModeNormal, "a block", {0, 1, 5, 6}, false},
        {kModeTournament, "a block", {0, 1, 5, 6}, true},
        {kModeTournament, "a block on the centre", {7, 11}, false},
        {kModeTournament, "a block on the centre", {6, 7, 11}, true},
        {kModeTournament, "four corners", {0, 4, 20, 24}, true},
        {kModeSpecial2, "four corners", {0, 4, 20, 24}, false},
        {kModeSpecial1, "fifteen cells", fifteen, false},
        {kModeSpecial1, "the whole card", sixteen, true},
        {kModeSpecial1, "a row", {0, 4, 8, 12}, false},
    };
    for (const Case& c : cases) {
        ModeScope mode(c.mode);
        round_ = TestRound();
        CardObject* card = addCard();
        for (int k : c.cells)
            if (!card->getCell(k)->isDaubed()) callAndDaub(card, k);
        ASSERT_TRUE(tapBingo(card)) << c.what;
        EXPECT_EQ(card->didBingo(), c.bingo) << c.mode << " " << c.what;
        card->removeFromParent();
    }
}

TEST_F(CardPlayTest, FiveDaubedGemsWinInSpecialRoomTwo) {
    ModeScope mode(kModeSpecial2);
    for (uint64_t s = 1; s <= 3; ++s) {
        SeedScope seed(s);
        round_ = TestRound();
        CardObject* card = addCard();
        const std::vector<int> gems = gemCells(card);
        // Seven are needed for the indexing below, and the centre is not among them, so none is
        // daubed before play starts.
        ASSERT_EQ(gems.size(), 7u);
        // Four gems and a complete line: still a bad bingo.
        callAndDaub(card, {gems[0], gems[1], gems[2], gems[3]});
        // Completes row 0, skipping gems already daubed. The row must not take in any of gems[4]
        // to gems[6], since a fifth daubed gem would win; other seeds have to keep to that too.
        for (int k : {0, 5, 10, 15, 20})
            if (!card->getCell(k)->isDaubed()) callAndDaub(card, k);
        ASSERT_TRUE(tapBingo(card));
        EXPECT_FALSE(card->didBingo());
        EXPECT_TRUE(card->isFrozen());
        // Lets the five-second freeze run out, because a frozen card takes no further daubs.
        tester().advance(5.2);
        ASSERT_FALSE(card->isFrozen());
        if (!card->getCell(gems[4])->isDaubed()) callAndDaub(card, gems[4]);
        int daubedGems = 0;
        for (int k : gems) daubedGems += card->getCell(k)->isDaubed();
        ASSERT_GE(daubedGems, 5);
        // The same card may call again: a bad bingo costs time but does not end it.
        ASSERT_TRUE(tapBingo(card));
        EXPECT_TRUE(card->didBingo());
        card->removeFromParent();
    }
}

TEST_F(CardPlayTest, AnAcceptedBingo) {
    ModeScope mode(kModeNormal);
    CardObject* card = addCard();
    // Row 1, which stays clear of the free centre and so takes five daubs.
    callAndDaub(card, {1, 6, 11, 16, 21});
    // Drops the sounds of the daubs, leaving only those of the call to be counted.
    audio()->clearCalls();
    ASSERT_TRUE(tapBingo(card));
    EXPECT_EQ(played("sounds/click.mp3"), 1);
    // Either of the two voices may be played, so only their sum is fixed.
    EXPECT_EQ(played("sounds/m_bingo_1.mp3") + played("sounds/m_bingo_2.mp3"), 1);
    EXPECT_TRUE(card->didBingo());
    EXPECT_TRUE(card->isFinished());
    ASSERT_EQ(round_.bingos.size(), 1u);
    EXPECT_EQ(round_.bingos[0], card);
    // A dealt card has place 0; the first accepted bingo of the round takes place 1.
    EXPECT_EQ(card->getPlace(), 1);

    auto* cover = dynamic_cast<engine::Sprite*>(card->getChildByName("didbingo_overlay"));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->getResourceName(), "images/CardObjectImages/didbingo_white_5x5.png");
    EXPECT_EQ(cover->getLocalZOrder(), 9999);
    EXPECT_EQ(cover->getPosition(), card->getBoard()->getPosition());
    auto* text = dynamic_cast<engine::Sprite*>(card->getChildByName("bingo_text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getResourceName(), "images/CardObjectImages/bingo.png");
    // One above the cover at 9999, so the text is not hidden by it.
    EXPECT_EQ(text->getLocalZOrder(), 10000);
    EXPECT_EQ(text->getScale(), 0);
    EXPECT_EQ(text->getOpacity(), 0);
    // The text grows past its full size to about 1.1 at 0.4 seconds and has settled at 1.0 by
    // 0.55.
    tester().advance(0.4);
    EXPECT_NEAR(text->getScale(), 1.1f, 0.02);
    tester().advance(0.15);
    EXPECT_FLOAT_EQ(text->getScale(), 1.0f);
    EXPECT_EQ(text->getOpacity(), 255);

    // The card is done: no touches, no buttons, and enabling it changes nothing.
    EXPECT_FALSE(card->getBingoButton()->isVisible());
    EXPECT_FALSE(card->getChangeButton()->isVisible());
    // The finished flag wins over enabling, so whoever switches all cards on again does not bring
    // this one back into play.
    card->setEnable(true);
    EXPECT_FALSE(card->getBingoButton()->isVisible());
    for (const auto& cell : card->getCells()) EXPECT_FALSE(cell->isTouchable());
    const std::size_t items = itemCells(card).size();
    // A finished card accepts no power item, so the number of cells with items must not move.
    card->setItem(ItemType::Coins);
    EXPECT_EQ(itemCells(card).size(), items);
}

TEST_F(CardPlayTest, TheFourByFourCardsCoverIsTheSmallOne) {
    ModeScope mode(kModeSpecial1);
    CardObject* card = addCard();
    // Calls the bingo directly. It is booked without looking for a pattern, which saves daubing
    // all sixteen cells just to see the cover.
    card->callBingo();
    auto* cover = dynamic_cast<engine::Sprite*>(card->getChildByName("didbingo_overlay"));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->getResourceName(), "images/CardObjectImages/didbingo_white_4x4.png");
    CardObject* other = addCard({400, 10});
    // Nothing is daubed on the second card, and a 4x4 card has no free centre, so this is a bad
    // bingo.
    ASSERT_TRUE(tapBingo(other));
    auto* bad = dynamic_cast<engine::Sprite*>(badBingoOverlay(other));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->getResourceName(), "images/CardObjectImages/badbingo_red_4x4.png");
}

// An Instant Bingo item counts for BINGO only once its cell is daubed: under an open number it is
// no pattern, and the call is a bad bingo.
TEST_F(CardPlayTest, AnInstantBingoUnderAnOpenNumberIsNoPattern) {
    for (const int mode : {kModeNormal, kModeTournament}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        ModeScope scope(mode);
        round_ = TestRound();
        CardObject* card = addCard();
        card->getCell(7)->addItem(ItemType::InstantBingo);
        // The case rests on the cell being open: on a daubed cell the same item would be a pattern
        // and the call would succeed.
        ASSERT_EQ(card->getCell(7)->getStatus(), CellStatusType::Open);
        ASSERT_TRUE(tapBingo(card));
        EXPECT_TRUE(round_.bingos.empty());
        EXPECT_TRUE(card->isFrozen());
        EXPECT_FALSE(card->didBingo());
        card->removeFromParent();
    }
}

TEST_F(CardPlayTest, BadBingoCountsDownFiveSeconds) {
    ModeScope mode(kModeNormal);
    CardObject* card = addCard();
    audio()->clearCalls();
    // Only the free centre is daubed, so the card has no pattern and the call is refused.
    ASSERT_TRUE(tapBingo(card));
    EXPECT_EQ(played("sounds/m_bad_bingo.mp3"), 1);
    EXPECT_TRUE(card->isFrozen());
    auto* cover = dynamic_cast<engine::Sprite*>(badBingoOverlay(card));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->getResourceName(), "images/CardObjectImages/badbingo_red_5x5.png");
    EXPECT_EQ(cover->getLocalZOrder(), 10000);
    EXPECT_EQ(cover->getPosition(), card->getBoard()->getPosition());
    // The words at height 256 and the countdown at 188 of the card, both centred.
    auto cardPoint = [&](const char* name) {
        engine::Node* node = cover->getChildByName(name);
        // The words are children of the cover, so their own positions are relative to it. Going
        // through world space gives the place on the card, where the middle is 372 / 2 = 186.
        return card->convertToNodeSpace(node->convertToWorldSpaceAR(engine::Vec2::ZERO));
    };
    EXPECT_NEAR(cardPoint("badbingo_text").y, 256, 0.01);
    EXPECT_NEAR(cardPoint("badbingo_text").x, 186, 0.01);
    EXPECT_NEAR(cardPoint("badbingo_countdown").y, 188, 0.01);
    // Holds its own reference: the cover takes the label away when the countdown ends, and the
    // text is still read after that.
    engine::RefPtr<engine::Label> label =
        dynamic_cast<engine::Label*>(cover->getChildByName("badbingo_countdown"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontSize(), 45);
    EXPECT_EQ(label->getOutlineWidth(), 2);

    struct Step {
        double at;  // seconds since the call
        const char* shows;
        bool frozen;
    };
    // Samples lie shortly before and after the changes, not on them, as a change falls on a frame
    // and may come slightly off the full second. 00:05 holds for the whole first second, and 00:01
    // until the cover goes.
    const Step steps[] = {
        {0.0, "00:05", true},  {0.95, "00:05", true}, {1.05, "00:04", true}, {2.05, "00:03", true},
        {3.05, "00:02", true}, {4.05, "00:01", true}, {4.9, "00:01", true},  {5.1, "(none)", false},
    };
    double now = 0;
    for (const Step& step : steps) {
        // advance() takes a span and the table gives moments since the call, so the difference is
        // passed; the first step advances by nothing.
        tester().advance(step.at - now);
        now = step.at;
        EXPECT_EQ(countdown(card), step.shows) << "at " << step.at;
        EXPECT_EQ(card->isFrozen(), step.frozen) << "at " << step.at;
        EXPECT_EQ(card->getBingoButton()->isVisible(), !step.frozen) << "at " << step.at;
        EXPECT_EQ(card->getChangeButton()->isVisible(), !step.frozen) << "at " << step.at;
        // Cells and buttons follow the freeze together; a cell left touchable would let a frozen
        // card be daubed.
        EXPECT_EQ(card->getCell(0)->isTouchable(), !step.frozen) << "at " << step.at;
    }
    EXPECT_EQ(label->getString(), "00:00") << "the last step shows 00:00 as the cover goes";
    // Playable again: a daub is accepted.
    callAndDaub(card, 0);
    EXPECT_EQ(card->getCell(0)->getStatus(), CellStatusType::Daubed);
}

TEST_F(CardPlayTest, ACardFrozenAtTheEndOfTheRoundStaysDisabled) {
    ModeScope mode(kModeNormal);
    CardObject* card = addCard();
    ASSERT_TRUE(tapBingo(card));
    tester().advance(2);
    // The round ends while the countdown runs.
    round_.over = true;
    card->setEnable(false);
    // 5.5 seconds since the call, past the end of the countdown. The freeze is lifted, but that
    // must not enable the card again.
    tester().advance(3.5);
    EXPECT_FALSE(card->isFrozen());
    EXPECT_EQ(badBingoOverlay(card), nullptr) << "the countdown still runs out";
    EXPECT_FALSE(card->getBingoButton()->isVisible());
    EXPECT_FALSE(card->getChangeButton()->isVisible());
    for (const auto& cell : card->getCells()) EXPECT_FALSE(cell->isTouchable());
    // An explicit resume with no cover to remove is held back by the finished round in the same
    // way.
    card->resume(nullptr);
    EXPECT_FALSE(card->getBingoButton()->isVisible());
}

TEST_F(CardPlayTest, EnablingFollowsTheFrozenAndFinishedFlags) {
    ModeScope mode(kModeNormal);
    CardObject* card = addCard();
    card->setEnable(false);
    EXPECT_FALSE(card->getBingoButton()->isVisible());
    EXPECT_FALSE(card->getCell(0)->isTouchable());
    // A disabled cell does not take the touch at all, so tap reports false.
    EXPECT_FALSE(tester().tap(card->getCell(0)));
    card->setEnable(true);
    EXPECT_TRUE(card->getBingoButton()->isVisible());
    EXPECT_TRUE(card->getChangeButton()->isVisible());
    EXPECT_TRUE(card->getCell(0)->isTouchable());
    EXPECT_TRUE(card->getCell(12)->isTouchable()) << "daubed cells are touchable again";
    EXPECT_TRUE(tester().tap(card->getCell(12)));
    // The touch arrives but changes nothing, since FreeDaub is final.
    EXPECT_EQ(card->getCell(12)->getStatus(), CellStatusType::FreeDaub);

    // -1 starts the bad bingo freeze with its cover, without a BINGO call.
    card->freeze(-1, nullptr);
    // Enabling must not cut the freeze short, so the frozen flag is stronger than the request.
    card->setEnable(true);
    EXPECT_FALSE(card->getBingoButton()->isVisible()) << "frozen";
    // resume lifts the freeze at once and takes the overlay away.
    card->resume(badBingoOverlay(card));
    EXPECT_EQ(badBingoOverlay(card), nullptr);
    EXPECT_TRUE(card->getBingoButton()->isVisible());
    tester().advance(6);  // the countdown that was running ends harmlessly
    EXPECT_TRUE(card->getBingoButton()->isVisible());

    // freeze without a label: a positive value only waits, 0 lifts the freeze.
    card->freeze(-1, nullptr);
    // Lets the new freeze run out, so that the next two calls meet a card that is not frozen.
    tester().advance(5.2);
    card->freeze(3, nullptr);
    EXPECT_TRUE(card->getBingoButton()->isVisible());
    card->freeze(0, nullptr);
    EXPECT_FALSE(card->isFrozen());
}

TEST_F(CardPlayTest, FinishGameAsksTheRoundOnlyWhileItRuns) {
    ModeScope mode(kModeNormal);
    CardObject* card = addCard();
    card->finishGame();
    EXPECT_EQ(round_.finishCalls, 1);
    // The second call must not reach the round again, or the game would be finished twice.
    card->finishGame();
    EXPECT_EQ(round_.finishCalls, 1);
}

TEST_F(CardPlayTest, PowerItemsOnACard) {
    struct Case {
        int mode;
        ItemType item;
        int freeDaubs;  // new free daubs
        int placed;     // new cells carrying the item
    };
    // Two groups: items laid on a cell to be collected later, and items that daub at once. An
    // Instant Bingo changes group with the mode: it is laid in the normal and tournament modes but
    // gives three free daubs in the special rooms. Unlike an opponent's card, a player's card does
    // not record the item on the cells it daubs.
    const Case cases[] = {
        {kModeNormal, ItemType::Coins, 0, 1},
        {kModeNormal, ItemType::BingoChip, 0, 1},
        {kModeNormal, ItemType::TreasureChest, 0, 1},
        {kModeNormal, ItemType::InstantBingo, 0, 1},
        {kModeTournament, ItemType::InstantBingo, 0, 1},
        {kModeNormal, ItemType::SingleCell, 1, 0},
        {kModeNormal, ItemType::DoubleCell, 2, 0},
        {kModeSpecial1, ItemType::InstantBingo, 3, 0},
        {kModeSpecial2, ItemType::InstantBingo, 3, 0},
        {kModeSpecial2, ItemType::SingleCell, 1, 0},
        {kModeSpecial1, ItemType::Coins, 0, 1},
    };
    for (const Case& c : cases) {
        ModeScope mode(c.mode);
        for (uint64_t s = 1; s <= 10; ++s) {
            SeedScope seed(s);
            round_ = TestRound();
            // The rewards live in a shared object and not in the card, so without the reset each
            // card would add to the amounts of the last.
            UserData::getInstance()->initRewardData();
            CardObject* card = addCard();
            // Holds the free centre on 5x5 cards, so that it is not counted as a daub of the item.
            const uint32_t before = card->getDaubedMask();
            std::vector<ItemType> itemsBefore;
            // A dealt card may already carry the kind being placed, as it does with the treasure
            // chest. Only the comparison with the state before tells the new one apart.
            for (const auto& cell : card->getCells()) itemsBefore.push_back(cell->getItem());
            audio()->clearCalls();
            card->setItem(c.item);
            const uint32_t newDaubs = card->getDaubedMask() & ~before;
            EXPECT_EQ(BingoPatterns::popCount(newDaubs), c.freeDaubs) << c.mode;
            int placed = 0, handled = 0;
            for (int k = 0; k < static_cast<int>(card->getCells().size()); ++k) {
                CellObject* cell = card->getCell(k);
                const bool daubedNow = newDaubs & BingoPatterns::bit(k);
                if (daubedNow) {
                    EXPECT_EQ(cell->getStatus(), CellStatusType::FreeDaub);
                }
                const bool gotItem = cell->getItem() == c.item && itemsBefore[k] != c.item;
                placed += gotItem;
                if (daubedNow || gotItem) {
                    ++handled;
                    EXPECT_EQ(cell->getLocalZOrder(), 10);
                }
            }
            EXPECT_EQ(placed, c.placed) << c.mode << " " << static_cast<int>(c.item);
            // One sound per cell the item reached: two for a DoubleCell, three for an Instant
            // Bingo in a special room.
            EXPECT_EQ(played("sounds/item_drop.mp3"), handled);
            // Free daubs are no player daubs: no gauge, no daub experience.
            EXPECT_EQ(round_.gaugeFills, 0);
            const int gained = reward(RewardDataType::Exp);
            // A free daub may hit the card's one experience item, which then pays its own amount.
            // Any other sum would mean that the daubs themselves were paid.
            EXPECT_TRUE(gained == 0 || gained == kItemXp) << gained;
            // New daubs alone do not win the card; the BINGO button has to be pressed.
            EXPECT_FALSE(card->didBingo());
            card->removeFromParent();
        }
    }
}

TEST_F(CardPlayTest, DaubingPowerItemsCollectTheItemsTheyHit) {
    ModeScope mode(kModeNormal);
    CardObject* card = addCard();
    // With one cell left open the random choice can only fall on cell 3.
    leaveOpen(card, {3});
    card->getCell(3)->addItem(ItemType::Exp);
    card->setItem(ItemType::SingleCell);
    EXPECT_EQ(card->getCell(3)->getStatus(), CellStatusType::FreeDaub);
    EXPECT_EQ(card->getCell(3)->getItem(), ItemType::None);
    // The item pays, but the daub itself does not, and no rising label appears for it.
    EXPECT_EQ(reward(RewardDataType::Exp), kItemXp);
    EXPECT_EQ(card->getChildByName("xp_label"), nullptr);
}

TEST_F(CardPlayTest, ADoubleCellOnOneOpenCellDaubsThatCellOnly) {
    ModeScope mode(kModeNormal);
    CardObject* card = addCard();
    // Two daubs are asked for and one cell is left. The item must settle for that cell instead of
    // looking on for a second.
    leaveOpen(card, {17});
    audio()->clearCalls();
    card->setItem(ItemType::DoubleCell);
    EXPECT_EQ(card->getCell(17)->getStatus(), CellStatusType::FreeDaub);
    EXPECT_EQ(played("sounds/item_drop.mp3"), 1);
}

TEST_F(CardPlayTest, APlacedItemReplacesOneWhenEveryOpenCellCarriesOne) {
    ModeScope mode(kModeNormal);
    CardObject* card = addCard();
    leaveOpen(card, {1, 2, 3});
    // Every open cell is taken, so no empty place is left for the new item.
    for (int k : {1, 2, 3}) card->getCell(k)->addItem(ItemType::Key);
    card->setItem(ItemType::Coins);
    int coins = 0, keys = 0;
    for (int k : {1, 2, 3}) {
        coins += card->getCell(k)->getItem() == ItemType::Coins;
        keys += card->getCell(k)->getItem() == ItemType::Key;
    }
    // One key gives way to the coins and the other two stay, so the item is neither lost nor laid
    // twice.
    EXPECT_EQ(coins, 1);
    EXPECT_EQ(keys, 2);
}

TEST_F(CardPlayTest, DaubingAnInstantBingoCallsBingoWithoutAPattern) {
    ModeScope mode(kModeNormal);
    CardObject* card = addCard();
    card->setItem(ItemType::InstantBingo);
    int instant = -1;
    // The item goes to a random cell, so it has to be looked up before its number can be called.
    for (int k = 0; k < 25; ++k)
        if (card->getCell(k)->getItem() == ItemType::InstantBingo) instant = k;
    ASSERT_GE(instant, 0);
    EXPECT_EQ(card->getCell(instant)->getItemIcon()->getResourceName(),
              "images/GameImages/icon_item_b03.png");
    // Collecting the item calls the bingo through the card, though the daubed cells form no
    // pattern; the BINGO button is not touched.
    callAndDaub(card, instant);
    EXPECT_TRUE(card->didBingo());
    EXPECT_EQ(round_.bingos.size(), 1u);
    EXPECT_EQ(reward(RewardDataType::Exp), kDaubXp);
}

TEST_F(CardPlayTest, TwoInstantBingosCollectedAtOnceBookOneBingo) {
    ModeScope mode(kModeNormal);
    CardObject* card = addCard();
    // Exactly two open cells, so the DoubleCell is bound to hit both items in one go.
    leaveOpen(card, {7, 18});
    card->getCell(7)->addItem(ItemType::InstantBingo);
    card->getCell(18)->addItem(ItemType::InstantBingo);
    audio()->clearCalls();
    card->setItem(ItemType::DoubleCell);
    EXPECT_TRUE(card->getCell(7)->isDaubed());
    // The second cell is daubed although the first has already finished the card; only its bingo
    // must not be booked again.
    EXPECT_TRUE(card->getCell(18)->isDaubed());
    EXPECT_EQ(round_.bingos.size(), 1u) << "one card, one bingo";
    EXPECT_EQ(played("sounds/m_bingo_1.mp3") + played("sounds/m_bingo_2.mp3"), 1);
    EXPECT_EQ(tester().findAllByName("didbingo_overlay", card).size(), 1u);
    // A further direct call on a finished card is ignored as well.
    card->callBingo();
    EXPECT_EQ(round_.bingos.size(), 1u);
}

// What a player sees of a card and can do with it, cell by cell.
std::vector<std::string> cardState(CardObject* card) {
    std::vector<std::string> state;
    state.push_back(std::to_string(card->isFinished()) + std::to_string(card->didBingo()) +
                    std::to_string(card->isFrozen()) + std::to_string(card->getPlace()) +
                    std::to_string(card->getBingoButton()->isTouchEnabled()) +
                    std::to_string(card->getBingoButton()->isVisible()));
    // Lists the names of covers, texts and labels in child order, so a leftover cover or a changed
    // order shows up as a difference.
    for (engine::Node* child : card->getChildren())
        if (!dynamic_cast<CellObject*>(child)) state.push_back(child->getName());
    for (const auto& cell : card->getCells()) {
        // Number, status, item, gem, touch, height, text, and whether label, mark and icon are
        // visible. What is not written here, such as opacity or scale, is not compared, so new
        // state of a cell has to be added to be covered.
        state.push_back(std::to_string(cell->getNumber()) + " " +
                        std::to_string(static_cast<int>(cell->getStatus())) + " " +
                        std::to_string(static_cast<int>(cell->getItem())) + " " +
                        std::to_string(cell->hasGem()) + std::to_string(cell->isTouchEnabled()) +
                        " z" + std::to_string(cell->getLocalZOrder()) + " '" +
                        cell->getNumberLabel()->getString() + "' " +
                        std::to_string(cell->getNumberLabel()->isVisible()) +
                        std::to_string(cell->getDaubMark()->isVisible()) +
                        std::to_string(cell->getItemIcon()->isVisible()));
    }
    return state;
}

// A card dealt afresh after a play is the card a new one would be for the same draws: the bad
// bingo's cover and countdown, an accepted bingo, daubs and collected items all gone.
TEST_F(CardPlayTest, ARedealtCardIsTheCardANewOneWouldBe) {
    for (int mode : {kModeNormal, kModeTournament, kModeSpecial1, kModeSpecial2})
        for (bool won : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (won ? ", won" : ", frozen"));
            ModeScope scope(mode);
            round_ = TestRound{};
            // Declared outside the block because the seed scope ends with it: seed 5 governs the
            // deal only.
            CardObject* played;
            {
                SeedScope seed(5);
                played = addCard();
            }
            const std::vector<int> items = itemCells(played);
            // A dealt card has at least the experience item and the chest, so two indices exist.
            // Two daubs and the free centre are three cells at most, too few for any pattern, so
            // the BINGO press below is sure to freeze the card.
            callAndDaub(played, {items[0], items[1]});
            if (won)
                played->callBingo();
            else
                ASSERT_TRUE(tapBingo(played));
            // Short enough to stop in the middle, with the countdown or the bingo text still
            // moving when the card is dealt again.
            tester().advance(0.5);
            ASSERT_TRUE(won ? played->didBingo() : played->isFrozen());

            // Gives the card a round without called numbers or bingos, the same start that the new
            // card below gets.
            round_ = TestRound{};
            std::vector<std::string> redealt, fresh;
            {
                // Both deals run under the same seed in scopes of their own, so redeal has to make
                // the same draws in the same order as a new card to match it.
                SeedScope seed(11);
                played->redeal();
                redealt = cardState(played);
            }
            {
                SeedScope seed(11);
                CardObject* card = addCard({400, 10});
                fresh = cardState(card);
                card->removeFromParent();
            }
            EXPECT_EQ(redealt, fresh);
            tester().advance(6);  // a countdown that were still running would thaw it now
            // The untouched new card's state is compared again after six seconds, so nothing left
            // from the old play may act late.
            EXPECT_EQ(cardState(played), fresh);
            played->removeFromParent();
        }
}

// What the card says of its pattern follows every change of its cells' statuses, items and
// gems, asked after each one (the card remembers its answer until a cell changes).
TEST_F(CardPlayTest, TheWinningPatternFollowsEveryChangeOfTheCells) {
    // The steps build on one another: each change is made to the card as the last step left it, so
    // their order cannot be altered freely.
    struct Step {
        const char* what;
        std::function<void(CardObject*)> change;
        bool wins;
    };
    auto cell = [](CardObject* card, int k) { return card->getCell(k); };
    const std::vector<Step> normal = {
        {"dealt", [](CardObject*) {}, false},
        {"four of row 0",
         [&](CardObject* c) {
             // Forced, because the daub rules refuse most of the jumps used in these steps, such
             // as Open to Daubed or Daubed to Open.
             for (int k : {0, 5, 10, 15}) cell(c, k)->setStatus(CellStatusType::FreeDaub, true);
         },
         false},
        {"an Instant Bingo on a daubed cell",
         [&](CardObject* c) { cell(c, 0)->addItem(ItemType::InstantBingo); }, true},
        {"the item reset", [&](CardObject* c) { cell(c, 0)->resetItem(); }, false},
        {"an Instant Bingo again",
         [&](CardObject* c) { cell(c, 5)->addItem(ItemType::InstantBingo); }, true},
        {"the item taken", [&](CardObject* c) { cell(c, 5)->takeItem(nullptr, true); }, false},
        {"the row's fifth cell",
         [&](CardObject* c) { cell(c, 20)->setStatus(CellStatusType::Daubed, true); }, true},
        {"a cell of the row opened",
         [&](CardObject* c) { cell(c, 10)->setStatus(CellStatusType::Open, true); }, false},
    };
    // Cells 0 to 4 are the whole of column 0, yet they do not win here: only daubed gems count,
    // four are too few, and taking one of five off undoes the win.
    const std::vector<Step> gems = {
        {"five daubed cells",
         [&](CardObject* c) {
             for (int k : {0, 1, 2, 3, 4}) {
                 cell(c, k)->removeGem();
                 cell(c, k)->setStatus(CellStatusType::FreeDaub, true);
             }
         },
         false},
        {"four gems on them",
         [&](CardObject* c) {
             for (int k : {0, 1, 2, 3}) cell(c, k)->addGem();
         },
         false},
        {"the fifth gem", [&](CardObject* c) { cell(c, 4)->addGem(); }, true},
        {"a gem taken off", [&](CardObject* c) { cell(c, 2)->removeGem(); }, false},
    };
    for (const auto& [mode, steps] :
         {std::pair{kModeNormal, normal}, std::pair{kModeSpecial2, gems}}) {
        ModeScope scope(mode);
        CardObject* card = addCard();
        // Clears the seven dealt gems, so that only those added by the steps are counted; a dealt
        // gem on a daubed cell would bring the win early.
        if (mode == kModeSpecial2)
            for (const auto& c : card->getCells()) c->removeGem();
        for (const Step& step : steps) {
            step.change(card);
            EXPECT_EQ(card->hasWinningPattern(), step.wins) << "mode " << mode << ": " << step.what;
        }
        card->removeFromParent();
    }
}

// Without its effects a daub plays and pays the same, with no stars and no rising experience.
TEST_F(CardPlayTest, ADaubWithoutEffectsPaysTheSame) {
    ModeScope mode(kModeNormal);
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "not shown");
        // The rewards of the first pass must not be added to the second, as each is compared with
        // a single daub.
        UserData::getInstance()->initRewardData();
        round_ = TestRound{};
        CardObject* card = addCard();
        card->setEffectsShown(shown);
        // A cell without an item, so the experience can come only from the daub.
        int plain = 0;
        while (card->getCell(plain)->getItem() != ItemType::None) ++plain;
        callAndDaub(card, plain);
        EXPECT_EQ(card->getCell(plain)->getStatus(), CellStatusType::Daubed);
        EXPECT_EQ(reward(RewardDataType::Exp), kDaubXp);
        // Looked at right after the touch, before any time passes, since the label removes itself
        // after about a second.
        EXPECT_EQ(card->getChildByName("xp_label") != nullptr, shown);
        EXPECT_EQ(card->getCell(plain)->getChildByName("stars") != nullptr, shown);
        card->removeFromParent();
    }
}

TEST_F(CardPlayTest, ChangingWithoutEnoughChipsOpensTheShop) {
    ModeScope mode(kModeNormal);
    // In the normal rooms used in these tests the price is 2 * (room + 1): 2 in room 0, 4 in room
    // 1, 8 in room 3, 12 in room 5.
    round_.roomCode = 3;  // price 8
    setChips(7);
    CardObject* card = addCard();
    std::vector<int> numbers;
    for (const auto& cell : card->getCells()) numbers.push_back(cell->getNumber());
    audio()->clearCalls();
    ASSERT_TRUE(tester().tap(card->getChangeButton()));
    ASSERT_EQ(round_.shopsOpened.size(), 1u);
    EXPECT_EQ(round_.shopsOpened[0], ShopTab::BingoChips);
    EXPECT_EQ(chips(), 7);
    // A refused change leaves everything as it was: no chips taken, none booked as spent, no sound
    // and the same numbers.
    EXPECT_EQ(reward(RewardDataType::ChangeCardChips), 0);
    EXPECT_EQ(played("sounds/card_change.mp3"), 0);
    for (std::size_t k = 0; k < numbers.size(); ++k)
        EXPECT_EQ(card->getCell(static_cast<int>(k))->getNumber(), numbers[k]);
}

// A balance of exactly the price pays for the change; a chip less opens the shop.
TEST_F(CardPlayTest, AChangeIsPaidFromABalanceOfExactlyItsPrice) {
    ModeScope mode(kModeNormal);
    round_.roomCode = 3;  // price 8
    // 8 is the edge case: the balance must be allowed to fall to exactly 0.
    const struct {
        int chips;
        bool changed;
    } cases[] = {{8, true}, {9, true}, {7, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chips << " chips");
        round_ = TestRound();
        // Set again, because the new round above has lost the room and with it the price.
        round_.roomCode = 3;
        setChips(c.chips);
        UserData::getInstance()->initRewardData();
        CardObject* card = addCard();
        std::vector<int> numbers;
        for (const auto& cell : card->getCells()) numbers.push_back(cell->getNumber());
        ASSERT_TRUE(tester().tap(card->getChangeButton()));
        EXPECT_EQ(round_.shopsOpened.empty(), c.changed);
        EXPECT_EQ(chips(), c.changed ? c.chips - 8 : c.chips);
        // Chips spent on changes are booked as a negative amount, while a refused change books
        // nothing.
        EXPECT_EQ(reward(RewardDataType::ChangeCardChips), c.changed ? -8 : 0);
        std::vector<int> after;
        for (const auto& cell : card->getCells()) after.push_back(cell->getNumber());
        EXPECT_EQ(after != numbers, c.changed);
        card->removeFromParent();
    }
}

// Each open cell of a changed card, in cell order, takes the last item of the shuffled list when
// its draw % 100 is 12 or less (13 in 100), until the list is empty. Every draw here is the same
// value, so every cell's draw is that value and the list is shuffled by a seed of it.
TEST_F(CardPlayTest, AChangedCardsItemsGoInShuffledOrderToCellsWhoseDrawIsTwelveOrLess) {
    ModeScope mode(kModeNormal);
    round_.roomCode = 1;  // price 4
    // 12, 212 and 312 all leave 12, the last value that still gives an item, but seed different
    // shuffles. 13 is the first that gives none.
    const struct {
        uint32_t draw;
        bool items;
    } cases[] = {{12, true}, {212, true}, {312, true}, {13, false}, {99, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "every draw " << c.draw);
        setChips(50);
        // Dealt before the fixed draws are set, so they govern only the change.
        CardObject* card = addCard();
        auto previous =
            engine::Random::set(std::make_shared<ScriptedRandom>(std::vector<uint32_t>{c.draw}));
        card->changeCard(card->getChangeButton());
        // Put back at once, so the next card is dealt with ordinary draws again.
        engine::Random::set(previous);
        // The list: a key (its draw % 100 is 14 or less here), the experience item and the
        // chest, shuffled by a generator seeded with the same value.
        std::vector<ItemType> list = {ItemType::Key, ItemType::Exp, ItemType::TreasureChest};
        MinStdGenerator generator(c.draw);
        // Repeats the card's shuffle on the same starting order. The order of the list and the
        // generator have to stay in step with the card, or the expected cells no longer match.
        swapShuffle(list, generator);
        std::vector<ItemType> onCells;
        for (int k = 0; k < 25; ++k) {
            const ItemType item = card->getCell(k)->getItem();
            // No number is called, so cells 0, 1 and 2 are open, and with equal draws the first
            // three cells empty the list.
            if (k < 3 && c.items) {
                onCells.push_back(item);
            } else {
                // Either the list ran out after cell 2, or the draw gives no item at all: at 13
                // the list is full, but no cell takes from it.
                EXPECT_EQ(item, ItemType::None) << "cell " << k;
            }
        }
        if (c.items) {
            ASSERT_NE(list, (std::vector<ItemType>{ItemType::Key, ItemType::Exp,
                                                   ItemType::TreasureChest}))
                << "a draw whose shuffle moves the list shows the shuffle";
            // Items are taken from the end, so cell 0 gets list[2] and cell 2 gets list[0].
            EXPECT_EQ(onCells, (std::vector<ItemType>{list[2], list[1], list[0]}));
        }
        card->removeFromParent();
    }
}

TEST_F(CardPlayTest, AChangedCardDaubsTheNumbersAlreadyCalled) {
    ModeScope mode(kModeNormal);
    int collectedSomewhere = 0;
    for (uint64_t s = 1; s <= 12; ++s) {
        SeedScope seed(s);
        round_ = TestRound();
        round_.roomCode = 5;
        setChips(50);
        UserData::getInstance()->initRewardData();
        CardObject* card = addCard();
        // Three paid daubs on the old card; the gauge must still stand at 3 after the change.
        callAndDaub(card, {0, 1, 2});
        // Only called, not touched: about half of all numbers, so a changed card has both called
        // and uncalled cells to check.
        for (int number = 1; number <= 75; number += 2) round_.call(number);  // and the odd ones
        audio()->clearCalls();
        const int chipsBefore = chips();
        // Taken after the daubs, so that the difference later shows only what the change itself
        // brought.
        const int expBefore = reward(RewardDataType::Exp);
        ASSERT_TRUE(tester().tap(card->getChangeButton()));
        EXPECT_EQ(chips(), chipsBefore - 12);
        EXPECT_EQ(reward(RewardDataType::ChangeCardChips), -12);
        EXPECT_EQ(played("sounds/card_change.mp3"), 1);
        // One drop sound for the whole change, however many items are laid.
        EXPECT_EQ(played("sounds/item_drop.mp3"), 1);

        std::set<int> numbers;
        int items = 0;
        for (int k = 0; k < 25; ++k) {
            CellObject* cell = card->getCell(k);
            numbers.insert(cell->getNumber());
            EXPECT_GE(cell->getNumber(), 15 * (k / 5) + 1);
            EXPECT_LE(cell->getNumber(), 15 * (k / 5) + 15);
            // The free centre is set apart from the rule below: it stays FreeDaub whether or not
            // its number was called, and gets no item.
            if (k == 12) {
                EXPECT_EQ(cell->getStatus(), CellStatusType::FreeDaub);
                EXPECT_EQ(cell->getItem(), ItemType::None);
                continue;
            }
            // A called number is daubed during the change without a touch, and it ends as Daubed,
            // not as FreeDaub.
            const bool called = round_.isNumberCalled(cell->getNumber());
            EXPECT_EQ(cell->getStatus(), called ? CellStatusType::Daubed : CellStatusType::Open)
                << "cell " << k << " number " << cell->getNumber();
            if (called) {
                EXPECT_EQ(cell->getItem(), ItemType::None) << "collected";
            }
            items += cell->getItem() != ItemType::None;
            if (cell->getItem() != ItemType::None) {
                EXPECT_EQ(cell->getLocalZOrder(), 10);
            } else if (!called) {
                EXPECT_EQ(cell->getLocalZOrder(), 5);
            }
        }
        EXPECT_EQ(numbers.size(), 25u);
        const int collected = played("sounds/item_get.mp3");
        // The list holds a key at times, an experience item and a chest, so items left on cells
        // and items collected make three at most.
        EXPECT_LE(items + collected, 3);
        // The experience item, if it was collected; no daub experience for automatic daubs.
        const int gained = reward(RewardDataType::Exp) - expBefore;
        EXPECT_TRUE(gained == 0 || gained == kItemXp) << gained;
        EXPECT_EQ(round_.gaugeFills, 3) << "only the three daubs before the change";
        collectedSomewhere += collected;
        // The new numbers fade in.
        tester().advance(0.7);
        EXPECT_EQ(card->getCell(0)->getNumberLabel()->getString(),
                  std::to_string(card->getCell(0)->getNumber()));
        card->removeFromParent();
    }
    // Summed over the twelve seeds, since a single card may lay all its items on uncalled numbers.
    EXPECT_GT(collectedSomewhere, 0) << "some changed card collected an item on a called number";
}

TEST_F(CardPlayTest, ChangingInSpecialRoomTwoGivesSevenNewGems) {
    ModeScope mode(kModeSpecial2);
    round_.roomCode = 20001;
    // Set once for all twenty changes, which at 9 chips each take 180.
    setChips(1000);
    for (uint64_t s = 1; s <= 20; ++s) {
        SeedScope seed(s);
        CardObject* card = addCard();
        card->changeCard(card->getChangeButton());
        const std::vector<int> gems = gemCells(card);
        // Exactly seven means that the old gems went before the new ones came; leftovers would
        // raise the count.
        EXPECT_EQ(gems.size(), 7u) << "seed " << s;
        for (int k : gems) EXPECT_NE(k, 12);
        // The change must leave the free centre's mark showing, not only its status.
        EXPECT_TRUE(card->getCell(12)->getDaubMark()->isVisible());
        card->removeFromParent();
    }
}

}  // namespace
