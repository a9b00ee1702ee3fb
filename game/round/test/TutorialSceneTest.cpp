// The tutorial round on the headless backend: the script played by taps from the winning patterns
// to the reward, the cells and buttons that take no touch out of turn, the coins item that pays
// nothing, the power item on 74 and its cool-down, the diagonal after the free change, and the
// finish report whose answer decides "didTutorial" while the lobby follows in every case.
#include <gtest/gtest.h>

#include <set>

#include "engine/service/UserDefault.h"
#include "engine/ui/Button.h"
#include "game/net/EncryptUtil.h"
#include "game/round/TutorialCard.h"
#include "game/round/TutorialScene.h"
#include "game/round/test/RoundTestSupport.h"

namespace {

using roundtest::RoundTest;

// The cells the script points at, by the start layout.
constexpr int kCellOf3 = 2;
// Cells are numbered down the columns, so an index is column * 5 + row: 16 is in column 1, row 3,
// which gives 8. These indexes hold for the start layout; after the card change 16 is in cell 6
// and 64 in cell 24.
constexpr int kCellOf16 = 8;
constexpr int kCellOf56 = 15;
constexpr int kCellOf64 = 23;
constexpr int kCellOf74 = 24;

// The step the script shows (the one run last).
enum Shown {
    // The values follow the order of the script, because playTo() compares them with < to see how
    // far there is to go.
    kPatterns = 0,
    kDaub3 = 1,
    kDaub16 = 2,
    kDaub56 = 3,
    kPowerItem = 4,
    kChange = 5,
    kBingo = 6,
    kPause = 7,
    kCompleted = 8,
};

// Undoes the encoding of a request's parameter: decrypt first, then base64. Everything after the
// key is taken as the value, so the key has to be the last parameter of the URL. A URL without the
// key gives a marker that no payload matches.
std::string payloadOf(const std::string& url, const std::string& key) {
    std::size_t at = url.find(key);
    if (at == std::string::npos) return "<no " + key + ">";
    return EncryptUtil::base64_decode(EncryptUtil::Decrypt(url.substr(at + key.size())));
}

// An accepted finish: the player's record with the 100 coins added.
std::string acceptedFinish(int userId, int coins) {
    // The numbers are sent as JSON strings, and the user id is a parameter so that a test can also
    // build an answer with id 0, which the scene must not accept.
    return R"({"result_packet":{"status":0,"message":""},"user_packet":{"user_id":")" +
           std::to_string(userId) + R"(","level":"1","exp":"0","max_exp":"100","coins":")" +
           std::to_string(coins) + R"(","chips":"50","keys":"5"}})";
}

// Plays the scripted tutorial by taps. start() enters it, followTheArrow() does what the current
// step asks for, and playTo() repeats that up to a wanted step, so a test can begin its own checks
// anywhere in the script.
class TutorialSceneTest : public RoundTest {
protected:
    void SetUp() override {
        RoundTest::SetUp();
        StaticVars::tutorialState = 2;  // card selection's free card led here
    }
    void TearDown() override {
        // The state is static and outlives the test, so it goes back to 0 before the next one
        // starts.
        StaticVars::tutorialState = 0;
        RoundTest::TearDown();
    }

    // The tutorial entered and its first step run.
    TutorialScene* start() {
        // A test may call this more than once; `scene` and `card` then point to the newest
        // tutorial, and pointers to the earlier one must no longer be used.
        scene = show(TutorialScene::create());
        if (!scene) return nullptr;
        card = scene->getCard();
        tester.advance(0.5);
        tester.advance(0.35);  // the patterns popup has grown
        return scene;
    }

    // The scene's counter is already one past the step on show: with the completion popup, step 8,
    // getStep() gives 9.
    int shownStep() const { return scene->getStep() - 1; }
    CellObject* cell(int index) const { return card->getCell(index); }
    // A hidden message box counts as no message, even if its label still holds the text of an
    // earlier step.
    std::string message() const {
        engine::Node* text = tester.findByName("tutorial_message_text");
        return tester.isShown(tester.findByName("tutorial_message")) && text ? text->getString()
                                                                             : "";
    }
    bool arrowShown() const { return tester.isShown(tester.findByName("tutorial_arrow")); }
    bool shadowShown() const { return tester.isShown(tester.findByName("tutorial_shadow")); }
    engine::Vec2 arrowAt() const {
        engine::Node* arrow = tester.findByName("tutorial_arrow");
        // The arrow's position is relative to its parent, so it is turned into world coordinates
        // before it is compared with the centre of a cell or button.
        return arrow->getParent()->convertToWorldSpace(arrow->getPosition());
    }
    engine::Vec2 centreOf(engine::Node* node) const { return engine::SceneTester::centreOf(node); }

