// The summary popup at a round's end: the best place with its suffix, the bingo count, the
// flashing rays, and CONTINUE leading on once.
#include "game/round/SummaryLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/ui/Button.h"
#include "game/common/Common.h"
#include "game/testing/ScreenTest.h"

namespace {

using engine::Label;
using engine::Node;
using engine::Sprite;

// Puts a plain button on the screen beneath the popup, so a test can tell from its tap count
// whether touches get through to what lies below.
class SummaryLayerTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen = show(Common::create());
        below = engine::Button::create("images/CommonImages/btn_empty.png");
        below->setName("below");
        below->setPosition(engine::Vec2(40, 40));
        below->addClickEventListener([this](engine::Ref*) { ++belowTaps; });
        screen->addChild(below);
        tester.frame();
    }

    // Opens a popup over the screen, above the button because of its order of 2000, and runs one
    // frame so that its nodes can be looked up. Calling it again replaces `layer` but does not
    // remove the earlier popup.
    SummaryLayer* open(std::vector<int> places, int bingos) {
        layer = SummaryLayer::create(
            [this] {
                ++continued;
                // Looked up inside the callback, since this is the one moment that shows whether
                // the popup is still in the scene when the round is told to go on.
                layerThereWhenCalled = tester.findByName("summary_layer") != nullptr;
            },
            std::move(places), bingos);
        screen->addChild(layer, 2000);
        tester.frame();
        return layer;
    }
    std::string textOf(const std::string& name) {
        Node* node = tester.findByName(name);
        // A missing node gives a marker with its name, so a comparison fails with a readable
        // message instead of reading through null.
        return node ? node->getString() : "<missing " + name + ">";
    }

    Common* screen = nullptr;
    engine::Button* below = nullptr;
    int belowTaps = 0;
    // The scene tree holds the popup and this is a plain pointer, so it must not be read once the
    // popup has been removed.
    SummaryLayer* layer = nullptr;
    int continued = 0;
    bool layerThereWhenCalled = false;
};

TEST_F(SummaryLayerTest, ShowsTheBestPlaceWithItsSuffixAndTheBingoCount) {
    struct Case {
        std::vector<int> places;
        int bingos;
        std::string place, suffix;
    };
    // The best place is the smallest in the list, whatever its position: {40, 9, 12, 5} gives 5.
    // The suffix follows the last digit, except that endings 11 to 13 take TH, so 111 is TH while
    // 103 is RD and 21 is ST. An empty list falls back to 99.
    const std::vector<Case> cases = {
        {{7, 3}, 2, "3", "RD"},         {{1}, 1, "1", "ST"},     {{2}, 1, "2", "ND"},
        {{11}, 1, "11", "TH"},          {{12}, 1, "12", "TH"},   {{13}, 1, "13", "TH"},
        {{21, 30}, 2, "21", "ST"},      {{22}, 1, "22", "ND"},   {{10}, 1, "10", "TH"},
        {{19}, 1, "19", "TH"},          {{111}, 1, "111", "TH"}, {{103}, 1, "103", "RD"},
        {{40, 9, 12, 5}, 4, "5", "TH"}, {{}, 1, "99", "TH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "best place " << c.place);
        open(c.places, c.bingos);
        EXPECT_EQ(textOf("summary_place"), c.place);
        EXPECT_EQ(textOf("summary_place_suffix"), c.suffix);
        EXPECT_EQ(textOf("summary_bingo_count"), std::to_string(c.bingos));
        EXPECT_EQ(layer->getBestPlace(), std::stoi(c.place));
        // Without this the next lookup by name could find the labels of the popup from the case
        // before.
        layer->removeFromParent();
    }
}

TEST_F(SummaryLayerTest, ThePopupDimsTheRoundPlaysItsSoundAndPopsIn) {
    open({4}, 1);
    EXPECT_EQ(audio->effectPlayCount("sounds/ranked.mp3"), 1);
    // The layer itself is the dimming sheet: it has the whole 960 x 640 screen as its size and is
    // half opaque, and the panel stands at its middle, (480, 320).
    EXPECT_EQ(layer->getOpacity(), 127);
    EXPECT_EQ(layer->getContentSize(), engine::Size(960, 640));
    Node* panel = tester.findByName("summary_panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPosition(), engine::Vec2(480, 320));
    EXPECT_EQ(tester.findByName("summary_title")->getPosition(), engine::Vec2(370, 474));
    EXPECT_EQ(tester.findByName("summary_bingo")->getPosition(), engine::Vec2(375, 255));
    EXPECT_EQ(tester.findByName("place_star")->getPosition(), engine::Vec2(143, 345));
    EXPECT_EQ(textOf("summary_place_text"), "PLACE");

    auto* count = tester.find<Label>("summary_bingo_count");
    EXPECT_EQ(count->getFontSize(), 95);
    EXPECT_EQ(count->getPosition(), engine::Vec2(375, 315));
    EXPECT_EQ(count->getOutlineWidth(), 2);
    // The suffix sits 5 to the right of the number, at height 68.
    auto* place = tester.find<Label>("summary_place");
    auto* suffix = tester.find<Label>("summary_place_suffix");
    EXPECT_EQ(place->getPosition(), engine::Vec2(72, 59));
    // The offset depends on the width of the drawn number, so the suffix moves along with longer
    // places. A number 40 wide would put it at 72 + 20 + 5 = 97. The anchor at the left edge makes
    // this the point where the suffix starts.
    EXPECT_FLOAT_EQ(suffix->getPositionX(), 72 + place->getContentSize().width / 2 + 5);
    EXPECT_EQ(suffix->getPositionY(), 68);
    EXPECT_EQ(suffix->getAnchorPoint(), engine::Vec2(0, 0.5f));
    EXPECT_EQ(suffix->getFontName(), "fonts/Macondo-Regular.ttf");
    EXPECT_EQ(suffix->getTextColor(), engine::Color4B(131, 40, 31, 255));
    EXPECT_TRUE(suffix->isShadowEnabled());

    // The rays flash behind the middle, two pictures 0.2 s apart.
    auto* rays = tester.find<Sprite>("summary_rays");
    ASSERT_NE(rays, nullptr);
    EXPECT_EQ(rays->getPosition(), engine::Vec2(375, 290));
    // The picture is compared by name at 0, 0.2 and 0.4 s: it must differ at the second look and
    // be the first one again at the third.
    const std::string first = rays->getResourceName();
    tester.advance(0.2);
    EXPECT_NE(rays->getResourceName(), first);
    tester.advance(0.2);
    EXPECT_EQ(rays->getResourceName(), first);

    // Popped in; the round below hears no touch.
    EXPECT_FLOAT_EQ(panel->getScale(), 1.0f);
    // The tap goes to the spot where the button beneath lies, and its count must stay at 0 while
    // the popup is open.
    tester.tapAt({40, 40});
    EXPECT_EQ(belowTaps, 0);
}

TEST_F(SummaryLayerTest, ContinueLeadsOnOnceAndThenThePopupGoes) {
    open({2, 6}, 2);
    // Gives the popup time to finish popping in before CONTINUE is tapped.
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("continue_button"));
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(layerThereWhenCalled) << "the callback runs before the popup goes";
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 1);
    EXPECT_EQ(tester.findByName("summary_layer"), nullptr);
    // The same spot that was blocked under the open popup now reaches the button, and this further
    // tap must not run the callback a second time.
    tester.tapAt({40, 40});
    EXPECT_EQ(belowTaps, 1) << "the round takes touches again";
    EXPECT_EQ(continued, 1);
}

}  // namespace
