// Actions: exact durations and end values, time carried from one part of a sequence into the
// next, repeats that catch up in a long frame, eases, splines, jumps and frame animations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

// A node standing in for a progress bar and an animated sprite.
struct Probe : Node {
    // The table cases write this field directly to give a start value and read it back as the end
    // value, so it must stay the plain number last passed to setPercentage.
    float percentage = 0;
    // Grows by one entry for each call of setSpriteFrameByName, so a frame shown twice, skipped or
    // out of order shows up in a comparison.
    std::vector<std::string> frames;
    void setPercentage(float p) override { percentage = p; }
    float getPercentage() const override { return percentage; }
    void setSpriteFrameByName(const std::string& name) override { frames.push_back(name); }
};

// Fixture with one Probe in a running scene. A test starts actions on the node, steps time with
// frames(), then reads the node's values and the number of actions left on it. The test picks the
// dt of every frame, so expected values can be worked out by hand.
class ActionTest : public EngineTest {
protected:
    // The scene has to be running before the node is added, because getRunningScene() supplies the
    // parent.
    void SetUp() override {
        EngineTest::SetUp();
        Director::getInstance()->runWithScene(Scene::create());
        node_ = makeAutoreleased<Probe>();
        Director::getInstance()->getRunningScene()->addChild(node_);
    }
    void TearDown() override {
        // Cleared before the base tear-down, so the fixture keeps no pointer to a node that may go
        // away with the scene.
        node_ = nullptr;
        EngineTest::TearDown();
    }
    // Calls the director's main loop directly, once per frame. A count of 0 runs nothing, which
    // the cases that end in their very first frame rely on.
    void frames(int count, float dt) {
        for (int i = 0; i < count; ++i) Director::getInstance()->mainLoop(dt);
    }
    std::size_t running() const { return node_->getNumberOfRunningActions(); }

    Probe* node_ = nullptr;
};

// The popup entrance: a 0.3 s fade, then the scale chain 1.1 (0.15 s), 0.95 (0.1 s), 1.0 (0.1 s).
Sequence* popIn() {
    // The nullptr ends the variable argument list. No start scale is given: the first ScaleTo
    // begins from whatever scale the node has, so the tests set it to 0 beforehand.
    return Sequence::create(FadeIn::create(0.3f), ScaleTo::create(0.15f, 1.1f),
                            ScaleTo::create(0.1f, 0.95f), ScaleTo::create(0.1f, 1.0f), nullptr);
}