    // What a player following the arrow taps at the step shown (null: nothing to tap).
    engine::Node* pointed() const {
        // This is the test's own idea of the script, kept apart from the scene's getAwaitedNode()
        // so that the two can be checked against each other. The pause after the bingo falls to
        // the default and gives null.
        switch (shownStep()) {
            case kPatterns:
                return tester.findByName("continue_button", tester.findByName("tutorial_patterns"));
            case kDaub3:
                return cell(kCellOf3);
            case kDaub16:
                return cell(kCellOf16);
            case kDaub56:
                return cell(kCellOf56);
            case kPowerItem:
                return scene->getPowerButton();
            case kChange:
                return card->getChangeButton();
            case kBingo:
                return card->getBingoButton();
            case kCompleted:
                return tester.findByName("continue_button",
                                         tester.findByName("tutorial_completed"));
            default:
                return nullptr;
        }
    }
    // Does it, or waits out the pause after the bingo. The finish is left to the tests.
    void followTheArrow() {
        engine::Node* target = pointed();
        // Checks at every step played that the scene waits for the very node the test is about to
        // tap, so each test that uses playTo() also covers this.
        EXPECT_EQ(scene->getAwaitedNode(), target) << "step " << shownStep();
        // Tapping CONTINUE here would send the finish request, so the function stops before it.
        if (shownStep() == kCompleted) return;
        if (target)
            tester.tap(target);
        else
            tester.advance(2.0);
        // Part of the timing the tests rely on: after a tap, 0.7 s of the next step have already
        // gone by when this returns.
        tester.advance(0.7);  // the ball's and the gauge's moves are over
    }

    void playTo(int step) {
        // The script goes forward only, so `step` must not lie behind the step on show. From the
        // patterns to the completion takes 8 rounds; the limit of 20 ends the loop if a step gets
        // stuck, and the check after it then fails.
        for (int guard = 0; shownStep() < step && guard < 20; ++guard) followTheArrow();
        ASSERT_EQ(shownStep(), step);
    }

    // Taps every cell but `except`; true when the script or a cell changed.
    bool tapEveryCellBut(int except) {
        // Pass -1 to tap all 25 cells. The statuses are copied before the taps and compared
        // afterwards, together with the step, so a touch that changed a cell without moving the
        // script is noticed too.
        const int before = scene->getStep();
        std::vector<CellStatusType> statuses;
        for (const auto& c : card->getCells()) statuses.push_back(c->getStatus());
        for (int i = 0; i < 25; ++i)
            if (i != except) tester.tap(cell(i));
        tester.advance(0.1);
        bool changed = scene->getStep() != before;
        for (int i = 0; i < 25; ++i) changed |= cell(i)->getStatus() != statuses[i];
        return changed;
    }

    // Every sent finish request's payload.
    std::vector<std::string> finishPayloads() const {
        // Other requests are passed over, and the payloads keep the order of sending, so a request
        // sent twice shows up as two entries.
        std::vector<std::string> found;
        for (const std::string& url : http->getSentUrls())
            if (url.find("/user_new/finishGame?finishInfo=") != std::string::npos)
                found.push_back(payloadOf(url, "?finishInfo="));
        return found;
    }

    // Both are plain pointers that are null until start() has run; the scene tree holds the
    // objects.
    TutorialScene* scene = nullptr;
    TutorialCard* card = nullptr;
};

