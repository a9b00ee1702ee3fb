// The round on the headless backend: set-up by mode, the caller and its tray, the bingos and the
// end of the round, the connection check and the catch-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/NodeSearch.h"
#include "engine/service/Application.h"
#include "game/card/CardObject.h"
#include "game/card/CardShuffle.h"
#include "game/card/test/CardTestSupport.h"
#include "game/round/AutoPlayManager.h"
#include "game/round/NumberStatusLayer.h"
#include "game/round/PlayerStatusLayer.h"
#include "game/round/RoundRules.h"
#include "game/round/test/RoundTestSupport.h"

namespace {

using roundtest::RoundTest;

// Common ground for the tests below, which start a round through the RoundTest base, drive its
// clock in steps with tester.advance, and then read the round's state, the node tree, the sound
// counts and the booked rewards. Some tests skip the clock and call callNumber, callBingo or
// autoPlayCallback directly, so that the order of events is exactly the one written.
class GameSceneTest : public RoundTest {
protected:
    // A round without opponents: nothing ends it but the player.
    GameScene* quietRound(int mode, int roomCode, int cards) {
        // The changed config has to be in place before the sign-in, and the sign-in before the
        // round starts. Each call signs in a new player, so a test can build one round after
        // another in a loop.
        ConfigData c = gametest::serverDefaults();
        c.player_count = 0;
        roundtest::signIn(roundtest::newPlayer(), c);
        return startRound(mode, roomCode, cards);
    }
};

// The price is per card and depends on mode and room: 4 cards in room 11 cost 48, which is 12
// each, while 2 cards in special mode 1 cost 6, which is 3 each. It is booked as a negative amount
// of CardChips as soon as the round starts.
TEST_F(GameSceneTest, EachModeSetsUpItsPoolCadencePriceAndPages) {
    struct Case {
        int mode, roomCode, cards;
        int pool, cost, pages;
        float interval;
        bool emptyCard;
    } cases[] = {
        {kModeNormal, 0, 1, 75, 1, 1, 5.0f, true},
        {kModeNormal, 11, 4, 75, 48, 2, 5.0f, false},
        {kModeTournament, 10000, 3, 75, 3, 2, 5.0f, true},
        {kModeSpecial1, 20000, 2, 60, 6, 1, 4.5f, false},
        {kModeSpecial2, 20001, 3, 75, 15, 2, 5.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.cards << " cards");
        GameScene* round = quietRound(c.mode, c.roomCode, c.cards);
        ASSERT_NE(round, nullptr);
        EXPECT_EQ(round->getTag(), GameScene::kTag);
        EXPECT_EQ(round->getNumberPool().size(), static_cast<std::size_t>(c.pool));
        EXPECT_EQ(round->getCardsCost(), c.cost);
        EXPECT_EQ(reward(RewardDataType::CardChips), -c.cost);
        EXPECT_EQ(round->getPageView()->getPageCount(), static_cast<std::size_t>(c.pages));
        // Two cards fit on a page, so the arrow is needed only from the third card on.
        EXPECT_EQ(tester.isShown(tester.findByName("page_arrow")), c.pages == 2);
        EXPECT_EQ(tester.findByName("empty_card") != nullptr, c.emptyCard);
        // The empty card is an entry of getCards() as well: 3 cards bought give 4 entries, while 4
        // cards bought stay 4. Code that walks the list has to expect one entry that is not a
        // bought card.
        EXPECT_EQ(round->getCards().size(),
                  static_cast<std::size_t>(c.cards + (c.emptyCard ? 1 : 0)));

        // The first call 3 s after entering, then one per interval.
        tester.advance(2.95);
        EXPECT_TRUE(round->getCalledNumbers().empty());
        tester.advance(0.1);
        ASSERT_EQ(round->getCalledNumbers().size(), 1u);
        tester.advance(c.interval - 0.1);
        EXPECT_EQ(round->getCalledNumbers().size(), 1u);
        tester.advance(0.1);
        EXPECT_EQ(round->getCalledNumbers().size(), 2u);
        // A called number leaves the pool, so after two calls a pool of 75 holds 73, and no number
        // may lie above the pool's size.
        for (int n : round->getCalledNumbers()) EXPECT_LE(n, c.pool);
        EXPECT_EQ(round->getNumberPool().size(), static_cast<std::size_t>(c.pool - 2));
    }
}

// With an odd count the empty card stands on the last page, beside the last real card, where
// the next card of a round with one card more stands.
TEST_F(GameSceneTest, TheEmptyCardTakesThePlaceOfTheCardThatIsNotThere) {
    for (const int cards : {1, 3}) {
        SCOPED_TRACE(testing::Message() << cards << " cards");
        // This round serves only as a ruler. For 3 cards it has 4, and the position of index 3 is
        // the place the empty card must take. The position is copied by value, so it does not
        // depend on this round once the next one is started.
        GameScene* fuller = quietRound(kModeNormal, 0, cards + 1);
        const engine::Vec2 place = fuller->getCards()[cards]->getPosition();
        GameScene* round = quietRound(kModeNormal, 0, cards);
        engine::Node* empty = tester.findByName("empty_card");
        ASSERT_NE(empty, nullptr);
        // The empty card is the last entry, after the bought ones, so index cards - 1 is still the
        // last real card.
        ASSERT_EQ(round->getCards().back().get(), empty);
        CardObject* last = round->getCards()[cards - 1].get();
        EXPECT_EQ(empty->getParent(), last->getParent()) << "on the last card's page";
        EXPECT_EQ(empty->getPosition(), place);
        EXPECT_GE(empty->getPositionX(), last->getPositionX() + last->getContentSize().width)
            << "to its right";
    }
}

// The tray holds at most five balls, ordered from oldest to newest, while the list of called
// numbers keeps them all.
TEST_F(GameSceneTest, TheSixthBallPushesTheOldestOutAndTheNewestStandsLeft) {
    GameScene* round = quietRound(kModeNormal, 0, 1);
    // The first call comes at 3 s and four more at 5 s intervals, the fifth at 23 s; the clock
    // stops at 23.05 s, with the tray just full.
    tester.advance(3.05 + 4 * 5.0);
    ASSERT_EQ(round->getCalledNumbers().size(), 5u);
    EXPECT_EQ(round->getTrayBalls().size(), 5u);
    tester.advance(5.0);
    tester.advance(0.5);  // the moves and the fade-in are over
    const std::vector<int>& called = round->getCalledNumbers();
    ASSERT_EQ(called.size(), 6u);
    const auto& balls = round->getTrayBalls();
    ASSERT_EQ(balls.size(), 5u);
    EXPECT_EQ(tester.findAllByName("ball").size(), 5u);
    for (std::size_t i = 0; i < balls.size(); ++i) {
        SCOPED_TRACE(i);
        // Six calls and five balls shift the indices by one: ball 0 carries the second call and
        // ball 4 the sixth.
        EXPECT_EQ(balls[i]->getTag(), called[i + 1]);  // the first call is gone
        // The places are 84 apart and count from the newest: ball 4 stands at 65, ball 3 at 149,
        // and so on to ball 0 at 401. Only the newest has full size.
        EXPECT_FLOAT_EQ(balls[i]->getPositionX(), static_cast<float>(4 - i) * 84 + 65);
        EXPECT_FLOAT_EQ(balls[i]->getPositionY(), 28);
        EXPECT_FLOAT_EQ(balls[i]->getScale(), i == 4 ? 1.0f : 0.8f);
        EXPECT_EQ(balls[i]->getChildByName("ball_number")->getString(),
                  std::to_string(called[i + 1]));
    }
    EXPECT_EQ(audio->effectPlayCount("sounds/m_" + std::to_string(called.back()) + ".mp3"), 1);
}

TEST_F(GameSceneTest, TheWholePoolIsCalledOnceEachAndThenTheCallerStops) {
    GameScene* round = quietRound(kModeSpecial1, 20000, 1);
    // The sixtieth call is due at 3 + 59 * 4.5 = 268.5 s, and the clock stops 0.05 s after it.
    tester.advance(3.05 + 59 * 4.5);
    std::vector<int> called = round->getCalledNumbers();
    ASSERT_EQ(called.size(), 60u);
    // The order of the calls is random, so the sorted copy is compared with 1 to 60. Equality
    // shows at once that no number is missing and none came twice.
    std::sort(called.begin(), called.end());
    std::vector<int> all(60);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(called, all);
    EXPECT_TRUE(round->getNumberPool().empty());
    // Ten seconds are more than two further intervals, which gives a caller that found the pool
    // empty time to unschedule itself.
    tester.advance(10);
    EXPECT_FALSE(round->isScheduled(&GameScene::callNumber));
    EXPECT_FALSE(round->isRoundOver());  // only the bingos end a round
}

// Every call shuffles the whole pool left with a generator seeded from the random device and
// calls the number that ends up last. With every draw and seed one value here, the calls are
// the pool's shuffles by that seed, one after another.
TEST_F(GameSceneTest, EachCallShufflesTheWholePoolLeftAndCallsItsLastNumber) {
    for (const uint32_t seed : {7u, 4242u, 99991u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        GameScene* round = quietRound(kModeNormal, 0, 1);
        // A copy of the round's pool in its current order. It is shuffled alongside the round's
        // own, and the starting order matters, since the same seed gives another result on another
        // order.
        std::vector<int> pool = round->getNumberPool();
        ASSERT_EQ(pool.size(), 75u);
        // Replaces the random source only after the round has been built, so the set-up still
        // draws from the previous one. The old source is kept to be put back at the end of the
        // pass.
        auto previous =
            engine::Random::set(std::make_shared<ScriptedRandom>(std::vector<uint32_t>{seed}));
        for (int call = 0; call < 5; ++call) {
            // A new generator for each call, as the round also seeds anew each time. The pool, in
            // contrast, carries over: call 2 shuffles the 74 numbers in the order that call 1 left
            // them.
            MinStdGenerator generator(seed);
            swapShuffle(pool, generator);
            const int expected = pool.back();
            pool.pop_back();
            // Called directly rather than through the clock, so nothing else in the round runs
            // between two calls.
            round->callNumber(0);
            ASSERT_EQ(round->getCalledNumbers().size(), static_cast<std::size_t>(call + 1));
            EXPECT_EQ(round->getCalledNumbers().back(), expected) << "call " << call + 1;
            // Comparing the whole pool, not just the called number, also pins the order that the
            // next shuffle starts from.
            EXPECT_EQ(round->getNumberPool(), pool);
        }
        engine::Random::set(previous);
    }
}

TEST_F(GameSceneTest, BingosLeftArePercentOfTheOpponentsCards) {
    ConfigData c = gametest::serverDefaults();
    c.player_count = 3;
    c.percent = 50;
    roundtest::signIn(roundtest::newPlayer(), c);
    GameScene* round = startRound(kModeNormal, 0, 2);
    const int cards = round->getAutoPlayManager()->getTotalCards();
    // Each opponent holds 1 to 4 cards, so three of them hold between 3 and 12. The count is
    // random, which is why the expected bingos are worked out from the actual total.
    EXPECT_GE(cards, 3);
    EXPECT_LE(cards, 12);
    EXPECT_EQ(round->getBingosLeft(), bingosLeftAtStart(50, cards));
    // The three opponents and the player.
    EXPECT_EQ(round->getPlayerCount(), 4);
    EXPECT_NE(tester.findByText(std::to_string(bingosLeftAtStart(50, cards))), nullptr);
}

TEST_F(GameSceneTest, FourBingosDoubleTheBingoCoinsOnceButNotInTheTournament) {
    struct Case {
        int mode, roomCode, coins;
    } cases[] = {{kModeNormal, 3, 800},
                 {kModeSpecial1, 20000, 800},
                 {kModeSpecial2, 20001, 800},
                 {kModeTournament, 10000, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ConfigData config = gametest::serverDefaults();
        // Equal lower and upper bounds take the chance out of the rewards: each bingo is worth
        // exactly 100 coins, 50 experience and 2 chips.
        config.reward_coin = {100, 100};
        config.reward_xp = {50, 50};
        config.reward_chip = {2, 2};
        config.percent = 100;
        roundtest::signIn(roundtest::newPlayer(), config);
        GameScene* round = startRound(c.mode, c.roomCode, 4);
        // The pool must cover all four bingos, or the round would end before the fourth card has
        // called.
        ASSERT_GE(round->getBingosLeft(), 4);
        const int left = round->getBingosLeft();
        const auto& cards = round->getCards();
        for (int i = 0; i < 3; ++i) cards[i]->callBingo();
        // Three bingos give 3 * 100 and no bonus. The fourth brings the sum to 400, and outside
        // the tournament that sum is doubled to 800. Experience and chips stay at four times their
        // single value, 200 and 8.
        EXPECT_EQ(reward(RewardDataType::BingoCoins), 300);
        EXPECT_FALSE(round->isRoundOver());
        // No opponent has called and the clock has not moved, so the places simply follow the
        // order of the player's calls.
        EXPECT_EQ(cards[2]->getPlace(), 3);
        cards[3]->callBingo();
        EXPECT_EQ(reward(RewardDataType::BingoCoins), c.coins);
        EXPECT_EQ(reward(RewardDataType::Exp), 200);
        EXPECT_EQ(reward(RewardDataType::Chips), 8);
        EXPECT_EQ(round->getBingosLeft(), left - 4);
        EXPECT_EQ(cards[3]->getPlace(), 4);
        // Every card has called: the round is over.
        EXPECT_TRUE(round->isRoundOver());
        cards[3]->callBingo();  // a second call on the same card books nothing
        EXPECT_EQ(reward(RewardDataType::BingoCoins), c.coins);
    }
}

TEST_F(GameSceneTest, AnEmptyPoolOfBingosEndsTheRoundAtTheFirstBingoOfAnyone) {
    ConfigData c = gametest::serverDefaults();
    // With 0 percent the pool of bingos is empty from the start. That alone does not end the
    // round; the end is decided only when somebody calls a bingo.
    c.percent = 0;
    roundtest::signIn(roundtest::newPlayer(), c);

    // An opponent's bingo.
    GameScene* round = startRound(kModeNormal, 0, 2);
    ASSERT_EQ(round->getBingosLeft(), 0);
    tester.advance(10);
    EXPECT_FALSE(round->isRoundOver());
    round->autoPlayCallback();
    EXPECT_TRUE(round->isRoundOver());
    EXPECT_EQ(round->getPlayerStatusLayer()->getRowCount(), 0);  // no bingo was left to take

    // The player's.
    round = startRound(kModeNormal, 0, 2);
    tester.advance(10);
    round->getCards()[0]->callBingo();
    EXPECT_TRUE(round->isRoundOver());
    // The player's bingo still gets a place although the pool had none to give.
    EXPECT_EQ(round->getCards()[0]->getPlace(), 1);
}

TEST_F(GameSceneTest, OpponentBingosTakeFromThePoolAndTheLastOneEndsTheRound) {
    ConfigData c = gametest::serverDefaults();
    c.player_count = 10;
    c.percent = 20;
    roundtest::signIn(roundtest::newPlayer(), c);
    GameScene* round = startRound(kModeNormal, 0, 1);
    const int left = round->getBingosLeft();
    ASSERT_GE(left, 2);
    // Runs left - 1 times: with 5 bingos left, four callbacks leave one. Each adds a row to the
    // list and plays the countdown sound once.
    for (int i = 1; i < left; ++i) round->autoPlayCallback();
    EXPECT_EQ(round->getBingosLeft(), 1);
    EXPECT_FALSE(round->isRoundOver());
    EXPECT_EQ(round->getPlayerStatusLayer()->getRowCount(), left - 1);
    EXPECT_EQ(audio->effectPlayCount("sounds/last_bingo_countdown.mp3"), left - 1);
    round->autoPlayCallback();
    EXPECT_TRUE(round->isRoundOver());
    // A late callback after the end counts but changes nothing visible.
    round->autoPlayCallback();
    // The callback that ended the round added the last row, so the count equals the bingos there
    // were at the start. The late one adds no row and does not play the closing sound again.
    EXPECT_EQ(round->getPlayerStatusLayer()->getRowCount(), left);
    EXPECT_EQ(audio->effectPlayCount("sounds/m_round_over.mp3"), 1);
}

// The player's bingo that takes the last bingo of the pool ends the round, though the player
// has cards still playing; one that leaves a bingo in the pool does not.
TEST_F(GameSceneTest, ThePlayersBingoThatTakesTheLastOfThePoolEndsTheRound) {
    ConfigData c = gametest::serverDefaults();
    c.player_count = 10;
    c.percent = 20;
    for (const int leftForThePlayer : {1, 2}) {
        SCOPED_TRACE(testing::Message() << leftForThePlayer << " left when the player calls");
        roundtest::signIn(roundtest::newPlayer(), c);
        // Two cards are needed here: with a single one the player's bingo would end the round in
        // any case, because all the player's cards would have called.
        GameScene* round = startRound(kModeNormal, 0, 2);
        tester.advance(10);
        const int left = round->getBingosLeft();
        ASSERT_GE(left, 2);
        // Opponents take the pool down to the wanted rest: from 5 with 2 to be left, the loop runs
        // for i = 2, 3 and 4.
        for (int i = leftForThePlayer; i < left; ++i) round->autoPlayCallback();
        ASSERT_EQ(round->getBingosLeft(), leftForThePlayer);
        ASSERT_FALSE(round->isRoundOver());
        round->getCards()[0]->callBingo();
        EXPECT_EQ(round->getBingosLeft(), leftForThePlayer - 1);
        EXPECT_EQ(round->isRoundOver(), leftForThePlayer == 1);
    }
}

// In the list of bingos the player's own row says "ME!" and an opponent's says nothing of it.
TEST_F(GameSceneTest, ThePlayersOwnBingoRowIsMarkedMe) {
    ConfigData c = gametest::serverDefaults();
    c.player_count = 10;
    c.percent = 50;
    roundtest::signIn(roundtest::newPlayer(), c);
    GameScene* round = startRound(kModeNormal, 0, 2);
    tester.advance(10);
    // An opponent, the player, then an opponent again: the player's row is index 1, and a marker
    // on the first or last row would show up as wrong.
    round->autoPlayCallback();
    round->getCards()[0]->callBingo();
    round->autoPlayCallback();
    const auto& rows = round->getPlayerStatusLayer()->getPlaceList()->getItems();
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        // The search starts at the row itself, so the player's marker in another row is not found
        // by mistake.
        engine::Node* me = tester.findByName("place_me", rows[i].get());
        if (i == 1) {
            ASSERT_NE(me, nullptr);
            EXPECT_EQ(me->getString(), "ME!");
            EXPECT_EQ(rows[i]->getName(), "my_place_row");
        } else {
            EXPECT_EQ(me, nullptr);
            EXPECT_EQ(rows[i]->getName(), "place_row");
        }
    }
    EXPECT_EQ(round->getCards()[0]->getPlace(), 2);
}

// finishGame is called twice on purpose: the sound is played once and one banner is shown, so a
// second end of the same round has no effect.
TEST_F(GameSceneTest, TheEndStopsEverythingShowsTheBannerAndAsksForTheResultFlow) {
    GameScene* round = startRound(kModeNormal, 5, 2);
    tester.advance(3.05 + 5);
    ASSERT_EQ(round->getCalledNumbers().size(), 2u);
    StaticVars::newTheme = 4;
    round->finishGame();
    round->finishGame();
    EXPECT_TRUE(round->isRoundOver());
    EXPECT_EQ(StaticVars::newTheme, 0);
    EXPECT_EQ(audio->effectPlayCount("sounds/m_round_over.mp3"), 1);
    EXPECT_FALSE(round->isScheduled(&GameScene::callNumber));
    EXPECT_FALSE(round->getAutoPlayManager()->isScheduled("updateAuto"));
    for (const auto& card : round->getCards())
        if (card->getBingoButton()) {
            EXPECT_FALSE(tester.isShown(card->getBingoButton()));
        }
    ASSERT_EQ(tester.findAllByName("roundover_banner").size(), 1u);

    // The banner swallows touches: the lobby button below it does not answer.
    tester.advance(0.4);
    engine::Node* banner = tester.findByName("roundover_banner");
    EXPECT_FLOAT_EQ(banner->getPositionX(), round->getWindowSize().width / 2);
    // The tap reports true because the banner takes the touch itself.
    EXPECT_TRUE(tester.tap(banner));

    // The request for the reward comes a while after the end, so the banner can be seen first: not
    // yet after the advances of 0.4 and 1.95 s, but there after another 0.1 s. It carries the
    // round as parent and the room code, 5, as collection id.
    tester.advance(1.95);
    EXPECT_TRUE(asked(Destination::Reward).empty());
    tester.advance(0.1);
    ASSERT_EQ(asked(Destination::Reward).size(), 1u);
    EXPECT_EQ(asked(Destination::Reward)[0].parent, round);
    EXPECT_EQ(asked(Destination::Reward)[0].zOrder, 2000);
    EXPECT_EQ(asked(Destination::Reward)[0].collectionId, 5);
    tester.advance(1.0);
    EXPECT_EQ(tester.findByName("roundover_banner"), nullptr);
    // Thirty seconds would be six more calls at the normal pace; the count stays at the two made
    // before the end.
    tester.advance(30);
    EXPECT_EQ(round->getCalledNumbers().size(), 2u);
}

TEST_F(GameSceneTest, OfflineShowsOneAlertAndStopsTheCallerAndTheCrowd) {
    GameScene* round = startRound(kModeNormal, 0, 2);
    // The connection goes after the round has started but before the first call at 3 s. The check
    // made when that call is due raises the alert, and no number is called.
    host->setConnected(false);
    tester.advance(3.05);
    EXPECT_TRUE(round->isOfflineAlertShown());
    tester.advance(30);
    // Twenty seconds away would mean four calls, due within 1.2 s. The 2 s that follow cover them
    // all, and still there is only one dialog and no number.
    round->catchUp(20);  // the catch-up asks again, every 0.3 s
    tester.advance(2);
    EXPECT_EQ(tester.findAllByName("dialog").size(), 1u);
    EXPECT_NE(tester.findByText("Connection Error!"), nullptr);
    EXPECT_TRUE(round->getCalledNumbers().empty());
    EXPECT_FALSE(round->isScheduled(&GameScene::callNumber));
    EXPECT_FALSE(round->getAutoPlayManager()->isScheduled("updateAuto"));
    // The crowd's bingos already on their way wait too: the round cannot end under the alert.
    EXPECT_FALSE(round->isRoundOver());

    // CLOSE discards the round and restarts at the loading scene.
    round->getCards()[0]->callBingo();
    ASSERT_NE(reward(RewardDataType::Exp), 0);
    ASSERT_TRUE(tester.tap("dialog_button"));
    EXPECT_EQ(reward(RewardDataType::Exp), 0);
    EXPECT_EQ(reward(RewardDataType::CardChips), 0);
    ASSERT_EQ(asked(Destination::LoadingScene).size(), 1u);
}

TEST_F(GameSceneTest, CatchUpCallsOneNumberForEveryFiveSecondsAwayAtThreeTenthsApart) {
    GameScene* round = quietRound(kModeNormal, 0, 1);
    tester.advance(3.05);
    ASSERT_EQ(round->getCalledNumbers().size(), 1u);
    // 12 s hold two whole spans of 5 s, so two numbers follow, at 0.3 and 0.6 s, and the total
    // goes from 1 to 3. The indicator goes away with the last of them.
    round->catchUp(12);
    EXPECT_TRUE(round->isIndicatorShown());
    tester.advance(0.31);
    EXPECT_EQ(round->getCalledNumbers().size(), 2u);
    tester.advance(0.3);
    EXPECT_EQ(round->getCalledNumbers().size(), 3u);
    EXPECT_FALSE(round->isIndicatorShown());
    // The clock is now at about 4.7 s, short of the next regular call at 8 s, so any further
    // number would have come from the catch-up.
    tester.advance(1);
    EXPECT_EQ(round->getCalledNumbers().size(), 3u);

    round->catchUp(3);  // under five seconds: the indicator only flashes
    tester.frame();
    EXPECT_FALSE(round->isIndicatorShown());
    EXPECT_EQ(round->getCalledNumbers().size(), 3u);
}

TEST_F(GameSceneTest, EnteringLowersTheMusicAndLeavingCleansUp) {
    GameScene* round = startRound(kModeNormal, 0, 2);
    EXPECT_FLOAT_EQ(StaticVars::s_bgmVolume, 0.5f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.5f);
    EXPECT_TRUE(engine::Application::getInstance()->isKeepScreenOn());
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(
        "images/Pack/Game.plist"));
    tester.advance(3.5);
    EXPECT_TRUE(round->getAutoPlayManager()->isScheduled("updateAuto"));

    // Keeps the round alive while another scene replaces it, so that its emptied lists can still
    // be read. The release at the end gives this reference back.
    round->retain();
    tester.run(engine::Scene::create());
    // One frame lets the change of scene take effect before the checks.
    tester.frame();
    EXPECT_FALSE(engine::Application::getInstance()->isKeepScreenOn());
    EXPECT_TRUE(round->getCards().empty());
    EXPECT_TRUE(round->getTrayBalls().empty());
    EXPECT_FALSE(engine::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(
        "images/Pack/Game.plist"));
    round->release();
}

// Leaving goes through a question. Cancel and Escape close it and the round goes on; only the
// Lobby answer gives the round up.
TEST_F(GameSceneTest, TheLobbyButtonAsksFirstAndLeavingStopsTheRound) {
    GameScene* round = startRound(kModeNormal, 0, 2);
    tester.advance(3.05);
    ASSERT_TRUE(tester.tap("lobby_button"));
    tester.advance(0.5);
    EXPECT_NE(tester.findByText("Return to Lobby?"), nullptr);
    EXPECT_NE(tester.findByText("You will lose all your current rewards if you leave now."),
              nullptr);
    ASSERT_TRUE(tester.tap(tester.findByText("Cancel")));
    EXPECT_EQ(tester.findByName("dialog"), nullptr);
    EXPECT_TRUE(asked(Destination::Lobby).empty());

    // Escape asks the same, and Escape again is the question's Cancel.
    auto escape = [] {
        return engine::Director::getInstance()->getEventDispatcher()->keyPressed(
            engine::KeyCode::Back);
    };
    ASSERT_TRUE(escape());
    tester.advance(0.5);
    EXPECT_NE(tester.findByText("Return to Lobby?"), nullptr);
    ASSERT_TRUE(escape());
    tester.frame();
    EXPECT_EQ(tester.findByName("dialog"), nullptr);
    EXPECT_FALSE(round->isRoundOver());

    // "Lobby" gives the round up and reports it; where the player goes waits for the answer.
    ASSERT_TRUE(tester.tap("lobby_button"));
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap(tester.findByText("Lobby")));
    // Giving up counts as the end of the round and stops the caller and the crowd, but it shows no
    // banner, unlike the normal end.
    EXPECT_TRUE(round->isRoundOver());
    EXPECT_TRUE(round->isResultSent());
    EXPECT_FALSE(round->isScheduled(&GameScene::callNumber));
    EXPECT_FALSE(round->getAutoPlayManager()->isScheduled("updateAuto"));
    EXPECT_EQ(tester.findByName("roundover_banner"), nullptr);
    ASSERT_EQ(http->getSentUrls().size(), 1u);
    EXPECT_NE(http->getSentUrls()[0].find("/user_new/finishGame?finishInfo="), std::string::npos);
    EXPECT_TRUE(round->isIndicatorShown());
    // No destination has been asked for yet: the report was sent, the indicator is up, and the
    // move waits for the server's answer.
    EXPECT_TRUE(navigation.empty());
}

