// The level-up popup as a player meets it at the end of a round: the new level and its reward,
// booked once; the rays and the burst; CONTINUE, and the theme-unlock popup in a normal room with
// CHECK OUT sending the player to the new theme.
#include "game/lobby/LevelupLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/ui/Button.h"
#include "game/lobby/test/PopupTest.h"

namespace {

using engine::Label;
using engine::Sprite;

// Each test opens the popup over a screen through open(), drives it with taps and advanced time,
// and reads the result from named nodes, the player's reward data and StaticVars::newTheme. The
// popup works from the level still in the record and announces the one after it, so open(2) is
// about level 3. Its completion callback counts into `reports` and notes whether the theme popup
// had already gone, which lets the tests check the order of closing and reporting. The last test
// calls the static rules directly, without a screen.
class LevelupLayerTest : public popuptest::PopupTest {
protected:
    // The level must be in the record before create(), because the layer works out the new level
    // and books the reward while it is being built. The callback captures the fixture, so
    // `reports` goes on counting over several popups unless a test resets it.
    LevelupLayer* open(int level) {
        record().level = level;
        layer = LevelupLayer::create([this] {
            ++reports;
            themePopupGoneAtReport = tester.findByName("theme_unlock") == nullptr;
        });
        screen->addChild(layer, 1000);
        tester.frame();
        return layer;
    }
    // A missing sprite gives a text naming it instead of a null dereference, so the failed
    // comparison says which node was absent.
    std::string pictureOf(const std::string& name) {
        auto* sprite = tester.find<Sprite>(name);
        return sprite ? sprite->getResourceName() : "<missing " + name + ">";
    }

    LevelupLayer* layer = nullptr;
    int reports = 0;
    // Sampled inside the callback, since a look after the tap could not tell whether the theme
    // popup went before or after the report.
    bool themePopupGoneAtReport = false;
};

// Level 2 in the record gives "3" on the popup and a reward of 4, the new level plus one. The
// reward is read right after opening and again about two seconds later, so a second booking by an
// animation would show as 8.
TEST_F(LevelupLayerTest, ShowsTheNewLevelAndBooksItsRewardOnce) {
    open(2);
    EXPECT_EQ(layer->getOpacity(), 127);
    EXPECT_EQ(effectCount("sounds/levelup.mp3"), 1);
    EXPECT_EQ(textOf("levelup_level"), "3");
    EXPECT_EQ(textOf("levelup_rewards_title"), "REWARDS");
    EXPECT_EQ(textOf("levelup_reward"), "4");
    auto* level = tester.find<Label>("levelup_level");
    EXPECT_EQ(level->getFontName(), "fonts/Rubik-SemiBold.ttf");
    EXPECT_EQ(level->getFontSize(), 75);
    EXPECT_EQ(level->getPosition(), engine::Vec2(255, 428));
    auto* reward = tester.find<Label>("levelup_reward");
    EXPECT_EQ(reward->getAnchorPoint(), engine::Vec2(0, 0.5f));
    EXPECT_EQ(reward->getPosition(), engine::Vec2(265, 226));
    EXPECT_EQ(user()->getRewardData(RewardDataType::Chips), 4);

    // Modal: the screen below hears no touch.
    EXPECT_FALSE(tapReachesBelow());

    // The panel pops in; 0.1 s after its scaling the rays flash and the burst plays once.
    Sprite* rays = tester.find<Sprite>("levelup_rays");
    ASSERT_NE(rays, nullptr);
    EXPECT_FALSE(rays->isVisible());
    EXPECT_LT(tester.findByName("levelup_panel")->getScale(), 0.2f);
    // The two advances bracket the moment the rays appear: still hidden 0.4 s after opening,
    // visible by 0.5 s.
    tester.advance(0.4);
    EXPECT_FALSE(rays->isVisible());
    EXPECT_EQ(tester.findByName("levelup_burst"), nullptr);
    tester.advance(0.1);
    EXPECT_TRUE(rays->isVisible());
    EXPECT_FLOAT_EQ(tester.findByName("levelup_panel")->getScale(), 1.0f);
    Sprite* burst = tester.find<Sprite>("levelup_burst");
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->getLocalZOrder(), 9);
    // The rays alternate every 0.3 s for as long as the popup stays.
    const std::string before = rays->getResourceName();
    tester.advance(0.3);
    EXPECT_NE(rays->getResourceName(), before);
    // Seven pictures of 0.12 s, twice: gone after 1.68 s.
    tester.advance(1.2);
    // The burst began between 0.4 and 0.5 s after opening, so it is now 1.5 to 1.6 s old and still
    // short of 1.68 s. The next half second takes it past the end.
    EXPECT_NE(tester.findByName("levelup_burst"), nullptr);
    tester.advance(0.5);
    EXPECT_EQ(tester.findByName("levelup_burst"), nullptr);
    EXPECT_TRUE(rays->isVisible());

    EXPECT_EQ(reports, 0);
    EXPECT_EQ(user()->getRewardData(RewardDataType::Chips), 4) << "booked once, in init";
}

