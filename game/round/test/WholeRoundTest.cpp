// Whole seeded rounds on the headless backend, played by taps from READY/GO to the round-over
// banner, in every mode: the robot player daubs each called number a second after its call on
// both pages of cards, calls BINGO when a card wins and uses the items the gauge offers.
#include <gtest/gtest.h>

#include "game/card/CardObject.h"
#include "game/card/CellObject.h"
#include "game/round/AutoPlayManager.h"
#include "game/round/RoundBot.h"
#include "game/round/test/RoundTestSupport.h"

namespace {

class WholeRoundTest : public roundtest::RoundTest {};

int daubedCells(const CardObject* card) {
    int n = 0;
    for (const auto& cell : card->getCells())
        if (cell->getStatus() == CellStatusType::Daubed) ++n;
    return n;
}

TEST_F(WholeRoundTest, ARoundIsPlayedByTapsFromReadyGoToTheRoundOverBannerInEveryMode) {
    struct Case {
        int mode, roomCode;
    } cases[] = {
        {kModeNormal, 2}, {kModeTournament, 10000}, {kModeSpecial1, 20000}, {kModeSpecial2, 20001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        roundtest::signIn(roundtest::newPlayer(), gametest::serverDefaults());
        navigation.clear();
        const int readyGoBefore = audio->effectPlayCount("sounds/m_ready_go.mp3");
        GameScene* round = startRound(c.mode, c.roomCode, 4);
        ASSERT_NE(round, nullptr);
        const int bingosAtStart = round->getBingosLeft();
        EXPECT_GT(bingosAtStart, 0);
        EXPECT_EQ(audio->effectPlayCount("sounds/m_ready_go.mp3"), readyGoBefore + 1);

        RoundBot bot(round, &tester.backend());
        auto play = [&](double seconds) {
            const double until = tester.clock().monotonicSeconds() + seconds;
            while (tester.clock().monotonicSeconds() < until && !round->isRoundOver()) {
                tester.frame();
                bot.step(tester.clock().monotonicSeconds());
            }
        };
        play(0.6);
        EXPECT_TRUE(tester.isShown(tester.findByName("ready_text")));
        EXPECT_FALSE(tester.isShown(tester.findByName("go_text")));
        play(1.0);
        EXPECT_TRUE(tester.isShown(tester.findByName("go_text")));
        play(1.0);
        EXPECT_FALSE(tester.isShown(tester.findByName("go_text")));
        EXPECT_TRUE(round->getCalledNumbers().empty());

        play(600);
        ASSERT_TRUE(round->isRoundOver());
        EXPECT_TRUE(tester.isShown(tester.findByName("roundover_banner")));
        EXPECT_GT(bot.daubs(), 0);
        // Both pages were played.
        EXPECT_GT(daubedCells(round->getCards()[0].get()), 0);
        EXPECT_GT(daubedCells(round->getCards()[3].get()), 0);

        // What was booked agrees with what happened.
        int bingos = 0;
        for (const auto& card : round->getCards())
            if (card->didBingo()) {
                ++bingos;
                EXPECT_GE(card->getPlace(), 1);
            }
        EXPECT_EQ(bingos > 0, reward(RewardDataType::BingoCoins) > 0);
        EXPECT_GE(reward(RewardDataType::Exp), 5 * bot.daubs());
        EXPECT_EQ(reward(RewardDataType::CardChips), -round->getCardsCost());
        EXPECT_TRUE(bingos == 4 || round->getBingosLeft() <= 0);

        // With a bingo the summary comes first and its CONTINUE leads to the chests.
        tester.advance(2.5);
        EXPECT_EQ(tester.findByName("summary_layer") != nullptr, bingos > 0);
        if (bingos > 0) {
            EXPECT_TRUE(asked(Destination::Reward).empty());
            tester.advance(0.5);
            ASSERT_TRUE(tester.tap("continue_button"));
        }
        EXPECT_EQ(asked(Destination::Reward).size(), 1u);
        tester.advance(1.0);
        EXPECT_EQ(tester.findByName("roundover_banner"), nullptr);
    }
}

// The robot looks at the cards again only when some cell changed; a card that won while it was
// frozen (nothing changes while it thaws) is still called the moment it can be.
TEST_F(WholeRoundTest, TheRobotCallsACardThatWonWhileFrozenOnceItThaws) {
    roundtest::signIn(roundtest::newPlayer(), gametest::serverDefaults());
    GameScene* round = startRound(kModeNormal, 2, 1);
    ASSERT_NE(round, nullptr);
    round->unschedule(&GameScene::callNumber);  // no calls: no cell changes by itself
    RoundBot bot(round, nullptr);
    auto play = [&](double seconds) {
        const double until = tester.clock().monotonicSeconds() + seconds;
        while (tester.clock().monotonicSeconds() < until) {
            tester.frame();
            bot.step(tester.clock().monotonicSeconds());
        }
    };
    CardObject* card = round->getCards()[0].get();
    play(0.5);
    card->checkBingo();  // no pattern yet: a bad bingo freezes the card
    ASSERT_TRUE(card->isFrozen());
    for (int k : {0, 5, 10, 15, 20}) card->getCell(k)->setStatus(CellStatusType::FreeDaub, true);
    ASSERT_TRUE(card->hasWinningPattern());
    play(2);
    EXPECT_TRUE(card->isFrozen());
    EXPECT_EQ(bot.bingoCalls(), 0);
    play(4);
    ASSERT_FALSE(card->isFrozen());
    EXPECT_EQ(bot.bingoCalls(), 1);
    EXPECT_TRUE(card->didBingo());
}

// A seed alone decides the round: played twice in one process (the clocks moved on between the
// two, to another fraction of a second), every seed plays the same round again.
TEST_F(WholeRoundTest, TheSameSeedPlaysTheSameRound) {
    auto playOnce = [&](uint64_t s) {
        engine::Random::set(std::make_shared<engine::SeededRandom>(s));
        roundtest::signIn(roundtest::newPlayer(), gametest::serverDefaults());
        GameScene* round = startRound(kModeNormal, 0, 2);
        RoundBot bot(round, nullptr);
        for (int i = 0; i < 20 * 600 && !round->isRoundOver(); ++i) {
            tester.backend().frame(0.05f);
            bot.step(tester.clock().monotonicSeconds());
        }
        std::vector<int> outcome = round->getCalledNumbers();
        outcome.push_back(-1);
        for (const auto& card : round->getCards()) {
            for (const auto& cell : card->getCells()) {
                outcome.push_back(cell->getNumber());
                outcome.push_back(static_cast<int>(cell->getStatus()));
            }
            outcome.push_back(card->getPlace());
        }
        outcome.push_back(round->getBingosLeft());
        outcome.push_back(round->getAutoPlayManager()->getTotalCards());
        for (const auto& opponent : round->getAutoPlayManager()->getOpponents())
            outcome.push_back(opponent->getItemsLeft());
        outcome.push_back(UserData::getInstance()->getRewardData(RewardDataType::Exp));
        tester.backend().frame(0.37f);  // the next play starts at another fraction of a second
        return outcome;
    };
    // Twenty seeds here (the crowd's own test plays forty at a fraction of the cost).
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const auto first = playOnce(seed);
        EXPECT_EQ(playOnce(seed), first);
    }
    EXPECT_NE(playOnce(99), playOnce(100));
}

}  // namespace
