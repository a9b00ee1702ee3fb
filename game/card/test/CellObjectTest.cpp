// Cells on their own: touches and the four daub states, forced changes, items and their
// rewards, gems, in every mode's look.
#include <string>
#include <vector>

#include "engine/draw/ParticleSystem.h"
#include "game/card/CellObject.h"
#include "game/card/GameMode.h"
#include "game/card/test/CardSceneTest.h"

namespace {

// Puts single cells into the fixture's running scene and drives them with taps, direct status
// calls and hand-advanced time, then reads the result back from the label, daub mark, item icon,
// gem, recorded sounds and reward counters. A ModeScope has to be alive before a cell is made,
// because the cell takes its look from the current game mode. Status moves along two paths:
// unforced, where a cell goes from Open to Marked to Daubed, and forced, which jumps straight to
// Open, Daubed or FreeDaub. The cell's touch handler only bumps a counter here, so the tests can
// tell when a card would have been asked.
class CellTest : public CardSceneTest {
protected:
    // A cell holding `number` in the scene, right of the last one; every handler call is
    // counted.
    CellObject* addCell(int number = 7) {
        // The cells are 70 wide and 80 apart, so neighbours never share a touch point. The first
        // starts at x = 100 and the twelfth at 980, ending at 1050 inside the 1136 wide scene. A
        // thirteenth would wrap to 100 and lie over the first if that one were still there; the
        // largest test here makes ten.
        const float x = 100 + 80 * (cellsMade++ % 12);
        // The handler captures the fixture, which is sound because TearDown drops the scene and
        // its cells before the fixture itself is destroyed. The Key passed here is not kept: a new
        // cell reports ItemType::None.
        auto* cell = CellObject::create(
            engine::Rect(x, 100, 70, 70), [this](CellObject*) { ++handlerCalls; },
            CellStatusType::Open, ItemType::Key);
        cell->setNumber(number);
        cell->showNumber();
        // From here the scene keeps the cell alive, so the raw pointer stays good until the cell
        // is removed or the scene is dropped.
        scene()->addChild(cell);
        return cell;
    }
    static engine::Color4B colourOf(CellObject* cell) {
        return cell->getNumberLabel()->getTextColor();
    }
    // Alpha is left out, so the fourth number of an expected colour has no effect on the result.
    static bool same(const engine::Color4B& a, const engine::Color4B& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b;
    }
    // Shared by all cells of one test. It starts at 0 for each test because gtest builds a new
    // fixture object every time, but a loop inside a test has to reset it.
    int handlerCalls = 0;
    int cellsMade = 0;
};

TEST_F(CellTest, StartsOpenWithoutAnItemWhateverItIsGiven) {
    ModeScope mode(kModeNormal);
    CellObject* cell = addCell(42);
    EXPECT_EQ(cell->getStatus(), CellStatusType::Open);
    EXPECT_EQ(cell->getItem(), ItemType::None);
    EXPECT_FALSE(cell->getItemIcon()->isVisible());
    EXPECT_EQ(cell->getNumberLabel()->getString(), "42");
    EXPECT_EQ(cell->getNumberLabel()->getFontName(), "fonts/Rubik-SemiBold.ttf");
    EXPECT_EQ(cell->getNumberLabel()->getFontSize(), 45);
    EXPECT_EQ(cell->getAnchorPoint(), engine::Vec2::ANCHOR_BOTTOM_LEFT);
    EXPECT_EQ(cell->getPosition(), engine::Vec2(100, 100));
    EXPECT_EQ(cell->getContentSize(), engine::Size(70, 70));
    // Zero tells the two ways of writing the label apart: showNumber leaves it blank for 0, while
    // changeNumber writes the digit.
    cell->setNumber(0);
    cell->showNumber();
    EXPECT_EQ(cell->getNumberLabel()->getString(), "");
    cell->changeNumber();
    EXPECT_EQ(cell->getNumberLabel()->getString(), "0");
}

TEST_F(CellTest, TouchesMarkAndUnmarkInEveryLook) {
    struct Look {
        int mode;
        const char* mark;
        engine::Color4B open, marked;
        bool markOpen, markMarked;  // the daub mark's visibility while Open and while Marked
    };
    // The mark has opposite meanings in the two groups. In the normal and tournament modes it is a
    // stamp that appears when the cell is marked; in the special rooms it is a cover that lies on
    // the open cell and goes away when it is marked.
    const Look looks[] = {
        {kModeNormal,
         "images/GameImages/icon_item_b00.png",
         {43, 43, 43, 255},
         {255, 255, 255, 255},
         false,
         true},
        {kModeTournament,
         "images/GameImages/icon_item_b00.png",
         {43, 43, 43, 255},
         {255, 255, 255, 255},
         false,
         true},
        {kModeSpecial1,
         "images/CardSelectImages/mark_ice.png",
         {43, 43, 43, 255},
         {104, 125, 201, 255},
         true,
         false},
        {kModeSpecial2,
         "images/CardSelectImages/mark_choco.png",
         {218, 218, 218, 255},
         {255, 170, 170, 255},
         true,
         false},
    };
    for (const Look& look : looks) {
        ModeScope mode(look.mode);
        // The counts below are absolute (one handler call, then two), so what the previous look
        // added must be cleared first.
        handlerCalls = 0;
        audio()->clearCalls();
        CellObject* cell = addCell();
        EXPECT_EQ(cell->getDaubMark()->getResourceName(), look.mark);
        EXPECT_TRUE(same(colourOf(cell), look.open)) << look.mode;
        EXPECT_EQ(cell->getDaubMark()->isVisible(), look.markOpen) << look.mode;
        EXPECT_EQ(cell->getNumberLabel()->isOutlined(), look.mode == kModeSpecial2);

        ASSERT_TRUE(tester().tap(cell)) << look.mode;
        EXPECT_EQ(cell->getStatus(), CellStatusType::Marked);
        EXPECT_EQ(handlerCalls, 1);
        EXPECT_EQ(played("sounds/daub.mp3"), 1);
        EXPECT_TRUE(same(colourOf(cell), look.marked)) << look.mode;
        EXPECT_EQ(cell->getDaubMark()->isVisible(), look.markMarked) << look.mode;
        // The cast gives null both for a missing child and for one of another type, so the single
        // assertion below covers both before the pointer is used.
        auto* stars = dynamic_cast<engine::ParticleSystem*>(cell->getChildByName("stars"));
        ASSERT_NE(stars, nullptr);
        EXPECT_EQ(stars->getFile(), "images/Particle/particle_star.plist");
        EXPECT_EQ(stars->getLocalZOrder(), 1000);

        // A second touch undaubs without asking the card.
        ASSERT_TRUE(tester().tap(cell));
        EXPECT_EQ(cell->getStatus(), CellStatusType::Open);
        EXPECT_EQ(handlerCalls, 1);
        EXPECT_EQ(played("sounds/undaub.mp3"), 1);
        EXPECT_TRUE(same(colourOf(cell), look.open));
        EXPECT_EQ(cell->getDaubMark()->isVisible(), look.markOpen);

        // And a third marks again and asks again.
        ASSERT_TRUE(tester().tap(cell));
        EXPECT_EQ(cell->getStatus(), CellStatusType::Marked);
        EXPECT_EQ(handlerCalls, 2);
        cell->removeFromParent();
    }
}

TEST_F(CellTest, DaubedAndFreeCellsAreFinal) {
    ModeScope mode(kModeNormal);
    CellObject* daubed = addCell();
    ASSERT_TRUE(tester().tap(daubed));
    // The tap above is a needed step: the unforced path reaches Daubed only from Marked. Without
    // it this call would be ignored, as the last check of this test shows.
    daubed->setStatus(CellStatusType::Daubed, false);
    EXPECT_TRUE(daubed->isDaubed());
    EXPECT_FALSE(daubed->isTouchEnabled());
    EXPECT_FALSE(tester().tap(daubed)) << "a daubed cell takes no touch";
    for (CellStatusType to :
         {CellStatusType::Open, CellStatusType::Marked, CellStatusType::FreeDaub}) {
        daubed->setStatus(to, false);
        EXPECT_EQ(daubed->getStatus(), CellStatusType::Daubed);
    }

    CellObject* free = addCell();
    // Goes from Open to FreeDaub in one step, with no tap and no handler call.
    free->addFreeDaub();
    EXPECT_EQ(free->getStatus(), CellStatusType::FreeDaub);
    EXPECT_TRUE(free->isDaubed());
    EXPECT_FALSE(tester().tap(free));
    EXPECT_EQ(free->getDaubMark()->getResourceName(), "images/GameImages/icon_item_b04.png");
    EXPECT_TRUE(free->getDaubMark()->isVisible());
    EXPECT_FALSE(free->getNumberLabel()->isVisible());
    EXPECT_EQ(free->getDaubMark()->getScale(), 5) << "the free mark pops in";
    // Half a second is enough for the mark to shrink from scale 5 to its normal size.
    tester().advance(0.5);
    EXPECT_FLOAT_EQ(free->getDaubMark()->getScale(), 1);
    free->setStatus(CellStatusType::Open, false);
    EXPECT_EQ(free->getStatus(), CellStatusType::FreeDaub);

    // Made touchable again (a card enabled after a daub), a touch changes nothing.
    daubed->setTouchEnabled(true);
    ASSERT_TRUE(tester().tap(daubed));
    EXPECT_EQ(daubed->getStatus(), CellStatusType::Daubed);
    // The two calls are the tap that first marked this cell and the tap just made. The two refused
    // taps and addFreeDaub added none.
    EXPECT_EQ(handlerCalls, 2) << "the handler is asked, and the card ignores a daubed cell";

    // Only Open and Marked cells move on the daub path.
    CellObject* open = addCell();
    open->setStatus(CellStatusType::Daubed, false);
    EXPECT_EQ(open->getStatus(), CellStatusType::Open);
}

TEST_F(CellTest, AFreeDaubLeavesAMarkedCellMarked) {
    ModeScope mode(kModeNormal);
    CellObject* cell = addCell();
    ASSERT_TRUE(tester().tap(cell));
    cell->addFreeDaub();
    // The status a tap gave is not overwritten: a free daub takes an Open cell, not one that is
    // already Marked.
    EXPECT_EQ(cell->getStatus(), CellStatusType::Marked);
}

TEST_F(CellTest, FreeDaubInTheSpecialRoomsHidesNumberAndMark) {
    for (int m : {kModeSpecial1, kModeSpecial2}) {
        ModeScope mode(m);
        CellObject* cell = addCell();
        cell->addFreeDaub();
        EXPECT_EQ(cell->getStatus(), CellStatusType::FreeDaub);
        EXPECT_FALSE(cell->getNumberLabel()->isVisible());
        EXPECT_FALSE(cell->getDaubMark()->isVisible());
        // In normal mode the same call starts the mark at scale 5. Here the mark is the cover
        // being taken away, so it is hidden and its scale stays untouched.
        EXPECT_EQ(cell->getDaubMark()->getScale(), 1) << "no pop for a hidden mark";
    }
}

TEST_F(CellTest, ForcedChanges) {
    ModeScope mode(kModeNormal);
    CellObject* cell = addCell();
    // Forcing skips the Marked step, so an Open cell becomes Daubed without any tap.
    cell->setStatus(CellStatusType::Daubed, true);
    EXPECT_EQ(cell->getStatus(), CellStatusType::Daubed);
    EXPECT_TRUE(same(colourOf(cell), {255, 255, 255, 255}));
    EXPECT_EQ(cell->getDaubMark()->getResourceName(), "images/GameImages/icon_item_b00.png");
    EXPECT_TRUE(cell->getDaubMark()->isVisible());
    EXPECT_FALSE(cell->isTouchEnabled());

    // Unforced, a Daubed cell refuses this same change; the force flag is what lets it leave a
    // final state.
    cell->setStatus(CellStatusType::FreeDaub, true);
    EXPECT_EQ(cell->getStatus(), CellStatusType::FreeDaub);
    EXPECT_EQ(cell->getDaubMark()->getResourceName(), "images/GameImages/icon_item_b04.png");
    EXPECT_FALSE(cell->getNumberLabel()->isVisible());

    // A forced Open has to undo what both earlier states did: Daubed switched touch off and
    // recoloured the number, and FreeDaub hid the number and swapped the mark's picture.
    cell->setStatus(CellStatusType::Open, true);
    EXPECT_EQ(cell->getStatus(), CellStatusType::Open);
    EXPECT_TRUE(same(colourOf(cell), {43, 43, 43, 255}));
    EXPECT_FALSE(cell->getDaubMark()->isVisible());
    EXPECT_TRUE(cell->getNumberLabel()->isVisible());
    EXPECT_TRUE(cell->isTouchEnabled());
    // The free mark's picture does not stay behind for the next daub.
    ASSERT_TRUE(tester().tap(cell));
    EXPECT_EQ(cell->getDaubMark()->getResourceName(), "images/GameImages/icon_item_b00.png");
    EXPECT_TRUE(cell->getDaubMark()->isVisible());

    // Marked is not a forced state, and the current state changes nothing.
    cell->setStatus(CellStatusType::Open, true);
    // The forced Open just before took back the tap's mark, so a cell that is still Open
    // afterwards proves that the forced Marked was ignored.
    cell->setStatus(CellStatusType::Marked, true);
    EXPECT_EQ(cell->getStatus(), CellStatusType::Open);
    // The earlier tap and changes may have left sounds in the record; clearing them makes the
    // empty list below speak for the repeated Open alone.
    audio()->clearCalls();
    cell->setStatus(CellStatusType::Open, true);
    EXPECT_TRUE(audio()->getPlayedEffects().empty());

    // In the special rooms a forced daub hides the cover.
    ModeScope special(kModeSpecial1);
    // `special` was declared after `mode`, so it is destroyed first: it puts back the normal mode,
    // and then `mode` puts back the one from before the test.
    CellObject* ice = addCell();
    ice->setStatus(CellStatusType::Daubed, true);
    EXPECT_FALSE(ice->getDaubMark()->isVisible());
    EXPECT_TRUE(same(colourOf(ice), {104, 125, 201, 255}));
    ice->setStatus(CellStatusType::Open, true);
    EXPECT_TRUE(ice->getDaubMark()->isVisible());
    EXPECT_EQ(ice->getDaubMark()->getResourceName(), "images/CardSelectImages/mark_ice.png");
}

TEST_F(CellTest, ItemIcons) {
    struct Case {
        int mode;
        ItemType item;
        const char* icon;  // "" keeps the picture it had
    };
    const Case cases[] = {
        {kModeNormal, ItemType::Key, "images/GameImages/icon_item_b06.png"},
        {kModeNormal, ItemType::Exp, "images/GameImages/icon_item_b07.png"},
        {kModeNormal, ItemType::TreasureChest, "images/GameImages/icon_item_b05.png"},
        {kModeNormal, ItemType::Coins, "images/GameImages/icon_item_b01.png"},
        {kModeNormal, ItemType::BingoChip, "images/GameImages/icon_item_b02.png"},
        {kModeNormal, ItemType::InstantBingo, "images/GameImages/icon_item_b03.png"},
        {kModeTournament, ItemType::InstantBingo, "images/GameImages/icon_item_b03.png"},
        {kModeSpecial1, ItemType::InstantBingo, ""},
        {kModeSpecial2, ItemType::InstantBingo, ""},
        {kModeSpecial2, ItemType::Key, "images/GameImages/icon_item_b06.png"},
    };
    for (const Case& c : cases) {
        ModeScope mode(c.mode);
        CellObject* cell = addCell();
        cell->addItem(c.item);
        EXPECT_EQ(cell->getItem(), c.item);
        EXPECT_EQ(cell->getItemIcon()->getResourceName(), c.icon) << c.mode;
        EXPECT_EQ(cell->getItemIcon()->getLocalZOrder(), isSpecialRoom(c.mode) ? 3 : 1);
        EXPECT_TRUE(cell->getItemIcon()->isVisible());
        EXPECT_EQ(cell->getItemIcon()->getScale(), 5);
        // The size can be checked only when a picture was really loaded. The fixture sets the
        // search path only if the assets folder exists, so the texture may be null.
        if (*c.icon && cell->getItemIcon()->getTexture()) {
            EXPECT_EQ(cell->getItemIcon()->getContentSize(), engine::Size(68, 68));
        }
        tester().advance(0.5);
        EXPECT_FLOAT_EQ(cell->getItemIcon()->getScale(), 1);
        // The icon settles at about half opacity, 128 of 255, in the same half second in which it
        // shrinks from scale 5 to 1.
        EXPECT_EQ(cell->getItemIcon()->getOpacity(), 128);
        cell->resetItem();
        EXPECT_EQ(cell->getItem(), ItemType::None);
        EXPECT_FALSE(cell->getItemIcon()->isVisible());
    }
}

TEST_F(CellTest, CollectingItemsBooksTheirRewards) {
    ModeScope mode(kModeNormal);
    struct Case {
        ItemType item;
        bool noReward;
        RewardDataType counter;
        // `booked` is what the reward counter holds afterwards, `returned` is what takeItem gives
        // back. Only experience does both: an Exp item books 5 and returns 5, while Coins book 100
        // and return 0. A chest books 1, which does not come from the configuration.
        int booked, returned;
        int callbacks;
    };
    const Case cases[] = {
        {ItemType::Key, false, RewardDataType::Keys, kItemKeys, 0, 0},
        {ItemType::Exp, false, RewardDataType::Exp, kItemXp, kItemXp, 0},
        {ItemType::Coins, false, RewardDataType::ItemCoins, kItemCoins, 0, 0},
        {ItemType::BingoChip, false, RewardDataType::Chips, kItemChips, 0, 0},
        {ItemType::TreasureChest, false, RewardDataType::Chests, 1, 0, 0},
        {ItemType::InstantBingo, false, RewardDataType::Exp, 0, 0, 1},
        // The tutorial card collects without rewards, except the chest.
        {ItemType::Key, true, RewardDataType::Keys, 0, 0, 0},
        {ItemType::Exp, true, RewardDataType::Exp, 0, 0, 0},
        {ItemType::TreasureChest, true, RewardDataType::Chests, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // Rows share counters, so each starts from zero. Otherwise the tutorial Key row, which
        // expects 0, would still see the 2 keys booked by the first row.
        UserData::getInstance()->initRewardData();
        audio()->clearCalls();
        CellObject* cell = addCell();
        cell->addItem(c.item);
        int callbacks = 0;
        EXPECT_EQ(cell->takeItem([&] { ++callbacks; }, c.noReward), c.returned);
        EXPECT_EQ(reward(c.counter), c.booked) << static_cast<int>(c.item) << c.noReward;
        EXPECT_EQ(callbacks, c.callbacks);
        EXPECT_EQ(cell->getItem(), ItemType::None);
        EXPECT_EQ(played("sounds/item_get.mp3"), 1);
        // The icon floats off: scale 2.5, 100 higher, faded out, after 1 s.
        const float y = cell->getItemIcon()->getPositionY();
        // No time has passed since addItem, so the icon's pop-in was still unfinished when the
        // item was taken. The end values below show that the float-off decides the final scale and
        // opacity.
        tester().advance(1.0);
        EXPECT_FLOAT_EQ(cell->getItemIcon()->getScale(), 2.5f);
        EXPECT_FLOAT_EQ(cell->getItemIcon()->getPositionY(), y + 100);
        EXPECT_EQ(cell->getItemIcon()->getOpacity(), 0);
        // Nothing is left to collect.
        EXPECT_EQ(cell->takeItem([&] { ++callbacks; }, c.noReward), 0);
        EXPECT_EQ(played("sounds/item_get.mp3"), 1);
    }
}

TEST_F(CellTest, GemsShowWhenTheirCellIsDaubed) {
    ModeScope mode(kModeSpecial2);
    for (uint32_t draw = 0; draw < 5; ++draw) {
        auto previous = engine::Random::set(std::make_shared<ScriptedRandom>(
            std::vector<uint32_t>{draw + 5 * 1000}));  // % 5 gives `draw`
        CellObject* cell = addCell();
        cell->addGem();
        // The scripted service is put back before the first assertion, since a failing ASSERT
        // leaves the function at once and would otherwise keep it installed for later tests. With
        // draw 3 the script gives 5003, 5003 % 5 is 3, and the picture is special_collect_04.
        engine::Random::set(previous);
        ASSERT_TRUE(cell->hasGem());
        EXPECT_EQ(cell->getGem()->getResourceName(),
                  "images/CardSelectImages/special_collect_0" + std::to_string(draw + 1) + ".png");
        EXPECT_FALSE(cell->getGem()->isVisible());
        EXPECT_EQ(cell->getGem()->getScale(), 0);

        // As on any unforced path, the cell must be Marked before it can become Daubed, and only
        // Daubed brings out the gem.
        ASSERT_TRUE(tester().tap(cell));
        cell->setStatus(CellStatusType::Daubed, false);
        EXPECT_FALSE(cell->getNumberLabel()->isVisible());
        EXPECT_FALSE(cell->getDaubMark()->isVisible());
        tester().advance(0.1);
        EXPECT_FALSE(cell->getGem()->isVisible()) << "the gem waits 0.2 s";
        // This makes 0.55 s in all: the 0.2 s wait and then 0.35 s, enough for the gem to grow
        // from scale 0 to 1.
        tester().advance(0.45);
        EXPECT_TRUE(cell->getGem()->isVisible());
        EXPECT_FLOAT_EQ(cell->getGem()->getScale(), 1);
        cell->removeGem();
        EXPECT_FALSE(cell->hasGem());
    }
}

TEST_F(CellTest, AnimatedNumberFadesThroughTheNewOne) {
    ModeScope mode(kModeNormal);
    CellObject* cell = addCell(7);
    cell->setNumber(61);
    // No showNumber call is needed after setNumber here, because the animation writes the new
    // number into the label itself while it is invisible.
    cell->animateNumber();
    tester().advance(0.3);
    EXPECT_EQ(cell->getNumberLabel()->getOpacity(), 0);
    // At 0.3 s the old number has just faded out. The text is checked a small step later, once the
    // change that follows the fade has run; another 0.3 s then brings the label back to full
    // opacity.
    tester().advance(0.01);
    EXPECT_EQ(cell->getNumberLabel()->getString(), "61");
    tester().advance(0.3);
    EXPECT_EQ(cell->getNumberLabel()->getOpacity(), 255);
}

}  // namespace
