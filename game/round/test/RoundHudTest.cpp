// The round's HUD on the headless backend: the called-number board, the players panel with its
// places and bingos left, the counting number label and the side-panel flip.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/scene/LayerColor.h"
#include "engine/ui/Button.h"
#include "game/card/GameMode.h"
#include "game/card/test/CardTestSupport.h"
#include "game/round/NumberLabel.h"
#include "game/round/NumberStatusLayer.h"
#include "game/round/PlayerStatusLayer.h"
#include "game/round/SidePanel.h"
#include "game/testing/ScreenTest.h"

namespace {

// Checks the widgets beside the cards in a round by building them under a bare root layer and
// reading back their labels, positions, colours and running actions. RoundHudTest loads the sprite
// frames and offers helpers to attach a layer and find a label by name. Timed behaviour is driven
// by the tester's clock: advance jumps ahead to a checkpoint, while recordCount steps frame by
// frame to log each change of a counting label. SidePanelTest builds on the same fixture, places
// the players panel and the number board at one spot and flips between them, carrying the flag of
// the shown face from one flip to the next.
constexpr engine::Size kPanelSize{176, 420};

class RoundHudTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        gametest::ScreenTest::SetUp();
        // The frames have to be in the cache before a test creates sprites or buttons that name
        // them, such as btn_all_1.png.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/Pack/Game.plist");
        root_ = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
        show(root_);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the frames go first, then the base fixture is torn down.
        engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(
            "images/Pack/Game.plist");
        gametest::ScreenTest::TearDown();
    }

    // Returns the layer with its own type, so that a create call can be wrapped and its result
    // used directly.
    template <typename Layer>
    Layer* add(Layer* layer) {
        root_->addChild(layer);
        return layer;
    }
    // Gives null when no such label exists under root; several tests rely on that to prove a label
    // is absent.
    engine::Label* label(const std::string& name, engine::Node* root) {
        return tester.find<engine::Label>(name, root);
    }

    engine::LayerColor* root_ = nullptr;
};

TEST_F(RoundHudTest, TheBoardHoldsEveryNumberOfTheModeInItsColumn) {
    const struct {
        int mode;
        int numbers;
        const char* background;
        float firstColumnX;
    } cases[] = {
        {kModeNormal, 75, "images/bg_number_status_15x5.png", 26},
        {kModeTournament, 75, "images/bg_number_status_15x5.png", 26},
        {kModeSpecial2, 75, "images/bg_number_status_15x5.png", 26},
        {kModeSpecial1, 60, "images/bg_number_status_15x4.png", 41.5f},
    };
    // Both layouts are centred on the 176 wide panel: five columns 31 apart from 26 have their
    // middle at 88, and so do four columns from 41.5.
    for (const auto& c : cases) {
        // The mode is set before the board is created, because the board takes its count of
        // numbers and its background from it.
        ModeScope mode(c.mode);
        NumberStatusLayer* board = add(NumberStatusLayer::create(kPanelSize));
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->getContentSize().width, 176);
        EXPECT_EQ(board->getContentSize().height, 420);
        EXPECT_EQ(board->getOpacity(), 0);
        EXPECT_EQ(tester.find<engine::Sprite>("number_board_bg", board)->getResourceName(),
                  c.background);
        ASSERT_EQ(board->getNumberCount(), c.numbers);
        // Labels are named from 1, so the name after the last number must not exist.
        EXPECT_EQ(label("number_" + std::to_string(c.numbers + 1), board), nullptr);
        for (int number = 1; number <= c.numbers; ++number) {
            engine::Label* shown = label("number_" + std::to_string(number), board);
            ASSERT_NE(shown, nullptr) << number;
            // Names count from 1 but getNumberLabel takes an index from 0.
            ASSERT_EQ(shown, board->getNumberLabel(number - 1));
            // Fifteen numbers to a column, running downwards. Number 16 is column 1, k 0, at (57,
            // 368) on a five-column board; number 75 is column 4, k 14, at (150, 32).
            const int column = (number - 1) / 15, k = (number - 1) % 15;
            EXPECT_EQ(shown->getString(), std::to_string(number));
            EXPECT_FLOAT_EQ(shown->getPositionX(), c.firstColumnX + 31.0f * column) << number;
            EXPECT_FLOAT_EQ(shown->getPositionY(), 368.0f - 24.0f * k) << number;
            EXPECT_EQ(shown->getTTFConfig().fontFilePath, "fonts/Rubik-SemiBold.ttf");
            EXPECT_EQ(shown->getTTFConfig().fontSize, 18);
            EXPECT_EQ(shown->getTextColor(), engine::Color4B(192, 135, 103, 255));
        }
        board->removeFromParent();
    }
}

