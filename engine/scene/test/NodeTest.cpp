// Nodes: drawing order, transforms and coordinate conversion, opacity and colour cascading,
// lifecycle, removal with and without cleanup, and autorelease at the end of the frame.
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/NodeSearch.h"
#include "engine/scene/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

using NodeTest = EngineTest;

// Records which nodes drew, in order, with their displayed opacity.
struct Recorder : Renderer {
    std::vector<std::string> drawn;
    // Fills are ignored; the entries in drawn are pushed by Named::draw.
    void fillRect(const AffineTransform&, const Rect&, const Color4B&) override {}
};

// A node that reports to whichever of the two sinks is set; with both null it stays silent.
// Neither pointer is owned, so the sinks must outlive the node's use.
struct Named : Node {
    Recorder* recorder = nullptr;
    std::vector<std::string>* events = nullptr;
    void draw(Renderer&, const AffineTransform&, uint8_t opacity) override {
        if (recorder) recorder->drawn.push_back(getName() + ":" + std::to_string(opacity));
    }
    void onEnter() override {
        // Logged before the base call, which passes the event on to the children, so a parent's
        // entry precedes those of its subtree. onExit keeps the same order.
        if (events) events->push_back("enter " + getName());
        Node::onEnter();
    }
    void onExit() override {
        if (events) events->push_back("exit " + getName());
        Node::onExit();
    }
};

Named* named(const std::string& name, Recorder* recorder = nullptr) {
    // The pool holds the only reference at first, so the caller must add the node to a parent or
    // keep it in a RefPtr before the pool is drained.
    auto* node = makeAutoreleased<Named>();
    node->setName(name);
    node->recorder = recorder;
    return node;
}

TEST_F(NodeTest, DrawsByZOrderThenArrivalNegativeBeforeTheParentAndSkipsHidden) {
    Recorder r;
    RefPtr<Node> root = named("root", &r);
    root->addChild(named("b", &r), 1);
    root->addChild(named("neg", &r), -1);
    root->addChild(named("a", &r), 1);  // same z as b, arrived later: drawn after b
    root->addChild(named("zero", &r), 0);
    Node* hidden = named("hidden", &r);
    hidden->addChild(named("under-hidden", &r));
    // Hiding the node takes its whole subtree out of the drawing, so neither "hidden" nor
    // "under-hidden" is expected below.
    hidden->setVisible(false);
    root->addChild(hidden, 5);
    root->visit(r, AffineTransform::IDENTITY);
    EXPECT_EQ(r.drawn,
              (std::vector<std::string>{"neg:255", "root:255", "zero:255", "b:255", "a:255"}));
    // A new z-order makes the node the latest arrival among its equals.
    r.drawn.clear();
    // The value is the one b already had. Setting it still moves b behind a, so the call must not
    // be skipped as a change of nothing.
    root->getChildByName("b")->setLocalZOrder(1);
    root->visit(r, AffineTransform::IDENTITY);
    EXPECT_EQ(r.drawn,
              (std::vector<std::string>{"neg:255", "root:255", "zero:255", "a:255", "b:255"}));
}

TEST_F(NodeTest, OpacityAndColourCascadeOnlyWhereEnabled) {
    Recorder r;
    RefPtr<Node> root = named("root", &r);
    Node* parent = named("parent", &r);
    Node* child = named("child", &r);
    root->addChild(parent);
    parent->addChild(child);
    parent->setOpacity(127);
    child->setOpacity(128);
    parent->setColor({255, 128, 0});
    root->visit(r, AffineTransform::IDENTITY);
    // Without cascading the child keeps its own 128, whatever the parent's opacity is.
    EXPECT_EQ(r.drawn, (std::vector<std::string>{"root:255", "parent:127", "child:128"}));
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);

    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    r.drawn.clear();
    root->visit(r, AffineTransform::IDENTITY);
    // With cascading the child's opacity is 128 * 127 / 255 = 63.75, cut to 63. The parent's own
    // value does not change.
    EXPECT_EQ(r.drawn, (std::vector<std::string>{"root:255", "parent:127", "child:63"}));
    EXPECT_EQ(child->getDisplayedOpacity(), 63);
    // The child's own colour is white, so multiplying by the parent's colour yields exactly that
    // colour.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 128, 0));
}

