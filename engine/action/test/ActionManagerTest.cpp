// The action manager: stopping by action, tag and target; pausing with the target; actions that
// remove their own node; actions started by a scheduled callback.
#include "engine/action/ActionManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/action/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

// A node that says when it dies.
struct Watched : Node {
    // The destructor writes through this pointer, so the flag has to outlive the node; with null,
    // nothing is reported.
    bool* destroyed = nullptr;
    ~Watched() override {
        if (destroyed) *destroyed = true;
    }
};

class ActionManagerTest : public EngineTest {
protected:
    // The base set-up runs first. The scene is made the running one here, so a node added to it in
    // a test gets its actions stepped at once.
    void SetUp() override {
        EngineTest::SetUp();
        scene_ = Scene::create();
        Director::getInstance()->runWithScene(scene_);
    }
    // Drives the director's loop directly. The tests mix counts and steps to reach a moment: 30
    // frames of 1/60 are half a second, while one frame of 1.0 makes everything within a second
    // due together.
    void frames(int count, float dt) {
        for (int i = 0; i < count; ++i) Director::getInstance()->mainLoop(dt);
    }
    // A node on stage whose only holder is the scene.
    Watched* watchedOnStage(bool* destroyed) {
        auto* node = makeAutoreleased<Watched>();
        node->destroyed = destroyed;
        scene_->addChild(node);
        // Clearing the pool drops the reference that makeAutoreleased left there. Without this the
        // node would survive its removal from the scene, and the tests that read `destroyed` right
        // afterwards would fail. The returned pointer is valid only while something still holds
        // the node.
        AutoreleasePool::current().clear();
        return node;
    }

    Scene* scene_ = nullptr;
};

TEST_F(ActionManagerTest, StopsOneActionByTagOrAll) {
    Node* node = Node::create();
    scene_->addChild(node);
    Action* move = node->runAction(MoveBy::create(1, {100, 0}));
    Action* fade = FadeOut::create(1);
    fade->setTag(7);
    node->runAction(fade);
    // The RefPtr keeps the action alive past stopAllActions, so that its target can still be read
    // at the end of the test.
    RefPtr<Action> scale = node->runAction(ScaleTo::create(1, 2));  // looked at after it stops
    EXPECT_EQ(node->getNumberOfRunningActions(), 3u);
    EXPECT_EQ(node->getActionByTag(7), fade);

    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    node->stopAction(move);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    frames(30, 1.0f / 60);
    // The move and the fade were stopped before any frame ran, so position and opacity keep their
    // starting values. Only the scaling advances: half of its one second takes it from 1 to 1.5.
    EXPECT_EQ(node->getPositionX(), 0);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_NEAR(node->getScaleX(), 1.5f, 1e-4);
    EXPECT_EQ(scale->getTarget(), node);

    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // A stopped action forgets its target, which is also how Sequence::advanceTo notices that it
    // was stopped from inside one of its parts.
    EXPECT_EQ(scale->getTarget(), nullptr);
}

TEST_F(ActionManagerTest, ActionsWaitForTheirNodeToRunAndPauseWhenItLeaves) {
    // Held here because the node spends part of the test outside the scene, with no parent to keep
    // it.
    RefPtr<Node> node = Node::create();
    node->runAction(MoveBy::create(1, {60, 0}));
    frames(30, 1.0f / 60);
    EXPECT_EQ(node->getPositionX(), 0) << "not running yet";
    scene_->addChild(node);
    frames(30, 1.0f / 60);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    // Passing false removes the node without cleanup, so its action is kept and merely waits. It
    // has covered 30 of 60 by now and must not move until the node is back.
    scene_->removeChild(node, false);
    frames(30, 1.0f / 60);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    scene_->addChild(node);
    frames(30, 1.0f / 60);
    // An exact comparison, unlike the one halfway: a finished action has to land on its end value,
    // with no rounding left over from the frames.
    EXPECT_EQ(node->getPositionX(), 60);
}

TEST_F(ActionManagerTest, ANodePausedByHandBeforeItHadActionsKeepsThemPaused) {
    Node* node = Node::create();
    scene_->addChild(node);
    // The pause comes before the node has any action or schedule, so it must be remembered and
    // applied to both when they are added later.
    node->pause();
    node->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    int ticks = 0;
    node->schedule([&](float) { ++ticks; }, 0.1f, "tick");
    frames(60, 1.0f / 60);
    EXPECT_EQ(node->getPositionX(), 0) << "the action ran on a paused node";
    EXPECT_EQ(ticks, 0);
    ActionManager* actions = Director::getInstance()->getActionManager();
    EXPECT_TRUE(actions->isTargetPaused(node));
    EXPECT_TRUE(Director::getInstance()->getScheduler()->isTargetPaused(node));

    node->resume();
    EXPECT_FALSE(actions->isTargetPaused(node));
    frames(60, 1.0f / 60);
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
    // Paused time is not made up for: only the 60 frames after resume count, and one second at 0.1
    // s intervals gives 10 ticks.
    EXPECT_EQ(ticks, 10);
}

