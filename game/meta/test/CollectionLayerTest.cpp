// The collections overview as the player meets it: fifteen tiles on three pages in their order,
// locks by level, the owned pieces as bars and counts, arrows that turn pages and give up at the
// ends, swipes, and tiles that open their collection's detail.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/draw/Label.h"
#include "engine/draw/ProgressTimer.h"
#include "engine/draw/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "game/app/Navigation.h"
#include "game/meta/CollectionDetailLayer.h"
#include "game/meta/CollectionLayer.h"
#include "game/meta/test/CollectionTest.h"

namespace {

using collectiontest::firstPieces;
using engine::Button;
using engine::Node;
using engine::Vec2;

// Fixture over collectiontest::CollectionTest, whose SetUp leaves a level-5 player and tables with
// no piece owned: twelve normal collections, one tournament, two special. A test that needs
// another record sets it before open(), so that the overview is created from it.
class CollectionLayerTest : public collectiontest::CollectionTest {
protected:
    // Puts up a new scene with a new root on each call, so a test may open the overview again
    // after changing the record. Pointers to tiles of an earlier overview are stale after that. A
    // single frame runs here, which leaves the pop-in under way; tests that touch the popup
    // advance 0.4 s first.
    CollectionLayer* open() {
        root = showRoot();
        overview = CollectionLayer::create();
        root->addChild(overview, 2000);
        tester.frame();
        return overview;
    }
    // Takes the collection id, not the slot: tile(20000) is the first tile and tile(0) the fourth.
    // The search stays inside the overview, so a node of the same name elsewhere in the scene is
    // not found.
    Button* tile(int id) { return tester.find<Button>("tile_" + std::to_string(id), overview); }
    Button* arrow(const char* which) { return tester.find<Button>(which, overview); }
    std::size_t page() const { return overview->getPageView()->getCurrentPageIndex(); }
    // Looks at direct children alone, so a detail counts as open when it hangs on the overview
    // itself. After its close button it must be gone from that list, which makes null the sign for
    // "no detail".
    CollectionDetailLayer* openedDetail() const {
        for (Node* child : overview->getChildren())
            if (auto* detail = dynamic_cast<CollectionDetailLayer*>(child)) return detail;
        return nullptr;
    }

    // Plain pointers into the running scene, which holds the nodes. They are null until open() or
    // the test sets them, and the overview's pointer must not be used once its close button has
    // removed it.
    Node* root = nullptr;
    CollectionLayer* overview = nullptr;
};

TEST_F(CollectionLayerTest, FifteenTilesStandOnThreePagesInTheirOrder) {
    open();
    EXPECT_EQ(overview->getColor(), engine::Color3B::BLACK);
    EXPECT_EQ(overview->getOpacity(), 127);
    Node* panel = tester.findByName("collection_panel", overview);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPosition(), Vec2(480, 320)) << "centred";
    auto* pages = overview->getPageView();
    EXPECT_EQ(pages->getContentSize(), engine::Size(760, 420));
    EXPECT_EQ(pages->getPosition(), Vec2(30, 30));
    ASSERT_EQ(pages->getPageCount(), 3u);
    EXPECT_EQ(page(), 0u);
    EXPECT_EQ(tester.findByName("close_button", overview)->getPosition(), Vec2(817, 518));
    EXPECT_EQ(arrow("arrow_previous")->getPosition(), Vec2(-5, 266));
    EXPECT_EQ(arrow("arrow_next")->getPosition(), Vec2(835, 266));
    EXPECT_EQ(arrow("arrow_previous")->getNormalImageName(),
              "images/CommonImages/arrow_before.png");
    EXPECT_EQ(arrow("arrow_next")->getNormalImageName(), "images/CommonImages/arrow_next.png");