TEST_F(RoundHudTest, ACalledNumberLightsItsLabelAndNothingElse) {
    for (int mode : {kModeNormal, kModeSpecial1}) {
        ModeScope scope(mode);
        NumberStatusLayer* board = add(NumberStatusLayer::create(kPanelSize));
        const int count = board->getNumberCount();
        // Indices count from 0, and those outside the board must be ignored. Index 74 is the last
        // number of a 75 board but out of range on a 60 board, while 75 is out of range on both.
        for (int index : {0, 37, count - 1, -1, count, 74, 75, INT_MIN, INT_MAX})
            board->markCalledNumber(index);
        for (int index = 0; index < count; ++index) {
            // Checking the whole board also shows that an ignored index did not light some other
            // label.
            const bool lit = index == 0 || index == 37 || index == count - 1;
            EXPECT_EQ(board->getNumberLabel(index)->getTextColor(),
                      lit ? engine::Color4B(255, 221, 0, 255) : engine::Color4B(192, 135, 103, 255))
                << "mode " << mode << " number " << index + 1;
        }
        board->removeFromParent();
    }
}

TEST_F(RoundHudTest, PlaceSuffixes) {
    // The last digit picks the suffix unless the last two digits are 11, 12 or 13: 1012 ends in 12
    // and takes "th", 1022 takes "nd". Zero and negative places fall back to "th".
    const std::pair<int, const char*> cases[] = {
        {1, "st"},   {2, "nd"},   {3, "rd"},    {4, "th"},    {9, "th"},   {10, "th"},
        {11, "th"},  {12, "th"},  {13, "th"},   {19, "th"},   {20, "th"},  {21, "st"},
        {22, "nd"},  {23, "rd"},  {101, "st"},  {111, "th"},  {112, "th"}, {113, "th"},
        {121, "st"}, {211, "th"}, {1012, "th"}, {1022, "nd"}, {0, "th"},   {-1, "th"},
    };
    for (const auto& [place, suffix] : cases) EXPECT_EQ(placeSuffix(place), suffix) << place;
    EXPECT_EQ(placeSuffix(1, true), "ST");
    EXPECT_EQ(placeSuffix(22, true), "ND");
    EXPECT_EQ(placeSuffix(113, true), "TH");
}

