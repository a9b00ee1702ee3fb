// Widgets on the headless backend, touched through the scene-test harness as a player would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/IntervalActions.h"
#include "engine/draw/ProgressTimer.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/TextureCache.h"
#include "engine/draw/test/TestSupport.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/SceneTester.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"

namespace {

using namespace engine;

// Drives buttons, page, list and scroll views, progress bars and edit boxes on a running scene and
// checks positions, events and text exactly. The fixture starts a fresh scene for each test, and
// the tester supplies touches and moves time forward, so timed scrolls are checked at chosen
// moments. Callbacks write to counters or logs that are then compared, which also shows events
// that should not have come. Pages extends the fixture with a three-page view, while two recorders
// capture renderer calls and edit box notices.
class Widgets : public ::testing::Test {
protected:
    // The scene has to be running before a test touches anything, since a widget that is not
    // running refuses touches.
    void SetUp() override {
        scene = Scene::create();
        tester.run(scene);
        tester.frame();
    }
    // The texture cache is shared by the whole process, so it is emptied to keep one test's
    // pictures out of the next.
    void TearDown() override { TextureCache::getInstance()->removeAllTextures(); }

    // A 64 × 32 button (the size of its picture) at a place on the scene.
    Button* button(const char* name, Vec2 at, int* clicks) {
        // The listener writes through the pointer on each click, so the counter must outlive the
        // button's last tap.
        Button* b = Button::create("sheet.png");
        b->setName(name);
        b->setPosition(at);
        b->addClickEventListener([clicks](Ref*) { ++*clicks; });
        scene->addChild(b);
        return b;
    }

    // Members are built in this order and destroyed in reverse, so the folder and the warning log
    // exist for the tester's whole life.
    drawtest::ResourceFolder folder;
    drawtest::WarningLog warnings;
    SceneTester tester{Size(960, 640)};
    Scene* scene = nullptr;
};

TEST_F(Widgets, ButtonZoomsWhilePressedBothWays) {
    struct Case {
        float zoom;
        float pressed;
    };
    // The pressed scale is 1 plus the zoom: 0.1 gives 1.1 and -0.1 gives 0.9. In the last case the
    // zoom is not set at all, which checks that a button does not scale by default.
    for (const Case& c : {Case{0.1f, 1.1f}, Case{-0.1f, 0.9f}, Case{0.05f, 1.05f}, Case{0, 1}}) {
        SCOPED_TRACE(c.zoom);
        int clicks = 0;
        Button* b = button("zoomed", {200, 200}, &clicks);
        b->setTitleText("GO");
        if (c.zoom != 0) b->setZoomScale(c.zoom);
        ASSERT_TRUE(tester.press(b));
        EXPECT_FLOAT_EQ(b->getPressedScale(), c.pressed);
        EXPECT_FLOAT_EQ(b->getRendererNormal()->getScale(), c.pressed);
        EXPECT_FLOAT_EQ(b->getTitleLabel()->getScale(), c.pressed);
        EXPECT_FLOAT_EQ(b->getScale(), 1) << "the node's own scale is the game's";
        // Sliding off undoes the zoom while the finger is still down, and sliding back restores
        // it, because each move tests the point again and updates the highlight.
        tester.moveTo(Vec2(600, 600));
        EXPECT_FLOAT_EQ(b->getPressedScale(), 1) << "the finger left the button";
        tester.moveTo(b);
        EXPECT_FLOAT_EQ(b->getPressedScale(), c.pressed);
        tester.release();
        EXPECT_FLOAT_EQ(b->getRendererNormal()->getScale(), 1);
        // Each case adds its button at the same place, so the old one goes first and cannot lie
        // under the next.
        b->removeFromParent();
    }
}

TEST_F(Widgets, ButtonClicksOnlyWhenReleasedOverIt) {
    int clicks = 0;
    std::vector<Widget::TouchEventType> events;
    Button* b = button("ok", {300, 300}, &clicks);
    b->addTouchEventListener([&](Ref*, Widget::TouchEventType type) { events.push_back(type); });
    ASSERT_TRUE(tester.press(b));
    EXPECT_EQ(clicks, 0) << "nothing on press";
    tester.release();
    EXPECT_EQ(clicks, 1);

    ASSERT_TRUE(tester.press(b));
    tester.moveTo(Vec2(300 + 40, 300));  // just past the right edge (32 from the centre)
    tester.release();
    EXPECT_EQ(clicks, 1) << "released outside";

    ASSERT_TRUE(tester.press(b));
    // Leaves the button and returns to a point inside it (x 268 to 332, y 284 to 316). Only the
    // position at release decides the click.
    tester.moveTo(Vec2(700, 100));
    tester.moveTo(Vec2(310, 305));
    tester.release();
    EXPECT_EQ(clicks, 2) << "back over the button before release";

    ASSERT_TRUE(tester.press(b));
    tester.cancel();
    EXPECT_EQ(clicks, 2);
    using T = Widget::TouchEventType;
    // Four presses in order: a plain tap, a release outside, a slide out and back, and a cancelled
    // touch. A release outside reports CANCELED, not ENDED, so listeners can treat ENDED as a
    // completed press.
    std::vector<T> expected = {T::BEGAN, T::ENDED, T::BEGAN, T::MOVED, T::CANCELED, T::BEGAN,
                               T::MOVED, T::MOVED, T::ENDED, T::BEGAN, T::CANCELED};
    EXPECT_EQ(events, expected);
    // The button is its picture's size: a tap just outside misses.
    EXPECT_FALSE(tester.tapAt(Vec2(300, 300 + 17)));
    // This is the exact upper left corner, (268, 316). The miss above was at y 317, one point
    // beyond the top edge.
    EXPECT_TRUE(tester.tapAt(Vec2(300 - 32, 300 + 16))) << "edges count";
    EXPECT_EQ(clicks, 3);
}

TEST_F(Widgets, DisabledOrUntouchableButtonsLetTapsThrough) {
    int below = 0, above = 0;
    button("below", {400, 400}, &below);
    // Both buttons cover the same area; the one added later lies on top and is offered the touch
    // first.
    Button* top = button("above", {400, 400}, &above);
    top->loadTextureDisabled("sheet.png");
    ASSERT_TRUE(tester.tap(top));
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0) << "the top button swallows the tap";