    struct Expected {
        int id;
        const char* image;
    };
    // Special collections come first, then the tournament, then the twelve normal ones. The number
    // in an image name is one more than the index within its kind: id 0 has collection_01 and id
    // 20001 has collection_special_02.
    const Expected order[] = {
        {20000, "collection_special_01.png"},
        {20001, "collection_special_02.png"},
        {10000, "collection_tournament_01.png"},
        {0, "collection_01.png"},
        {1, "collection_02.png"},
        {2, "collection_03.png"},
        {3, "collection_04.png"},
        {4, "collection_05.png"},
        {5, "collection_06.png"},
        {6, "collection_07.png"},
        {7, "collection_08.png"},
        {8, "collection_09.png"},
        {9, "collection_10.png"},
        {10, "collection_11.png"},
        {11, "collection_12.png"},
    };
    // Places within one page, row by row from the top left: columns 250 apart, rows 211 apart.
    // Fifteen tiles fill pages of 6, 6 and 3. For k = 7, id 4 stands on page 7 / 6 = 1 at place 7
    // % 6 = 1, which is (382, 331).
    const Vec2 places[6] = {{132, 331}, {382, 331}, {632, 331}, {132, 120}, {382, 120}, {632, 120}};
    for (int k = 0; k < 15; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(CollectionLayer::tileCollectionId(k), order[k].id);
        Button* button = tile(order[k].id);
        ASSERT_NE(button, nullptr);
        // The page itself must be the parent, because the position checked next is relative to it;
        // that is why the same six places serve for all three pages.
        EXPECT_EQ(button->getParent(), pages->getItem(static_cast<std::size_t>(k / 6)));
        EXPECT_EQ(button->getPosition(), places[k % 6]);
        EXPECT_EQ(button->getNormalImageName(),
                  std::string("images/CollectionImages/") + order[k].image);
    }

    // The panel grows from nothing to full size in 0.3 s, overshooting on the way.
    EXPECT_LT(panel->getScale(), 0.5f);
    float largest = 0;
    // The largest scale is kept from frame to frame because the overshoot is over by the end: a
    // look at the final 1.0 alone would also pass for a plain linear growth.
    for (int frame = 0; frame < 24; ++frame) {
        tester.frame();
        largest = std::max(largest, panel->getScale());
    }
    EXPECT_GT(largest, 1.0f);
    EXPECT_FLOAT_EQ(panel->getScale(), 1.0f);
}