TEST_F(RoundHudTest, EveryBingoAddsARowWithItsPlace) {
    PlayerStatusLayer* panel = add(PlayerStatusLayer::create(kPanelSize));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getOpacity(), 0);
    EXPECT_EQ(panel->getBingoLeftLabel()->getString(), "0");
    EXPECT_EQ(label("bingos_left_text", panel)->getString(), "BINGOS\nLEFT");
    panel->setPlayerCount(31);
    EXPECT_EQ(panel->getPlayerCountLabel()->getString(), "31");
    EXPECT_EQ(label("players_text", panel)->getString(), "PLAYERS");

    // The player's own bingos are the 1st, the 11th and the 22nd.
    const std::vector<int> mine = {1, 11, 22};
    for (int place = 1; place <= 22; ++place) {
        const bool own = std::find(mine.begin(), mine.end(), place) != mine.end();
        // addPlayer returns the place just given, which is the new row count. For the others the
        // argument runs through 0, 1 and 2, yet the rows below are expected to look the same.
        EXPECT_EQ(panel->addPlayer(own ? PlayerStatusLayer::kPlayerRow : place % 3), place);
    }
    ASSERT_EQ(panel->getRowCount(), 22);
    const auto& rows = panel->getPlaceList()->getItems();
    for (int place = 1; place <= 22; ++place) {
        // Rows are kept in order of place, so place 1 is at index 0.
        engine::Node* row = rows[place - 1].get();
        const bool own = std::find(mine.begin(), mine.end(), place) != mine.end();
        EXPECT_EQ(row->getName(), own ? "my_place_row" : "place_row");
        EXPECT_EQ(row->getContentSize().width, 157);
        EXPECT_EQ(row->getContentSize().height, 52);
        EXPECT_EQ(tester.find<engine::Sprite>("place_row_bg", row)->getResourceName(),
                  own ? "player_bg3.png" : "player_bg2.png");
        EXPECT_EQ(label("place_number", row)->getString(), std::to_string(place));
        EXPECT_EQ(label("place_suffix", row)->getString(), placeSuffix(place));
        EXPECT_EQ(label("place_bingo", row)->getString(), "Bingo!");
        EXPECT_EQ(label("place_number", row)->getTextColor(), engine::Color4B(255, 255, 200, 255));
        // The place, its suffix right after it, and "Bingo!" clear of both.
        const engine::Rect number = label("place_number", row)->getBoundingBox();
        const engine::Rect suffix = label("place_suffix", row)->getBoundingBox();
        const engine::Rect bingo = label("place_bingo", row)->getBoundingBox();
        // The suffix has to follow the width of the number, which grows from one digit to two at
        // place 10.
        EXPECT_FLOAT_EQ(suffix.getMinX(), number.getMaxX()) << place;
        EXPECT_GE(bingo.getMinX() - suffix.getMaxX(), 4) << place << placeSuffix(place);
        EXPECT_LE(bingo.getMaxX(), 157) << place;
        engine::Label* me = label("place_me", row);
        // The "ME!" label exists only in the player's own rows; elsewhere it is absent, not just
        // hidden.
        ASSERT_EQ(me != nullptr, own) << place;
        if (me) {
            EXPECT_EQ(me->getString(), "ME!");
            EXPECT_TRUE(me->isOutlined());
        }
    }
    EXPECT_EQ(label("place_suffix", rows[0].get())->getString(), "st");
    EXPECT_EQ(label("place_suffix", rows[10].get())->getString(), "th");
    EXPECT_EQ(label("place_suffix", rows[21].get())->getString(), "nd");

    // The list shows its newest row.
    tester.frame();
    engine::ListView* list = panel->getPlaceList();
    // The list's lower and upper edges in world space, to compare with the centres of rows that
    // sit inside its scrolled content.
    const engine::Vec2 listBottom = list->convertToWorldSpace({0, 0});
    const engine::Vec2 listTop = list->convertToWorldSpace({0, list->getContentSize().height});
    const float newest = engine::SceneTester::centreOf(rows.back().get()).y;
    const float oldest = engine::SceneTester::centreOf(rows.front().get()).y;
    EXPECT_GT(newest, listBottom.y);
    EXPECT_LT(newest, listTop.y);
    // World y grows upwards, so a row above the top edge has the larger y.
    EXPECT_GT(oldest, listTop.y) << "the first rows have scrolled out of view";
}

TEST_F(RoundHudTest, BingosLeftPulsesAndBlinksRedFromFifteenUntilNone) {
    PlayerStatusLayer* panel = add(PlayerStatusLayer::create(kPanelSize));
    engine::Label* left = panel->getBingoLeftLabel();

    // 16 is the last count that only pulses: the scale goes up to 1.2 in 0.2 s and settles at 0.88
    // in the next 0.2 s, with no action left running.
    panel->setBingoLeftCount(16);
    EXPECT_EQ(left->getString(), "16");
    tester.advance(0.2);
    EXPECT_NEAR(left->getScale(), 1.2f, 1e-3);
    EXPECT_EQ(left->getColor(), engine::Color3B::WHITE);
    tester.advance(0.2);
    EXPECT_NEAR(left->getScale(), 0.88f, 1e-3);
    EXPECT_EQ(left->getNumberOfRunningActions(), 0u);

    // 15 itself already blinks, red for the first 0.2 s of each pulse and white again at 0.4 s.
    panel->setBingoLeftCount(15);
    EXPECT_EQ(left->getString(), "15");
    // Three rounds show that the blinking repeats by itself without another call.
    for (int pulse = 0; pulse < 3; ++pulse) {
        tester.advance(0.2);
        EXPECT_EQ(left->getColor(), engine::Color3B::RED) << pulse;
        tester.advance(0.2);
        EXPECT_EQ(left->getColor(), engine::Color3B::WHITE) << pulse;
    }
    // The new count arrives while the blink is running, and must start its own pulse from the
    // beginning for red to show after 0.2 s.
    panel->setBingoLeftCount(9);
    EXPECT_EQ(left->getString(), "9");
    tester.advance(0.2);
    EXPECT_EQ(left->getColor(), engine::Color3B::RED) << "still blinking below 15";

    // The label is red at this moment, so stopping the actions is not enough: the colour must be
    // put back to white as well.
    panel->setBingoLeftCount(0);
    EXPECT_EQ(left->getString(), "0");
    EXPECT_EQ(left->getColor(), engine::Color3B::WHITE);
    EXPECT_EQ(left->getNumberOfRunningActions(), 0u);
    // Waits longer than two pulses to show that no leftover blink turns the label red again.
    tester.advance(1);
    EXPECT_EQ(left->getColor(), engine::Color3B::WHITE);

    panel->setBingoLeftCount(-3);
    EXPECT_EQ(left->getString(), "0") << "never below 0";
    EXPECT_EQ(left->getNumberOfRunningActions(), 0u);
}