// Plays the same 0.65 s sequence at five frame lengths and checks both sides of its end: still
// running one frame before, gone one frame later.
TEST_F(ActionTest, ASequenceEndsExactlyAtTheSumOfItsPartsWithExactEndValues) {
    struct Case {
        const char* what;
        float dt;
        int framesBeforeEnd;  // frames after which it must still run
    };
    // The counts follow from 0.65 s and dt. At 60 fps, 39 frames make 0.65 s, so after 38 it must
    // still run. At 7 fps, 4 frames make 0.571 s and the fifth passes the end at 0.714 s.
    const std::vector<Case> cases = {
        {"60 fps", 1.0f / 60, 38},   {"30 fps", 1.0f / 30, 19},      {"7 fps", 1.0f / 7, 4},
        {"one long frame", 1.0f, 0}, {"frames of 0.65 s", 0.65f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left opacity 255 and scale 1, so without this reset a sequence that
        // did nothing would pass.
        node_->setOpacity(0);
        node_->setScale(0);
        node_->runAction(popIn());
        frames(c.framesBeforeEnd, c.dt);
        EXPECT_EQ(running(), 1u);
        frames(1, c.dt);
        EXPECT_EQ(running(), 0u);
        // Compared exactly: a frame that overshoots, such as 1 s for a 0.65 s sequence, must still
        // leave the targets themselves and not a value near them.
        EXPECT_EQ(node_->getOpacity(), 255);
        EXPECT_EQ(node_->getScaleX(), 1.0f);
        EXPECT_EQ(node_->getScaleY(), 1.0f);
    }
}

// The parts end at 0.3, 0.45, 0.55 and 0.65 s. Steps of 0.2 s hit none of these, so each later
// check depends on the remainder being handed on.
TEST_F(ActionTest, TimeLeftOverByOnePartCarriesIntoTheNext) {
    node_->setOpacity(0);
    node_->setScale(0);
    node_->runAction(popIn());
    frames(1, 0.2f);
    // 0.2 s of the 0.3 s fade gives 255 * 2 / 3 = 170. The scale chain has not had its turn yet
    // and stays at 0.
    EXPECT_EQ(node_->getOpacity(), 170);
    EXPECT_EQ(node_->getScaleX(), 0.0f);
    frames(1, 0.2f);  // 0.4 s: fade done, 0.1 s into the 0.15 s scale to 1.1
    EXPECT_EQ(node_->getOpacity(), 255);
    EXPECT_NEAR(node_->getScaleX(), 1.1f * 2 / 3, 1e-5);
    frames(1, 0.2f);  // 0.6 s: 1.1 and 0.95 reached, half way to 1.0
    // The last part starts at 0.3 + 0.15 + 0.1 = 0.55 s, so 0.05 s of its 0.1 s has passed: 0.95 +
    // 0.05 / 2 = 0.975.
    EXPECT_NEAR(node_->getScaleX(), 0.975f, 1e-5);
    frames(1, 0.2f);
    EXPECT_EQ(node_->getScaleX(), 1.0f);
    EXPECT_EQ(running(), 0u);
}

// Table-driven: each row prepares the node, makes an action and checks the end state. The loop
// below derives the frame count from the action's own getDuration(), so a row needs no timing of
// its own.
TEST_F(ActionTest, EachActionTakesItsDurationAndLandsOnItsEndValue) {
    struct Case {
        const char* what;
        std::function<void(Probe*)> prepare;
        std::function<FiniteTimeAction*()> make;
        std::function<void(Probe*)> checkEnd;
    };
    auto none = [](Probe*) {};
    const std::vector<Case> cases = {
        {"MoveTo", none,
         [] {
             // Neither 0.3 nor -7.1 has an exact binary form and the check is exact, so the last
             // step has to land on the target itself rather than on a sum of small steps.
             return MoveTo::create(0.5f, {0.3f, -7.1f});
         },
         [](Probe* n) { EXPECT_EQ(n->getPosition(), Vec2(0.3f, -7.1f)); }},
        {"MoveBy", [](Probe* n) { n->setPosition(10, 10); },
         [] {
             // The offset is added to the prepared start (10, 10): 10 + 5 = 15 and 10 - 20 = -10.
             return MoveBy::create(0.5f, {5, -20});
         },
         [](Probe* n) { EXPECT_EQ(n->getPosition(), Vec2(15, -10)); }},
        {"ScaleTo uniform", none, [] { return ScaleTo::create(0.25f, 0.8f); },
         [](Probe* n) {
             EXPECT_EQ(n->getScaleX(), 0.8f);
             EXPECT_EQ(n->getScaleY(), 0.8f);
         }},
        {"ScaleTo per axis", none, [] { return ScaleTo::create(0.25f, -1.0f, 2.0f); },
         [](Probe* n) {
             EXPECT_EQ(n->getScaleX(), -1.0f);
             EXPECT_EQ(n->getScaleY(), 2.0f);
         }},
        {"ScaleBy", [](Probe* n) { n->setScale(2, 3); },
         [] { return ScaleBy::create(0.25f, 0.5f, 2.0f); },
         [](Probe* n) {
             // The factors multiply the prepared scale (2, 3): 2 * 0.5 = 1 and 3 * 2 = 6.
             EXPECT_EQ(n->getScaleX(), 1.0f);
             EXPECT_EQ(n->getScaleY(), 6.0f);
         }},
        {"FadeIn", [](Probe* n) { n->setOpacity(0); }, [] { return FadeIn::create(0.3f); },
         [](Probe* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"FadeOut", none, [] { return FadeOut::create(0.3f); },
         [](Probe* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"FadeTo", none, [] { return FadeTo::create(0.3f, 127); },
         [](Probe* n) { EXPECT_EQ(n->getOpacity(), 127); }},
        {"TintTo", none, [] { return TintTo::create(1.5f, 255, 128, 128); },
         [](Probe* n) { EXPECT_EQ(n->getColor(), Color3B(255, 128, 128)); }},
        {"RotateTo", [](Probe* n) { n->setRotation(350); },
         [] { return RotateTo::create(0.5f, 10); },
         [](Probe* n) { EXPECT_EQ(n->getRotation(), 10); }},
        {"RotateBy", none, [] { return RotateBy::create(0.5f, 720); },
         [](Probe* n) { EXPECT_EQ(n->getRotation(), 720); }},
        {"JumpTo", none,
         [] {
             // Three hops of height 50 in 0.6 s. The end check wants y back at exactly 0, so no
             // remainder of the last hop may stay.
             return JumpTo::create(0.6f, {100, 0}, 50, 3);
         },
         [](Probe* n) { EXPECT_EQ(n->getPosition(), Vec2(100, 0)); }},
        {"JumpBy", [](Probe* n) { n->setPosition(1, 1); },
         [] {
             return JumpBy::create(0.6f, {10, 10}, 50, 2);
         },
         [](Probe* n) { EXPECT_EQ(n->getPosition(), Vec2(11, 11)); }},
        {"CardinalSplineTo", none,
         [] {
             return CardinalSplineTo::create(1.0f, {{0, 0}, {50, 80}, {120, 10}}, 0.2f);
         },
         [](Probe* n) { EXPECT_EQ(n->getPosition(), Vec2(120, 10)); }},
        {"ProgressTo", [](Probe* n) { n->percentage = 20; },
         [] { return ProgressTo::create(1.0f, 80); },
         [](Probe* n) { EXPECT_EQ(n->percentage, 80); }},
        {"DelayTime", none, [] { return DelayTime::create(5.0f); }, none},
        {"Spawn lasts as long as its longest part", none,
         [] {
             // The move is over after 0.2 s and must hold (5, 5) while the fade goes on. The spawn
             // counts as running for 0.7 s, which is 42 frames.
             return Spawn::create(MoveTo::create(0.2f, {5, 5}), FadeOut::create(0.7f), nullptr);
         },
         [](Probe* n) {
             EXPECT_EQ(n->getPosition(), Vec2(5, 5));
             EXPECT_EQ(n->getOpacity(), 0);
         }},
        {"Repeat", none,
         [] {
             // Four rounds of 0.25 s give a duration of 1 s, and each round moves on from where
             // the last one stopped, so x ends at 4.
             return Repeat::create(MoveBy::create(0.25f, {1, 0}), 4);
         },
         [](Probe* n) { EXPECT_EQ(n->getPositionX(), 4); }},
        {"ease back out", none,
         [] {
             // This curve passes 100 on its way, yet the last frame has to settle on 100 exactly.
             return EaseBackOut::create(MoveTo::create(0.5f, {100, 0}));
         },
         [](Probe* n) { EXPECT_EQ(n->getPositionX(), 100); }},
        {"ease elastic out", none,
         [] { return EaseElasticOut::create(ScaleTo::create(0.5f, 1.0f), 0.3f); },
         [](Probe* n) { EXPECT_EQ(n->getScaleX(), 1.0f); }},
    };
    const float dt = 1.0f / 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from the same neutral state; only then does prepare change what that
        // row needs, so the order of the two matters.
        node_->stopAllActions();
        node_->setPosition(0, 0);
        node_->setScale(1);
        node_->setRotation(0);
        node_->setOpacity(255);
        node_->setColor(Color3B::WHITE);
        c.prepare(node_);
        FiniteTimeAction* action = c.make();
        // Adding 0.5 rounds to the nearest whole frame. Plain truncation would lose a frame
        // whenever the float product fell just below a whole number.
        const int total = static_cast<int>(action->getDuration() * 60 + 0.5f);
        node_->runAction(action);
        frames(total - 1, dt);
        EXPECT_EQ(running(), 1u) << "finished early";
        frames(1, dt);
        EXPECT_EQ(running(), 0u) << "still running after its duration";
        c.checkEnd(node_);
    }
}

TEST_F(ActionTest, InBetweenValuesFollowTheirCurves) {
    // Half way round the short way from 350 to 10 degrees is 360.
    node_->setRotation(350);
    // The short way from 350 to 10 goes up by 20 degrees, so the angle passes 360 instead of
    // falling back through 180.
    node_->runAction(RotateTo::create(1, 10));
    frames(1, 0.5f);
    EXPECT_NEAR(node_->getRotation(), 360, 1e-4);
    node_->stopAllActions();

    // Each of two hops peaks at its height half way through it.
    node_->setPosition(0, 0);
    // Two hops in 1 s last 0.5 s each. At 0.25 s the first is at its peak, a quarter of the way
    // along: (25, 40). At 0.5 s it touches down at (50, 0).
    node_->runAction(JumpBy::create(1, {100, 0}, 40, 2));
    frames(1, 0.25f);
    EXPECT_TRUE(node_->getPosition().fuzzyEquals({25, 40}, 1e-4f));
    frames(1, 0.25f);
    EXPECT_TRUE(node_->getPosition().fuzzyEquals({50, 0}, 1e-4f));
    node_->stopAllActions();

    // The spline passes through its control points.
    std::vector<Vec2> points{{0, 0}, {50, 80}, {120, 10}};
    // Three points make two segments, so 0.5 falls on the middle point and 0.25 is half way along
    // the first segment. The straight midpoint there is (25, 40), which only the curve with
    // tension 1 may meet.
    EXPECT_TRUE(CardinalSplineTo::pointAt(points, 0.2f, 0.5f).fuzzyEquals({50, 80}, 1e-4f));
    EXPECT_FALSE(CardinalSplineTo::pointAt(points, 0.2f, 0.25f).fuzzyEquals({25, 40}, 1.0f))
        << "curved, not straight";
    EXPECT_TRUE(CardinalSplineTo::pointAt(points, 1.0f, 0.25f).fuzzyEquals({25, 40}, 1e-4f))
        << "tension 1 is a straight line";
}

// Each ease wraps the same 1 s move from x = 0 to 100, so x reads directly as the eased progress
// in percent.
TEST_F(ActionTest, EasesShapeTheClockAndBackAndElasticSwingPastTheEnds) {
    struct Case {
        const char* what;
        std::function<ActionInterval*(ActionInterval*)> wrap;
        float minimum, maximum;  // of x over the run, moving 0 -> 100
        // Examples: ease out with rate 2 takes the square root, 0.25 ^ 0.5 = 0.5, so x is 50. Ease
        // in/out with rate 2 gives 0.5 * (2 * 0.25) ^ 2 = 0.125, so x is 12.5.
        float atQuarter;
    };
    const std::vector<Case> cases = {
        {"back out overshoots", [](ActionInterval* a) { return EaseBackOut::create(a); }, 0, 110,
         81.74f},
        {"back in swings back first", [](ActionInterval* a) { return EaseBackIn::create(a); },
         -10.0f, 100, -6.41f},
        {"elastic out rings past the end",
         [](ActionInterval* a) { return EaseElasticOut::create(a, 0.3f); }, 0, 137.1f, 91.16f},
        {"ease out with rate is fast first",
         [](ActionInterval* a) { return EaseOut::create(a, 2); }, 0, 100, 50},
        {"ease in/out is slow at both ends",
         [](ActionInterval* a) { return EaseInOut::create(a, 2); }, 0, 100, 12.5f},
        {"sine out", [](ActionInterval* a) { return EaseSineOut::create(a); }, 0, 100, 38.27f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        node_->setPosition(0, 0);
        node_->runAction(c.wrap(MoveTo::create(1, {100, 0})));
        // Both start at 0, the x before the first frame, so a curve that never goes below its
        // start reports a minimum of 0.
        float low = 0, high = 0;
        for (int i = 1; i <= 100; ++i) {
            frames(1, 0.01f);
            low = std::min(low, node_->getPositionX());
            high = std::max(high, node_->getPositionX());
            // Frame 25 of 0.01 s is the quarter point of the 1 s move.
            if (i == 25) {
                EXPECT_NEAR(node_->getPositionX(), c.atQuarter, 0.1);
            }
        }
        // The extremes are sampled once per 0.01 s and can miss the true peak slightly, hence the
        // wider tolerance.
        EXPECT_NEAR(low, c.minimum, 0.5);
        EXPECT_NEAR(high, c.maximum, 0.5);
        EXPECT_EQ(node_->getPositionX(), 100);
    }
}

TEST_F(ActionTest, RepeatsCatchUpInsideOneLongFrame) {
    int calls = 0;
    node_->runAction(Repeat::create(Sequence::create(MoveBy::create(0.5f, {10, 0}),
                                                     CallFunc::create([&] { ++calls; }), nullptr),
                                    3));
    // All three rounds take 1.5 s, so one 10 s frame must play each move and each callback, and
    // then finish the action.
    frames(1, 10);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(node_->getPositionX(), 30);

    int ticks = 0;
    node_->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++ticks; }), nullptr)));
    // 2 s hold four rounds of 0.5 s, so four ticks fall into this one frame. The 60 short frames
    // after it add one more second and two more ticks.
    frames(1, 2.0f);
    EXPECT_EQ(ticks, 4);
    frames(60, 1.0f / 60);
    EXPECT_EQ(ticks, 6);
    // The finished Repeat is gone; the one action left is the endless one.
    EXPECT_EQ(running(), 1u);
}