TEST_F(TutorialSceneTest, TheScriptRunsItsNineStepsEachOnTheActionItPointsAt) {
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(audio->effectPlayCount("sounds/item_drop.mp3"), 1);
    // The sounds are checked before any of them is needed, right after the scene has been entered.
    for (const char* sound : {"sounds/m_3.mp3", "sounds/m_64.mp3", "sounds/card_change.mp3",
                              "sounds/poweritem_use.mp3", "sounds/m_bingo_1.mp3"})
        EXPECT_TRUE(audio->isEffectPreloaded(sound)) << sound;

    // 0: the winning patterns.
    EXPECT_EQ(shownStep(), kPatterns);
    engine::Node* patterns = tester.findByName("tutorial_patterns");
    ASSERT_TRUE(tester.isShown(patterns));
    EXPECT_EQ(patterns->getTag(), TutorialScene::kPatternsTag);
    EXPECT_FLOAT_EQ(patterns->getScaleY(), 1.0f);
    EXPECT_EQ(tester.findByName("popup_title", patterns)->getString(), "13 Ways To Win!");
    EXPECT_EQ(tester.findByName("popup_text", patterns)->getString(), "Winning Patterns");
    EXPECT_TRUE(tester.isShown(tester.findByName("tutorial_patterns_picture")));
    EXPECT_EQ(message(), "");
    EXPECT_FALSE(arrowShown());
    // The cell of 3 is the next one the script asks for, so its staying open shows that the popup
    // holds the touch back.
    tester.tap(cell(kCellOf3));  // the popup is modal
    EXPECT_EQ(cell(kCellOf3)->getStatus(), CellStatusType::Open);

    // 1 to 3: the called number's cell under the shadow's opening, the arrow at its right.
    const struct {
        int step, cellIndex, number;
        const char* text;
    } daubs[] = {
        {kDaub3, kCellOf3, 3, "Daub on the numbers\nas they are called."},
        {kDaub16, kCellOf16, 16,
         "You get bonus items as you daub\non cells with items on them.\nFor now you get extra "
         "coins."},
        {kDaub56, kCellOf56, 56,
         "Every numbers you daub helps you\nfill your Power Item boost meter.\nDaub this to fill "
         "the meter!"},
    };
    // Grows by one for each number called, so its size is also the number of balls the tray must
    // hold: 1, 2, then 3.
    std::vector<int> called;
    for (const auto& d : daubs) {
        SCOPED_TRACE(d.number);
        // Carries out the step before the one being checked: the first pass closes the patterns
        // popup, the second daubs 3 and the third daubs 16. The loop therefore ends with 56 called
        // but not yet daubed, and the call after the loop does that.
        followTheArrow();
        ASSERT_EQ(shownStep(), d.step);
        called.push_back(d.number);
        EXPECT_EQ(scene->getCurrentNumber(), d.number);
        ASSERT_EQ(scene->getTrayBalls().size(), called.size());
        EXPECT_EQ(scene->getTrayBalls().back()->getTag(), d.number);
        EXPECT_EQ(audio->effectPlayCount("sounds/m_" + std::to_string(d.number) + ".mp3"), 1);
        EXPECT_EQ(message(), d.text);
        EXPECT_EQ(cell(d.cellIndex)->getNumber(), d.number);
        EXPECT_TRUE(shadowShown());
        EXPECT_EQ(centreOf(tester.findByName("tutorial_shadow")), centreOf(cell(d.cellIndex)));
        EXPECT_TRUE(arrowShown());
        // To the right of the cell and level with it; the height may differ by up to 1 because of
        // rounding.
        EXPECT_GT(arrowAt().x, centreOf(cell(d.cellIndex)).x);
        EXPECT_NEAR(arrowAt().y, centreOf(cell(d.cellIndex)).y, 1.0f);
        EXPECT_TRUE(cell(d.cellIndex)->isTouchEnabled());
    }
    followTheArrow();
    for (int index : {kCellOf3, kCellOf16, kCellOf56})
        EXPECT_EQ(cell(index)->getStatus(), CellStatusType::Daubed);
    auto* gauge = tester.find<engine::ProgressTimer>("power_gauge");
    ASSERT_NE(gauge, nullptr);
    // The gauge moves to its new value over time. The wait at the end of followTheArrow() lets it
    // arrive, and the tolerance covers the last frame.
    EXPECT_NEAR(gauge->getPercentage(), 100.0f, 0.5f) << "three daubs fill the gauge";

    // 4: the power item, pointed at from its left by the mirrored arrow; nothing is called.
    ASSERT_EQ(shownStep(), kPowerItem);
    EXPECT_EQ(message(),
              "Power Items is ready to use\nevery 3 daubed numbers.\nUse Power Items to "
              "increase\nyour chances of Bingo!");
    EXPECT_FALSE(shadowShown());
    // -1 means that no number is being called. The tray still has the three earlier balls, as this
    // step adds none.
    EXPECT_EQ(scene->getCurrentNumber(), -1);
    EXPECT_EQ(scene->getTrayBalls().size(), 3u);
    EXPECT_EQ(scene->getSelectedItem(), ItemType::SingleCell);
    EXPECT_EQ(tester.findByName("power_title")->getString(), "Single Cell");
    EXPECT_TRUE(tester.isShown(tester.findByName("power_icon")));
    EXPECT_TRUE(scene->getPowerButton()->isTouchEnabled());
    EXPECT_TRUE(arrowShown());
    // A negative horizontal scale flips the picture, since the arrow now stands at the left of its
    // target and has to point right.
    EXPECT_LT(tester.findByName("tutorial_arrow")->getScaleX(), 0.0f) << "mirrored";
    EXPECT_FALSE(tester.isShown(tester.findByName("power_arrow"))) << "one arrow, not two";
    EXPECT_LT(arrowAt().x, centreOf(scene->getPowerButton()).x);

    // 5: 64 is called and the arrow points at the free change.
    followTheArrow();
    ASSERT_EQ(shownStep(), kChange);
    EXPECT_EQ(scene->getCurrentNumber(), 64);
    EXPECT_EQ(scene->getTrayBalls().back()->getTag(), 64);
    // 64 is the last number of the script, so nothing is left to call from here on.
    EXPECT_TRUE(scene->getNumbersToCall().empty());
    EXPECT_EQ(message(),
              "You seems to have no good card\nthis round. You can change your\ncard with Bingo "
              "Chips for better\nchances of getting Bingo instantly!");
    EXPECT_TRUE(card->getChangeButton()->isTouchEnabled());
    // BINGO stays off until the card has been changed, because the start card has no winning
    // pattern.
    EXPECT_FALSE(card->getBingoButton()->isTouchEnabled());
    EXPECT_GT(arrowAt().x, centreOf(card->getChangeButton()).x);

    // 6: after the change, BINGO.
    followTheArrow();
    ASSERT_EQ(shownStep(), kBingo);
    EXPECT_EQ(audio->effectPlayCount("sounds/card_change.mp3"), 1);
    EXPECT_EQ(message(), "You have a Bingo!\nTap Bingo to win this round!");
    EXPECT_TRUE(card->getBingoButton()->isTouchEnabled());
    EXPECT_GT(arrowAt().x, centreOf(card->getBingoButton()).x);

    // 7: the bingo; message and arrow go, and 2 s later the completion.
    followTheArrow();
    EXPECT_TRUE(card->didBingo());
    // Either of two bingo sounds may be played, so the test adds up both counts and asks for
    // exactly one play in total.
    EXPECT_EQ(audio->effectPlayCount("sounds/m_bingo_1.mp3") +
                  audio->effectPlayCount("sounds/m_bingo_2.mp3"),
              1);
    EXPECT_TRUE(tester.isShown(tester.findByName("bingo_text")));
    EXPECT_TRUE(tester.isShown(tester.findByName("didbingo_overlay")));
    EXPECT_FALSE(tester.isShown(card->getBingoButton()));
    EXPECT_FALSE(tester.isShown(card->getChangeButton()));
    ASSERT_EQ(shownStep(), kPause);
    EXPECT_EQ(message(), "");
    EXPECT_FALSE(arrowShown());
    // followTheArrow() had already let 0.7 s pass after the tap on BINGO, so this makes 1.9 s,
    // just short of the 2 s pause. The 0.2 s further down bring it to 2.1 s and past the end.
    tester.advance(1.2);  // 1.9 s after the bingo
    EXPECT_EQ(shownStep(), kPause);
    EXPECT_EQ(tester.findByName("tutorial_completed"), nullptr);
    tester.advance(0.2);

    // 8: the completion popup; nothing has been sent yet.
    ASSERT_EQ(shownStep(), kCompleted);
    engine::Node* completed = tester.findByName("tutorial_completed");
    ASSERT_TRUE(tester.isShown(completed));
    EXPECT_EQ(completed->getTag(), TutorialScene::kCompletedTag);
    EXPECT_EQ(tester.findByName("popup_title", completed)->getString(), "Tutorial Completed");
    EXPECT_EQ(tester.findByName("popup_text", completed)->getString(),
              "Congratulations you completed the tutorial!\nAs a reward you get 100 "
              "coins!\nLet's start new round with\n'Way to Eternity' chapter!");
    EXPECT_TRUE(http->getSentUrls().empty());
    EXPECT_TRUE(navigation.empty());
    // The popup's CONTINUE is the node the scene waits for now, and its step counter stands one
    // past the last step.
    EXPECT_EQ(scene->getAwaitedNode(), pointed());
    EXPECT_EQ(scene->getStep(), 9);
    // A long wait with no touch: the finish must not be sent by a timer, only by CONTINUE.
    tester.advance(10);
    EXPECT_TRUE(http->getSentUrls().empty());
}