TEST_F(GameSceneTest, ThePageArrowTurnsBetweenTheTwoPages) {
    GameScene* round = quietRound(kModeNormal, 0, 4);
    ASSERT_TRUE(tester.tap("page_arrow"));
    tester.advance(0.4);
    EXPECT_EQ(round->getPageView()->getCurrentPageIndex(), 1u);
    EXPECT_EQ(audio->effectPlayCount("sounds/switch_card.mp3"), 1);
    // With four cards, index 3 lies on the second page and is shown only once the page has turned.
    EXPECT_TRUE(tester.isShown(round->getCards()[3].get()));
    EXPECT_EQ(tester.find<engine::Button>("page_arrow")->getNormalImageName(), "btn_arrow_up.png");
    ASSERT_TRUE(tester.tap("page_arrow"));
    tester.advance(0.4);
    EXPECT_EQ(round->getPageView()->getCurrentPageIndex(), 0u);
    EXPECT_EQ(tester.find<engine::Button>("page_arrow")->getNormalImageName(),
              "btn_arrow_down.png");

    // A swipe to the left turns the page too, and the arrow follows.
    const engine::Vec2 centre = tester.centreOf(round->getPageView());
    // The finger goes from 150 right of the centre to 150 left of it in ten steps of 30, with a
    // frame after each, so the page view sees a drag and not one jump. After the release the page
    // gets 0.5 s to settle.
    ASSERT_TRUE(tester.pressAt(centre + engine::Vec2(150, 0)));
    for (int step = 1; step <= 10; ++step) {
        tester.moveTo(centre + engine::Vec2(150.0f - 30.0f * static_cast<float>(step), 0));
        tester.frame();
    }
    tester.release();
    tester.advance(0.5);
    EXPECT_EQ(round->getPageView()->getCurrentPageIndex(), 1u);
    EXPECT_EQ(tester.find<engine::Button>("page_arrow")->getNormalImageName(), "btn_arrow_up.png");
}