// One round is tint to a, hold, tint to b, hold: 1.5 + 0.5 + 1.5 + 0.5 = 4 s. With this count the
// whole action lasts about 17 billion seconds, where neighbouring floats are 1024 s apart, so a
// position kept as a float share of that total could not place a 1.5 s tint.
TEST_F(ActionTest, AnEndlessColourPulseKeepsItsTimingAfterDaysOfRunning) {
    const Color3B a(255, 128, 128), b(128, 128, 255);
    // Starting at b makes the first round like the later ones, which begin with the colour the
    // previous round ended on.
    node_->setColor(b);
    node_->runAction(
        Repeat::create(Sequence::create(TintTo::create(1.5f, a), DelayTime::create(0.5f),
                                        TintTo::create(1.5f, b), DelayTime::create(0.5f), nullptr),
                       4294967294u));
    frames(1, 400000);  // a hundred thousand rounds of four seconds
    frames(1, 1.5f);
    EXPECT_EQ(node_->getColor(), a);
    frames(1, 0.5f);
    EXPECT_EQ(node_->getColor(), a);
    // Half way through the 1.5 s tint from a to b: red and blue both pass 191.5, which rounds to
    // 192, while green is 128 in both colours.
    frames(1, 0.75f);
    EXPECT_EQ(node_->getColor(), Color3B(192, 128, 192));
}