TEST_F(NodeTest, TransformsPlaceTheAnchorRotateClockwiseAndConvertBothWays) {
    RefPtr<Node> parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    Node* child = Node::create();
    parent->addChild(child);
    child->setContentSize({40, 20});
    child->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    child->setPosition(10, 10);

    // The anchor sits at the position; the box spans the content around it, in parent space.
    EXPECT_EQ(child->getBoundingBox(), Rect(-10, 0, 40, 20));
    // The parent doubles and shifts the box: x is 100 + 2 * -10 = 80, y is 50 + 2 * 0 = 50, and
    // the size is 80 x 40.
    EXPECT_EQ(child->getWorldBoundingBox(), Rect(80, 50, 80, 40));
    EXPECT_TRUE(child->convertToWorldSpace({20, 10}).fuzzyEquals({120, 70}, 1e-4f));
    EXPECT_TRUE(child->convertToNodeSpace({120, 70}).fuzzyEquals({20, 10}, 1e-4f));
    // The AR form measures from the anchor point, so the world position of the anchor comes back
    // as zero.
    EXPECT_TRUE(child->convertToNodeSpaceAR({120, 70}).fuzzyEquals({0, 0}, 1e-4f));

    // Clockwise: the content's right edge turns to point down.
    child->setRotation(90);
    // Ten points right of the anchor turn into ten points below it; doubled by the parent that is
    // 20, so 70 - 20 = 50.
    EXPECT_TRUE(child->convertToWorldSpaceAR({10, 0}).fuzzyEquals({120, 50}, 1e-3f));
    Rect turned = child->getBoundingBox();
    EXPECT_NEAR(turned.size.width, 20, 1e-4);
    EXPECT_NEAR(turned.size.height, 40, 1e-4);

    // A hit lands on the turned content, not on its bounding box.
    EXPECT_TRUE(child->hitTest({120, 30}));   // the right end, now below the anchor
    // This point lies 30 to the right of the anchor, 15 in the parent's units, while the turned
    // content reaches only 10 to that side.
    EXPECT_FALSE(child->hitTest({150, 70}));  // where the unturned right end was
    EXPECT_TRUE(child->hitTest(child->convertToWorldSpace({40, 20})));  // a corner counts

    // World transforms follow every change above the node, and a new parent.
    parent->setPosition(0, 0);
    EXPECT_TRUE(child->convertToWorldSpaceAR({0, 0}).fuzzyEquals({20, 20}, 1e-4f));
    RefPtr<Node> other = Node::create();
    other->setPosition(1000, 0);
    // Removal drops the old parent's reference, so one is held here to keep the child alive until
    // the new parent takes its own.
    child->retain();
    child->removeFromParent();
    other->addChild(child);
    child->release();
    EXPECT_TRUE(child->convertToWorldSpaceAR({0, 0}).fuzzyEquals({1010, 10}, 1e-4f));
    EXPECT_TRUE(child->convertToNodeSpaceAR({1010, 10}).fuzzyEquals({0, 0}, 1e-4f));

    // Layers and scenes place their bottom-left corner; they still scale about the anchor.
    RefPtr<LayerColor> layer = LayerColor::create(Color4B::BLACK, 100, 100);
    layer->setPosition(10, 10);
    EXPECT_EQ(layer->getBoundingBox(), Rect(10, 10, 100, 100));
    layer->setScale(0.5f);
    // The layer's centre stays at (60, 60) and half of the scaled size is 25, so the box starts at
    // 60 - 25 = 35.
    EXPECT_EQ(layer->getBoundingBox(), Rect(35, 35, 50, 50));
}