TEST_F(GameSceneTest, TheToggleFlipsToTheBoardWhichLightsEveryCalledNumber) {
    GameScene* round = quietRound(kModeSpecial1, 20000, 1);
    // The second call in this mode is due at 7.5 s and the third at 12 s, so the number of calls
    // stays at two through the flip and the checks.
    tester.advance(3.05 + 4.5);
    ASSERT_EQ(round->getCalledNumbers().size(), 2u);
    NumberStatusLayer* board = round->getNumberStatusLayer();
    EXPECT_EQ(board->getNumberCount(), 60);
    EXPECT_FALSE(tester.isShown(board));
    EXPECT_TRUE(tester.isShown(round->getPlayerStatusLayer()));

    ASSERT_TRUE(tester.tap("side_panel_button"));
    tester.advance(0.7);
    EXPECT_TRUE(tester.isShown(board));
    EXPECT_FALSE(tester.isShown(round->getPlayerStatusLayer()));
    EXPECT_EQ(tester.find<engine::Button>("side_panel_button")->getNormalImageName(),
              "btn_all_2.png");
    const engine::Color4B lit(255, 221, 0, 255);
    // Labels are indexed from 0 and numbers from 1. The comparison works both ways: a called
    // number must be lit, and one not called must not be.
    for (int number = 1; number <= 60; ++number) {
        const bool called = round->isNumberCalled(number);
        EXPECT_EQ(board->getNumberLabel(number - 1)->getTextColor() == lit, called) << number;
    }
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 1);
}

}  // namespace
