// The player without a finger on the headless backend: it takes a route's steps in order, each
// once it has been ready for its settling time, numbers its screenshots and asks for each before
// the step acts, skips a step the game has gone past, answers the rating prompt LATER, and ends
// the program at the route's end, or soon after an alert it does not expect, saying why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "game/app/GamePlayer.h"
#include "game/common/Common.h"
#include "game/testing/ScreenTest.h"

namespace {

// The player acts on the game only through the hooks: taps go to the tester, and a screenshot
// becomes a Shot record with its virtual time. Tests can therefore check when a picture was asked
// for and what state a popup was in at that moment.
class GamePlayerTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen = show(Common::create());
    }

    // A button on the screen that counts its presses.
    engine::Button* addButton(const std::string& name, int& presses) {
        engine::Button* button =
            Common::createTextButton("images/CommonImages/btn_purple.png", name, 30);
        button->setName(name);
        // The buttons share one spot, so a test hides the one before it adds the next; a tap there
        // is then meant for a single button.
        button->setPosition({480, 320});
        // The counter is held by reference, so the caller's variable has to outlive any press of
        // the button.
        button->addClickEventListener([&presses](engine::Ref*) { ++presses; });
        screen->addChild(button);
        return button;
    }
    GamePlayer::Hooks hooks() {
        GamePlayer::Hooks h;
        h.tap = [this](const engine::Vec2& at) { return tester.tapAt(at); };
        h.screenshot = [this](const std::string& file) {
            Shot shot{file, tester.clock().monotonicSeconds()};
            // Read at the moment of the request, since the popup may have changed or gone by the
            // time the test looks. Without such a node the two values stay at -1.
            if (engine::Node* popup = tester.findByName(watched)) {
                shot.scale = popup->getScale();
                shot.opacity = popup->getDisplayedOpacity();
            }
            shots.push_back(shot);
            // Reports success without writing a picture, so the route goes on.
            return true;
        };
        return h;
    }
    // A step that presses the named button once it is pressable.
    static PlayStep press(const std::string& name, const std::string& shot, double settle) {
        PlayStep step;
        step.what = "the " + name + " button";
        step.screenshot = shot;
        // The button is looked up by name each time, here and again in the act, so a route can
        // name a button that is only added later.
        step.ready = [name](GamePlayer& p) { return p.pressable(name) != nullptr; };
        step.settle = settle;
        step.act = [name](GamePlayer& p) { return p.tap(p.pressable(name)); };
        return step;
    }

    struct Shot {
        std::string file;
        double at;
        // The watched popup's scale and opacity when the picture was asked for.
        float scale = -1;
        int opacity = -1;
    };
    std::string watched = "dialog_frame";
    Common* screen = nullptr;
    std::vector<Shot> shots;
};

TEST_F(GamePlayerTest, TheStepsComeInOrderEachSettledAndShotBeforeItActsAndTheRouteEndsTheRun) {
    int first = 0, second = 0;
    engine::Button* firstButton = addButton("first", first);
    std::vector<PlayStep> route;
    route.push_back(press("first", "one", 0.5));
    PlayStep gonePast;
    gonePast.what = "a screen the game went past";
    // This step can only be left through `passed`, which turns true once the first button has been
    // pressed. If the player waited for `ready` alone, the route would hang here.
    gonePast.ready = [](GamePlayer&) { return false; };
    gonePast.passed = [&first](GamePlayer&) { return first > 0; };
    route.push_back(gonePast);
    // An empty screenshot name asks for no picture and uses up no number, which is why the third
    // step's file is numbered 02.
    route.push_back(press("second", "", 0));
    route.push_back(press("third", "three", 0));

    testing::internal::CaptureStdout();
    // This start time comes from the real clock, while the settling and the shots below are timed
    // on the virtual one.
    GamePlayer player(hooks(), route, "shots", std::chrono::steady_clock::now());
    player.start();
    const double start = tester.clock().monotonicSeconds();
    tester.advance(0.4);
    EXPECT_EQ(first, 0) << "still settling";
    EXPECT_TRUE(shots.empty());
    // Goes frame by frame and stops at the one that asked for the picture, so the next checks see
    // the state between the picture and the tap. Thirty frames bound the loop if no picture comes.
    for (int frame = 0; frame < 30 && shots.empty(); ++frame) tester.frame();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].file, "shots/01-one.png");
    EXPECT_NEAR(shots[0].at - start, 0.5, 0.05);
    EXPECT_EQ(first, 0) << "the picture is drawn before the tap";
    tester.advance(0.1);
    EXPECT_EQ(first, 1);

    // The second button is not there yet: the route waits; when it comes, it is pressed and
    // the third is waited for.
    firstButton->setVisible(false);
    tester.advance(2);
    EXPECT_FALSE(player.finished());
    int third = 0;
    addButton("second", second);
    tester.advance(0.1);
    EXPECT_EQ(second, 1);
    screen->getChildByName("second")->setVisible(false);
    addButton("third", third);
    tester.advance(0.2);
    EXPECT_EQ(third, 1);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1].file, "shots/02-three.png");
    EXPECT_TRUE(player.finished());
    EXPECT_TRUE(player.failure().empty());
    // The route is finished before the program is: the end comes some frames later, so both are
    // checked in turn.
    tester.advance(0.1);
    EXPECT_TRUE(tester.backend().hasEnded()) << "the program ends a few frames after the route";

    const std::string said = testing::internal::GetCapturedStdout();
    const std::size_t one = said.find("ovantis: the first button after ");
    const std::size_t two = said.find("ovantis: the second button after ");
    const std::size_t three = said.find("ovantis: the third button after ");
    ASSERT_NE(one, std::string::npos) << said;
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_NE(said.find("ovantis: screenshot shots/01-one.png"), std::string::npos);
    EXPECT_EQ(said.find("went past"), std::string::npos) << "a passed step says nothing";
}