TEST_F(NodeTest, EnterAndExitReachTheWholeSubtreeOnlyInARunningTree) {
    std::vector<std::string> events;
    auto make = [&](const std::string& name) {
        Named* node = named(name);
        node->events = &events;
        return node;
    };
    RefPtr<Scene> scene = Scene::create();
    Named* parent = make("parent");
    parent->addChild(make("child"));
    scene->addChild(parent);
    EXPECT_TRUE(events.empty()) << "the scene is not running";
    Director::getInstance()->runWithScene(scene);
    EXPECT_EQ(events, (std::vector<std::string>{"enter parent", "enter child"}));
    EXPECT_TRUE(parent->getChildByName("child")->isRunning());

    events.clear();
    // The parent is already running, so a child added now enters at once, and a removed one exits
    // at once, without waiting for a frame.
    parent->addChild(make("late"));
    parent->removeChildByName("child");
    EXPECT_EQ(events, (std::vector<std::string>{"enter late", "exit child"}));

    events.clear();
    parent->removeFromParent();
    EXPECT_EQ(events, (std::vector<std::string>{"exit parent", "exit late"}));
    // No frame has run since parent was made, so the autorelease pool still holds it and it can be
    // read after its removal.
    EXPECT_EQ(parent->getParent(), nullptr);
}

TEST_F(NodeTest, RemovalWithCleanupStopsActionsAndSchedulesWithoutItPausesThem) {
    RefPtr<Scene> scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Director* director = Director::getInstance();
    for (bool cleanup : {true, false}) {
        SCOPED_TRACE(cleanup ? "with cleanup" : "without cleanup");
        RefPtr<Node> node = Node::create();
        scene->addChild(node);
        Node* child = Node::create();
        node->addChild(child);
        // Action and timer sit on the child while its parent is the one removed, so the test also
        // shows that the removal reaches the subtree.
        child->runAction(MoveBy::create(1, {100, 0}));
        int calls = 0;
        child->schedule([&](float) { ++calls; }, 0.1f, "tick");
        scene->removeChild(node, cleanup);
        director->mainLoop(0.5f);
        EXPECT_EQ(child->getPositionX(), 0);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(child->getNumberOfRunningActions(), cleanup ? 0u : 1u);
        EXPECT_EQ(child->isScheduled("tick"), !cleanup);
        // Back on stage, what was paused carries on.
        scene->addChild(node);
        director->mainLoop(0.5f);
        // Only the half second back on stage counts: half of a one-second move by 100 is 50, and
        // 0.5 s holds five intervals of 0.1 s. The time off stage is not made up.
        EXPECT_FLOAT_EQ(child->getPositionX(), cleanup ? 0 : 50);
        EXPECT_EQ(calls, cleanup ? 0 : 5);
        node->removeFromParent();
    }
}

// What caches a tree by its generation (touch order, searches by name) must see every change
// of shape, order and names, and may keep what nothing changed.
TEST_F(NodeTest, TheTreeGenerationGrowsWithShapeOrderAndNamesOnly) {
    RefPtr<Node> parent = Node::create();
    RefPtr<Node> child = Node::create();
    struct Step {
        const char* what;
        std::function<void()> apply;
        bool grows;
    };
    const Step steps[] = {
        {"a child added", [&] { parent->addChild(child.get()); }, true},
        {"a node renamed", [&] { child->setName("open_all"); }, true},
        {"the same name again", [&] { child->setName("open_all"); }, false},
        {"moved", [&] { child->setPosition(5, 5); }, false},
        {"reordered", [&] { child->setLocalZOrder(3); }, true},
        {"hidden", [&] { child->setVisible(false); }, false},
        {"removed", [&] { child->removeFromParent(); }, true},
    };
    for (const Step& step : steps) {
        const uint64_t before = Node::treeGeneration();
        step.apply();
        EXPECT_EQ(Node::treeGeneration() != before, step.grows) << step.what;
    }
}

