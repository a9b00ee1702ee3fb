// Touch dispatch: topmost first, swallowing, a modal layer over the scene, nodes that are hidden
// or off stage, handlers that remove their own node, and listeners that die with their node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Event.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/SceneTester.h"

namespace engine {
namespace {

using TouchTest = EngineTest;

// A rectangle that claims touches inside it and logs what it hears.
LayerColor* button(const std::string& name, Rect box, std::vector<std::string>* log,
                   bool swallow = true) {
    auto* node = LayerColor::create(Color4B::WHITE, box.size.width, box.size.height);
    node->setName(name);
    node->setPosition(box.origin);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(swallow);
    // Logs before the hit test, so the log also shows listeners that were asked and missed.
    listener->onTouchBegan = [node, log](Touch* touch, Event*) {
        log->push_back("asked " + node->getName());
        return node->getWorldBoundingBox().containsPoint(touch->getLocation());
    };
    listener->onTouchMoved = [node, log](Touch* touch, Event*) {
        // The delta is cut to a whole number to keep the log text exact.
        log->push_back("moved " + node->getName() + " by " +
                       std::to_string(static_cast<int>(touch->getDelta().x)));
    };
    listener->onTouchEnded = [node, log](Touch*, Event*) {
        log->push_back("ended " + node->getName());
    };
    listener->onTouchCancelled = [node, log](Touch*, Event*) {
        log->push_back("cancelled " + node->getName());
    };
    // The node is in no scene yet; the listener is counted from now on but hears touches only once
    // the node is running.
    node->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    return node;
}

// Makes `node` swallow every touch while it is on screen, as the game's dialogs do.
void modalLayer(Node* node) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    node->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
}

using Log = std::vector<std::string>;

// Drawing order here is under low, low, on low, high, and touches are offered in the reverse. Each
// tap lands where one listener fewer can stop it, so the log grows by one name at a time.
TEST_F(TouchTest, TheTopmostNodeHearsFirstAndASwallowedTouchGoesNoFurther) {
    SceneTester tester;
    tester.run(Scene::create());
    Log log;
    Scene* scene = tester.scene();
    Node* low = button("low", {0, 0, 200, 200}, &log);
    Node* high = button("high", {50, 50, 100, 100}, &log);
    scene->addChild(low, 1);
    scene->addChild(high, 2);
    // A child is drawn after its parent, so it sits above it; negative z goes below the parent.
    low->addChild(button("on low", {0, 0, 20, 20}, &log), 0);
    low->addChild(button("under low", {0, 0, 200, 200}, &log), -1);

    // high covers 50 to 150 on both axes and swallows, so nothing below it is asked.
    EXPECT_TRUE(tester.tapAt({100, 100}));
    EXPECT_EQ(log, (Log{"asked high", "ended high"}));

    log.clear();
    EXPECT_TRUE(tester.tapAt({10, 10}));  // outside high
    EXPECT_EQ(log, (Log{"asked high", "asked on low", "ended on low"}));

    log.clear();
    // Past high, which ends at 150, and on low, which ends at 20, but inside low. under low covers
    // the point too, yet is not asked, because low swallows first.
    EXPECT_TRUE(tester.tapAt({180, 180}));
    EXPECT_EQ(log, (Log{"asked high", "asked on low", "asked low", "ended low"}));

    log.clear();
    // Outside all four boxes: each is asked, none claims, and so no "ended" follows.
    EXPECT_FALSE(tester.tapAt({500, 500}));
    EXPECT_EQ(log, (Log{"asked high", "asked on low", "asked low", "asked under low"}));
}

TEST_F(TouchTest, AClaimThatDoesNotSwallowLetsTheTouchReachTheNodesBelow) {
    SceneTester tester;
    tester.run(Scene::create());
    Log log;
    tester.scene()->addChild(button("below", {0, 0, 100, 100}, &log), 1);
    // Above the other button but not swallowing, so its claim does not end the search and both
    // become claimants.
    tester.scene()->addChild(button("watcher", {0, 0, 100, 100}, &log, false), 2);
    EXPECT_TRUE(tester.pressAt({50, 50}));
    // From x 50 to 60, hence "by 10" for both. They hear it in the order in which they claimed,
    // topmost first.
    tester.moveTo(Vec2(60, 50));
    tester.release();
    EXPECT_EQ(log, (Log{"asked watcher", "asked below", "moved watcher by 10", "moved below by 10",
                        "ended watcher", "ended below"}));
}

TEST_F(TouchTest, AModalLayerSwallowsEveryTouchBeneathItButNotItsOwnButtons) {
    SceneTester tester;
    tester.run(Scene::create());
    Log log;
    Scene* scene = tester.scene();
    scene->addChild(button("lobby", {0, 0, 100, 100}, &log), 1);
    auto* dim = LayerColor::create(Color4B(0, 0, 0, 127));
    modalLayer(dim);
    // As a child with z 0 or more, the button is drawn after dim and so is asked before dim's own
    // listener.
    dim->addChild(button("ok", {400, 300, 100, 50}, &log));
    scene->addChild(dim, 1000);

    EXPECT_TRUE(tester.tapAt({50, 50})) << "claimed by the modal layer";
    EXPECT_TRUE(tester.tapAt({450, 325}));
    // The first "asked ok" is from the tap at (50, 50), which misses the button and is then taken
    // by the modal layer, which logs nothing. "asked lobby" must not appear.
    EXPECT_EQ(log, (Log{"asked ok", "asked ok", "ended ok"}));

    // Hidden, the dialog blocks nothing; removed, neither.
    log.clear();
    // Hiding dim also silences its child, so "asked ok" is missing from the log below.
    dim->setVisible(false);
    EXPECT_TRUE(tester.tapAt({50, 50}));
    // Shown again before it is removed, so the second tap tests the removal and not the hiding.
    dim->setVisible(true);
    dim->removeFromParent();
    EXPECT_TRUE(tester.tapAt({50, 50}));
    EXPECT_EQ(log, (Log{"asked lobby", "ended lobby", "asked lobby", "ended lobby"}));
}

TEST_F(TouchTest, OnlyRunningVisibleEnabledListenersHear) {
    SceneTester tester;
    tester.run(Scene::create());
    Log log;
    // Never added to the scene, so this reference is what keeps the node alive past the frame.
    RefPtr<Node> offStage = button("off stage", {0, 0, 100, 100}, &log);
    Node* parent = Node::create();
    parent->addChild(button("hidden parent", {0, 0, 100, 100}, &log));
    parent->setVisible(false);
    tester.scene()->addChild(parent);
    Node* disabled = button("disabled", {0, 0, 100, 100}, &log);
    tester.scene()->addChild(disabled);
    auto* listeners = tester.director()->getEventDispatcher();
    // Registration counts, not being able to hear: the off-stage and hidden buttons are included.
    ASSERT_EQ(listeners->getListenerCount(), 3u);

    // Switch the last one off through its listener: reattach one we keep hold of.
    listeners->removeEventListenersForTarget(disabled);
    auto* off = EventListenerTouchOneByOne::create();
    // Would log and claim if it were called, so the failed tap and the empty log show that it was
    // skipped.
    off->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("asked disabled");
        return true;
    };
    off->setEnabled(false);
    listeners->addEventListenerWithSceneGraphPriority(off, disabled);

