// Keys and typed text: the topmost listener first, a key taken goes no further, hidden nodes and
// nodes off stage hear nothing, a listener dies with its node, and the text input target takes
// text, Enter, Backspace and the back key while it is there (one target at a time).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/SceneTester.h"

namespace engine {
namespace {

using KeyTest = EngineTest;
using Log = std::vector<std::string>;

// Drives the dispatcher through a running scene and compares what was heard, in order, with an
// expected log. Nodes from listening write their name and the key, and Field does the same as a
// text target, so one comparison shows both who was called and in which order. Where a log is
// cleared between steps, the next comparison covers only what came after.
Node* listening(const std::string& name, Log* log, bool takes) {
    Node* node = Node::create();
    node->setName(name);
    auto* listener = EventListenerKeyboard::create();
    // The node is captured as a plain pointer: a counted one would keep the node alive for as long
    // as its own listener stayed attached.
    listener->onKeyPressed = [node, log, takes](KeyCode key) {
        log->push_back(node->getName() + (key == KeyCode::Back ? " back" : " other"));
        return takes;
    };
    node->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    return node;
}

class Field : public TextInputTarget {
public:
    explicit Field(Log* log) : log_(log) {}
    void insertText(const std::string& text) override { log_->push_back("text " + text); }
    void setComposition(const std::string& text) override { log_->push_back("compose " + text); }
    void deleteBackward() override { log_->push_back("delete"); }
    void sendReturn() override { log_->push_back("return"); }
    // On the back key this call clears the target. When another target replaces this one, the
    // dispatcher has already dropped it and the call does nothing.
    void closeKeyboard() override {
        log_->push_back("close");
        Director::getInstance()->getEventDispatcher()->clearTextInputTarget(this);
    }

private:
    // Not owned; the log must outlive the field.
    Log* log_;
};

TEST_F(KeyTest, TheTopmostListenerHearsFirstAndAKeyTakenGoesNoFurther) {
    SceneTester tester;
    // Listeners are skipped unless their node is running, so the scene has to run first.
    tester.run(Scene::create());
    Log log;
    Scene* scene = tester.scene();
    Node* screen = listening("screen", &log, true);
    scene->addChild(screen, 0);
    Node* popup = listening("popup", &log, false);  // hears, does not take
    scene->addChild(popup, 10);
    Node* close = listening("close", &log, true);
    popup->addChild(close);
    // Added last, but z -1 puts it first in drawing order: behind, screen, popup, close. Keys are
    // offered in the reverse.
    Node* behind = listening("behind", &log, true);
    scene->addChild(behind, -1);
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();

    EXPECT_TRUE(events->keyPressed(KeyCode::Back));
    EXPECT_EQ(log, (Log{"close back"})) << "the popup's child, drawn last, hears first";

    log.clear();
    close->setVisible(false);
    EXPECT_TRUE(events->keyPressed(KeyCode::Enter));
    // The hidden close is skipped, popup hears but does not take, and screen takes the key before
    // it gets to behind.
    EXPECT_EQ(log, (Log{"popup other", "screen other"}));

    log.clear();
    popup->removeFromParent();  // the popup and its close button go
    screen->setVisible(false);
    EXPECT_TRUE(events->keyPressed(KeyCode::Back));
    EXPECT_EQ(log, (Log{"behind back"}));

    log.clear();
    behind->removeFromParent();
    // The screen still has its listener but is hidden, so the walk skips it and keyPressed returns
    // false.
    EXPECT_FALSE(events->keyPressed(KeyCode::Back)) << "nobody left to take it";
    EXPECT_TRUE(log.empty());
}

TEST_F(KeyTest, AHandlerMayRemoveItsOwnNode) {
    SceneTester tester;
    tester.run(Scene::create());
    Log log;
    Node* screen = listening("screen", &log, true);
    tester.scene()->addChild(screen);
    Node* popup = Node::create();
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [popup](KeyCode) {
        // The dispatcher holds the node and a copy of the handler during the call, so both survive
        // this removal until the handler has returned.
        popup->removeFromParent();
        return true;
    };
    // Attached before the node is in the scene; it hears keys once the node is running.
    popup->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, popup);
    tester.scene()->addChild(popup, 5);
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    EXPECT_TRUE(events->keyPressed(KeyCode::Back));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(events->keyPressed(KeyCode::Back));
    EXPECT_EQ(log, (Log{"screen back"})) << "the popup closed with the first";
}

TEST_F(KeyTest, TheTextInputTargetTakesTextAndKeysWhileItIsThere) {
    SceneTester tester;
    tester.run(Scene::create());
    Log log, fieldLog;
    tester.scene()->addChild(listening("screen", &log, true));
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    std::vector<bool> keyboard;
    events->setTextInputHandler([&](bool taking) { keyboard.push_back(taking); });
    EXPECT_EQ(keyboard, (std::vector<bool>{false})) << "told at once";

    events->insertText("lost");
    EXPECT_TRUE(fieldLog.empty()) << "no target, no text";
    // Both live on the stack and the dispatcher does not own them, so neither may still be the
    // target when the test ends; the back key below clears the second.
    Field first(&fieldLog), second(&fieldLog);
    events->setTextInputTarget(&first);
    EXPECT_EQ(keyboard, (std::vector<bool>{false, true}));
    events->setComposition("de");
    events->insertText("del");
    EXPECT_TRUE(events->keyPressed(KeyCode::Backspace));
    EXPECT_TRUE(events->keyPressed(KeyCode::Enter));
    EXPECT_EQ(fieldLog, (Log{"compose de", "text del", "delete", "return"}));
    EXPECT_TRUE(log.empty()) << "keys of the typing reach no listener";

    fieldLog.clear();
    events->setTextInputTarget(&second);
    EXPECT_EQ(fieldLog, (Log{"close"})) << "the first stops taking text";
    EXPECT_EQ(events->getTextInputTarget(), &second);
    // Going from one target to another is no change in whether text is taken, so no third entry
    // appears.
    EXPECT_EQ(keyboard, (std::vector<bool>{false, true})) << "the keyboard stays open";

    fieldLog.clear();
    EXPECT_TRUE(events->keyPressed(KeyCode::Back));
    EXPECT_EQ(fieldLog, (Log{"close"})) << "the back key ends the editing first";
    EXPECT_EQ(events->getTextInputTarget(), nullptr);
    // The false comes from the field's own closeKeyboard, which calls clearTextInputTarget.
    EXPECT_EQ(keyboard, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(events->keyPressed(KeyCode::Back));
    EXPECT_EQ(log, (Log{"screen back"})) << "then it reaches the screen";
    events->clearTextInputTarget(&first);  // not the target: nothing
    EXPECT_EQ(keyboard.size(), 3u);
    // The handler refers to the local keyboard vector, so it is dropped before that vector goes
    // away.
    events->setTextInputHandler(nullptr);
}

}  // namespace
}  // namespace engine