TEST_F(CollectionLayerTest, TilesAreLockedByThePlayersLevel) {
    // The list names all locked ids for the level; an id that is not in it must be open, so both
    // sides of the rule are checked on all fifteen tiles.
    struct Case {
        int level;
        std::vector<int> locked;
    };
    // The levels sit on the edges of the rule. Theme 1 is locked at 2 and open at 3, theme 11 is
    // locked at 99 and open at 100, so the needed level itself already unlocks.
    const Case cases[] = {
        // Level 2: theme 0 is open, theme 1 needs level 3.
        {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {3, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {99, {11}},
        {100, {}},
        // Below every table entry (no level yet): the special rooms too; the tournament never.
        {0, {20000, 20001, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The second argument is the no-duplicate percentage. It is the same in all cases, so the
        // level is the one thing that varies.
        setPlayer(c.level, 50);
        open();
        for (int k = 0; k < 15; ++k) {
            const int id = CollectionLayer::tileCollectionId(k);
            const bool locked = std::find(c.locked.begin(), c.locked.end(), id) != c.locked.end();
            // The static rule and the built tile are held against the same expectation: a tile
            // that was enabled or given its lock by some other rule would differ here.
            EXPECT_EQ(CollectionLayer::isLocked(id, c.level), locked) << id;
            Button* button = tile(id);
            EXPECT_EQ(button->isEnabled(), !locked) << id;
            Node* lock = tester.findByName("lock", button);
            EXPECT_EQ(lock != nullptr, locked) << id;
            if (lock) {
                auto* sprite = static_cast<engine::Sprite*>(lock);
                // Looked up as a part of the texture name, so a path in front of it does not
                // matter.
                EXPECT_NE(sprite->getTextureName().find("images/CommonImages/icon_lock.png"),
                          std::string::npos);
                EXPECT_FLOAT_EQ(lock->getPosition().x, button->getContentSize().width / 2);
                EXPECT_FLOAT_EQ(lock->getPosition().y, button->getContentSize().height * 0.38f);
            }
        }
    }
    // A locked tile takes no touch: no detail opens.
    setPlayer(2, 50);
    open();
    tester.advance(0.4);
    // The result of the tap is left unchecked. What counts is that neither a detail nor a click
    // sound comes of it.
    tester.tap(tile(1));
    EXPECT_EQ(openedDetail(), nullptr);
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 0);
}

TEST_F(CollectionLayerTest, EveryTileShowsItsOwnedPiecesAsABarAndACount) {
    // Twelve lists, one for each normal theme, all empty to begin with. Dropping the last one
    // below leaves no entry for theme 11, which must then read as nothing owned and not as an
    // access past the end.
    std::vector<CollectionFlags> normal(12, firstPieces(0));
    normal[0] = firstPieces(5);
    normal[1] = firstPieces(16);
    normal[2] = firstPieces(20, 20);  // a longer list: only pieces 0..15 count
    normal[3] = firstPieces(3, 3);    // a shorter one
    // normal[11] missing altogether: a table of 11
    normal.pop_back();
    // The arguments are the normal, tournament and special tables. The index in a table is added
    // to its base id, so the one tournament piece belongs to 10000 and the fifteen special ones to
    // 20001.
    setCollections(normal, {firstPieces(1)}, {firstPieces(0), firstPieces(15)});
    open();
    struct Case {
        int id;
        const char* text;
        float percent;
    };
    // The total is 16 whatever the length of the list: three flags, all set, give 3 / 16 and 3 *
    // 100 / 16 = 18.75 percent, and twenty set flags stop at 16 / 16.
    const Case cases[] = {
        {0, "5 / 16", 31.25f}, {1, "16 / 16", 100},        {2, "16 / 16", 100},
        {3, "3 / 16", 18.75f}, {11, "0 / 16", 0},          {10000, "1 / 16", 6.25f},
        {20000, "0 / 16", 0},  {20001, "15 / 16", 93.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Button* button = tile(c.id);
        Node* back = tester.findByName("bar_back", button);
        // An assert, since the lines below read through the pointer; the bar is handled in the
        // same way.
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getPosition(), Vec2(115, -10));
        auto* bar = tester.find<engine::ProgressTimer>("bar", button);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getParent(), back);
        EXPECT_EQ(bar->getAnchorPoint(), Vec2::ANCHOR_BOTTOM_LEFT);
        EXPECT_EQ(bar->getPosition(), Vec2(11, 9));
        // Midpoint 0 in x with a change rate of 1 in x and 0 in y lets the bar fill from its left
        // edge at full height.
        EXPECT_EQ(bar->getMidpoint(), Vec2(0, 0));
        EXPECT_EQ(bar->getBarChangeRate(), Vec2(1, 0));
        EXPECT_FLOAT_EQ(bar->getPercentage(), c.percent);
        EXPECT_EQ(text("bar_label", button), c.text);
        auto* label = tester.find<engine::Label>("bar_label", button);
        EXPECT_EQ(label->getPosition(),
                  Vec2(back->getContentSize().width / 2, back->getContentSize().height / 2));
    }
}

TEST_F(CollectionLayerTest, ArrowsTurnOnePageAndGiveUpAtTheEnds) {
    open();
    tester.advance(0.4);
    // On the first page there is nothing before it.
    EXPECT_FALSE(arrow("arrow_previous")->isEnabled());
    EXPECT_TRUE(arrow("arrow_next")->isEnabled());
    EXPECT_EQ(arrow("arrow_previous")->getColor(), engine::Color3B::GRAY) << "shown greyed";
    tester.tap("arrow_previous");
    tester.advance(0.4);
    EXPECT_EQ(page(), 0u);
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 0) << "a disabled arrow takes no tap";

    ASSERT_TRUE(tester.tap("arrow_next"));
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 1);
    // Gives the page turn time to end before the page index is read.
    tester.advance(0.4);
    EXPECT_EQ(page(), 1u);
    EXPECT_TRUE(arrow("arrow_previous")->isEnabled());
    EXPECT_TRUE(arrow("arrow_next")->isEnabled());
    EXPECT_EQ(arrow("arrow_previous")->getColor(), engine::Color3B::WHITE);

    ASSERT_TRUE(tester.tap("arrow_next"));
    tester.advance(0.4);
    EXPECT_EQ(page(), 2u);
    EXPECT_TRUE(arrow("arrow_previous")->isEnabled());
    EXPECT_FALSE(arrow("arrow_next")->isEnabled()) << "the last page";

    // Back twice in quick succession: the second tap comes while the view is already turning
    // to the first page, so "previous" gives up there and disables itself.
    ASSERT_TRUE(tester.tap("arrow_previous"));
    tester.advance(0.4);
    EXPECT_EQ(page(), 1u);
    ASSERT_TRUE(tester.tap("arrow_previous"));
    // One frame keeps the turn from page 1 to page 0 unfinished. After the full 0.4 s the arrow
    // would already be disabled, and the second tap would not reach the case meant here.
    tester.frame();
    ASSERT_TRUE(tester.tap("arrow_previous"));
    // Checked before time goes on, so the disabling must come from the tap itself and not from the
    // end of the turn.
    EXPECT_FALSE(arrow("arrow_previous")->isEnabled());
    tester.advance(0.4);
    EXPECT_EQ(page(), 0u);
    EXPECT_FALSE(arrow("arrow_previous")->isEnabled());
    EXPECT_TRUE(arrow("arrow_next")->isEnabled());

    // The same on the way on: "next" tapped while turning to the last page.
    ASSERT_TRUE(tester.tap("arrow_next"));
    // The first turn is allowed to end on page 1, so that the next two taps fall into the turn
    // from 1 to 2.
    tester.advance(0.4);
    ASSERT_TRUE(tester.tap("arrow_next"));
    tester.frame();
    ASSERT_TRUE(tester.tap("arrow_next"));
    EXPECT_FALSE(arrow("arrow_next")->isEnabled());
    tester.advance(0.4);
    EXPECT_EQ(page(), 2u);
}