    EXPECT_FALSE(tester.tapAt({50, 50}));
    EXPECT_TRUE(log.empty());
    tester.frame();  // lets go of what was only created this frame
    // The last holder lets go, the node dies, and the count falls from 3 to 2. Before the frame
    // above, the autoreleased reference could still have kept the node alive.
    offStage.reset();
    EXPECT_EQ(listeners->getListenerCount(), 2u) << "a listener dies with its node";
}

TEST_F(TouchTest, AHandlerMayRemoveItsOwnNode) {
    SceneTester tester;
    tester.run(Scene::create());
    Log log;
    Node* below = button("below", {0, 0, 100, 100}, &log);
    tester.scene()->addChild(below, 1);

    // One node goes away as it is pressed, another as it is released.
    for (bool onRelease : {false, true}) {
        SCOPED_TRACE(onRelease ? "on release" : "on press");
        log.clear();
        auto* node = LayerColor::create(Color4B::WHITE, 100, 100);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        // Captures a plain pointer. On press the scene gives up the node here, and only the
        // dispatcher's hold keeps setName valid.
        listener->onTouchBegan = [node, onRelease, &log](Touch*, Event*) {
            if (!onRelease) node->removeFromParent();
            node->setName("gone");  // still alive here
            log.push_back("pressed");
            return true;
        };
        // Not reached in the press case: the listener has lost its node by then and is not
        // recorded as a claimant.
        listener->onTouchEnded = [node, &log](Touch*, Event*) {
            node->removeFromParent();
            log.push_back("released");
        };
        node->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        tester.scene()->addChild(node, 2);
        tester.frame();  // the scene is now the node's only holder
        const std::size_t listenersBefore =
            tester.director()->getEventDispatcher()->getListenerCount();
        // True in both cases, since a claim counts even when the listener is gone by the time its
        // handler returns.
        EXPECT_TRUE(tester.tapAt({50, 50}));
        EXPECT_EQ(log, onRelease ? (Log{"pressed", "released"}) : (Log{"pressed"}));
        EXPECT_EQ(tester.director()->getEventDispatcher()->getListenerCount(), listenersBefore - 1);
        // Only "below" is left, so the next pass starts from the same scene.
        EXPECT_EQ(tester.scene()->getChildrenCount(), 1u);
    }
    log.clear();
    // With the swallowing node gone, the same point reaches the button that was silent in both
    // passes.
    EXPECT_TRUE(tester.tapAt({50, 50}));
    EXPECT_EQ(log, (Log{"asked below", "ended below"}));
}

TEST_F(TouchTest, ARestartedTouchIdCancelsTheTouchBeforeIt) {
    SceneTester tester;
    tester.run(Scene::create());
    Log log;
    tester.scene()->addChild(button("card", {0, 0, 100, 100}, &log));
    EventDispatcher* dispatcher = tester.director()->getEventDispatcher();
    EXPECT_TRUE(dispatcher->touchBegan(0, {10, 10}));
    // The same id without an end in between: the first touch is cancelled before the card is asked
    // about the second, which gives the order in the log.
    EXPECT_TRUE(dispatcher->touchBegan(0, {20, 20}));
    dispatcher->touchEnded(0, {20, 20});
    // The first end erased the id, so this one finds no claimants and adds no second "ended card".
    dispatcher->touchEnded(0, {20, 20});  // ends nothing more
    EXPECT_EQ(log, (Log{"asked card", "cancelled card", "asked card", "ended card"}));
    EXPECT_FALSE(dispatcher->isTouchActive(0));
}

}  // namespace
}  // namespace engine
