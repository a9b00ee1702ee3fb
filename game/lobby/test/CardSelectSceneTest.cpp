// Card selection: the prices and the start payload of every kind of room, the refusal for lack
// of chips, the start answer and the countdown into the round, the lobby button at every stage,
// the winning-patterns popup of every mode, the tutorial's free card and the rating prompt.
#include "game/lobby/CardSelectScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/IntervalActions.h"
#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "game/lobby/test/LobbyTest.h"

namespace {

using engine::Node;
using engine::Vec2;
using lobbytest::pieces;

constexpr const char* kStartPath = "/user_new/getGameInfo";
constexpr const char* kStartKey = "?playInfo=";

// The usual path is open(), settle(), choose() and answerStart(). Requests to other screens are
// read back with askedFor(), and the http, audio and random doubles are shared by all the scenes a
// test opens, so many checks compare with a count taken before or clear the record first.
class CardSelectSceneTest : public lobbytest::LobbyTest {
protected:
    // The mode must fit the room code: 10000 goes with the tournament and 20000 or 20001 with the
    // special rooms, while the default suits the theme rooms. It is set before the scene is built,
    // because the scene is given only the code.
    CardSelectScene* open(int roomCode, int mode = kModeNormal) {
        // The screen before goes first: its exit takes the pattern sheet out of the caches.
        if (layer) runScene(engine::Scene::create());
        StaticVars::s_gameMode = mode;
        engine::Scene* scene = CardSelectScene::scene(roomCode);
        runScene(scene);
        // The layer is taken to be the scene's first child; if that were another type, the cast
        // would give null.
        layer = dynamic_cast<CardSelectScene*>(scene->getChildren().front());
        return layer;
    }
    // Lets every choice grow in and closes the patterns popup a special room opens at once.
    void settle() {
        // The last choice is fully grown 1.4 s after entry, so 1.5 s covers all four. A failed
        // ASSERT in here leaves only this helper, not the test that called it.
        tester.advance(1.5);
        if (Node* popup = tester.findByName("pattern_popup")) {
            // The button is searched for inside the popup, so a close button elsewhere on the
            // screen cannot be tapped by mistake.
            ASSERT_TRUE(tester.tap(tester.findByName("close_button", popup)));
            tester.frame();
        }
    }
    // Chooses `cards` cards as a player does.
    bool choose(int cards) { return tester.tap("card_choice_" + std::to_string(cards)); }
    // Answers the start request, then lets the answer arrive.
    void answerStart(long code, const std::string& body) {
        // The frame after respond() is what delivers the answer to the scene; checks made before
        // it would still see the waiting state.
        ASSERT_TRUE(http->respond(kStartPath, code, body));
        tester.frame();
    }
    bool confirmShown() { return tester.findByText("Return to Lobby?") != nullptr; }
    // Taps a dialog's button once the dialog has popped in.
    bool tapDialog(const std::string& button) {
        tester.advance(0.4);
        return tester.tap(button);
    }