TEST_F(GamePlayerTest, TheRatingPromptIsAnsweredLaterAndAnyOtherAlertStopsTheRun) {
    int never = 0;
    // No button of this name is added, so the step stays waiting and the player is still in its
    // route when the prompt and the alert appear.
    std::vector<PlayStep> route = {press("never", "never", 0)};
    testing::internal::CaptureStdout();
    GamePlayer player(hooks(), route, "shots", std::chrono::steady_clock::now());
    player.start();

    // Starts as true, so a false afterwards proves that the callback ran and was given the LATER
    // answer.
    bool rated = true;
    screen->showConfirm(
        "Rate this game!", "Are you enjoying Ovantis?\nRate stars or give us a review!", "OK",
        "LATER", [&rated](bool ok) { rated = ok; }, true);
    tester.advance(0.5);
    EXPECT_FALSE(rated) << "LATER";
    EXPECT_EQ(tester.findByName("dialog"), nullptr);
    EXPECT_TRUE(player.failure().empty());

    screen->showAlert("Connection Error!", "Internet connection is constantly\nrequired.", "CLOSE",
                      {}, true, false);
    const double shown = tester.clock().monotonicSeconds();
    // The alert must be noticed but not yet photographed, as its frame has not reached full size
    // after 0.1 s.
    tester.advance(0.1);
    EXPECT_TRUE(shots.empty()) << "the alert is still growing in";
    tester.advance(0.4);
    // The failure text joins title and message, and the line break in the message becomes a space,
    // keeping the reason on one line.
    EXPECT_EQ(player.failure(),
              "the run stopped at the alert \"Connection Error!: Internet connection is "
              "constantly required.\"");
    ASSERT_EQ(shots.size(), 1u);
    // Number 01 also shows that answering the rating prompt took no picture.
    EXPECT_EQ(shots[0].file, "shots/01-alert.png");
    EXPECT_FLOAT_EQ(shots[0].scale, 1) << "shot whole";
    EXPECT_EQ(shots[0].opacity, 255);
    EXPECT_LT(shots[0].at - shown, 0.45) << "as soon as it has grown in";
    EXPECT_NE(tester.findByName("dialog"), nullptr) << "not answered";
    EXPECT_FALSE(tester.backend().hasEnded()) << "its picture is drawn first";
    // Half a second after the alert the program was still running, which leaves frames for drawing
    // the picture; about two seconds more and it has ended, with the route unfinished.
    tester.advance(2.1);
    EXPECT_TRUE(tester.backend().hasEnded());
    EXPECT_FALSE(player.finished());
    EXPECT_EQ(never, 0);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("ovantis: the rating prompt (answered LATER)"), std::string::npos) << said;
    EXPECT_NE(said.find("ovantis: an alert (Connection Error!"), std::string::npos) << said;
}

// A screen's picture waits until its popups have grown in (the lobby's first-run prompt, an
// offer), but a grow-in that never ends holds the run up only so long.
TEST_F(GamePlayerTest, AScreenshotWaitsUntilThePopupsHaveGrownIn) {
    int presses = 0;
    addButton("go", presses);
    engine::Node* panel = engine::Node::create();
    panel->setName("panel");
    screen->addChild(panel);
    Common::popIn(panel);
    // Makes the screenshot hook record this panel's scale and opacity instead of a dialog's.
    watched = "panel";
    // The settling time is 0, so any delay before the picture comes from the panel growing in:
    // between 0.3 and 0.45 s.
    std::vector<PlayStep> route = {press("go", "lobby", 0)};
    testing::internal::CaptureStdout();
    GamePlayer player(hooks(), route, "shots", std::chrono::steady_clock::now());
    player.start();
    const double start = tester.clock().monotonicSeconds();
    tester.advance(1);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FLOAT_EQ(shots[0].scale, 1);
    EXPECT_EQ(shots[0].opacity, 255);
    EXPECT_GT(shots[0].at - start, 0.3);
    EXPECT_LT(shots[0].at - start, 0.45);
    EXPECT_EQ(presses, 1) << "then the step acts";
    // Ends the capture even though the text is not needed, because only one capture of stdout can
    // be active at a time and the next test starts its own.
    testing::internal::GetCapturedStdout();
}

TEST_F(GamePlayerTest, AGrowInThatNeverEndsHoldsTheScreenshotUpOnlySoLong) {
    int again = 0;
    addButton("again", again);
    engine::Node* panel = engine::Node::create();
    screen->addChild(panel);
    // The tag is what marks an action as a grow-in, so an endless rotation carrying it keeps
    // isPoppingIn true for good.
    engine::Action* endless = engine::RepeatForever::create(engine::RotateBy::create(1, 90));
    endless->setTag(Common::kPopInTag);
    panel->runAction(endless);
    std::vector<PlayStep> route = {press("again", "again", 0)};
    testing::internal::CaptureStdout();
    GamePlayer patient(hooks(), route, "shots", std::chrono::steady_clock::now());
    patient.start();
    const double waited = tester.clock().monotonicSeconds();
    // The limit is 1.5 s: nothing may be shot at 1.2 s, and by 1.8 s the picture has been taken
    // and the button pressed although the panel is still turning.
    tester.advance(1.2);
    EXPECT_TRUE(shots.empty());
    EXPECT_TRUE(Common::isPoppingIn(tester.scene()));
    tester.advance(0.6);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NEAR(shots[0].at - waited, 1.5, 0.05);
    EXPECT_EQ(again, 1) << "then the step acts";
    testing::internal::GetCapturedStdout();
}

}  // namespace