TEST_F(RoundHudTest, NumberLabelTextsWithAndWithoutSeparators) {
    const struct {
        int number;
        const char* plain;
        const char* separated;
    } cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1000", "1,000"},
        {123456, "123456", "123,456"},
        {1234567, "1234567", "1,234,567"},
        {-1234, "-1234", "-1,234"},
        {INT_MAX, "2147483647", "2,147,483,647"},
    };
    // Separators count digits from the right and leave the sign alone, so -1234 becomes -1,234;
    // INT_MAX covers the longest positive value.
    for (const auto& c : cases) {
        EXPECT_EQ(NumberLabel::toString(c.number, false), c.plain);
        EXPECT_EQ(NumberLabel::toString(c.number, true), c.separated);
    }
    NumberLabel* coins =
        add(NumberLabel::create(1234, "fonts/Rubik-SemiBold.ttf", 30, {255, 221, 0, 255}, true));
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->getString(), "1,234");
    EXPECT_EQ(coins->getTTFConfig().fontFilePath, "fonts/Rubik-SemiBold.ttf");
    EXPECT_EQ(coins->getTTFConfig().fontSize, 30);
    EXPECT_EQ(coins->getTextColor(), engine::Color4B(255, 221, 0, 255));
    EXPECT_EQ(coins->getTargetNumber(), 1234);
    EXPECT_EQ(coins->getDisplayedNumber(), 1234);
    // setNumber goes down as readily as up and takes effect without waiting for a frame.
    coins->setNumber(50);
    EXPECT_EQ(coins->getString(), "50");
}

// The values a counting label shows, each with the time it appeared, until it stops.
std::vector<std::pair<double, int>> recordCount(engine::SceneTester& tester, NumberLabel* label,
                                                double seconds) {
    // Logs only changes, seen once per frame at 60 frames a second. A step of 0.05 s is three
    // frames, so successive steps fall on different frames and are not merged.
    std::vector<std::pair<double, int>> shown;
    int last = label->getDisplayedNumber();
    const int frames = static_cast<int>(seconds * 60);
    for (int frame = 0; frame < frames; ++frame) {
        tester.frame();
        if (label->getDisplayedNumber() != last) {
            last = label->getDisplayedNumber();
            // Compares with the plain form, so the label passed in must have been created without
            // separators.
            EXPECT_EQ(label->getString(), NumberLabel::toString(last, false));
            shown.emplace_back(tester.clock().monotonicSeconds(), last);
        }
    }
    // Empty if the number never moved; callers check that before reading the first or last entry.
    return shown;
}

// The first step of a count at the edges of each step size: 321 from 1001 still to go, 21 from
// 101, 3 from 11, 1 below.
TEST_F(RoundHudTest, NumberLabelsStepSizeChangesAtTheEdgesOfTheDistanceToGo) {
    const struct {
        int distance;
        int firstStep;
    } cases[] = {{1001, 321}, {1000, 21}, {101, 21}, {100, 3}, {11, 3}, {10, 1}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " to go");
        // Starts from 7 instead of 0 so that the distance to go and the target differ: for 1001
        // the target is 1008 and the first value shown is 328.
        NumberLabel* label = add(
            NumberLabel::create(7, "fonts/Rubik-SemiBold.ttf", 30, engine::Color4B::WHITE, false));
        label->setNumberWithAnimate(7 + c.distance);
        // Six frames are enough for the first step, due after 0.05 s.
        const auto shown = recordCount(tester, label, 0.1);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front().second - 7, c.firstStep);
        label->removeFromParent();
    }
}