TEST_F(TutorialSceneTest, TheFinishReportsTheHundredCoinsOnceAndTheAnswerMarksTheTutorialDone) {
    ASSERT_NE(start(), nullptr);
    playTo(kCompleted);
    engine::Node* completed = tester.findByName("tutorial_completed");
    auto* next = tester.find<engine::Button>("continue_button", completed);
    ASSERT_NE(next, nullptr);

    // The request leaves on the touch's release, once.
    const int clicks = audio->effectPlayCount("sounds/click.mp3");
    // Press and release are done apart to show that touching the button sends nothing yet.
    ASSERT_TRUE(tester.press(next));
    EXPECT_TRUE(finishPayloads().empty());
    tester.release();
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), clicks + 1);
    // Once the finish is under way the scene waits for no further touch, and the second tap must
    // not add a second request.
    EXPECT_EQ(scene->getAwaitedNode(), nullptr);
    tester.tap(next);  // the button is off now
    // The payload has the same twelve fields as a normal round's. The third one, the coins,
    // carries the reward of 100 and the others after the user id are 0.
    EXPECT_EQ(finishPayloads(), std::vector<std::string>{"42::0::100::0::0::0::0::0::0::0::0::0"});
    ASSERT_EQ(http->getSent().size(), 1u);
    EXPECT_FALSE(http->getSent()[0].queued) << "sent at once";
    EXPECT_EQ(scene->getPendingRequestCount(), 1u);
    EXPECT_TRUE(scene->isIndicatorShown());
    // The 100 is written into the payload without going through the reward counters, which stay at
    // 0.
    EXPECT_EQ(UserData::getInstance()->getRewardData(RewardDataType::ItemCoins), 0);

    // The coins on the account come from the record in this answer, 5000 + 100 = 5100, and the
    // tutorial counts as done once it has been accepted: the state goes from 2 to 3.
    ASSERT_TRUE(http->respond("/user_new/finishGame", 200, acceptedFinish(42, 5100)));
    tester.frame();
    EXPECT_EQ(UserData::getInstance()->getUserPacket()->coins, 5100);
    EXPECT_EQ(StaticVars::tutorialState, 3);
    EXPECT_FALSE(scene->isIndicatorShown());
    ASSERT_EQ(asked(Destination::Lobby).size(), 1u);
    EXPECT_EQ(asked(Destination::Lobby)[0].transition, Transition::Fade);
    // Flushed: a fresh read of the stored file has it.
    engine::UserDefault::destroyInstance();
    EXPECT_TRUE(store().getBoolForKey("didTutorial", false));
}