TEST_F(CollectionLayerTest, SwipesTurnPagesAndTheArrowsFollow) {
    open();
    tester.advance(0.4);
    // A swipe to the left that starts on a tile turns to the next page and opens nothing.
    Button* first = tile(20000);
    ASSERT_TRUE(tester.press(first));
    EXPECT_EQ(first->getColor(), engine::Color3B::GRAY) << "pressed";
    // Kept from before the first move, so both steps are measured from the point of the press. The
    // drag is 200 of the page view's 760 units, about a quarter, and that has to be enough to turn
    // the page.
    const Vec2 start = engine::SceneTester::centreOf(first);
    tester.moveTo(start + Vec2(-100, 0));
    tester.moveTo(start + Vec2(-200, 0));
    tester.release();
    EXPECT_EQ(first->getColor(), engine::Color3B::WHITE) << "the drag cancelled the press";
    tester.advance(0.4);
    EXPECT_EQ(page(), 1u);
    EXPECT_EQ(openedDetail(), nullptr);
    EXPECT_TRUE(arrow("arrow_previous")->isEnabled());
    EXPECT_TRUE(arrow("arrow_next")->isEnabled());

    // Once more to the last page; a further swipe finds no page beyond it.
    for (int swipe = 0; swipe < 2; ++swipe) {
        // The first pass goes from page 1 to page 2. The second starts on page 2 and must stay
        // there, so the same expectations hold for both.
        const Vec2 from = engine::SceneTester::centreOf(overview->getPageView());
        tester.pressAt(from);
        tester.moveTo(from + Vec2(-120, 0));
        tester.moveTo(from + Vec2(-240, 0));
        tester.release();
        tester.advance(0.4);
        EXPECT_EQ(page(), 2u);
        EXPECT_FALSE(arrow("arrow_next")->isEnabled());
        EXPECT_TRUE(arrow("arrow_previous")->isEnabled());
    }
    // A swipe to the right goes back.
    const Vec2 from = engine::SceneTester::centreOf(overview->getPageView());
    tester.pressAt(from);
    tester.moveTo(from + Vec2(120, 0));
    tester.moveTo(from + Vec2(240, 0));
    tester.release();
    tester.advance(0.4);
    EXPECT_EQ(page(), 1u);
    // No arrow was tapped in this test, so their state has to follow from the page the swipe
    // reached.
    EXPECT_TRUE(arrow("arrow_next")->isEnabled());
}