    // Not owned here: the scene holds it. After another scene has run, the pointer only tells
    // open() that there was a screen before.
    CardSelectScene* layer = nullptr;
};

// Prices grow evenly with the number of cards, and in the two theme rooms here one card costs the
// room code plus one: room 11 asks 12 each, so 48 for four.
TEST_F(CardSelectSceneTest, EveryRoomShowsItsPricesAndSendsItsRoomInTheStartPayload) {
    struct Case {
        int mode, roomCode;
        std::vector<std::string> prices;  // of 1..4 cards
        int cards;
        // The second field is the number of cards, the third 0 for a theme, 1 for the tournament
        // and 2 for either special room, and the fourth the room counted within its kind, so 20001
        // is sent as 2 and then 1.
        std::string payload;
    };
    const std::vector<Case> cases = {
        {kModeNormal, 0, {"1", "2", "3", "4"}, 1, "7::1::0::0::1.33.1.2"},
        {kModeNormal, 11, {"12", "24", "36", "48"}, 4, "7::4::0::11::1.33.1.2"},
        {kModeTournament, 10000, {"1", "2", "3", "4"}, 3, "7::3::1::0::1.33.1.2"},
        {kModeSpecial1, 20000, {"3", "6", "9", "12"}, 4, "7::4::2::0::1.33.1.2"},
        {kModeSpecial2, 20001, {"5", "10", "15", "20"}, 2, "7::2::2::1::1.33.1.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.roomCode);
        open(c.roomCode, c.mode);
        settle();
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(textOf("choice_price", tester.findByName("card_choice_" + std::to_string(n))),
                      c.prices[n - 1]);
        // The list of sent URLs keeps growing over the cases, so one request per choice is proved
        // by the difference.
        const std::size_t before = http->getSentUrls().size();
        ASSERT_TRUE(choose(c.cards)) << tester.dumpTree();
        ASSERT_EQ(http->getSentUrls().size(), before + 1);
        EXPECT_EQ(http->getSentUrls().back(),
                  RequestEnvelope::url(kStartPath, kStartKey, c.payload));
        EXPECT_FALSE(http->getSent().back().queued) << "sent at once";
        EXPECT_EQ(layer->getSelectedCardCount(), c.cards);
        EXPECT_TRUE(
            shown("card_check", tester.findByName("card_choice_" + std::to_string(c.cards))));
        EXPECT_EQ(audio->effectPlayCount("sounds/card_select.mp3"), 1);
        EXPECT_TRUE(layer->isIndicatorShown());
        // Cleared so that the next case's card sound is again counted from zero and must be
        // exactly 1.
        audio->clearCalls();
    }
}

TEST_F(CardSelectSceneTest,
       FortySevenChipsAreTooFewForFourCardsOfTheLastThemeAndTheChoiceOpensAgain) {
    auto poorer = recordCopy();
    // Four cards of room 11 cost 4 x 12 = 48, one chip more than this, while three cost 36.
    poorer->chips = 47;
    refresh(poorer, {}, {}, {});
    open(11);
    settle();
    ASSERT_TRUE(choose(4));
    tester.frame();
    EXPECT_TRUE(sentTo(kStartPath).empty()) << "nothing is asked of the server";
    ASSERT_NE(tester.findByText("Not Enough Chips"), nullptr);
    EXPECT_EQ(textOf("dialog_message"),
              "You do not have enough Bingo Chips.\nGo and get some now!");
    EXPECT_TRUE(shown("dialog_icon"));
    EXPECT_EQ(textOf("dialog_button"), "OK");
    // The refusal has to undo the choice completely, both the lock and the check mark, or the
    // later choice of three cards would be ignored.
    EXPECT_FALSE(layer->isChoiceInProgress());
    EXPECT_EQ(tester.findByName("card_check"), nullptr);

    // The way to the shop runs through the alert's OK, which must close the alert and ask for the
    // chips tab exactly once.
    ASSERT_TRUE(tapDialog("dialog_button"));
    tester.frame();
    EXPECT_EQ(tester.findByName("dialog"), nullptr) << "the alert goes";
    ASSERT_EQ(askedFor(Destination::Shop).size(), 1u);
    EXPECT_EQ(askedFor(Destination::Shop)[0].tab, ShopTab::BingoChips);
    EXPECT_EQ(askedFor(Destination::Shop)[0].zOrder, 10000);

    ASSERT_TRUE(choose(3)) << "36 chips are within reach";
    EXPECT_EQ(sentTo(kStartPath).size(), 1u);
    EXPECT_TRUE(layer->isChoiceInProgress());
    // The tap itself goes through; that it had no effect is seen only from the number of requests,
    // which stays at one.
    ASSERT_TRUE(choose(1));
    EXPECT_EQ(sentTo(kStartPath).size(), 1u) << "a second choice is impossible";
}

// A balance of exactly the cards' price starts the round; a chip less does not.
TEST_F(CardSelectSceneTest, ABalanceOfExactlyTheCardsPriceStartsTheRound) {
    for (const int chips : {48, 47}) {
        SCOPED_TRACE(testing::Message() << chips << " chips for four cards at 12");
        auto balance = recordCopy();
        balance->chips = chips;
        refresh(balance, {}, {}, {});
        open(11);
        settle();
        // The request of the 48 chip pass is still in the list during the 47 chip pass, so the
        // second pass is held against this count and must add nothing.
        const std::size_t sent = sentTo(kStartPath).size();
        ASSERT_TRUE(choose(4));
        tester.frame();
        EXPECT_EQ(sentTo(kStartPath).size(), sent + (chips == 48 ? 1 : 0));
        EXPECT_EQ(layer->isChoiceInProgress(), chips == 48);
        EXPECT_EQ(tester.findByText("Not Enough Chips") != nullptr, chips != 48);
    }
}

TEST_F(CardSelectSceneTest,
       AnAcceptedStartTakesTheCostPreloadsTheRoundAndCountsDownFromSevenIntoTheRound) {
    open(2);
    settle();
    ASSERT_TRUE(choose(2));
    // Set after the choice and before the answer, because the length is drawn when the answer
    // arrives. Set before open(), the value could be used up by the draw for the rating prompt.
    random->draws = {70};  // 70 % 10 + 7: a countdown of 7 s
    // Forgets the sounds of entry and choice, so that the list collected below holds only what the
    // accepted start preloads.
    audio->clearCalls();
    answerStart(200, answerWithChips(80));
    EXPECT_FALSE(layer->isIndicatorShown());
    // The server's balance replaces the local one first and the cost is taken from that: 80 - 2 x
    // 3 = 74. Taking it from the old 100 would give 94.
    EXPECT_EQ(record().chips, 74) << "80 from the server less 2 cards at 3 chips";
    EXPECT_EQ(textOf("chip_label"), "74");

    // Every round sound preloaded, in order.
    std::vector<std::string> preloaded;
    for (const auto& call : audio->getCalls())
        if (call.what == "preloadEffect") preloaded.push_back(call.file);
    EXPECT_EQ(preloaded, CardSelectScene::roundSounds());
    // The length is checked before front() and back(), which must not be called on an empty
    // vector.
    ASSERT_EQ(preloaded.size(), 14u + 75u);
    EXPECT_EQ(preloaded.front(), "sounds/item_drop.mp3");
    EXPECT_EQ(preloaded.back(), "sounds/m_75.mp3");

    EXPECT_EQ(textOf("countdown_label"), "00:07");
    EXPECT_EQ(textOf("countdown_text"), "Game Starts In");
    EXPECT_EQ(layer->getCountdown(), 7);
    // The label is read once before the loop and after each of the seven seconds, which makes
    // eight texts from 00:07 down to 00:00.
    std::vector<std::string> seen = {textOf("countdown_label")};
    std::vector<int> soundsAt;
    for (int second = 1; second <= 7; ++second) {
        // Comparing the play count before and after each second tells at which number the sound
        // came. The number noted is the one after the tick, so the expected 3, 2, 1 also says that
        // 00:00 is silent.
        const int before = audio->effectPlayCount("sounds/countdown.mp3");
        tester.advance(1.0);
        seen.push_back(textOf("countdown_label"));
        if (audio->effectPlayCount("sounds/countdown.mp3") > before)
            soundsAt.push_back(layer->getCountdown());
        // The round may be asked for only when the count reaches zero, so the first six seconds
        // must pass without a request.
        if (second < 7) {
            EXPECT_TRUE(askedFor(Destination::Round).empty());
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"00:07", "00:06", "00:05", "00:04", "00:03", "00:02",
                                              "00:01", "00:00"}));
    EXPECT_EQ(soundsAt, (std::vector<int>{3, 2, 1}));
    ASSERT_EQ(askedFor(Destination::Round).size(), 1u);
    EXPECT_EQ(askedFor(Destination::Round)[0].roomCode, 2);
    EXPECT_EQ(askedFor(Destination::Round)[0].cardCount, 2);
    EXPECT_EQ(askedFor(Destination::Round)[0].transition, Transition::Fade);
    // Runs on well past zero: a countdown that was not stopped would ask for the round again.
    tester.advance(3.0);
    EXPECT_EQ(askedFor(Destination::Round).size(), 1u) << "asked once";
}

TEST_F(CardSelectSceneTest, TheCountdownPanelSlidesInFromTheLeftAndTheDrawSpansSevenToSixteen) {
    // 0 and 9 are the ends of the range, 7 and 16. The largest 32-bit draw gives 5 + 7 = 12;
    // turned into a signed int before the remainder is taken, it would be -1 and give 6, below the
    // shortest countdown.
    for (uint32_t draw : {0u, 9u, 4294967295u}) {
        SCOPED_TRACE(draw);
        open(0);
        settle();
        ASSERT_TRUE(choose(1));
        random->draws = {draw};
        answerStart(200, answerWithChips(100));
        EXPECT_EQ(layer->getCountdown(), static_cast<int>(draw % 10 + 7));
        Node* panel = tester.findByName("countdown_panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_LT(panel->getPositionX(), 0) << "coming from the left, off the screen";
        // The countdown's layer lies above the patterns popup, which has order 900, and below the
        // shop at 10000.
        EXPECT_EQ(panel->getParent()->getLocalZOrder(), 1000);
        // The slide has two parts: 0.3 s to x = 435, then 0.1 s further left to rest at 390, 260.
        // One frame of 1/60 s has already run and is taken off, so that the panel is seen right at
        // the turn.
        tester.advance(0.3 - 1.0 / 60);  // its first step ran in the answer's frame
        EXPECT_NEAR(panel->getPositionX(), 480 - 45, 0.5);
        tester.advance(0.1);
        EXPECT_NEAR(panel->getPositionX(), 480 - 90, 0.5);
        EXPECT_NEAR(panel->getPositionY(), 320 - 60, 0.5);
    }
}

// Each stage clears the recorded requests and opens a new scene, so what one stage asked for
// cannot satisfy the next.
TEST_F(CardSelectSceneTest, TheLobbyButtonAtEveryStage) {
    // Before any choice: straight to the lobby.
    open(0);
    settle();
    ASSERT_TRUE(tester.tap("lobby_button"));
    ASSERT_EQ(askedFor(Destination::Lobby).size(), 1u);
    EXPECT_EQ(askedFor(Destination::Lobby)[0].transition, Transition::Fade);

    // After a refusal for lack of chips the choice is open again, and so is the way out.
    asked.clear();
    auto poorer = recordCopy();
    poorer->chips = 0;
    refresh(poorer, {}, {}, {});
    open(0);
    settle();
    ASSERT_TRUE(choose(1));
    ASSERT_TRUE(tapDialog("dialog_button"));
    tester.frame();
    ASSERT_TRUE(tester.tap("lobby_button"));
    EXPECT_EQ(askedFor(Destination::Lobby).size(), 1u);

    // Waiting for the start answer: nothing. Counting down: a question at 00:05, nothing at
    // 00:03.
    asked.clear();
    // The same record is changed and handed over again, which gives the next scene enough chips
    // for one card.
    poorer->chips = 100;
    refresh(poorer, {}, {}, {});
    open(0);
    settle();
    ASSERT_TRUE(choose(1));
    tester.frame();
    // Called directly because a tap would only reach the indicator. This shows that the handler
    // itself does nothing during the wait, not merely that it is covered.
    layer->menuActionLobby();  // the indicator covers the button while the answer is awaited
    tester.frame();
    EXPECT_TRUE(askedFor(Destination::Lobby).empty());
    EXPECT_FALSE(confirmShown());
    // 3 % 10 + 7 = 10, long enough to try the button at both 00:05 and 00:03 within one countdown.
    random->draws = {3};  // 10 s
    answerStart(200, answerWithChips(100));
    tester.advance(5.0);
    ASSERT_EQ(textOf("countdown_label"), "00:05");
    ASSERT_TRUE(tester.tap("lobby_button"));
    tester.frame();
    ASSERT_TRUE(confirmShown());
    EXPECT_EQ(textOf("dialog_message"), "Are you sure? New round is starting soon.");
    EXPECT_EQ(textOf("dialog_ok"), "Lobby");
    EXPECT_EQ(textOf("dialog_cancel"), "Cancel");
    ASSERT_TRUE(tapDialog("dialog_cancel"));
    tester.frame();
    EXPECT_FALSE(confirmShown());
    EXPECT_TRUE(askedFor(Destination::Lobby).empty());
    // The countdown went on behind the question: 5 s, about 0.4 s for the dialog and these 2 s
    // make some 7.4 of the 10 s, which leaves 00:03 on the label.
    tester.advance(2.0);
    ASSERT_EQ(textOf("countdown_label"), "00:03");
    ASSERT_TRUE(tester.tap("lobby_button"));
    tester.frame();
    EXPECT_FALSE(confirmShown());
    EXPECT_TRUE(askedFor(Destination::Lobby).empty());
    // About 10.4 s have now passed, so the round is asked for. Neither the cancelled question nor
    // the ignored tap has stopped the countdown.
    tester.advance(3.0);
    EXPECT_EQ(askedFor(Destination::Round).size(), 1u);

    // "Lobby" in the question leaves, and the countdown then asks for no round.
    asked.clear();
    open(0);
    settle();
    ASSERT_TRUE(choose(1));
    random->draws = {0};  // 7 s
    answerStart(200, answerWithChips(100));
    // One card of room 0 costs one chip, taken from the server's 100 as soon as the start is
    // accepted.
    EXPECT_EQ(record().chips, 99);
    ASSERT_TRUE(tester.tap("lobby_button"));
    tester.frame();
    ASSERT_TRUE(tapDialog("dialog_ok"));
    EXPECT_EQ(askedFor(Destination::Lobby).size(), 1u);
    // 8 s outlasts the whole 7 s countdown, so a timer left running after the player chose to
    // leave would have asked for the round by now.
    tester.advance(8.0);
    EXPECT_TRUE(askedFor(Destination::Round).empty());
    EXPECT_EQ(record().chips, 99) << "the chips taken are not given back";
}

// Mended: after a refused or unreadable start answer the round never starts, so the lobby
// button, which waits for a countdown that never comes, would leave the player stuck.
// A refused start was silent: the check mark stayed, no countdown came, the balance stayed what
// the server no longer counted, and the choice stayed locked.
TEST_F(CardSelectSceneTest, ARefusedStartSaysWhyShowsTheServersBalanceAndOpensTheChoiceAgain) {
    // All four bodies arrive with code 200, so the refusal has to be found in the body and not in
    // the HTTP code.
    struct Case {
        const char* what;
        std::string body;
        std::string said;
        int chips;  // shown afterwards
    };
    const std::string unreadable = "The server's answer could not be read.\nPlease try again.";
    // A refusal that carries a user packet changes the balance to the server's, here 0. The last
    // row has a user packet but no result packet: the whole answer counts as unreadable, and its 1
    // chip must not replace the 100.
    const std::vector<Case> cases = {
        {"a locked room", R"({"result_packet":{"status":3,"message":"This room is locked."}})",
         "This room is locked.", 100},
        {"fewer chips on the server",
         R"({"result_packet":{"status":5,"message":"You do not have enough Bingo Chips."},)"
         R"("user_packet":{"user_id":"7","chips":"0"}})",
         "You do not have enough Bingo Chips.", 0},
        {"unreadable", "<html>busy</html>", unreadable, 100},
        {"no result packet", R"({"user_packet":{"chips":"1"}})", unreadable, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        UserData::getInstance()->closeRoundPayments();  // the last case's round is not owed
        // Reset for each case, since the second attempt of the case before was accepted and took a
        // chip, or the server's balance had set it to 0.
        record().chips = 100;
        open(0);
        settle();
        ASSERT_TRUE(choose(1));
        answerStart(200, c.body);
        EXPECT_FALSE(layer->isIndicatorShown());
        EXPECT_EQ(tester.findByName("countdown_layer"), nullptr) << "no countdown";
        EXPECT_EQ(textOf("dialog_title"), "Round Not Started");
        EXPECT_EQ(textOf("dialog_message"), c.said);
        EXPECT_EQ(record().chips, c.chips) << "nothing taken; the server's balance shown";
        EXPECT_EQ(textOf("chip_label"), std::to_string(c.chips));
        EXPECT_EQ(tester.findByName("card_check"), nullptr) << "the check mark goes";
        ASSERT_TRUE(tapDialog("dialog_button"));
        tester.frame();
        EXPECT_EQ(tester.findByName("dialog"), nullptr);
        // The choice is open again: another choice asks the server again (or, without the
        // chips, says so here).
        ASSERT_TRUE(choose(1));
        // With 100 chips the second choice goes to the server and is accepted. After the case that
        // left 0 chips, the same tap ends in the local refusal and no request is made.
        if (c.chips > 0) {
            EXPECT_EQ(http->unansweredCount(), 1u) << "asked again";
            answerStart(200, answerWithChips(100));
            EXPECT_GT(layer->getCountdown(), 0);
        } else {
            EXPECT_EQ(textOf("dialog_title"), "Not Enough Chips");
        }
    }
    // Refused, the lobby button leaves at once.
    asked.clear();
    // The last case of the loop ended in an accepted start, so its payment is closed before this
    // stage as well.
    UserData::getInstance()->closeRoundPayments();
    record().chips = 100;
    open(0);
    settle();
    ASSERT_TRUE(choose(1));
    answerStart(200, cases[0].body);
    ASSERT_TRUE(tapDialog("dialog_button"));
    // No countdown was started, so the button must leave without a question.
    ASSERT_TRUE(tester.tap("lobby_button"));
    EXPECT_EQ(askedFor(Destination::Lobby).size(), 1u);
}

TEST_F(CardSelectSceneTest, AStartRequestWithoutAnAnswerEndsInTheConnectionErrorAndARestart) {
    // 0 stands for a request that failed without an answer. 500 comes with a body that would be
    // accepted under code 200, which shows that the code alone is enough to reject it.
    for (long code : {0L, 500L}) {
        SCOPED_TRACE(code);
        asked.clear();
        open(0);
        settle();
        ASSERT_TRUE(choose(1));
        if (code == 0)
            ASSERT_TRUE(http->fail(kStartPath));
        else
            ASSERT_TRUE(http->respond(kStartPath, code, answerWithChips(100)));
        tester.frame();
        EXPECT_FALSE(layer->isIndicatorShown());
        EXPECT_EQ(textOf("dialog_title"), "Connection Error!");
        // Neither failure may touch the balance: nothing is taken, and the body sent with the 500
        // is not applied.
        EXPECT_EQ(record().chips, 100);
        ASSERT_TRUE(tapDialog("dialog_button"));
        EXPECT_EQ(askedFor(Destination::LoadingScene).size(), 1u);
        EXPECT_NE(tester.findByName("dialog"), nullptr) << "the alert stays until the restart";
    }
}

TEST_F(CardSelectSceneTest, EntryTakesTheStatusPanelPlaysTheRoomsMusicAndShowsTheCounts) {
    // Where a shop in the round left it: above the screen, still sliding away.
    user()->getStatusPan()->setPosition(0, 100);
    // This slide would take 0.3 s. The status panel belongs to the user and moves from screen to
    // screen, so entry has to stop what the last screen started as well as place the panel anew.
    user()->getStatusPan()->runAction(engine::MoveTo::create(0.3f, Vec2(0, 200)));
    std::vector<CollectionFlags> themes(StaticVars::kThemeCount);
    // Nine pieces in theme 3 and four in special room 1 are different on purpose: a count read
    // from the wrong collection would not match.
    themes[3] = pieces(9);
    std::vector<CollectionFlags> special(2);
    special[1] = pieces(4);
    refresh(nullptr, themes, std::vector<CollectionFlags>(1), special);
    // The music checks below need the player's setting to be on.
    store().setBoolForKey("isMusicOn", true);

    struct Case {
        int mode, roomCode;
        std::string music, background, collected;
        int collectionId;
    };
    const std::vector<Case> cases = {
        {kModeNormal, 3, "sounds/bgm_main2.mp3", "images/BackgroundImages/game_bg.jpg", "9", 3},
        {kModeTournament, 10000, "sounds/bgm_main1.mp3",
         "images/BackgroundImages/tournament_bg.jpg", "0", 10000},
        {kModeSpecial2, 20001, "sounds/bgm_main2.mp3", "images/BackgroundImages/game_bg.jpg", "4",
         20001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roomCode);
        asked.clear();
        open(c.roomCode, c.mode);
        EXPECT_EQ(audio->getBackgroundMusicFile(), c.music);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.7f);
        bool background = false;
        // The background is recognised by its picture among the layer's direct children, whatever
        // its place in the order.
        for (Node* child : layer->getChildren())
            if (auto* sprite = dynamic_cast<engine::Sprite*>(child))
                background |= sprite->getResourceName() == c.background;
        EXPECT_TRUE(background);

        Common* panel = user()->getStatusPan();
        EXPECT_EQ(panel->getParent(), layer);
        EXPECT_EQ(panel->getLocalZOrder(), 100);
        EXPECT_EQ(panel->getPosition(), Vec2(-70, 0));
        // Longer than the 0.3 s slide begun above, so a slide that was not stopped would have
        // moved the panel off (-70, 0).
        tester.advance(0.5);
        EXPECT_EQ(panel->getPosition(), Vec2(-70, 0)) << "nothing slides it away again";
        EXPECT_FALSE(engine::SceneTester::isShown(tester.findByName("level_badge", panel)))
            << "the level is hidden";

        EXPECT_EQ(textOf("power_item_count"), "3");
        EXPECT_EQ(textOf("key_count"), "5");
        EXPECT_EQ(textOf("collection_count"), c.collected);
        EXPECT_EQ(textOf("collection_of_sixteen"), "/16");
        EXPECT_EQ(textOf("power_item_button"), "POWER ITEM");
        EXPECT_EQ(textOf("collection_button"), "COLLECTION");
        EXPECT_EQ(textOf("pattern_button"), "MORE");
        // The tournament and the special room open their patterns popup on entry, and it must be
        // closed before the buttons under it can be tapped.
        settle();
        ASSERT_TRUE(tester.tap("collection_button"));
        ASSERT_EQ(askedFor(Destination::CollectionDetail).size(), 1u);
        // The full room code is passed on, 10000 or 20001, and not the index within its kind that
        // the start payload carries.
        EXPECT_EQ(askedFor(Destination::CollectionDetail)[0].collectionId, c.collectionId);
        EXPECT_EQ(askedFor(Destination::CollectionDetail)[0].zOrder, 900);
        EXPECT_FALSE(askedFor(Destination::CollectionDetail)[0].grant);
    }
}

TEST_F(CardSelectSceneTest, TheShopOpensOverTheScreenAndItsClosingRereadsTheCounts) {
    Navigation::Callback closeShop;
    // Replaces the real shop with an empty node and keeps the callback it was given, so the test
    // can close the shop whenever it likes.
    Navigation::screens().shop = [&](ShopTab, Navigation::Callback onClose) -> Node* {
        closeShop = onClose;
        return Node::create();
    };
    open(0);
    settle();
    for (const char* button : {"shop_button", "power_item_button", "key_button"}) {
        SCOPED_TRACE(button);
        asked.clear();
        ASSERT_TRUE(tester.tap(button));
        ASSERT_EQ(askedFor(Destination::Shop).size(), 1u);
        // Only the key button opens the keys tab; the shop button and the power item button share
        // the other one.
        EXPECT_EQ(askedFor(Destination::Shop)[0].tab,
                  std::string(button) == "key_button" ? ShopTab::Keys : ShopTab::PowerItems);
        EXPECT_EQ(askedFor(Destination::Shop)[0].zOrder, 10000);
        EXPECT_EQ(askedFor(Destination::Shop)[0].parent, layer);
        // Bought in the shop meanwhile.
        auto richer = recordCopy();
        richer->keys += 2;
        richer->item_chest += 6;
        // The record changes while the shop is still open. The labels are compared only after
        // closeShop(), which is the moment the screen has to read them again.
        refresh(richer, {}, {}, {});
        ASSERT_TRUE(closeShop);
        closeShop();
        EXPECT_EQ(textOf("key_count"), std::to_string(record().keys));
        EXPECT_EQ(textOf("power_item_count"), std::to_string(user()->getPowerCount()));
    }
}

TEST_F(CardSelectSceneTest, TheChoicesGrowInOneAfterAnotherAndATouchThatMovesOffChoosesNothing) {
    open(0);
    // settle() is left out here, because the choices must be seen at scale 0 before any of them
    // has begun to grow.
    Node* choices[4];
    for (int n = 1; n <= 4; ++n) {
        choices[n - 1] = tester.findByName("card_choice_" + std::to_string(n));
        ASSERT_NE(choices[n - 1], nullptr);
        EXPECT_EQ(choices[n - 1]->getScale(), 0);
        // Each choice shows as many cards as it stands for, and only the first uses the singular
        // word.
        EXPECT_EQ(tester.findAllByName("choice_card", choices[n - 1]).size(),
                  static_cast<std::size_t>(n));
        EXPECT_EQ(textOf("choice_word", choices[n - 1]), n == 1 ? "CARD" : "CARDS");
        EXPECT_EQ(textOf("choice_number", choices[n - 1]), std::to_string(n));
    }
    // A 2 x 2 grid around the card area, 1 and 2 on the left.
    const engine::Vec2 area(480 - 96, 320 - 45);
    EXPECT_EQ(choices[0]->getPosition(), area + engine::Vec2(-160, 70));
    EXPECT_EQ(choices[1]->getPosition(), area + engine::Vec2(-160, -130));
    EXPECT_EQ(choices[2]->getPosition(), area + engine::Vec2(160, 70));
    EXPECT_EQ(choices[3]->getPosition(), area + engine::Vec2(160, -130));

    tester.advance(0.8);  // the first is grown (0.5 + 0.27 s), the last not yet started
    EXPECT_NEAR(choices[0]->getScale(), 1.0f, 1e-4);
    EXPECT_EQ(choices[3]->getScale(), 0);
    // 1.4 s after entry all four are grown; settle() relies on this with its 1.5 s.
    tester.advance(0.6);
    for (Node* choice : choices) EXPECT_NEAR(choice->getScale(), 1.0f, 1e-4);

    ASSERT_TRUE(tester.press(choices[1]));
    EXPECT_FLOAT_EQ(choices[1]->getScale(), 1.1f);
    // Leaving the choice already drops the pressed look, before the finger is lifted. The release
    // that follows must then choose nothing and make no sound.
    tester.moveTo(engine::Vec2(900, 600));
    EXPECT_FLOAT_EQ(choices[1]->getScale(), 1.0f);
    tester.release();
    EXPECT_FALSE(layer->isChoiceInProgress());
    EXPECT_TRUE(sentTo(kStartPath).empty());
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 0);

    // The same choice still works after the abandoned touch, so nothing was left locked or
    // enlarged by it.
    ASSERT_TRUE(tester.tap(choices[1]));
    EXPECT_FLOAT_EQ(choices[1]->getScale(), 1.0f);
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 1);
    EXPECT_EQ(sentTo(kStartPath).size(), 1u);
}