TEST_F(ActionManagerTest, PausingThroughTheActionManagerPausesTheSchedulesToo) {
    Node* node = Node::create();
    scene_->addChild(node);
    int ticks = 0;
    node->schedule([&](float) { ++ticks; }, 0.1f, "tick");
    node->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    Director::getInstance()->getActionManager()->pauseTarget(node);
    frames(30, 1.0f / 60);
    EXPECT_EQ(node->getPositionX(), 0);
    EXPECT_EQ(ticks, 0) << "one pause for both";
    // This takes away the node's last action. The pause has to survive that, or the schedule would
    // start ticking again.
    node->stopAllActions();
    EXPECT_TRUE(Director::getInstance()->getScheduler()->isTargetPaused(node))
        << "stopping the actions is no resume";
}

TEST_F(ActionManagerTest, RemovingANodeWithCleanupStopsWhatItWasRunning) {
    bool destroyed = false;
    Watched* node = watchedOnStage(&destroyed);
    int calls = 0;
    node->runAction(
        Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; }), nullptr));
    // Ten frames are about 0.17 s, well short of the 0.5 s delay, so the call-back is still
    // pending when the node goes.
    frames(10, 1.0f / 60);
    // Cleanup is the default and the scene holds the last reference, so the node dies inside this
    // call and `node` must not be used again. The 60 frames that follow run past the moment the
    // call-back would have been due.
    node->removeFromParent();
    EXPECT_TRUE(destroyed);
    frames(60, 1.0f / 60);
    EXPECT_EQ(calls, 0);
}

TEST_F(ActionManagerTest, RemoveSelfEndsTheSequenceAndFreesTheNode) {
    bool destroyed = false;
    Watched* node = watchedOnStage(&destroyed);
    int after = 0;
    node->runAction(Sequence::create(MoveBy::create(0.1f, {1, 0}), RemoveSelf::create(),
                                     CallFunc::create([&] { ++after; }), nullptr));
    // All parts run in one pass of Sequence::advanceTo: the move ends at 0.1 s, then RemoveSelf
    // starts and finishes. Its cleanup stops the sequence and clears the target, so the loop
    // returns before it reaches the CallFunc.
    frames(1, 1.0f);  // the whole sequence is due in this frame
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(after, 0) << "nothing runs after the node removed itself with cleanup";
    EXPECT_EQ(scene_->getChildrenCount(), 0u);
}

TEST_F(ActionManagerTest, ACallbackThatRemovesItsOwnNodeCanStillUseIt) {
    bool destroyed = false;
    Watched* node = watchedOnStage(&destroyed);
    bool wasAlive = false;
    node->runAction(Sequence::create(
        DelayTime::create(0.2f), CallFunc::create([&, node] {
            // The scene lets go of the node here, yet the node has to live until the call-back
            // returns, since the lines below still use it.
            node->removeFromParent();
            wasAlive = !destroyed;
            node->setName("closing");             // a use after free if the node were already gone
            node->runAction(FadeOut::create(1));  // on a node that is about to die
        }),
        nullptr));
    frames(20, 1.0f / 60);
    EXPECT_TRUE(wasAlive);
    EXPECT_TRUE(destroyed);
    // The fade added during removal must not linger in the manager, where it would refer to a dead
    // node.
    EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, AnActionCanStopAnotherOfItsNode) {
    Node* node = Node::create();
    scene_->addChild(node);
    // The plain pointer is enough: the move lasts 1 s and is still running when the call-back uses
    // it at 0.5 s.
    Action* move = node->runAction(MoveBy::create(1, {100, 0}));
    node->runAction(Sequence::create(DelayTime::create(0.5f),
                                     CallFunc::create([&] { node->stopAction(move); }), nullptr));
    frames(60, 1.0f / 60);
    // One frame moves the node by 100/60, about 1.7, so a tolerance of 2 allows for the stop
    // falling one frame to either side of the halfway point.
    EXPECT_NEAR(node->getPositionX(), 50, 2);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, AnActionStartedByAScheduledCallbackLastsItsFullTime) {
    Node* node = Node::create();
    scene_->addChild(node);
    node->scheduleOnce(
        [node](float) {
            node->runAction(MoveBy::create(1, {60, 0}));
        },
        1.0f, "start");
    frames(60, 1.0f / 60);  // the callback runs in the 60th frame
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    // The action gets no time from the frame that started it; otherwise it would already stand at
    // 1 and finish a frame early.
    EXPECT_EQ(node->getPositionX(), 0);
    // After 59 frames the move has had 59/60 s and must still be running; the 60th completes it
    // exactly.
    frames(59, 1.0f / 60);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    frames(1, 1.0f / 60);
    EXPECT_EQ(node->getPositionX(), 60);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

}  // namespace
}  // namespace engine