    // A disabled widget declines the touch at its beginning, so the same tap goes on to the button
    // underneath.
    top->setEnabled(false);
    EXPECT_EQ(top->getShownRenderer(), top->getRendererDisabled());
    tester.tap(top);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 1);

    top->setEnabled(true);
    // Switching the touch off also lets the tap through, but the normal picture stays, unlike in
    // the disabled state.
    top->setTouchEnabled(false);
    EXPECT_EQ(top->getShownRenderer(), top->getRendererNormal());
    tester.tap(top);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 2);

    // A button disabled from its own click (as dialogs do) takes no second tap.
    top->setTouchEnabled(true);
    // A widget holds one click handler, so this replaces the counting one. The first tap raises
    // above from 1 to 2 and disables the button; the second falls through and raises below from 2
    // to 3.
    top->addClickEventListener([&](Ref* sender) {
        ++above;
        static_cast<Button*>(sender)->setEnabled(false);
    });
    tester.tap(top);
    tester.tap(top);
    EXPECT_EQ(above, 2);
    EXPECT_EQ(below, 3);
}

TEST_F(Widgets, ButtonRemovedByItsOwnClickIsReleasedSafely) {
    int clicks = 0;
    Button* b = button("close", {100, 100}, &clicks);
    // The handler takes the button off the scene while its release is still being handled. The
    // reference held by the widget's touch code keeps it alive until that call returns.
    b->addClickEventListener([&](Ref* sender) {
        ++clicks;
        static_cast<Node*>(sender)->removeFromParent();
    });
    ASSERT_TRUE(tester.tap(b));
    // Running a frame after the removal shows that nothing still relies on the button being in the
    // scene.
    tester.frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(tester.findByName("close"), nullptr);
}