// Going from level 2 to 3 opens theme 1, whose pictures are numbered from one: index 1 uses
// character_02 and theme_t02. CONTINUE on the level-up then opens the theme popup instead of
// reporting, and the report waits for that popup's own button.
TEST_F(LevelupLayerTest, ANormalRoomAnnouncesTheThemeTheNewLevelOpens) {
    open(2);
    tester.advance(1);
    ASSERT_TRUE(tester.tap("continue_button"));
    EXPECT_EQ(effectCount("sounds/click.mp3"), 1);
    EXPECT_EQ(reports, 0) << "the theme popup comes first";
    ASSERT_TRUE(shown("theme_unlock"));
    EXPECT_EQ(tester.findByName("theme_unlock")->getLocalZOrder(), 200);
    EXPECT_EQ(textOf("theme_title"), "New Theme Unlocked!");
    EXPECT_EQ(pictureOf("theme_character"), "images/LevelupImages/character_02.png");
    EXPECT_EQ(pictureOf("theme_name"), "images/LevelupImages/theme_t02.png");
    EXPECT_EQ(tester.findByName("theme_character")->getAnchorPoint(), engine::Vec2(0.5f, 0));
    EXPECT_EQ(textOf("checkout_button"), "CHECK OUT");
    EXPECT_EQ(textOf("theme_continue_button"), "CONTINUE");
    tester.advance(0.5);

    ASSERT_TRUE(tester.tap("theme_continue_button"));
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(themePopupGoneAtReport) << "the theme popup goes before the report";
    EXPECT_EQ(StaticVars::newTheme, 0) << "CONTINUE does not send the player to the theme";
    EXPECT_EQ(effectCount("sounds/click.mp3"), 2);
    EXPECT_FALSE(tester.find<engine::Button>("continue_button")->isEnabled());
    // The result of this tap is deliberately not checked; what counts is that the report count
    // stays at 1.
    tester.tap("continue_button");
    EXPECT_EQ(reports, 1) << "the level-up CONTINUE answers once";
    EXPECT_EQ(user()->getRewardData(RewardDataType::Chips), 4);
}

TEST_F(LevelupLayerTest, CheckOutSendsThePlayerToTheNewTheme) {
    // The top of the range: level 99 becomes 100, the reward is 101 and theme index 11 shows the
    // pictures numbered 12.
    open(99);
    EXPECT_EQ(textOf("levelup_level"), "100");
    EXPECT_EQ(textOf("levelup_reward"), "101");
    tester.advance(1);
    ASSERT_TRUE(tester.tap("continue_button"));
    EXPECT_EQ(pictureOf("theme_character"), "images/LevelupImages/character_12.png");
    EXPECT_EQ(pictureOf("theme_name"), "images/LevelupImages/theme_t12.png");
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("checkout_button"));
    EXPECT_EQ(StaticVars::newTheme, 11);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(themePopupGoneAtReport);
}

// Where no theme opens, CONTINUE reports at once.
TEST_F(LevelupLayerTest, WithoutANewThemeContinueReportsAtOnce) {
    struct Case {
        int level;
        int mode;
    };
    // Level 2 would open theme 1 in a normal room, so the first three cases differ from that only
    // by mode. Level 3 leads to 4, which opens nothing, and level 0 leads to 1, whose theme 0
    // counts as no new theme.
    for (Case c : {Case{2, kModeTournament}, Case{2, kModeSpecial1}, Case{2, kModeSpecial2},
                   Case{3, kModeNormal}, Case{0, kModeNormal}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " mode " << c.mode);
        StaticVars::s_gameMode = c.mode;
        reports = 0;
        open(c.level);
        tester.advance(1);
        ASSERT_TRUE(tester.tap("continue_button"));
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(tester.findByName("theme_unlock"), nullptr);
        EXPECT_EQ(StaticVars::newTheme, 0);
        // The popup is taken away so that the next pass finds its own continue_button by name and
        // not this one's.
        layer->removeFromParent();
    }
}

TEST(LevelupRules, TheThemeANewLevelOpens) {
    struct Case {
        int newLevel;
        int mode;
        int theme;
    };
    // A result of 0 means that nothing new opens, which is also the answer for level 1. The table
    // holds each opening level from 3 to 100, levels that open nothing (2, 4 and 101), and opening
    // levels in the other modes, where the answer is 0.
    const std::vector<Case> cases = {
        {1, kModeNormal, 0},     {2, kModeNormal, 0},   {3, kModeNormal, 1},
        {9, kModeNormal, 2},     {15, kModeNormal, 3},  {20, kModeNormal, 4},
        {25, kModeNormal, 5},    {33, kModeNormal, 6},  {44, kModeNormal, 7},
        {55, kModeNormal, 8},    {70, kModeNormal, 9},  {85, kModeNormal, 10},
        {100, kModeNormal, 11},  {101, kModeNormal, 0}, {4, kModeNormal, 0},
        {3, kModeTournament, 0}, {3, kModeSpecial1, 0}, {100, kModeSpecial2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelupLayer::unlockedTheme(c.newLevel, c.mode), c.theme)
            << "new level " << c.newLevel << " mode " << c.mode;
    EXPECT_EQ(LevelupLayer::levelupReward(3), 4);
}

}  // namespace