TEST_F(ActionTest, AnimateShowsEachFrameOnceAtItsTimeAndLoops) {
    // Three frames of 0.1 s played twice last 0.6 s, with a change at each multiple of 0.1 s from
    // 0 to 0.5.
    node_->runAction(Animate::create(Animation::create({"a.png", "b.png", "c.png"}, 0.1f, 2)));
    frames(1, 0.05f);
    EXPECT_EQ(node_->frames, (std::vector<std::string>{"a.png"}));
    frames(1, 0.05f);
    EXPECT_EQ(node_->frames, (std::vector<std::string>{"a.png", "b.png"}));
    frames(1, 0.25f);  // 0.35 s: c, then the second loop's a, both shown in passing
    EXPECT_EQ(node_->frames, (std::vector<std::string>{"a.png", "b.png", "c.png", "a.png"}));
    // At 0.55 s the last picture is already up but has not had its full 0.1 s, so the action still
    // counts as running until 0.6 s.
    frames(1, 0.2f);
    EXPECT_EQ(node_->frames,
              (std::vector<std::string>{"a.png", "b.png", "c.png", "a.png", "b.png", "c.png"}));
    EXPECT_EQ(running(), 1u);
    frames(1, 0.05f);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(node_->frames.size(), 6u);
}

TEST_F(ActionTest, InstantActionsInASequenceActOnceInOrder) {
    std::vector<std::string> log;
    node_->setVisible(false);
    // Show and the first callback take no time and run in the first frame. Place, Hide and the
    // second callback wait for the 0.2 s delay.
    node_->runAction(Sequence::create(
        Show::create(),
        CallFunc::create([&] { log.push_back(node_->isVisible() ? "shown" : "?"); }),
        DelayTime::create(0.2f), Place::create({7, 8}), Hide::create(),
        CallFuncN::create([&](Node* n) { log.push_back(n == node_ ? "me" : "?"); }), nullptr));
    frames(1, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"shown"}));
    // Runs well past the end, so a callback fired twice would add an extra entry to the log.
    frames(5, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"shown", "me"}));
    EXPECT_FALSE(node_->isVisible());
    EXPECT_EQ(node_->getPosition(), Vec2(7, 8));
}

}  // namespace
}  // namespace engine