TEST_F(CardSelectSceneTest, TheWinningPatternsOfEveryMode) {
    // Normal rooms: thirteen patterns in rows of five, five and three; opened by MORE only.
    open(4);
    EXPECT_EQ(tester.findByName("pattern_popup"), nullptr);
    settle();
    ASSERT_TRUE(tester.tap("pattern_button"));
    tester.advance(0.4);  // popped in
    Node* popup = tester.findByName("pattern_popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getLocalZOrder(), 900);
    EXPECT_EQ(popup->getOpacity(), 127);
    Node* panel = tester.findByName("pattern_panel");
    EXPECT_EQ(panel->getPosition(), engine::Vec2(480, 300));
    EXPECT_EQ(static_cast<engine::Sprite*>(tester.findByName("pattern_title"))->getResourceName(),
              "images/CardSelectImages/title_pattern.png");
    // The grid step is 127 both ways: the fifth column is at 121 + 4 x 127 = 629 and the second
    // row at 375 - 127 = 248. The last three start one column further in, at 248, which centres
    // them under the rows of five.
    EXPECT_EQ(tester.findByName("pattern_win_w01.png")->getPosition(), engine::Vec2(121, 375));
    EXPECT_EQ(tester.findByName("pattern_win_w10.png")->getPosition(), engine::Vec2(629, 248));
    EXPECT_EQ(tester.findByName("pattern_win_w11.png")->getPosition(), engine::Vec2(248, 121));
    EXPECT_EQ(tester.findByName("pattern_win_w13.png")->getPosition(), engine::Vec2(502, 121));
    ASSERT_TRUE(tester.tap(tester.findByName("close_button", popup)));
    tester.frame();
    EXPECT_EQ(tester.findByName("pattern_popup"), nullptr);
    // One click for MORE and one for the close button; settle() found no popup to close in this
    // room and added none.
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 2);

    // The tournament: 29 patterns in rows of eight and how the score is made.
    open(10000, kModeTournament);
    ASSERT_NE(tester.findByName("pattern_popup"), nullptr) << "opened at once";
    EXPECT_NE(tester.findByName("pattern_pt_29.png"), nullptr);
    // Eight pictures 77 apart are centred on x = 375, so the first stands 3.5 steps to the left,
    // at 105.5. The ninth begins the second row at the same x and 77 lower.
    EXPECT_EQ(tester.findByName("pattern_pt_01.png")->getPosition(),
              engine::Vec2(375 - 3.5f * 77, 400));
    EXPECT_EQ(tester.findByName("pattern_pt_09.png")->getPosition(),
              engine::Vec2(375 - 3.5f * 77, 323));
    EXPECT_EQ(textOf("score_text_start"), "Score will be based on number of");
    EXPECT_EQ(textOf("score_text_coins"), "total coins gathered");
    EXPECT_EQ(tester.find<engine::Label>("score_text_coins")->getTextColor(),
              engine::Color4B(255, 200, 128, 255));
    EXPECT_EQ(textOf("score_text_end"),
              "on each round including Coin Item Bonus, Treasure Chests\nand Bingos won based on "
              "place.");

    // Special room 1: the blackout pops in after a random 0..0.09 s.
    random->draws = {7};  // 0.07 s
    open(20000, kModeSpecial1);
    engine::Node* win = tester.findByName("pattern_win_s1.png");
    ASSERT_NE(win, nullptr);
    // At height 385, or as much lower as a tall picture needs to stay under the title.
    Node* title = tester.findByName("pattern_title");
    EXPECT_LE(win->getPositionY(), 385);
    EXPECT_LE(win->getPositionY() + win->getContentSize().height / 2,
              title->getPositionY() - title->getContentSize().height / 2);
    EXPECT_EQ(textOf("pattern_notice"),
              "Notice: Instant Bingo will daub 3 cells and\nnot become an instant win.");
    // 0.05 s is still inside the drawn delay of 0.07 s, so the picture has not begun to grow; the
    // next 0.8 s cover the rest of the delay and the pop.
    tester.advance(0.05);
    EXPECT_EQ(win->getScale(), 0);
    tester.advance(0.8);
    EXPECT_NEAR(win->getScale(), 1.0f, 1e-4);

    // Special room 2: five gems found one after another, then BINGO.
    open(20001, kModeSpecial2);
    EXPECT_EQ(tester.findAllByName("pattern_mark").size(), 25u);
    auto mark = [&](int cell) {
        for (Node* m : tester.findAllByName("pattern_mark"))
            if (m->getTag() == cell) return m;
        // The cast is needed because both returns of the lambda must have the same type; a bare
        // nullptr would not compile beside the Node pointer.
        return static_cast<Node*>(nullptr);
    };
    auto gem = [&](int cell) {
        for (Node* g : tester.findAllByName("pattern_gem"))
            if (g->getTag() == cell) return g;
        return static_cast<Node*>(nullptr);
    };
    const int order[5] = {3, 22, 6, 14, 15};
    // Cells are numbered up the columns, five to each: 22 is column 22 / 5 = 4 and row 22 % 5 = 2,
    // which gives (325, 225).
    EXPECT_EQ(mark(22)->getPosition(), engine::Vec2(45 + 4 * 70, 85 + 2 * 70));
    // Stops just before the first fade, which begins at 1.0 s, so all five marks must still be
    // fully visible.
    tester.advance(0.95);
    for (int cell : order) EXPECT_EQ(mark(cell)->getOpacity(), 255);
    // One pass lasts 0.35 + 0.65 = 1 s, the same as the step from gem to gem, so each pass looks
    // at the same two moments: for the first, 1.3 s with the mark gone and the gem still hidden,
    // and 1.95 s with the gem popping in.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        tester.advance(0.35);  // 0.3 s after the fade began
        EXPECT_EQ(mark(order[k])->getOpacity(), 0);
        if (k < 4) {
            // The following mark must not have begun to fade, which proves that the gems come
            // singly and in this order.
            EXPECT_EQ(mark(order[k + 1])->getOpacity(), 255);
        }
        EXPECT_EQ(gem(order[k])->getScale(), 0);
        tester.advance(0.65);  // 0.5 s after the fade began, plus the gem's pop
        EXPECT_GT(gem(order[k])->getScale(), 0.1f);
    }
    // The last gem has been found, yet BINGO is still hidden; it grows only in the time added
    // next.
    EXPECT_EQ(tester.findByName("pattern_bingo")->getScale(), 0);
    tester.advance(1.2);
    EXPECT_NEAR(tester.findByName("pattern_bingo")->getScale(), 1.0f, 1e-4);
    EXPECT_EQ(textOf("pattern_notice"),
              "Notice: Instant Bingo will daub 3 cells and\nnot become an instant win.");
}