TEST_F(Widgets, NineSliceButtonTakesItsSizeAndTitle) {
    Button* b = Button::create("sheet.png");
    b->setScale9Enabled(true);
    // In the 64 by 32 picture this leaves a border of 10 on every side: 64 - 10 - 44 and 32 - 10 -
    // 12 are both 10.
    b->setCapInsets(Rect(10, 10, 44, 12));
    b->setContentSize(Size(232, 74));
    b->setTitleText("BINGO!");
    b->setTitleFontName("fonts/Absent-Button.ttf");
    b->setTitleFontSize(36);
    b->getTitleLabel()->enableOutline(Color4B(64, 64, 64, 128), 2);
    scene->addChild(b);
    EXPECT_EQ(b->getContentSize(), Size(232, 74));
    auto* nine = dynamic_cast<Scale9Sprite*>(b->getRendererNormal());
    // The cast succeeds only if nine-slice mode has really put a Scale9Sprite in place of the
    // plain picture.
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->getPreferredSize(), Size(232, 74));
    EXPECT_EQ(nine->getCapInsets(), Rect(10, 10, 44, 12));
    // Picture and title both sit in the middle of the button: half of 232 is 116 and half of 74 is
    // 37.
    EXPECT_EQ(nine->getPosition(), Vec2(116, 37));
    EXPECT_EQ(b->getTitleLabel()->getPosition(), Vec2(116, 37));
    EXPECT_FLOAT_EQ(b->getTitleLabel()->getFontSize(), 36);
    // The search by text gives the button that carries the title, not the label inside it, so a
    // test can tap the result directly.
    EXPECT_EQ(tester.findByText("BINGO!"), b);
    // Without nine-slice the button is its picture's size again.
    b->setScale9Enabled(false);
    EXPECT_EQ(b->getContentSize(), Size(64, 32));
}

TEST_F(Widgets, MissingButtonPicturesWarnOnceAndTheButtonStillWorks) {
    int clicks = 0;
    // Three buttons name the same absent picture twice each, six uses in all, yet the log must
    // hold a single warning.
    for (int i = 0; i < 3; ++i) {
        Button* b = Button::create("images/absent_btn.png", "images/absent_btn.png");
        b->setScale9Enabled(true);
        // With no picture to take a size from, the explicit size gives the tap something to hit.
        // The buttons are 40 high and placed 50 apart, so they do not overlap.
        b->setContentSize(Size(100, 40));
        b->setPosition(500, 100 + 50 * i);
        b->addClickEventListener([&](Ref*) { ++clicks; });
        scene->addChild(b);
        EXPECT_TRUE(tester.tap(b));
    }
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(warnings.count("absent_btn.png"), 1);
}

// Three pages of 400 by 300 in a view whose lower left corner is at (100, 100). Each event appends
// the page shown at that moment to turns, so the list gives both the number of turns and where
// they led.
class Pages : public Widgets {
protected:
    void SetUp() override {
        // The base set-up has to come first because it creates the scene that the view is added
        // to.
        Widgets::SetUp();
        view = PageView::create();
        view->setContentSize(Size(400, 300));
        view->setPosition(100, 100);
        for (int i = 0; i < 3; ++i) view->addPage(LayerColor::create(Color4B(0, 0, 0, 0)));
        view->addEventListener([this](Ref*, PageView::EventType) {
            turns.push_back(static_cast<int>(view->getCurrentPageIndex()));
        });
        scene->addChild(view);
    }
    PageView* view = nullptr;
    std::vector<int> turns;
};

TEST_F(Pages, PagesSitSideBySide) {
    // Three pages of 400 make a container 1200 wide, and page i starts at x = 400 * i. Showing
    // page 2 therefore puts the container at -800.
    EXPECT_EQ(view->getInnerContainerSize(), Size(1200, 300));
    EXPECT_EQ(view->getItem(2)->getPosition(), Vec2(800, 0));
    EXPECT_EQ(view->getItem(1)->getContentSize(), Size(400, 300));
    view->setCurrentPageIndex(2);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-800, 0));
    // An index past the end is limited to the last page, so 9 becomes 2.
    view->setCurrentPageIndex(9);
    EXPECT_EQ(view->getCurrentPageIndex(), 2u) << "clamped to the last page";
    EXPECT_TRUE(turns.empty()) << "jumps are not turns";
}

TEST_F(Pages, ScrollToPageEndsExactlyOnTimeAndThenTellsTheTurn) {
    view->scrollToPage(1, 0.3f);
    // The index already names the target while the container is still on its way; the event waits
    // for the arrival.
    EXPECT_EQ(view->getCurrentPageIndex(), 1u);
    tester.advance(0.15);
    float x = view->getInnerContainerPosition().x;
    // Halfway through, only a place strictly between the two pages is required, so the test does
    // not depend on the easing curve.
    EXPECT_LT(x, 0);
    EXPECT_GT(x, -400);
    EXPECT_TRUE(turns.empty());
    tester.advance(0.15);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-400, 0));
    EXPECT_EQ(turns, std::vector<int>{1});
    tester.advance(1);
    EXPECT_EQ(turns, std::vector<int>{1}) << "one event per turn";
    // Scrolling to the page already shown adds no event, even after the time has passed.
    view->scrollToPage(1, 0.3f);
    tester.advance(0.5);
    EXPECT_EQ(turns, std::vector<int>{1}) << "no turn to the page already shown";
}