TEST_F(RoundHudTest, NumberLabelCountsUpInStepsOfShrinkingSize) {
    NumberLabel* label =
        add(NumberLabel::create(0, "fonts/Rubik-SemiBold.ttf", 30, engine::Color4B::WHITE, false));
    const double start = tester.clock().monotonicSeconds();
    label->setNumberWithAnimate(5000);
    EXPECT_EQ(label->getTargetNumber(), 5000);
    EXPECT_EQ(label->getString(), "0") << "the first step comes after 0.05 s";
    const auto shown = recordCount(tester, label, 6);

    // 13 steps of 321 (while 1001 or more remain), 35 of 21, 28 of 3, 8 of 1: 84 steps.
    std::vector<int> steps;
    // Turns the logged values into the differences between them, starting from the 0 shown at
    // first.
    int previous = 0;
    for (const auto& [at, value] : shown) {
        steps.push_back(value - previous);
        previous = value;
    }
    // Traced from 5000: 13 x 321 leaves 827, 35 x 21 leaves 92, 28 x 3 leaves 8, then 8 single
    // steps. Each size is used until the remainder drops below its edge of 1001, 101 or 11. At
    // 0.05 s a step this takes 4.2 s, inside the 6 s recorded.
    std::vector<int> expected;
    expected.insert(expected.end(), 13, 321);
    expected.insert(expected.end(), 35, 21);
    expected.insert(expected.end(), 28, 3);
    expected.insert(expected.end(), 8, 1);
    EXPECT_EQ(steps, expected);
    ASSERT_EQ(shown.size(), 84u);
    EXPECT_EQ(shown.back().second, 5000);
    // Times are measured from the start instead of between neighbours, so a small delay in each
    // step would add up and fail.
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_NEAR(shown[i].first - start, 0.05 * (i + 1), 1e-3) << "step " << i + 1;
    EXPECT_FALSE(label->isCounting());

    // A smaller value, and the same one, are shown at once; a count starts from what is shown.
    label->setNumberWithAnimate(120);
    EXPECT_EQ(label->getString(), "120");
    EXPECT_FALSE(label->isCounting());
    label->setNumberWithAnimate(120);
    EXPECT_EQ(label->getString(), "120");
    // Only 5 to go, so the steps are single ones: 121 to 125.
    label->setNumberWithAnimate(125);
    const auto more = recordCount(tester, label, 1);
    ASSERT_EQ(more.size(), 5u);
    EXPECT_EQ(more.front().second, 121);
}

TEST_F(RoundHudTest, ANewValueWhileCountingReplacesTheCount) {
    NumberLabel* label =
        add(NumberLabel::create(0, "fonts/Rubik-SemiBold.ttf", 30, engine::Color4B::WHITE, false));
    label->setNumberWithAnimate(5000);
    tester.advance(1.0);  // 20 steps: 13 x 321 + 7 x 21
    ASSERT_EQ(label->getDisplayedNumber(), 4320);

    // Asked again (a higher value, then the same): still one step every 0.05 s.
    label->setNumberWithAnimate(6000);
    // Less than one step, so the next call lands while a step is still pending.
    tester.advance(0.02);
    label->setNumberWithAnimate(6000);
    // Timing restarts with the latest call: the first step is due 0.05 s from here, and the 0.02 s
    // already waited does not count.
    const double restart = tester.clock().monotonicSeconds();
    const auto shown = recordCount(tester, label, 8);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().second, 6000);
    // If an earlier count were still running beside the new one, extra values would appear between
    // these times.
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_NEAR(shown[i].first - restart, 0.05 * (i + 1), 1e-3) << "step " << i + 1;

    // setNumber while counting shows exactly that number, and it stays.
    label->setNumber(0);
    label->setNumberWithAnimate(3000);
    // Long enough for two steps, so the count is under way when setNumber interrupts it.
    tester.advance(0.12);
    label->setNumber(777);
    // A count that survived setNumber would have moved the number on within this second.
    tester.advance(1);
    EXPECT_EQ(label->getString(), "777");
    EXPECT_EQ(label->getDisplayedNumber(), 777);
    EXPECT_FALSE(label->isCounting());
}

// Puts both faces and the toggle in place as at the start of a round, with the players panel
// shown. The faces are created by the test and handed to SidePanel's static functions, so the
// fixture holds the state they work on.
class SidePanelTest : public RoundHudTest {
protected:
    void SetUp() override {
        // Has to come first: it creates the root that add uses and loads the frames for the
        // toggle.
        RoundHudTest::SetUp();
        players_ = add(PlayerStatusLayer::create(kPanelSize));
        board_ = add(NumberStatusLayer::create(kPanelSize));
        for (engine::Node* face :
             {static_cast<engine::Node*>(players_), static_cast<engine::Node*>(board_)}) {
            // Makes a face's position mean its centre. At x = W - 98 a panel 176 wide then ends 10
            // short of the right edge; by its corner it would stick out past the edge.
            face->setIgnoreAnchorPointForPosition(false);
            face->setAnchorPoint({0.5f, 0.5f});
        }
        toggle_ =
            add(engine::Button::create("btn_all_1.png", "", "", engine::TextureResType::PLIST));
        SidePanel::place(players_, board_, toggle_, kWidth, kY);
    }