TEST_F(CollectionLayerTest, ATileGreysWhilePressedAndOpensItsDetailToView) {
    // Theme 0 gets all 16 pieces, which is what the detail's stamp is checked against further
    // down.
    std::vector<CollectionFlags> normal(12, firstPieces(0));
    normal[0] = firstPieces(16);
    setCollections(normal, {firstPieces(0)}, {firstPieces(0), firstPieces(0)});
    open();
    tester.advance(0.4);
    Button* theme0 = tile(0);
    ASSERT_TRUE(tester.press(theme0));
    EXPECT_EQ(theme0->getColor(), engine::Color3B::GRAY);
    // The displayed colour includes what the label takes over from its parents, so it shows the
    // grey of the tile although the press did not address the label.
    EXPECT_EQ(tester.findByName("bar_label", theme0)->getDisplayedColor(), engine::Color3B::GRAY)
        << "the whole tile greys";
    tester.cancel();
    EXPECT_EQ(theme0->getColor(), engine::Color3B::WHITE);
    EXPECT_EQ(openedDetail(), nullptr) << "a cancelled press opens nothing";

    ASSERT_TRUE(tester.tap(theme0));
    EXPECT_EQ(theme0->getColor(), engine::Color3B::WHITE);
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 1);
    CollectionDetailLayer* detail = openedDetail();
    ASSERT_NE(detail, nullptr) << tester.dumpTree(overview);
    EXPECT_EQ(detail->getCollectionId(), 0);
    EXPECT_FALSE(detail->isGrantMode());
    EXPECT_GT(detail->getLocalZOrder(), tester.findByName("collection_panel")->getLocalZOrder());
    EXPECT_NE(tester.findByName("stamp", detail), nullptr);
    tester.advance(0.4);

    // The detail's close leaves the overview; the overview's close removes it.
    ASSERT_TRUE(tester.tap(tester.findByName("close_button", detail)));
    EXPECT_EQ(openedDetail(), nullptr);
    ASSERT_NE(overview->getParent(), nullptr);
    ASSERT_TRUE(tester.tap(tester.findByName("close_button", overview)));
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(CollectionLayerTest, TheOverviewIsModalAndOpensThroughTheNavigationCall) {
    // Registers the builder that Navigation::showCollections() calls; the layer is not created
    // directly in this test.
    CollectionLayer::installNavigation();
    root = showRoot();
    int below = 0;
    Button* behind = Button::create("images/CommonImages/btn_close.png");
    behind->setPosition(Vec2(40, 40));
    behind->addClickEventListener([&](engine::Ref*) { ++below; });
    root->addChild(behind);
    Node* shown = Navigation::showCollections(root, 2000);
    // The call returns a plain Node, so the cast proves that the registered builder made a
    // CollectionLayer.
    overview = dynamic_cast<CollectionLayer*>(shown);
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->getLocalZOrder(), 2000);
    tester.advance(0.4);
    // The button lies at (40, 40), away from the centred panel, and was added without the
    // overview's high z order. Its listener would count a touch that got through.
    tester.tap(behind);
    EXPECT_EQ(below, 0) << "the dim layer swallows touches";
    // The table of screens is shared beyond this test, so the builder is taken out again here.
    Navigation::screens().collections = nullptr;
}

}  // namespace