TEST_F(Pages, SwipesTurnOnePageAndShortDragsSpringBack) {
    struct Case {
        float dx;
        int page;  // after the drag, starting from page 1
    };
    // A negative dx moves the finger left and brings the next page. 30 points either way spring
    // back, while -120 and 60 turn a page. With -700 the finger goes past the last page's edge,
    // and the view still settles on page 2, at -800.
    const Case cases[] = {{-120, 2}, {-30, 1}, {30, 1}, {60, 0}, {-700, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        view->setCurrentPageIndex(1);
        // The listener appends on every turn, so the list is emptied before the drag to hold this
        // case's events alone.
        turns.clear();
        Vec2 start(300, 250);
        ASSERT_TRUE(tester.pressAt(start));
        // Even half of the shortest swipe is 15 points, above the drag threshold of 10, so every
        // case is a real drag. The small changes in y must not move the container.
        tester.moveTo(start + Vec2(c.dx / 2, 3));
        tester.moveTo(start + Vec2(c.dx, -2));
        tester.release();
        // Waits slightly longer than the turn takes, so the position is read after the view has
        // settled.
        tester.advance(PageView::kPageTurnTime + 0.05);
        EXPECT_EQ(view->getCurrentPageIndex(), static_cast<std::size_t>(c.page));
        EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-400.f * c.page, 0));
        // Springing back to the starting page is not a turn, so no event may arrive.
        if (c.page == 1)
            EXPECT_TRUE(turns.empty());
        else
            EXPECT_EQ(turns, std::vector<int>{c.page});
    }
}

TEST_F(Pages, ASwipeThatStartsOnAButtonTurnsThePageWithoutAClick) {
    int clicks = 0;
    Button* b = Button::create("sheet.png");
    b->setPosition(200, 150);
    b->addClickEventListener([&](Ref*) { ++clicks; });
    view->getItem(0)->addChild(b);
    ASSERT_TRUE(tester.press(b));
    EXPECT_TRUE(b->isHighlighted());
    Vec2 at = SceneTester::centreOf(b);
    // Five points is under the threshold of 10, so the scroll view leaves the touch to the button.
    tester.moveTo(at + Vec2(-5, 0));
    EXPECT_TRUE(b->isHighlighted()) << "below the drag threshold it is still a press";
    // Past the threshold the view takes the touch and the button drops its highlight. The
    // container moves the full 150 points, so the distance covered before the drag began is not
    // lost.
    tester.moveTo(at + Vec2(-150, 0));
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().x, -150);
    tester.release();
    tester.advance(0.5);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(view->getCurrentPageIndex(), 1u);
    EXPECT_EQ(turns, std::vector<int>{1});
    // A plain tap on it still clicks.
    view->setCurrentPageIndex(0);
    EXPECT_TRUE(tester.tap(b));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, ListStacksItemsFromTheTopWithMarginAndPadding) {
    ListView* list = ListView::create();
    list->setContentSize(Size(158, 100));
    list->setItemsMargin(5);
    // Seen from the positions below, the values are left 10, top 8, right 10 and bottom 6.
    list->setPadding(10, 8, 10, 6);
    list->setGravity(ListView::Gravity::LEFT);
    const float heights[] = {30, 50, 20};
    for (float h : heights) list->pushBackCustomItem(LayerColor::create(Color4B(), 100, h));
    scene->addChild(list);
    // 8 + 30 + 5 + 50 + 5 + 20 + 6 = 124 high.
    EXPECT_EQ(list->getInnerContainerSize(), Size(158, 124));
    // y counts up from the container's bottom, so the first item has the highest value: 124 - 8 -
    // 30 = 86. The second is at 31 and the third at 6, which is the bottom padding.
    EXPECT_EQ(list->getItem(0)->getPosition(), Vec2(10, 124 - 8 - 30));
    EXPECT_EQ(list->getItem(1)->getPosition(), Vec2(10, 124 - 8 - 30 - 5 - 50));
    EXPECT_EQ(list->getItem(2)->getPosition(), Vec2(10, 6));
    // The container is 24 higher than the view, so its lower edge must hang 24 below the view's
    // for the top to show.
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, 100 - 124)) << "shows the top first";
    list->jumpToBottom();
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, 0));
    list->jumpToTop();
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, -24));

    // A sprite anchored at its centre, centred across the padded width.
    list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    Sprite* row = Sprite::create("sheet.png");
    list->insertCustomItem(row, 0);
    EXPECT_EQ(list->getInnerContainerSize(), Size(158, 124 + 32 + 5));
    // The padded width is 158 - 20 = 138, and its middle lies at 10 + 69 = 79. A sprite is placed
    // by its centre, so y is the new height 161 less the top padding 8 and half the picture, 16,
    // which gives 137.
    EXPECT_EQ(row->getPosition(), Vec2(79, 161 - 8 - 16));
    list->removeItem(0);
    EXPECT_EQ(list->getItems().size(), 3u);
    EXPECT_EQ(row->getParent(), nullptr);
    list->removeAllItems();
    // Without items the padding alone would need just 14 points, so the view's height of 100
    // decides.
    EXPECT_EQ(list->getInnerContainerSize(), Size(158, 100)) << "never smaller than the view";
}