    // Taps the toggle as the round does: the flag says which face is shown.
    void flip() { boardShown_ = SidePanel::flip(players_, board_, toggle_, boardShown_, kWidth); }

    // The faces once every flip has finished: the one expected shown at W - 98, the other
    // hidden out of view, and the toggle's picture for the face shown.
    void expectSettled(bool boardShown) {
        // One branch is cast to Node because the two faces are different types, and the
        // conditional needs a common one.
        engine::Node* shown = boardShown ? static_cast<engine::Node*>(board_) : players_;
        engine::Node* hidden = boardShown ? static_cast<engine::Node*>(players_) : board_;
        EXPECT_EQ(boardShown_, boardShown);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FLOAT_EQ(shown->getPositionX(), kWidth - 98);
        EXPECT_FALSE(hidden->isVisible());
        // At 1136 wide the hidden centre is 1398 and its left edge 1310, fully beyond the screen.
        EXPECT_FLOAT_EQ(hidden->getPositionX(), kWidth - 98 + 360);
        EXPECT_FLOAT_EQ(shown->getPositionY(), kY);
        EXPECT_FLOAT_EQ(hidden->getPositionY(), kY);
        EXPECT_EQ(toggle_->getNormalImageName(), boardShown ? "btn_all_2.png" : "btn_all_1.png");
        // No flip may be left on either face, or it would move the panel after the test has called
        // it settled.
        EXPECT_EQ(players_->getActionByTag(SidePanel::kFlipActionTag), nullptr);
        EXPECT_EQ(board_->getActionByTag(SidePanel::kFlipActionTag), nullptr);
    }

    static constexpr float kWidth = 1136;
    static constexpr float kY = 310;
    PlayerStatusLayer* players_ = nullptr;
    NumberStatusLayer* board_ = nullptr;
    engine::Button* toggle_ = nullptr;
    // SidePanel::flip takes this flag and returns the new one. It must be stored after each tap,
    // or the next flip would start from the wrong face.
    bool boardShown_ = false;
};

TEST_F(SidePanelTest, ARoundStartsWithThePlayersPanel) {
    expectSettled(false);
}

TEST_F(SidePanelTest, TheShownFaceSlidesOutAndTheOtherSlidesIn) {
    flip();
    EXPECT_EQ(toggle_->getNormalImageName(), "btn_all_2.png");
    // Halfway through the first half of the flip: the players panel is between its two places and
    // still visible.
    tester.advance(0.15);
    EXPECT_GT(players_->getPositionX(), kWidth - 98);
    EXPECT_LT(players_->getPositionX(), kWidth - 98 + 360);
    EXPECT_TRUE(players_->isVisible());
    EXPECT_FALSE(board_->isVisible()) << "the board waits for the players panel";
    // Now 0.31 s in, just past the point where the faces change over.
    tester.advance(0.16);
    EXPECT_FALSE(players_->isVisible());
    EXPECT_TRUE(board_->isVisible());
    // 0.61 s in total covers both halves of about 0.3 s, and the flip back is given the same time.
    tester.advance(0.3);
    expectSettled(true);
    flip();
    tester.advance(0.61);
    expectSettled(false);
}

// Quick taps never leave two flips running: the panel ends on the face the taps ask for.
TEST_F(SidePanelTest, QuickTapsTurnThePanelBackInsteadOfRunningTwoFlips) {
    // The gaps fall on both sides of the changeover at about 0.3 s, so later taps catch the
    // outgoing face sliding away as well as the other one sliding in.
    const double gaps[] = {0.05, 0.1, 0.2, 0.3, 0.35, 0.45, 0.55};
    for (double gap : gaps) {
        for (int taps : {2, 3}) {
            for (int tap = 0; tap < taps; ++tap) {
                flip();
                tester.advance(gap);
            }
            // Longer than a whole flip, so whatever the last tap started has ended.
            tester.advance(1);
            SCOPED_TRACE(testing::Message() << taps << " taps " << gap << " s apart");
            // Starting from the players panel, an odd number of taps ends on the board and an even
            // number back on the players.
            expectSettled(taps % 2 == 1);
            // The same panels serve the whole loop, so the next case must again start from the
            // players panel for the odd and even rule to hold.
            if (boardShown_) {
                flip();
                tester.advance(1);
                expectSettled(false);
            }
        }
    }
}

}  // namespace
