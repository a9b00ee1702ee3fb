// The daily bonus popup: its level part, collection part and total for the player's level and
// completed collections, and CLAIM, the only way out, handing the claim to the lobby once.
#include "game/lobby/BonusLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/draw/Label.h"
#include "engine/draw/SpriteFrameCache.h"
#include "game/lobby/test/PopupTest.h"

namespace {

using engine::Label;
using popuptest::pieces;

// The popup is added to the shared screen, and its callback writes into this fixture, so a test
// reads claims and layerThereAtClaim after tapping instead of asking the layer, which is gone by
// then.
class BonusLayerTest : public popuptest::PopupTest {
protected:
    BonusLayer* open() {
        layer = BonusLayer::create([this] {
            ++claims;
            // Looked up while the callback runs: true means the popup was still in the tree, so a
            // change that removed it before the claim would show here.
            layerThereAtClaim = tester.findByName("bonus_layer") != nullptr;
        });
        screen->addChild(layer, 200);
        tester.frame();
        return layer;
    }

    BonusLayer* layer = nullptr;
    int claims = 0;
    bool layerThereAtClaim = false;
};

TEST_F(BonusLayerTest, ShowsTheLevelPartTheCollectionPartAndTheirTotal) {
    struct Case {
        int level;
        int completeThemes;    // complete theme collections, from theme 0 on
        bool completeSpecial;  // special room 0's collection complete too
        std::string levelPart, collectionPart, total;
    };
    // The level parts fit 20 plus one for each full ten levels after the first ten: 19 gives 20,
    // 20 and 25 give 21, 109 gives 29. Each complete collection adds 2, so 12 themes give 24, and
    // one theme with the special room gives 4.
    const std::vector<Case> cases = {
        {9, 1, true, "20", "4", "24"},     {25, 0, false, "21", "0", "21"},
        {1, 0, false, "20", "0", "20"},    {19, 0, false, "20", "0", "20"},
        {20, 12, false, "21", "24", "45"}, {109, 0, true, "29", "2", "31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        std::vector<CollectionFlags> themes(StaticVars::kThemeCount);
        for (int i = 0; i < c.completeThemes; ++i) themes[i] = pieces(16);
        // The next theme gets 15 of its 16 pieces, so a count that took nearly complete
        // collections would come out 2 too high.
        if (c.completeThemes < StaticVars::kThemeCount) themes[c.completeThemes] = pieces(15);
        std::vector<CollectionFlags> special(2);
        if (c.completeSpecial) special[0] = pieces(16);
        auto fresh = std::make_shared<UserPacket>(record());
        fresh->level = c.level;
        // The refresh comes before open(), so the popup is built from this row's level and
        // collections.
        refresh(fresh, themes, std::vector<CollectionFlags>(1), special);

        open();
        EXPECT_EQ(textOf("bonus_level_part"), c.levelPart);
        EXPECT_EQ(textOf("bonus_collection_part"), c.collectionPart);
        EXPECT_EQ(textOf("bonus_total"), c.total);
        // Without this the next row's lookup by name could find the labels of the row before.
        layer->removeFromParent();
    }
}

TEST_F(BonusLayerTest, ThePanelLaysOutItsPartsFromTheBonusSheet) {
    open();
    EXPECT_EQ(layer->getOpacity(), 127);
    EXPECT_EQ(layer->getContentSize(), engine::Size(960, 640));
    EXPECT_FALSE(tapReachesBelow()) << "the popup is modal";
    EXPECT_TRUE(
        engine::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(BonusLayer::kSheet));
    engine::Node* panel = tester.findByName("bonus_panel");
    ASSERT_NE(panel, nullptr);
    // The panel sits at half the width of 960 and 2.5 below half the height of 640.
    EXPECT_EQ(panel->getPosition(), engine::Vec2(480, 317.5f));
    EXPECT_EQ(tester.findByName("bonus_level_box")->getPosition(), engine::Vec2(200, 330));
    EXPECT_EQ(tester.findByName("bonus_collection_box")->getPosition(), engine::Vec2(550, 330));
    auto* part = tester.find<Label>("bonus_level_part");
    EXPECT_EQ(part->getAnchorPoint(), engine::Vec2(0, 0));
    EXPECT_EQ(part->getPosition(), engine::Vec2(160, 90));
    EXPECT_EQ(part->getFontSize(), 36);
    auto* totalText = tester.find<Label>("bonus_total_text");
    EXPECT_EQ(totalText->getString(), "TOTAL");
    EXPECT_EQ(totalText->getFontName(), "fonts/Macondo-Regular.ttf");
    EXPECT_EQ(totalText->getAnchorPoint(), engine::Vec2(1, 0.5f));
    auto* total = tester.find<Label>("bonus_total");
    EXPECT_EQ(total->getAnchorPoint(), engine::Vec2(0, 0.5f));
    EXPECT_EQ(total->getPosition(), engine::Vec2(446, 174));
    EXPECT_EQ(tester.findByName("bonus_highlight")->getContentSize(), engine::Size(640, 100));
    EXPECT_EQ(textOf("claim_button"), "CLAIM");
    // It pops in as the other popups do.
    EXPECT_LT(panel->getScale(), 0.2f);
    // The pop takes at most 0.4 s, which is why the claim test waits that long before it taps.
    tester.advance(0.4);
    EXPECT_FLOAT_EQ(panel->getScale(), 1.0f);
}

TEST_F(BonusLayerTest, ClaimHandsTheClaimToTheLobbyOnceAndLeaves) {
    open();
    tester.advance(0.4);
    ASSERT_TRUE(tester.tap("claim_button"));
    EXPECT_EQ(claims, 1);
    EXPECT_TRUE(layerThereAtClaim) << "the claim runs before the popup goes";
    EXPECT_EQ(effectCount("sounds/click.mp3"), 1);
    // From here on the popup is looked up by name, not through the layer pointer, because the tap
    // has taken it off the screen.
    EXPECT_EQ(tester.findByName("bonus_layer"), nullptr);
    EXPECT_FALSE(
        engine::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(BonusLayer::kSheet))
        << "the sheet leaves with the popup";
    EXPECT_TRUE(tapReachesBelow());
    // Counted again after the check for taps below, so that a claim made late would be noticed.
    EXPECT_EQ(claims, 1);
}

}  // namespace