TEST_F(Widgets, ScrollViewDragsAlongItsDirectionAndBouncesBack) {
    ScrollView* view = ScrollView::create();
    view->setDirection(ScrollView::Direction::HORIZONTAL);
    view->setContentSize(Size(300, 200));
    // A container of 1000 in a view of 300 may stand anywhere from x = -700 to 0.
    view->setInnerContainerSize(Size(1000, 200));
    view->setBounceEnabled(true);
    view->setPosition(0, 0);
    scene->addChild(view);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));
    ASSERT_TRUE(tester.pressAt(Vec2(150, 100)));
    // The finger also moves 60 points up, which a horizontal view has to ignore.
    tester.moveTo(Vec2(50, 160));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-100, 0)) << "only along x";
    tester.moveTo(Vec2(250, 160));
    // 100 back to the edge, then 100 past it at half speed.
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(50, 0));
    tester.release();
    // The margin over the spring-back time ensures the container is at rest before its position is
    // read.
    tester.advance(ScrollView::kBounceBackTime + 0.02);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));

    view->setBounceEnabled(false);
    ASSERT_TRUE(tester.pressAt(Vec2(150, 100)));
    // The container is already at its left edge, so without bounce a drag of 140 to the right
    // changes nothing.
    tester.moveTo(Vec2(290, 100));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0)) << "without bounce it stops";
    // This drag asks for far more than the container can give, so it stops at the other edge: 300
    // - 1000 = -700.
    tester.moveTo(Vec2(-2000, 100));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-700, 0));
    tester.release();

    // An unattenuated scroll runs at constant speed: after half of the 0.5 seconds half of the 700
    // points remain, hence -350. The end position is compared exactly, the middle one with a small
    // tolerance.
    view->scrollToLeft(0.5f, false);
    tester.advance(0.25);
    EXPECT_NEAR(view->getInnerContainerPosition().x, -350, 1e-3);
    tester.advance(0.25);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));
}

// What a frame asks of the renderer: clips pushed and popped, rectangles filled in between.
struct ClipRecorder : Renderer {
    std::vector<std::string> calls;
    std::vector<Rect> clips;
    // Only the fact and the order of the fill matter here, so its rectangle and colour are not
    // kept.
    void fillRect(const AffineTransform& world, const Rect& rect, const Color4B&) override {
        calls.push_back("fill");
    }
    void pushClip(const AffineTransform& world, const Rect& rect) override {
        calls.push_back("push");
        // Stored in world coordinates, so the clip can be compared with the view's place on the
        // scene.
        clips.push_back(world.applyToRect(rect));
    }
    void popClip() override { calls.push_back("pop"); }
};