TEST_F(TutorialSceneTest, AFailedFinishStillGoesToTheLobbyAndLeavesTheTutorialUndone) {
    // Each case breaks one condition of an accepted finish. The HTTP 500 case carries a body that
    // would be accepted with code 200, so the code has to be looked at as well, and the last case
    // is a well-formed answer whose user id is 0.
    const struct {
        const char* what;
        long code;
        std::string body;
        bool noAnswer;
    } cases[] = {
        {"no connection", 0, "", true},
        {"HTTP 500", 500, acceptedFinish(42, 5100), false},
        {"not JSON", 200, "<html>busy</html>", false},
        {"refused", 200, R"({"result_packet":{"status":3,"message":"No round is open."}})", false},
        {"no user", 200, acceptedFinish(0, 5100), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so whatever the case before left behind is put back first:
        // the recorded requests, the state and the stored flag. The flag is flushed because the
        // check at the end reads it from the file again.
        navigation.clear();
        StaticVars::tutorialState = 2;
        store().setBoolForKey("didTutorial", false);
        store().flush();
        tester.run(engine::Scene::create());  // the last case's tutorial leaves
        tester.frame();
        ASSERT_NE(start(), nullptr);
        playTo(kCompleted);
        ASSERT_TRUE(tester.tap(
            tester.findByName("continue_button", tester.findByName("tutorial_completed"))));
        // No connection means the request itself fails; in the other cases the server does answer,
        // but with something that cannot be used.
        if (c.noAnswer)
            ASSERT_TRUE(http->fail("/user_new/finishGame"));
        else
            ASSERT_TRUE(http->respond("/user_new/finishGame", c.code, c.body));
        tester.frame();
        EXPECT_EQ(asked(Destination::Lobby).size(), 1u);
        EXPECT_FALSE(scene->isIndicatorShown());
        // State and coins stay as they were, although two of the bodies offer 5100 coins. No
        // record may be taken over from an answer that was not accepted.
        EXPECT_EQ(StaticVars::tutorialState, 2);
        EXPECT_EQ(UserData::getInstance()->getUserPacket()->coins, 5000);
        // The player is sent on to the lobby without the connection error popup.
        EXPECT_EQ(tester.findByText(Common::kConnectionErrorTitle), nullptr);
        // Drops the copy in memory, so the flag is read from the stored file and not from what the
        // scene may have set.
        engine::UserDefault::destroyInstance();
        EXPECT_FALSE(store().getBoolForKey("didTutorial", false));
    }
}

TEST_F(TutorialSceneTest, CellsOtherThanThePointedOneTakeNoTouch) {
    ASSERT_NE(start(), nullptr);
    // The steps are in the order of the script because playTo() cannot go back. The pause and the
    // completion are left out.
    for (int step : {kPatterns, kDaub3, kDaub16, kDaub56, kPowerItem, kChange, kBingo}) {
        playTo(step);
        SCOPED_TRACE(shownStep());
        // The three daub steps have one cell to touch. For the other steps -1 matches no index, so
        // all 25 cells are tapped and all must be off.
        const int pointed = step == kDaub3    ? kCellOf3
                            : step == kDaub16 ? kCellOf16
                            : step == kDaub56 ? kCellOf56
                                              : -1;
        EXPECT_FALSE(tapEveryCellBut(pointed));
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(cell(i)->isTouchEnabled(), i == pointed) << "cell " << i;
        // The free centre is daubed from the start, and taps on it must not change that.
        EXPECT_EQ(cell(12)->getStatus(), CellStatusType::FreeDaub);
    }
    EXPECT_EQ(audio->effectPlayCount("sounds/daub.mp3"), 3) << "the three pointed cells only";
}

// A player who touches the cell of 64 instead of changing the card must not reach the bingo step
// without a pattern, and a second tap on the free change must not skip the bingo step.
TEST_F(TutorialSceneTest, OnlyTheCardChangeLeadsToTheBingoStepAndItWorksOnce) {
    ASSERT_NE(start(), nullptr);
    playTo(kPowerItem);
    // The cell of 64 can be seen on the start card, but 64 has not been called yet at this step;
    // tap() gives false because the cell takes no touch.
    EXPECT_FALSE(tester.tap(cell(kCellOf64)));
    EXPECT_FALSE(cell(kCellOf64)->isTouchEnabled());
    EXPECT_FALSE(card->getChangeButton()->isTouchEnabled());
    EXPECT_FALSE(card->getBingoButton()->isTouchEnabled());

    playTo(kChange);
    ASSERT_EQ(scene->getCurrentNumber(), 64);
    // Now 64 has been called, and its cell still takes no touch: the script wants the card changed
    // instead.
    EXPECT_FALSE(tester.tap(cell(kCellOf64)));
    tester.advance(0.1);
    EXPECT_EQ(cell(kCellOf64)->getStatus(), CellStatusType::Open);
    EXPECT_EQ(shownStep(), kChange);
    EXPECT_FALSE(card->getBingoButton()->isTouchEnabled());

    ASSERT_TRUE(tester.tap(card->getChangeButton()));
    ASSERT_EQ(shownStep(), kBingo);
    EXPECT_FALSE(card->getChangeButton()->isTouchEnabled());
    // The result is ignored on purpose. What counts is that, half a second later, the step, the
    // message and the number of card change sounds are the same as after the first tap.
    tester.tap(card->getChangeButton());
    tester.advance(0.5);
    EXPECT_EQ(shownStep(), kBingo);
    EXPECT_EQ(message(), "You have a Bingo!\nTap Bingo to win this round!");
    EXPECT_EQ(audio->effectPlayCount("sounds/card_change.mp3"), 1);
    // Nothing but the bingo goes on, even when the change is asked for again in code.
    card->changeCard();
    EXPECT_EQ(shownStep(), kBingo);

    ASSERT_TRUE(tester.tap(card->getBingoButton()));
    EXPECT_TRUE(card->didBingo());
    EXPECT_EQ(shownStep(), kPause);
}

TEST_F(TutorialSceneTest, TheCoinsItemOn16ShowsButPaysNothing) {
    ASSERT_NE(start(), nullptr);
    ASSERT_EQ(cell(kCellOf16)->getItem(), ItemType::Coins);
    // The cell of 16 is the one cell with an item, so no other daub in the script can pick one up.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(cell(i)->getItem(), i == kCellOf16 ? ItemType::Coins : ItemType::None) << i;
    playTo(kDaub16);
    ASSERT_TRUE(tester.tap(cell(kCellOf16)));
    // The item leaves the cell at once while its icon stays visible for the animation, so a
    // visible icon does not mean that the cell still holds an item.
    EXPECT_EQ(cell(kCellOf16)->getItem(), ItemType::None);
    EXPECT_EQ(audio->effectPlayCount("sounds/item_get.mp3"), 1);
    engine::Sprite* icon = cell(kCellOf16)->getItemIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_GT(icon->getNumberOfRunningActions(), 0u) << "the icon rises and fades";
    // The reward types are numbered from 1 up to and including kCount. Going through all of them
    // shows that the coins were not booked under some other counter either.
    for (int type = 1; type <= RewardData::kCount; ++type)
        EXPECT_EQ(reward(static_cast<RewardDataType>(type)), 0) << "counter " << type;
    EXPECT_EQ(UserData::getInstance()->getUserPacket()->coins, 5000);
}

TEST_F(TutorialSceneTest, ThePowerItemDaubs74AndThePowerButtonRestsFor18Seconds) {
    ASSERT_NE(start(), nullptr);
    playTo(kPowerItem);
    ASSERT_EQ(cell(kCellOf74)->getNumber(), 74);
    // Tapped directly and not through followTheArrow(), whose waits would use up part of the
    // cool-down. The times below are counted from this tap.
    ASSERT_TRUE(tester.tap(scene->getPowerButton()));
    // The power item leaves its cell as FreeDaub, the status the centre has, while a cell tapped
    // by the player becomes Daubed.
    EXPECT_EQ(cell(kCellOf74)->getStatus(), CellStatusType::FreeDaub);
    EXPECT_EQ(audio->effectPlayCount("sounds/poweritem_use.mp3"), 1);
    EXPECT_EQ(shownStep(), kChange);
    EXPECT_EQ(scene->getSelectedItem(), ItemType::None);
    EXPECT_EQ(tester.findByName("power_count")->getString(), "0");
    EXPECT_FALSE(tester.isShown(tester.findByName("power_icon")));
    EXPECT_EQ(tester.findByName("power_title")->getString(), "POWER ITEM");
    auto* gauge = tester.find<engine::ProgressTimer>("power_gauge");
    ASSERT_NE(gauge, nullptr);
    EXPECT_FALSE(scene->getPowerButton()->isTouchEnabled());
    // Five cells: the three tapped ones, the free centre at 12 and the one the power item took.
    // isDaubed() is true for both Daubed and FreeDaub.
    const std::set<int> daubed = {kCellOf3, kCellOf16, 12, kCellOf56, kCellOf74};
    for (int k = 0; k < 25; ++k) EXPECT_EQ(cell(k)->isDaubed(), daubed.count(k) > 0) << k;

    // Half of the 18 s, so the bar should stand at 50%. The next waits bring the time to 17.8 s,
    // when the button must still be off, and to 18.1 s, when it must be on again.
    tester.advance(9.0);
    EXPECT_NEAR(gauge->getPercentage(), 50.0f, 2.0f) << "the red bar runs down";
    EXPECT_FALSE(scene->getPowerButton()->isTouchEnabled());
    tester.advance(8.8);
    EXPECT_FALSE(scene->getPowerButton()->isTouchEnabled());
    tester.advance(0.3);
    EXPECT_TRUE(scene->getPowerButton()->isTouchEnabled());
    // With nothing offered, a tap does nothing.
    tester.tap(scene->getPowerButton());
    EXPECT_EQ(audio->effectPlayCount("sounds/poweritem_use.mp3"), 1);
    EXPECT_EQ(shownStep(), kChange);
    EXPECT_EQ(tester.findByName("power_count")->getString(), "0");
}

// The changed card once showed 64 twice: a card holds each number once, in its column's range.
TEST(TutorialCardLayouts, EveryNumberOnceInItsColumnsRange) {
    for (const TutorialCard::Layout* layout :
         {&TutorialCard::startLayout(), &TutorialCard::changedLayout()}) {
        // Starts empty for each layout, because the start card and the changed card share numbers
        // such as 3 and 64.
        std::set<int> seen;
        for (int column = 0; column < 5; ++column)
            for (int row = 0; row < 5; ++row) {
                const int number = (*layout)[column][row];
                SCOPED_TRACE(number);
                if (column == 2 && row == 2) {
                    // The layout marks the centre with 0, which is no number of the game, so it
                    // skips the checks on repeats and range.
                    EXPECT_EQ(number, 0) << "the free centre";
                    continue;
                }
                // insert() gives false in `second` when the number is already in the set.
                EXPECT_TRUE(seen.insert(number).second) << "twice on one card";
                // Each column has 15 numbers of its own: column 0 holds 1 to 15 and column 3 holds
                // 46 to 60, where 56 belongs.
                EXPECT_GE(number, column * 15 + 1);
                EXPECT_LE(number, column * 15 + 15);
            }
    }
}

TEST_F(TutorialSceneTest, AfterTheChangeTheRisingDiagonalWins) {
    ASSERT_NE(start(), nullptr);
    playTo(kChange);
    // Asked with 3, 16, 56 and 74 daubed, so it also shows that the power item's daub does not
    // complete a pattern on the start card.
    EXPECT_FALSE(card->hasWinningPattern()) << "the start card has no bingo";
    ASSERT_TRUE(tester.tap(card->getChangeButton()));
    // Lets the change finish before the cells and their labels are read.
    tester.advance(0.7);
    const TutorialCard::Layout& after = TutorialCard::changedLayout();
    // Column and row are equal on this line: index 6 is column 1, row 1 and 18 is column 3, row 3.
    // The centre, 12, also belongs to it but is left out, as its status is FreeDaub and it is
    // checked apart.
    const std::set<int> diagonal = {0, 6, 18, 24};
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cell(i)->getNumber(), after[i / 5][i % 5]);
        if (i == 12) {
            EXPECT_EQ(cell(i)->getStatus(), CellStatusType::FreeDaub);
        } else {
            EXPECT_EQ(cell(i)->getStatus(),
                      diagonal.count(i) ? CellStatusType::Daubed : CellStatusType::Open);
            // The label is checked as well as the number, since a cell could hold its new number
            // and still show the old one.
            EXPECT_EQ(cell(i)->getNumberLabel()->getString(), std::to_string(after[i / 5][i % 5]));
        }
        EXPECT_FALSE(cell(i)->isTouchEnabled());
    }
    // The diagonal reads 3, 16, centre, 56, 64.
    EXPECT_EQ(cell(0)->getNumber(), 3);
    EXPECT_EQ(cell(6)->getNumber(), 16);
    EXPECT_EQ(cell(18)->getNumber(), 56);
    EXPECT_EQ(cell(24)->getNumber(), 64);
    // The same index as on the start card but another number now, as 3 has moved to cell 0. A
    // status kept from the old card would show up here.
    EXPECT_EQ(cell(kCellOf3)->getStatus(), CellStatusType::Open) << "the old daubs are gone";
    EXPECT_TRUE(card->hasWinningPattern());

    ASSERT_TRUE(tester.tap(card->getBingoButton()));
    EXPECT_TRUE(card->didBingo());
    // With its bingo taken the card is finished, and BINGO must not be there for a second touch.
    EXPECT_TRUE(card->isFinished());
    EXPECT_FALSE(card->getBingoButton()->isTouchEnabled());
}

