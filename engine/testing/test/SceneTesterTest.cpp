// The harness itself: finding by name, tag path and text, touching only what is shown, the
// finger's path, and the tree dump used in failure messages.
#include "engine/testing/SceneTester.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Event.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

using SceneTesterTest = EngineTest;

// A stand-in for a label: a node with text.
struct Text : Node {
    std::string text;
    std::string getString() const override { return text; }
    // Overridden so that the dump prints "Text" at the start of the line.
    std::string getTypeName() const override { return "Text"; }
};

Text* text(const std::string& value) {
    auto* node = makeAutoreleased<Text>();
    node->text = value;
    return node;
}

// A 100 x 50 button at `at` that records the phases it hears.
LayerColor* button(const std::string& name, Vec2 at, std::vector<std::string>* log) {
    auto* node = LayerColor::create(Color4B::WHITE, 100, 50);
    node->setName(name);
    node->setPosition(at);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The lambdas keep node and log as bare pointers, so both must stay valid for as long as
    // touches can reach this listener. Returning false leaves the touch unclaimed, and tap() or
    // press() then reports false.
    listener->onTouchBegan = [node, log](Touch* t, Event*) {
        if (!node->hitTest(t->getLocation())) return false;
        log->push_back("began");
        return true;
    };
    listener->onTouchMoved = [log](Touch* t, Event*) {
        // The cast cuts the fraction off, so the log holds whole numbers that compare exactly as
        // strings.
        log->push_back("moved to " + std::to_string(static_cast<int>(t->getLocation().x)));
    };
    listener->onTouchEnded = [log](Touch*, Event*) { log->push_back("ended"); };
    listener->onTouchCancelled = [log](Touch*, Event*) { log->push_back("cancelled"); };
    node->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    return node;
}

// Holds what the tests look at after build(). The node pointers do not own anything; the scene
// tree holds the nodes.
struct Screen {
    std::vector<std::string> log;
    Node* panel = nullptr;
    Node* ok = nullptr;
};

// Builds scene > panel (tag 1001) > row (tag 2) > title (tag 3), with the button as a second child
// of the panel. The tag lookups and the expected dump below depend on this exact shape. Screen is
// passed by reference because the button's listener keeps the address of its log.
void build(SceneTester& tester, Screen& screen) {
    tester.run(Scene::create());
    // Read straight after run() with no frame in between, so this relies on the first scene being
    // shown at once.
    Scene* scene = tester.scene();
    screen.panel = Node::create();
    screen.panel->setName("panel");
    scene->addChild(screen.panel, 10, 1001);
    Node* row = Node::create();
    screen.panel->addChild(row, 0, 2);
    Text* title = text("Return to Lobby?");
    title->setName("title");
    title->setPosition(333, 385);
    row->addChild(title, 0, 3);
    screen.ok = button("ok", {100, 100}, &screen.log);
    screen.ok->addChild(text("OK"));
    // Order 5 places the button after the row, which has order 0, so the dump lists the row and
    // its title first.
    screen.panel->addChild(screen.ok, 5);
}

TEST_F(SceneTesterTest, FindsByNameTagPathAndText) {
    SceneTester tester;
    Screen screen;
    build(tester, screen);
    EXPECT_EQ(tester.findByName("ok"), screen.ok);
    EXPECT_EQ(tester.find<LayerColor>("ok"), screen.ok);
    // The node is found by name, but the cast inside find() fails for a LayerColor and gives null.
    EXPECT_EQ(tester.find<Text>("ok"), nullptr) << "wrong type";
    EXPECT_EQ(tester.findByName("title")->getString(), "Return to Lobby?");
    EXPECT_EQ(tester.findByTagPath({1001, 2, 3}), tester.findByName("title"));
    // The panel is found by the first tag and has no child tagged 9, so the path ends in null.
    EXPECT_EQ(tester.findByTagPath({1001, 9}), nullptr);
    EXPECT_EQ(tester.findByText("OK")->getParent(), screen.ok);
    EXPECT_EQ(tester.findByTextContaining("Lobby"), tester.findByName("title"));
    EXPECT_EQ(tester.findByName("missing"), nullptr);
    EXPECT_EQ(tester.findAllByName("ok").size(), 1u);
    // With a root given, only that node and its descendants are searched, and the button sits
    // beside the title's row.
    EXPECT_EQ(tester.findByName("ok", tester.findByName("title")), nullptr) << "searched below";
}

TEST_F(SceneTesterTest, TouchesOnlyWhatIsShownAndFollowsTheFinger) {
    SceneTester tester;
    Screen screen;
    build(tester, screen);
    EXPECT_TRUE(tester.tap("ok"));
    EXPECT_EQ(screen.log, (std::vector<std::string>{"began", "ended"}));

    screen.log.clear();
    // Only the panel is hidden; the button's own flag stays visible, so the refusal must come from
    // the walk up the ancestors.
    screen.panel->setVisible(false);
    EXPECT_FALSE(tester.tap("ok")) << "hidden with its panel";
    // The lookup gives null, which tap() refuses like a hidden node. The empty log then shows that
    // neither attempt sent a touch.
    EXPECT_FALSE(tester.tap("missing"));
    EXPECT_TRUE(screen.log.empty());
    screen.panel->setVisible(true);

    // Asserted because moveTo() and release() do nothing without a pressed finger, so the checks
    // after it would have no meaning.
    ASSERT_TRUE(tester.press(screen.ok));
    tester.moveTo(Vec2(120, 110));
    // The button starts at x = 100 and is 100 wide, so its centre is at 150 and the log gains
    // "moved to 150" before "ended".
    tester.release(screen.ok);  // back to its centre, then up
    tester.press(screen.ok);
    tester.cancel();
    EXPECT_FALSE(tester.isPressed());
    EXPECT_EQ(screen.log, (std::vector<std::string>{"began", "moved to 120", "moved to 150",
                                                    "ended", "began", "cancelled"}));
}

TEST_F(SceneTesterTest, DumpsTypeNameTagPositionOrderVisibilityAndText) {
    SceneTester tester;
    Screen screen;
    build(tester, screen);
    // Hidden nodes are still walked and printed, so the title keeps its line and gains "hidden".
    tester.findByName("title")->setVisible(false);
    EXPECT_EQ(tester.dumpTree(),
              "Scene pos=(0, 0) size=960x640\n"
              "  Node \"panel\" [1001] pos=(0, 0) z=10\n"
              "    Node [2] pos=(0, 0)\n"
              "      Text \"title\" [3] pos=(333, 385) hidden text=\"Return to Lobby?\"\n"
              "    LayerColor \"ok\" pos=(100, 100) size=100x50 z=5\n"
              "      Text pos=(0, 0) text=\"OK\"\n");
}

TEST_F(SceneTesterTest, BootsWithAScreenAndADesignResolution) {
    // 640 × 1280 / 720 is about 1137.78, so the design has the same shape as the frame and the
    // visible width should match the design width, within rounding.
    SceneTester tester({1280, 720}, {1137.78f, 640});
    EXPECT_NEAR(tester.director()->getVisibleSize().width, 1137.78, 0.01);
    EXPECT_EQ(tester.director()->getFrameSize(), Size(1280, 720));
    tester.run(Scene::create());
    // The scene takes its size in design units, not the frame's 1280 pixels.
    EXPECT_NEAR(tester.scene()->getContentSize().width, 1137.78, 0.01);
    EXPECT_EQ(tester.dumpTree(nullptr).substr(0, 5), "Scene");
}

}  // namespace
}  // namespace engine