TEST_F(Widgets, ScrollViewClipsWhatItHoldsToItselfUnlessTold) {
    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(300, 200));
    view->setInnerContainerSize(Size(300, 800));
    view->setPosition(40, 30);
    // The layer fills the whole container, which is four times as high as the view, so there is
    // content outside the view for the clip to cut off.
    view->getInnerContainer()->addChild(LayerColor::create(Color4B::WHITE, 300, 800));
    scene->addChild(view);

    ClipRecorder clipped;
    view->visit(clipped, AffineTransform::IDENTITY);
    // The clip must be set before the content is drawn and removed afterwards; left in place, it
    // would also cut whatever is drawn next.
    EXPECT_EQ(clipped.calls, (std::vector<std::string>{"push", "fill", "pop"}));
    ASSERT_EQ(clipped.clips.size(), 1u);
    EXPECT_EQ(clipped.clips[0], Rect(40, 30, 300, 200));

    // With clipping off the same visit makes no push and no pop, and the content is still drawn
    // once.
    view->setClippingEnabled(false);
    ClipRecorder open;
    view->visit(open, AffineTransform::IDENTITY);
    EXPECT_EQ(open.calls, (std::vector<std::string>{"fill"}));
}

TEST_F(Widgets, ProgressBarFollowsProgressTo) {
    ProgressTimer* bar = ProgressTimer::create(Sprite::create("sheet.png"));
    // With the midpoint at the left edge and change along x alone, the bar keeps its left end and
    // shrinks from the right.
    bar->setMidpoint(Vec2(0, 0.5f));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setPercentage(100);
    scene->addChild(bar);
    // The action starts from the current 100, so halfway to 50 the bar stands at 75, and 75
    // percent of 64 is 48 points wide.
    bar->runAction(ProgressTo::create(1.0f, 50));
    tester.advance(0.5);
    EXPECT_NEAR(bar->getPercentage(), 75, 0.5);
    EXPECT_NEAR(bar->getVisibleRect().size.width, 48, 0.5);
    tester.advance(0.5);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 50);
    EXPECT_EQ(bar->getVisibleRect(), Rect(0, 0, 32, 32));
}