TEST_F(CardSelectSceneTest, ThePatternButtonLoopsThePreviewOfItsRoom) {
    struct Case {
        int mode, roomCode;
        std::vector<std::string> firstThree;
    };
    // The theme rooms and the tournament begin with the same pictures and differ only in when they
    // repeat, which is checked further down. The first special room has a single picture, so it
    // looks unchanged.
    const std::vector<Case> cases = {
        {kModeNormal, 0, {"pt_01.png", "pt_02.png", "pt_03.png"}},
        {kModeTournament, 10000, {"pt_01.png", "pt_02.png", "pt_03.png"}},
        {kModeSpecial1, 20000, {"win_s1.png", "win_s1.png", "win_s1.png"}},
        {kModeSpecial2,
         20001,
         {"images/CardSelectImages/special_collect_01.png",
          "images/CardSelectImages/special_collect_02.png",
          "images/CardSelectImages/special_collect_03.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roomCode);
        open(c.roomCode, c.mode);
        auto* preview = tester.find<engine::Sprite>("pattern_preview");
        ASSERT_NE(preview, nullptr);
        std::vector<std::string> seen;
        for (int i = 0; i < 3; ++i) {
            // Read before the time moves on, so the three samples are taken at 0, 0.5 and 1 s and
            // the first is the picture shown on entry.
            seen.push_back(preview->getResourceName());
            tester.advance(0.5);
        }
        EXPECT_EQ(seen, c.firstThree);
    }
    // Thirteen frames in a normal room, then the first again; twenty-nine in the tournament.
    open(0);
    auto* preview = tester.find<engine::Sprite>("pattern_preview");
    // 6.5 s are thirteen steps. A loop of thirteen is back at its first picture, while the longer
    // one of the tournament has reached its fourteenth.
    tester.advance(13 * 0.5);
    EXPECT_EQ(preview->getResourceName(), "pt_01.png");
    open(10000, kModeTournament);
    preview = tester.find<engine::Sprite>("pattern_preview");
    tester.advance(13 * 0.5);
    EXPECT_EQ(preview->getResourceName(), "pt_14.png");
}

TEST_F(CardSelectSceneTest, TheTutorialsFreeCardLeadsIntoTheTutorialRoundForNothing) {
    StaticVars::tutorialState = 1;
    // Enough rounds and a finished tutorial, together with the draw of 0, would allow the rating
    // prompt, so its absence is due to tutorialState alone.
    store().setIntegerForKey("playcount", 9);
    store().setBoolForKey("didTutorial", true);
    random->draws = {0};  // would show the rating prompt outside the tutorial
    open(0);
    tester.advance(1.5);
    EXPECT_EQ(tester.findByText("Rate this game!"), nullptr);
    EXPECT_EQ(
        textOf("tutorial_text"),
        "You can buy up to\n4 Bingo Cards to play.\nBuy 1 card with Bingo Chips\nnow to play.");
    EXPECT_TRUE(shown("tutorial_arrow"));
    EXPECT_EQ(tester.findByName("tutorial_choice")->getContentSize(), engine::Size(230, 210));
    // Only the free card reacts: the other choices and the screen's buttons lie under the layer.
    ASSERT_TRUE(tester.tap("card_choice_3"));
    // A successful tap only means that the touch was made. That it changed nothing is seen from
    // the empty list of requests, and for the card choice also from the empty URL list at the end.
    EXPECT_TRUE(tester.tap("lobby_button"));
    EXPECT_TRUE(asked.empty());

    ASSERT_TRUE(tester.tap("tutorial_choice"));
    // The state moves on with the tap, before the tutorial round is asked for by its own
    // destination and not as an ordinary round.
    EXPECT_EQ(StaticVars::tutorialState, 2);
    ASSERT_EQ(askedFor(Destination::Tutorial).size(), 1u);
    EXPECT_EQ(askedFor(Destination::Tutorial)[0].transition, Transition::Fade);
    EXPECT_TRUE(http->getSentUrls().empty()) << "nothing is sent";
    EXPECT_EQ(record().chips, 100) << "nothing is paid";
}

TEST_F(CardSelectSceneTest, TheRatingPromptComesOnAboutOneEntryInFiveUntilItIsAccepted) {
    // Five rounds are the least that allow the prompt: with 4 at the end of this test it stays
    // away. All three settings have to agree before the draw counts.
    store().setIntegerForKey("playcount", 5);
    store().setBoolForKey("didTutorial", true);
    store().setBoolForKey("didReview", false);

    // The draw decides: 19 shows it, 20 does not.
    random->draws = {20};
    open(0);
    EXPECT_EQ(tester.findByText("Rate this game!"), nullptr);
    // 119 shows that only the last two digits matter: 119 % 100 = 19 is below 20 and brings the
    // prompt, whereas the plain 20 above did not.
    random->draws = {119};
    open(0);
    ASSERT_NE(tester.findByText("Rate this game!"), nullptr);
    EXPECT_EQ(textOf("dialog_message"),
              "Are you enjoying Ovantis?\nRate stars or give us a review!");
    EXPECT_EQ(textOf("dialog_ok"), "OK");
    EXPECT_EQ(textOf("dialog_cancel"), "LATER");

    // LATER changes nothing: it may come again.
    ASSERT_TRUE(tapDialog("dialog_cancel"));
    tester.frame();
    EXPECT_EQ(tester.findByName("dialog"), nullptr);
    EXPECT_FALSE(store().getBoolForKey("didReview", false));
    EXPECT_TRUE(host->openedUrls().empty());

    // Over many entries, about one in five (a seeded stream of draws).
    engine::SeededRandom draws(12345);
    int prompts = 0;
    for (int entry = 0; entry < 250; ++entry) {
        // Each entry gets its own draw; prompts left unanswered do not prevent later ones.
        random->draws = {draws.next32()};
        open(0);
        if (tester.findByText("Rate this game!")) ++prompts;
    }
    // One in five of 250 is 50. The limits leave room for the spread of the draws, but would catch
    // a rate of one in ten or one in three.
    EXPECT_GT(prompts, 30);
    EXPECT_LT(prompts, 70);

    // OK opens the store page and the prompt never comes again.
    random->draws = {0};
    open(0);
    ASSERT_TRUE(tapDialog("dialog_ok"));
    ASSERT_EQ(host->openedUrls().size(), 1u);
    EXPECT_EQ(host->openedUrls()[0], "market://details?id=com.corvane.Ovantis");
    EXPECT_TRUE(store().getBoolForKey("didReview", false));
    engine::UserDefault::destroyInstance();  // read back from the file: it was flushed
    EXPECT_TRUE(store().getBoolForKey("didReview", false));
    // A draw of 0 would show the prompt if it were still allowed, so five entries without it are
    // due to didReview.
    for (int entry = 0; entry < 5; ++entry) {
        random->draws = {0};
        open(0);
        EXPECT_EQ(tester.findByText("Rate this game!"), nullptr);
    }

    // Too few rounds, or never tutored: no prompt.
    store().setBoolForKey("didReview", false);
    // One condition fails at a time: first 4 rounds with the tutorial done, then 5 rounds without
    // it. The draw is 0 both times, so it cannot be the reason.
    store().setIntegerForKey("playcount", 4);
    random->draws = {0};
    open(0);
    EXPECT_EQ(tester.findByText("Rate this game!"), nullptr);
    store().setIntegerForKey("playcount", 5);
    store().setBoolForKey("didTutorial", false);
    random->draws = {0};
    open(0);
    EXPECT_EQ(tester.findByText("Rate this game!"), nullptr);
}

// The prompt came over other popups and once took the tap meant for a card choice: it comes on
// entry before any choice can be tapped, and never over another popup.
TEST_F(CardSelectSceneTest, TheRatingPromptNeverCoversAPopupNorTakesATapMeantForAChoice) {
    // Everything the prompt asks for is met in all four rooms, and the draw is favourable too, so
    // only the popup that opens on entry can hold it back.
    store().setIntegerForKey("playcount", 5);
    store().setBoolForKey("didTutorial", true);
    store().setBoolForKey("didReview", false);
    struct Case {
        const char* room;
        int roomCode, mode;
        bool prompt;
    };
    const Case cases[] = {
        {"a theme", 3, kModeNormal, true},
        {"the tournament (its patterns open at once)", 10000, kModeTournament, false},
        {"the first special room", 20000, kModeSpecial1, false},
        {"the second special room", 20001, kModeSpecial2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        random->draws = {0};  // a draw that shows it
        // No settle() here: it would close the patterns popup and let the choices grow, and both
        // are looked at in the state right after entry.
        open(c.roomCode, c.mode);
        ASSERT_EQ(tester.findByText("Rate this game!") != nullptr, c.prompt);
        if (!c.prompt) {
            ASSERT_NE(tester.findByName("pattern_popup"), nullptr) << "the top popup stays so";
            continue;
        }
        // When it shows, no choice has grown in yet: no finger is on its way to one.
        for (int cards = 1; cards <= 4; ++cards)
            EXPECT_EQ(tester.findByName("card_choice_" + std::to_string(cards))->getScale(), 0);
        ASSERT_TRUE(tapDialog("dialog_cancel"));
        // The choices need their 1.4 s before one can be tapped; the request that follows shows
        // that the answered prompt no longer takes touches.
        tester.advance(1.5);
        ASSERT_TRUE(choose(1)) << "answered, it leaves every choice to the player";
        EXPECT_EQ(http->unansweredCount(), 1u);
        answerStart(200, answerWithChips(100));
    }
}

TEST_F(CardSelectSceneTest, ThePatternSheetLivesAsLongAsTheScene) {
    auto* frames = engine::SpriteFrameCache::getInstance();
    open(0);
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded(CardSelectScene::kPatternSheet));
    EXPECT_TRUE(audio->isEffectPreloaded("sounds/countdown.mp3"));
    // Running an empty scene makes this one leave, and its exit is what removes the sheet. open()
    // relies on the same when it clears the old screen before building the next.
    runScene(engine::Scene::create());
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded(CardSelectScene::kPatternSheet));
}

TEST_F(CardSelectSceneTest, TheSettingsOpenOverTheScreen) {
    open(0);
    settle();
    ASSERT_TRUE(tester.tap("settings_button"));
    ASSERT_EQ(askedFor(Destination::Settings).size(), 1u);
    // Above the patterns popup at 900, but below the shop, which opens at 10000.
    EXPECT_EQ(askedFor(Destination::Settings)[0].zOrder, 1000);
    EXPECT_EQ(tester.findByName("settings_button")->getPosition(), engine::Vec2(923, 603));
    EXPECT_EQ(tester.findByName("lobby_button")->getPosition(), engine::Vec2(54, 583));
    EXPECT_EQ(tester.findByName("shop_button")->getPosition(), engine::Vec2(167, 583));
    EXPECT_EQ(tester.findByName("key_button")->getPosition(), engine::Vec2(862, 74));
}

}  // namespace