// The index of watched names finds what a walk of the tree finds, through additions, renames,
// reordering, removals and destruction; an older index walks once a newer one is made.
TEST_F(NodeTest, TheNameIndexFindsWhatAWalkFinds) {
    NamedNodeIndex index({"button", "panel"});
    RefPtr<Node> root = Node::create();
    std::vector<RefPtr<Node>> held;
    auto make = [&](Node* parent, const std::string& name, int z) {
        RefPtr<Node> node = Node::create();
        node->setName(name);
        parent->addChild(node.get(), z);
        held.push_back(node);
        return node.get();
    };
    Node* a = make(root.get(), "panel", 2);
    Node* b = make(root.get(), "panel", 1);  // drawn before a
    Node* a1 = make(a, "button", 0);
    Node* b1 = make(b, "", 0);
    Node* b2 = make(b1, "button", 5);
    Node* b3 = make(b1, "button", -1);  // drawn before b2
    RefPtr<Node> c = Node::create();
    root->addChild(c.get(), 0, "button");  // named as it is added
    std::vector<Node*> places = {root.get(), a, b, b1, b2, c.get()};
    auto agree = [&](const char* when) {
        for (Node* within : places)
            for (const char* name : {"button", "panel", "other"}) {
                Node* indexed = index.find(within, name);  // before a walk sorts the children
                EXPECT_EQ(indexed, findNodeByName(within, name))
                    << when << ": " << name << " under " << within->getName();
            }
    };
    agree("built");
    b3->setName("gone");
    agree("renamed away");
    b1->setName("button");
    agree("renamed to a watched name");
    root->setName("panel");
    agree("the root named");
    c->setLocalZOrder(9);  // the first button drawn last
    agree("reordered");
    b2->removeFromParent();
    agree("removed");
    a1->addChild(b2);
    agree("added again elsewhere");
    a->removeFromParent();
    held.clear();
    places = {root.get(), b, b1, c.get()};
    agree("destroyed");
    EXPECT_EQ(index.find(nullptr, "button"), nullptr);
    {
        NamedNodeIndex newer({"panel"});
        Node* d = make(b, "button", -5);
        places.push_back(d);
        agree("a newer index made");
        Node* e = make(b1, "panel", 0);
        EXPECT_EQ(newer.find(b1, "panel"), e);
    }
    agree("the newer index gone");
}

TEST_F(NodeTest, ARejectedChildIsNotAdded) {
    RefPtr<Node> a = Node::create();
    RefPtr<Node> b = Node::create();
    a->addChild(b);
    b->addChild(a);  // a cycle
    EXPECT_EQ(a->getParent(), nullptr);
    RefPtr<Node> c = Node::create();
    c->addChild(b);  // b already has a parent
    EXPECT_EQ(b->getParent(), a.get());
    a->addChild(nullptr);
    EXPECT_EQ(a->getChildrenCount(), 1u);
    // The child was never given a tag, yet a search for INVALID_TAG must not find it.
    EXPECT_EQ(a->getChildByTag(Node::INVALID_TAG), nullptr);
}

TEST_F(NodeTest, CreatedObjectsDieAtTheEndOfTheFrameUnlessSomethingHoldsThem) {
    RefPtr<Scene> scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    long before = Ref::liveCount();
    Node* kept = Node::create();
    scene->addChild(kept);
    Node::create();  // nobody holds this one
    MoveTo::create(1, {1, 1});
    // The three new objects are the kept node, the unheld node and the action; the pool keeps them
    // alive until the frame ends.
    EXPECT_EQ(Ref::liveCount(), before + 3);
    Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_EQ(Ref::liveCount(), before + 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->removeFromParent();
    // The scene's reference was the last one, so removal destroys the node at once and kept must
    // not be used from here on.
    EXPECT_EQ(Ref::liveCount(), before);
}

}  // namespace
}  // namespace engine