// Writes each notice as a string into one list, so a single comparison checks the kind, the text
// and the order of all of them.
class RecordingDelegate : public EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { log.push_back("begin"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override {
        log.push_back("changed:" + text);
    }
    void editBoxEditingDidEnd(EditBox*) override { log.push_back("end"); }
    void editBoxReturn(EditBox* box) override { log.push_back("return:" + box->getText()); }
    std::vector<std::string> log;
};

TEST_F(Widgets, EditBoxTakesTypedTextUpToItsLimitAndTellsItsDelegate) {
    EditBox* box = EditBox::create(Size(345, 45), "sheet.png");
    box->setPosition(480, 320);
    box->setPlaceHolder("Type 'delete' to confirm.");
    box->setPlaceholderFont("fonts/Absent-Edit.ttf", 20);
    box->setPlaceholderFontColor(Color3B(128, 128, 128));
    box->setFontColor(Color3B::BLACK);
    box->setFontSize(30);
    box->setMaxLength(6);
    RecordingDelegate delegate;
    box->setDelegate(&delegate);
    scene->addChild(box);
    EXPECT_EQ(box->getBackground()->getPreferredSize(), Size(345, 45));
    EXPECT_TRUE(box->getPlaceholderLabel()->isVisible());
    EXPECT_FALSE(box->getTextLabel()->isVisible());
    EXPECT_EQ(tester.findByText("Type 'delete' to confirm."), box->getPlaceholderLabel());

    ASSERT_TRUE(tester.tap(box));
    EXPECT_TRUE(box->isEditing());
    box->insertText("del");
    // The limit counts characters, not bytes: after "del" there is room for é, t and e, and the s
    // is dropped. The text then has six characters but seven bytes, because é takes two in UTF-8.
    box->insertText("\xC3\xA9tes");  // "étes": only three characters still fit
    EXPECT_EQ(box->getText(), "del\xC3\xA9te");
    box->insertText("x");  // full: nothing changes, nothing is told
    // Removes one character from the end, leaving "delét"; the log gets a change notice for it.
    box->deleteBackward();
    box->sendReturn();
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(box->getPlaceholderLabel()->isVisible());
    // The insert into the full box has no entry here. The return notice comes before the end
    // notice, so a delegate sees the final text before editing closes.
    std::vector<std::string> expected = {"begin",
                                         "changed:del",
                                         "changed:del\xC3\xA9te",
                                         "changed:del\xC3\xA9t",
                                         "return:del\xC3\xA9t",
                                         "end"};
    EXPECT_EQ(delegate.log, expected);

    // Text set by code is cut to the first six characters as well, and the unchanged log length
    // shows that the delegate heard nothing.
    box->setText("programmatic");
    EXPECT_EQ(box->getText(), "progra") << "the limit holds for setText too";
    EXPECT_EQ(delegate.log.size(), expected.size()) << "setText tells no one";
    // The label now shows one asterisk per character, six for "progra".
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    EXPECT_EQ(box->getTextLabel()->getString(), "******");
}

// The box being edited is the dispatcher's text input target: the keys and text the backend
// delivers reach it there, and it lets go when editing ends in any way.
TEST_F(Widgets, AnEditBoxBeingEditedTakesTheDispatchersTextAndLetsGoWhenDone) {
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    EditBox* first = EditBox::create(Size(200, 45), "sheet.png");
    first->setPosition(300, 320);
    EditBox* second = EditBox::create(Size(200, 45), "sheet.png");
    second->setPosition(700, 320);
    RecordingDelegate delegate;
    first->setDelegate(&delegate);
    scene->addChild(first);
    scene->addChild(second);
    EXPECT_EQ(events->getTextInputTarget(), nullptr);

    ASSERT_TRUE(tester.tap(first));
    EXPECT_EQ(events->getTextInputTarget(), first);
    // Text still being composed appears in the label while getText stays empty, so code reading
    // the box does not see unfinished input.
    events->setComposition("de");
    EXPECT_EQ(first->getTextLabel()->getString(), "de") << "the composition is shown";
    EXPECT_TRUE(first->getText().empty()) << "but not yet typed";
    // The typed text replaces the composition instead of following it. The steps then give "del",
    // "deleta", "delet" after the backspace, and "delete".
    events->insertText("del");
    events->insertText("eta");
    events->keyPressed(KeyCode::Backspace);
    events->insertText("e");
    EXPECT_EQ(first->getText(), "delete");
    EXPECT_EQ(first->getTextLabel()->getString(), "delete");
    events->keyPressed(KeyCode::Enter);
    EXPECT_FALSE(first->isEditing());
    EXPECT_EQ(events->getTextInputTarget(), nullptr);
    EXPECT_EQ(delegate.log.back(), "end");
    // Enter reports the return with the full text first and the end last, so the two newest
    // entries are checked.
    EXPECT_EQ(delegate.log[delegate.log.size() - 2], "return:delete");

    // Another box takes the text: the first ends without a return.
    ASSERT_TRUE(tester.tap(first));
    // Clears the notices of the tap that reopened the first box. The delegate belongs to that box
    // alone, so the next tap can add nothing but its end.
    delegate.log.clear();
    ASSERT_TRUE(tester.tap(second));
    EXPECT_EQ(events->getTextInputTarget(), second);
    EXPECT_FALSE(first->isEditing());
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"end"}));
    // The back key ends the editing; a box leaving the screen lets go too.
    events->keyPressed(KeyCode::Back);
    EXPECT_FALSE(second->isEditing());
    EXPECT_EQ(events->getTextInputTarget(), nullptr);
    // The box has to become the target again, or its removal would have nothing to release.
    ASSERT_TRUE(tester.tap(second));
    second->removeFromParent();
    EXPECT_EQ(events->getTextInputTarget(), nullptr);
    events->insertText("after");  // nobody takes it, nothing breaks
    EXPECT_EQ(first->getText(), "delete");
}

// A key that stands for a widget runs its click only while it could be tapped.
TEST_F(Widgets, ActivateRunsTheClickOfATouchableWidgetOnly) {
    Button* button = Button::create("sheet.png");
    int clicks = 0;
    button->addClickEventListener([&](Ref*) { ++clicks; });
    // The button has no running scene yet, so it is not touchable and the click must not run.
    EXPECT_FALSE(button->activate()) << "not on stage";
    scene->addChild(button);
    EXPECT_TRUE(button->activate());
    button->setEnabled(false);
    EXPECT_FALSE(button->activate());
    // Enabled again before it is hidden, so the next refusal can come from visibility alone.
    button->setEnabled(true);
    button->setVisible(false);
    EXPECT_FALSE(button->activate());
    // Of the four calls only the one on the visible, enabled button in the scene ran the handler.
    EXPECT_EQ(clicks, 1);
}

}  // namespace