TEST_F(TutorialSceneTest, ABingoCheckWithoutAPatternNeitherFreezesNorGoesOn) {
    ASSERT_NE(start(), nullptr);
    playTo(kChange);
    // Asked before the change (not reachable by touch), the lenient check does nothing.
    card->checkBingo();
    EXPECT_FALSE(card->didBingo());
    EXPECT_EQ(shownStep(), kChange);
    EXPECT_EQ(tester.findByName("bingo_text"), nullptr);
    // Neither outcome may appear: no bingo text, and no overlay of the kind that marks a wrong
    // call either.
    EXPECT_EQ(tester.findByName("badbingo_overlay"), nullptr);
    // Had the card been frozen or changed by the check, the free daubs would differ. There should
    // be two of them, the centre and the cell of 74 that the power item took while playTo() ran.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(cell(i)->getStatus() == CellStatusType::FreeDaub, i == 12 || i == kCellOf74)
            << "cell " << i;
}

TEST_F(TutorialSceneTest, LeavingTheTutorialUnloadsTheRoundSheet) {
    ASSERT_NE(start(), nullptr);
    auto* frames = engine::SpriteFrameCache::getInstance();
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded("images/Pack/Game.plist"));
    // An empty scene takes the tutorial's place, and the frame after it lets the old scene leave.
    // The sheet is looked for before and after, so the test cannot pass merely because the sheet
    // was never loaded.
    tester.run(engine::Scene::create());
    tester.frame();
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("images/Pack/Game.plist"));
}

}  // namespace
