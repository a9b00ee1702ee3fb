// The crowd of simulated opponents on the headless backend's virtual clock: how it is dealt,
// its step every 0.5 s, the numbers it sees (every one, however fast they are called), the
// spacing of its power items by the seconds it has played, its delayed bingo calls, the end of
// a round, and a seed that plays the same crowd whenever it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"
#include "engine/testing/SceneTester.h"
#include "game/account/UserData.h"
#include "game/card/BingoPatterns.h"
#include "game/card/GameMode.h"
#include "game/card/test/CardTestSupport.h"
#include "game/net/ConfigData.h"
#include "game/round/AutoPlayManager.h"
#include "game/round/AutoPlayRound.h"

namespace {

using Opponents = std::vector<engine::RefPtr<AutoPlayerElement>>;

// The round the crowd plays in: it records when each bingo reaches it.
class RecordingRound : public AutoPlayRound {
public:
    void autoPlayCallback() override {
        bingoTimes.push_back(engine::Clock::get().monotonicSeconds());
    }
    bool isRoundOver() const override { return over; }

    std::vector<double> bingoTimes;
    bool over = false;
};

class CrowdTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::FileUtils::getInstance()->setSearchPaths({std::string(OVANTIS_ASSETS_DIR) + "/"});
        UserData::getInstance();  // the process-wide holder, made before any test counts objects
        engine::AutoreleasePool::current().clear();
    }

    void SetUp() override {
        liveAtStart_ = engine::Ref::liveCount();
        tester_.emplace(engine::Size(1136, 640));
        scene_ = engine::Scene::create();
        tester_->run(scene_.get());
        tester_->frame();
        setWeights({});
    }

    void TearDown() override {
        scene_ = nullptr;
        tester_.reset();
        engine::AutoreleasePool::current().clear();
        UserData::getInstance()->setConfigData(nullptr);
        EXPECT_EQ(engine::Ref::liveCount(), liveAtStart_) << "engine objects outlived the test";
    }

    // The opponents' item weights (Coins, BingoChip, SingleCell, DoubleCell, InstantBingo,
    // TreasureChest).
    static void setWeights(std::vector<int> weights) {
        auto config = std::make_shared<ConfigData>();
        config->item_a = std::move(weights);
        UserData::getInstance()->setConfigData(config);
    }

    // A crowd in the running scene.
    AutoPlayManager* makeCrowd(int opponents) {
        AutoPlayManager* crowd = AutoPlayManager::create(&round_, opponents);
        scene_->addChild(crowd);
        return crowd;
    }
    static void takeAllItems(AutoPlayManager* crowd) {
        for (const auto& opponent : crowd->getOpponents()) opponent->setItemsLeft(0);
    }
    double now() { return tester_->clock().monotonicSeconds(); }

    engine::SceneTester& tester() { return *tester_; }
    RecordingRound round_;

private:
    long liveAtStart_ = 0;
    std::optional<engine::SceneTester> tester_;
    engine::RefPtr<engine::Scene> scene_;
};

// Whether the card holds `number` on a cell that a called number daubs (not the free centre).
bool holds(const AutoCardObject& card, int number) {
    const int n = card.getGridSize();
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r)
            if (card.getCells()[c][r].number == number && !(n == 5 && c == 2 && r == 2))
                return true;
    return false;
}

std::vector<uint32_t> daubedMasks(const AutoPlayManager& crowd) {
    std::vector<uint32_t> masks;
    for (const auto& opponent : crowd.getOpponents())
        for (const auto& card : opponent->getCards()) masks.push_back(card->getDaubedMask());
    return masks;
}

int countItems(const AutoCardObject& card, ItemType kind) {
    int count = 0;
    for (const auto& column : card.getCells())
        for (const _cellData& cell : column) count += cell.item == static_cast<int>(kind);
    return count;
}

TEST_F(CrowdTest, TheCrowdIsDealtFromTheRandomService) {
    ModeScope mode(kModeNormal);
    auto deal = [this](uint64_t seed) {
        SeedScope seeded(seed);
        return engine::RefPtr<AutoPlayManager>(makeCrowd(400));
    };
    engine::RefPtr<AutoPlayManager> crowd = deal(42);
    ASSERT_EQ(crowd->getOpponentCount(), 400);
    ASSERT_EQ(crowd->getOpponents().size(), 400u);
    std::set<int> cardCounts, itemsPerCard;
    int total = 0;
    for (const auto& opponent : crowd->getOpponents()) {
        const int cards = opponent->getCardCount();
        ASSERT_GE(cards, 1);
        ASSERT_LE(cards, 4);
        ASSERT_EQ(opponent->getCards().size(), static_cast<std::size_t>(cards));
        ASSERT_EQ(opponent->getItemsLeft() % cards, 0) << "items come as cards x (0..4)";
        itemsPerCard.insert(opponent->getItemsLeft() / cards);
        cardCounts.insert(cards);
        total += cards;
        EXPECT_FALSE(opponent->isDone());
        EXPECT_EQ(opponent->getGauge(), 0);
        EXPECT_EQ(opponent->getLastItemTime(), 0);
        EXPECT_EQ(opponent->getLastGaugeTime(), 0);
    }
    EXPECT_EQ(crowd->getTotalCards(), total);
    EXPECT_EQ(cardCounts, (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(itemsPerCard, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(crowd->getLastCalledNumber(), 0);

    // The same seed deals the same crowd, card for card; another seed another crowd.
    auto describe = [](const AutoPlayManager& manager) {
        std::vector<int> facts;
        for (const auto& opponent : manager.getOpponents()) {
            facts.push_back(opponent->getCardCount());
            facts.push_back(opponent->getItemsLeft());
            for (const auto& card : opponent->getCards())
                for (const auto& column : card->getCells())
                    for (const _cellData& cell : column) facts.push_back(cell.number);
        }
        return facts;
    };
    EXPECT_EQ(describe(*deal(42)), describe(*crowd));
    EXPECT_NE(describe(*deal(43)), describe(*crowd));
}

TEST_F(CrowdTest, TheOpponentCountIsHeldWithinItsLimits) {
    SeedScope seeded(1);
    const struct {
        int configured;
        int opponents;
    } cases[] = {{-5, 0},
                 {0, 0},
                 {1, 1},
                 {AutoPlayManager::kMaxOpponents + 1, AutoPlayManager::kMaxOpponents}};
    for (const auto& c : cases) {
        AutoPlayManager* crowd = makeCrowd(c.configured);
        EXPECT_EQ(crowd->getOpponentCount(), c.opponents) << c.configured;
        EXPECT_EQ(crowd->getOpponents().size(), static_cast<std::size_t>(c.opponents));
        if (c.opponents == 0) {
            EXPECT_EQ(crowd->getTotalCards(), 0);
        }
        crowd->removeFromParent();
    }
}

TEST_F(CrowdTest, BeforeTheFirstCallAStepDaubsNothing) {
    ModeScope mode(kModeNormal);
    SeedScope seeded(3);
    AutoPlayManager* crowd = makeCrowd(50);
    const std::vector<uint32_t> dealt = daubedMasks(*crowd);
    std::vector<int> items;
    for (const auto& opponent : crowd->getOpponents()) items.push_back(opponent->getItemsLeft());
    crowd->startAuto();
    tester().advance(10);
    EXPECT_EQ(daubedMasks(*crowd), dealt);
    EXPECT_TRUE(round_.bingoTimes.empty()) << "a fresh 5x5 card has no bingo";
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(crowd->getOpponents()[i]->getGauge(), 0);
        EXPECT_EQ(crowd->getOpponents()[i]->getItemsLeft(), items[i]);
    }
}

TEST_F(CrowdTest, AStepEveryHalfSecondAndAHeldNumberHitsInEveryStep) {
    ModeScope mode(kModeNormal);
    SeedScope seeded(5);
    AutoPlayManager* crowd = makeCrowd(1);
    takeAllItems(crowd);
    AutoPlayerElement* opponent = crowd->getOpponents()[0].get();
    const _cellData& cell = opponent->getCards()[0]->getCells()[0][0];
    int hitsPerStep = 0;
    for (const auto& card : opponent->getCards()) hitsPerStep += holds(*card, cell.number);

    crowd->startAuto();
    EXPECT_TRUE(crowd->isScheduled(AutoPlayManager::kUpdateKey));
    crowd->setLastCalledNumber(cell.number);
    EXPECT_EQ(crowd->getLastCalledNumber(), cell.number);
    tester().advance(0.49);
    EXPECT_FALSE(cell.daubed) << "seen at the next step, not when called";
    int hits = 0;
    for (int step = 1; step <= 6; ++step) {
        tester().advance(step == 1 ? 0.01 : 0.5);
        EXPECT_TRUE(cell.daubed);
        hits += hitsPerStep;
        EXPECT_EQ(opponent->getGauge(), hits % AutoPlayerElement::kFullGauge) << "step " << step;
    }
    // The round stops the crowd by its key.
    crowd->unschedule(AutoPlayManager::kUpdateKey);
    const int gauge = opponent->getGauge();
    tester().advance(3);
    EXPECT_EQ(opponent->getGauge(), gauge);
}

// Numbers called faster than the step (0.3 s apart, as the round catches up after the
// background) are all seen: each one as the step it would have had, in calling order.
TEST_F(CrowdTest, NumbersCalledBetweenTwoStepsAreAllSeen) {
    ModeScope mode(kModeNormal);
    SeedScope seeded(9);
    AutoPlayManager* crowd = makeCrowd(100);
    takeAllItems(crowd);
    crowd->startAuto();
    const std::vector<int> calls = {3, 17, 33, 48, 61, 5,  20, 41, 52, 70,
                                    9, 26, 38, 57, 66, 12, 29, 44, 59, 75};
    for (int number : calls) {
        tester().advance(0.3);
        crowd->setLastCalledNumber(number);
    }
    EXPECT_EQ(crowd->getLastCalledNumber(), 75);
    tester().advance(0.5);
    EXPECT_EQ(crowd->getUnseenNumberCount(), 0u);

    const std::set<int> called(calls.begin(), calls.end());
    int checkedCells = 0;
    for (const auto& opponent : crowd->getOpponents())
        for (const auto& card : opponent->getCards()) {
            if (card->isDone()) continue;  // a finished card takes no more numbers
            for (const auto& column : card->getCells())
                for (const _cellData& cell : column)
                    if (called.count(cell.number)) {
                        EXPECT_TRUE(cell.daubed) << cell.number << " was missed";
                        ++checkedCells;
                    }
        }
    EXPECT_GT(checkedCells, 300);

    // With the queue empty the last number is held: a card holding it hits again.
    for (const auto& opponent : crowd->getOpponents()) {
        int hitsPerStep = 0;
        for (const auto& card : opponent->getCards())
            hitsPerStep += !card->isDone() && holds(*card, 75);
        if (hitsPerStep != 1 || opponent->isDone()) continue;
        const int gauge = opponent->getGauge();
        tester().advance(0.5);
        EXPECT_EQ(opponent->getGauge(), (gauge + 1) % AutoPlayerElement::kFullGauge);
        return;
    }
    ADD_FAILURE() << "no opponent holds 75 on exactly one card";
}

TEST_F(CrowdTest, ACardAtBingoCallsTheRoundBackOnceWithinFiveSeconds) {
    ModeScope mode(kModeNormal);
    SeedScope seeded(21);
    AutoPlayManager* crowd = makeCrowd(300);
    takeAllItems(crowd);
    // Every card lacks only the last cell of its bottom row.
    for (const auto& opponent : crowd->getOpponents())
        for (const auto& card : opponent->getCards())
            for (int c = 0; c < 4; ++c) card->getCells()[c][0].daubed = true;
    const int number = crowd->getOpponents()[0]->getCards()[0]->getCells()[4][0].number;
    std::vector<AutoCardObject*> winners;
    for (const auto& opponent : crowd->getOpponents())
        for (const auto& card : opponent->getCards())
            if (card->getCells()[4][0].number == number) winners.push_back(card.get());
    ASSERT_GE(winners.size(), 5u);

    crowd->startAuto();
    crowd->setLastCalledNumber(number);
    tester().advance(0.5);
    const double stepAt = now();
    for (AutoCardObject* card : winners) EXPECT_TRUE(card->isDone());
    tester().advance(6);
    ASSERT_EQ(round_.bingoTimes.size(), winners.size());
    std::set<double> distinct;
    for (double at : round_.bingoTimes) {
        EXPECT_GE(at, stepAt);
        EXPECT_LT(at, stepAt + 4.99 + 1.0 / 60) << "the delay is below 5 s";
        distinct.insert(at);
    }
    EXPECT_GT(distinct.size(), winners.size() / 2) << "the delays are drawn for each card";
    // The number is held and the cards stay at bingo, but each reports once.
    tester().advance(10);
    EXPECT_EQ(round_.bingoTimes.size(), winners.size());
    // An opponent whose every card is done is done.
    for (const auto& opponent : crowd->getOpponents()) {
        const bool allDone = std::all_of(opponent->getCards().begin(), opponent->getCards().end(),
                                         [](const auto& card) { return card->isDone(); });
        EXPECT_EQ(opponent->isDone(), allDone);
    }
}

TEST_F(CrowdTest, AtTheEndOfTheRoundTheCrowdStopsButBingosOnTheirWayArrive) {
    ModeScope mode(kModeNormal);
    SeedScope seeded(22);
    AutoPlayManager* crowd = makeCrowd(300);
    takeAllItems(crowd);
    for (const auto& opponent : crowd->getOpponents())
        for (const auto& card : opponent->getCards())
            for (int c = 0; c < 4; ++c) card->getCells()[c][0].daubed = true;
    const int number = crowd->getOpponents()[0]->getCards()[0]->getCells()[4][0].number;
    crowd->startAuto();
    crowd->setLastCalledNumber(number);
    tester().advance(0.5);
    round_.over = true;
    const std::vector<uint32_t> atTheEnd = daubedMasks(*crowd);
    const std::size_t before = round_.bingoTimes.size();

    // A number called after the end is never daubed, and the step unschedules itself.
    crowd->setLastCalledNumber(crowd->getOpponents()[0]->getCards()[0]->getCells()[0][1].number);
    tester().advance(0.5);
    EXPECT_FALSE(crowd->isScheduled(AutoPlayManager::kUpdateKey));
    tester().advance(5);
    EXPECT_EQ(daubedMasks(*crowd), atTheEnd);
    EXPECT_GT(round_.bingoTimes.size(), before) << "bingos already waiting still come";
}

TEST_F(CrowdTest, ItemsAreSpacedByTheCrowdsPlayExceptTheFirst) {
    ModeScope mode(kModeNormal);
    SeedScope seeded(8);
    setWeights({100, 0, 0, 0, 0, 0});  // Coins: recorded on a cell, never a daub
    AutoPlayManager* crowd = makeCrowd(1);
    AutoPlayerElement* opponent = crowd->getOpponents()[0].get();
    opponent->setItemsLeft(50);
    const int number = opponent->getCards()[0]->getCells()[1][1].number;
    int hitsPerStep = 0;
    for (const auto& card : opponent->getCards()) hitsPerStep += holds(*card, number);
    const int stepsPerGauge = (AutoPlayerElement::kFullGauge + hitsPerStep - 1) / hitsPerStep;

    engine::ManualClock& clock = tester().clock();
    crowd->startAuto();
    crowd->setLastCalledNumber(number);
    std::vector<int64_t> uses;
    int itemsLeft = opponent->getItemsLeft();
    int steps = 0;
    while (clock.monotonicSeconds() < 100) {
        tester().advance(0.5);
        ++steps;
        if (opponent->getItemsLeft() == itemsLeft) continue;
        ASSERT_EQ(opponent->getItemsLeft(), itemsLeft - 1) << "one item per full gauge at most";
        itemsLeft = opponent->getItemsLeft();
        uses.push_back(opponent->getLastItemTime());
        if (uses.size() == 1) {
            EXPECT_EQ(steps, stepsPerGauge) << "the first comes at once";
        }
    }
    ASSERT_GE(uses.size(), 4u);
    for (std::size_t i = 1; i < uses.size(); ++i) {
        EXPECT_GE(uses[i] - uses[i - 1], AutoPlayManager::kItemSpacingSeconds);
        EXPECT_LE(uses[i] - uses[i - 1], AutoPlayManager::kItemSpacingSeconds + 3);
    }
    // Each use put one Coins item on every card of the opponent.
    for (const auto& card : opponent->getCards())
        EXPECT_EQ(countItems(*card, ItemType::Coins), static_cast<int>(uses.size()));

    // A jump of the wall clock (the system's time set forward) brings no item early: the
    // spacing counts the seconds the crowd has played.
    clock.setWallSeconds(clock.wallSeconds() + 10 * AutoPlayManager::kItemSpacingSeconds);
    tester().advance(0.5 * stepsPerGauge + 0.01);
    EXPECT_EQ(opponent->getItemsLeft(), itemsLeft);
}

// Three hits fill the gauge; a full gauge brings the first item at once and a later one only
// when the last use is 19 whole seconds of play or more behind: at 19 it comes, at 18 not.
TEST_F(CrowdTest, AGaugeFillsInThreeHitsAndAnItemNeedsNineteenSecondsSinceTheLast) {
    ModeScope mode(kModeNormal);
    setWeights({100, 0, 0, 0, 0, 0});        // Coins
    for (const int fullAtStep : {39, 40}) {  // the second full gauge at 19.5 s or 20 s of play
        SCOPED_TRACE(testing::Message() << "second full gauge at step " << fullAtStep);
        SeedScope seeded(17);
        engine::RefPtr<AutoPlayManager> crowd(makeCrowd(1));
        AutoPlayerElement* opponent = crowd->getOpponents()[0].get();
        opponent->setItemsLeft(10);
        // A number only the first card holds (one hit a step) and one no card holds.
        const auto& cards = opponent->getCards();
        int held = 0, missed = 0;
        for (int number = 1; number <= 75 && (!held || !missed); ++number) {
            int holders = 0;
            for (const auto& card : cards) holders += holds(*card, number);
            if (!held && holders == 1 && holds(*cards[0], number)) held = number;
            if (!missed && holders == 0) missed = number;
        }
        ASSERT_TRUE(held && missed);
        int step = 0;
        auto stepWith = [&](int number) {
            crowd->setLastCalledNumber(number);
            crowd->updateAuto(AutoPlayManager::kStepInterval);
            ++step;
        };
        // Steps 1..3 hit: the gauge climbs 1, 2, then is full, empties and brings the first item.
        for (int expected : {1, 2}) {
            stepWith(held);
            EXPECT_EQ(opponent->getGauge(), expected);
            EXPECT_EQ(opponent->getItemsLeft(), 10);
        }
        stepWith(held);
        EXPECT_EQ(opponent->getGauge(), 0);
        ASSERT_EQ(opponent->getItemsLeft(), 9) << "the first item comes with the first full gauge";
        const int64_t firstUse = opponent->getLastItemTime();
        EXPECT_NE(firstUse, 0);
        // No hits, then three hits that fill the gauge again at `fullAtStep`.
        while (step < fullAtStep - 3) stepWith(missed);
        EXPECT_EQ(opponent->getGauge(), 0);
        for (int i = 0; i < 3; ++i) stepWith(held);
        EXPECT_EQ(opponent->getGauge(), 0);
        EXPECT_EQ(opponent->getLastGaugeTime() - firstUse, fullAtStep / 2 - 1);
        const bool spaced = opponent->getLastGaugeTime() - firstUse >= 19;
        EXPECT_EQ(opponent->getItemsLeft(), spaced ? 8 : 9);
        EXPECT_EQ(opponent->getLastItemTime(), spaced ? opponent->getLastGaugeTime() : firstUse);
        for (const auto& card : cards)
            EXPECT_EQ(countItems(*card, ItemType::Coins), spaced ? 2 : 1);
        crowd->removeFromParent();
    }
}

// A seeded crowd plays the same whatever the wall clock read when it started, to the fraction
// of a second: items, daubs and bingos depend on the seed alone.
TEST_F(CrowdTest, ASeedPlaysTheSameCrowdWhateverTheWallClocksPhase) {
    ModeScope mode(kModeNormal);
    setWeights({20, 15, 25, 15, 10, 15});
    engine::ManualClock& clock = tester().clock();
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        auto play = [&](double phase) {
            clock.setWallSeconds(1'900'000'000);
            clock.advance(phase);
            round_.bingoTimes.clear();
            SeedScope seeded(seed);
            engine::RefPtr<AutoPlayManager> crowd(makeCrowd(20));
            crowd->startAuto();
            const double start = now();
            for (int number = 1; number <= 75; ++number) {
                crowd->setLastCalledNumber(number);
                tester().advance(2.0);
            }
            std::vector<int64_t> outcome = {static_cast<int64_t>(round_.bingoTimes.size())};
            for (double t : round_.bingoTimes) outcome.push_back(std::llround((t - start) * 1000));
            for (const auto& opponent : crowd->getOpponents()) {
                outcome.push_back(opponent->getItemsLeft());
                outcome.push_back(opponent->getLastItemTime() - 1'900'000'000);
                for (const auto& card : opponent->getCards()) {
                    outcome.push_back(card->getDaubedMask());
                    for (const auto& column : card->getCells())
                        for (const _cellData& cell : column) outcome.push_back(cell.item);
                }
            }
            crowd->removeFromParent();
            return outcome;
        };
        EXPECT_EQ(play(0.25), play(0.75));
    }
}

TEST_F(CrowdTest, WithoutItemsOnlyCalledNumbersChangeTheCards) {
    ModeScope mode(kModeTournament);
    SeedScope seeded(12);
    setWeights({0, 0, 0, 100, 0, 0});  // Double Cell: two daubs a use, were there any
    AutoPlayManager* crowd = makeCrowd(40);
    takeAllItems(crowd);
    crowd->startAuto();
    std::set<int> called;
    for (int number = 2; number <= 75; number += 3) {
        crowd->setLastCalledNumber(number);
        called.insert(number);
        tester().advance(5);
    }
    bool gaugeFilled = false;
    for (const auto& opponent : crowd->getOpponents()) {
        gaugeFilled |= opponent->getLastGaugeTime() != 0;
        for (const auto& card : opponent->getCards())
            for (int c = 0; c < 5; ++c)
                for (int r = 0; r < 5; ++r) {
                    const _cellData& cell = card->getCells()[c][r];
                    EXPECT_EQ(cell.item, 0);
                    if (cell.daubed && !(c == 2 && r == 2)) {
                        EXPECT_TRUE(called.count(cell.number)) << cell.number;
                    }
                }
    }
    EXPECT_TRUE(gaugeFilled) << "the gauges did fill";
}

TEST_F(CrowdTest, AnItemIsOneKindOnEveryCardOfTheOpponent) {
    const struct {
        std::vector<int> weights;
        int mode;
        ItemType recorded;
        int daubs;  // new daubs on each card
    } cases[] = {
        {{0, 0, 100, 0, 0, 0}, kModeNormal, ItemType::SingleCell, 1},
        {{0, 0, 0, 100, 0, 0}, kModeNormal, ItemType::DoubleCell, 2},
        {{0, 0, 0, 0, 100, 0}, kModeNormal, ItemType::InstantBingo, 0},
        {{0, 0, 0, 0, 100, 0}, kModeSpecial1, ItemType::SingleCell, 3},
        {{0, 0, 0, 0, 0, 7}, kModeSpecial2, ItemType::TreasureChest, 0},
        {{0, 9, 0, 0, 0, 0, 50},
         kModeNormal,
         ItemType::BingoChip,
         0},  // a seventh weight is not used
    };
    SeedScope seeded(30);
    for (const auto& c : cases) {
        ModeScope mode(c.mode);
        setWeights(c.weights);
        AutoPlayManager* crowd = makeCrowd(20);
        for (const auto& opponent : crowd->getOpponents()) {
            const std::vector<uint32_t> before = daubedMasks(*crowd);
            const int items = opponent->getItemsLeft();
            crowd->useItem(opponent.get());
            EXPECT_EQ(opponent->getItemsLeft(), items) << "the step counts the items, not useItem";
            for (const auto& card : opponent->getCards()) {
                EXPECT_EQ(countItems(*card, c.recorded), c.daubs == 0 ? 1 : c.daubs)
                    << static_cast<int>(c.recorded) << " in mode " << c.mode;
            }
            const std::vector<uint32_t> after = daubedMasks(*crowd);
            int newDaubs = 0;
            for (std::size_t i = 0; i < after.size(); ++i)
                newDaubs += BingoPatterns::popCount(after[i] & ~before[i]);
            EXPECT_EQ(newDaubs, c.daubs * opponent->getCardCount());
        }
        crowd->removeFromParent();
    }
    // Without six weights every kind 1..6 may come, the same on every card of one use.
    setWeights({});
    ModeScope mode(kModeNormal);
    std::set<int> kinds;
    for (int use = 0; use < 60; ++use) {
        AutoPlayManager* crowd = makeCrowd(1);
        AutoPlayerElement* opponent = crowd->getOpponents()[0].get();
        crowd->useItem(opponent);
        std::set<int> onCards;
        for (const auto& card : opponent->getCards())
            for (const auto& column : card->getCells())
                for (const _cellData& cell : column)
                    if (cell.item != 0) onCards.insert(cell.item);
        ASSERT_EQ(onCards.size(), 1u);
        kinds.insert(*onCards.begin());
        crowd->removeFromParent();
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

// A whole round of calls with the items of the default tuning: after every step no card that
// has a pattern is left unreported, and every report reaches the round.
TEST_F(CrowdTest, AWholeRoundOfCallsLeavesNoBingoUnreported) {
    for (int mode : {kModeNormal, kModeTournament, kModeSpecial1, kModeSpecial2}) {
        ModeScope scope(mode);
        SeedScope seeded(77);
        setWeights({20, 15, 25, 15, 10, 15});
        round_.bingoTimes.clear();
        AutoPlayManager* crowd = makeCrowd(150);
        crowd->startAuto();
        const int numbers = mode == kModeSpecial1 ? 60 : 75;
        std::vector<int> pool(numbers);
        for (int i = 0; i < numbers; ++i) pool[i] = (i * 37) % numbers + 1;
        int itemsAtStart = 0, doneCards = 0;
        for (const auto& opponent : crowd->getOpponents()) itemsAtStart += opponent->getItemsLeft();
        for (int number : pool) {
            crowd->setLastCalledNumber(number);
            for (int step = 0; step < 10; ++step) {
                tester().advance(0.5);
                doneCards = 0;
                for (const auto& opponent : crowd->getOpponents()) {
                    int done = 0;
                    const auto& cards = opponent->getCards();
                    for (std::size_t i = 0; i < cards.size(); ++i) {
                        const AutoCardObject& card = *cards[i];
                        if (card.isDone()) {
                            ++done;
                            EXPECT_GE(card.getBingoCount(), 1);
                            continue;
                        }
                        // An item used in this step on a card already looked at is seen at
                        // the next step, as the step runs through the cards in order.
                        ASSERT_TRUE(card.getBingoCount() == 0 || opponent->isCardChanged(i))
                            << "mode " << mode << ": a bingo after " << number << " unseen";
                        for (const auto& column : card.getCells())
                            for (const _cellData& cell : column)
                                ASSERT_TRUE(cell.number != number || cell.daubed)
                                    << number << " not daubed";
                    }
                    EXPECT_EQ(opponent->isDone(), done == opponent->getCardCount());
                    doneCards += done;
                }
            }
        }
        tester().advance(5);
        EXPECT_EQ(static_cast<int>(round_.bingoTimes.size()), doneCards) << "mode " << mode;
        EXPECT_EQ(doneCards, crowd->getTotalCards()) << "every card wins once all are called";
        int itemsLeft = 0;
        for (const auto& opponent : crowd->getOpponents()) itemsLeft += opponent->getItemsLeft();
        EXPECT_LT(itemsLeft, itemsAtStart) << "the crowd used items";
        crowd->removeFromParent();
    }
}

// What it takes for an opponent card to win in each room, called number by called number.
TEST_F(CrowdTest, OpponentsWinByTheRulesOfTheRoom) {
    struct Case {
        int mode;
        std::vector<int> cells;  // cell indices c * n + r called in this order
        int winsAt;              // the call that wins (1-based); 0 = none
    };
    const Case cases[] = {
        {kModeNormal, {1, 6, 16, 21, 11}, 5},         // row 1
        {kModeNormal, {0, 1, 5, 6}, 0},               // a square is no pattern here
        {kModeTournament, {0, 1, 5, 6}, 4},           // but in the tournament
        {kModeNormal, {0, 4, 20, 24}, 4},             // four corners with the free centre
        {kModeSpecial2, {0, 4, 20, 24, 1, 2, 3}, 0},  // lines do not count (unless gems)
        {kModeSpecial1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16},
    };
    for (const Case& c : cases) {
        ModeScope mode(c.mode);
        SeedScope seeded(40);
        AutoPlayManager* crowd = makeCrowd(1);
        takeAllItems(crowd);
        AutoCardObject* card = crowd->getOpponents()[0]->getCards()[0].get();
        const int n = card->getGridSize();
        std::vector<int> cells = c.cells;
        if (c.mode == kModeSpecial2) {
            // Skip any gem among the line cells, so that only lines are called.
            std::erase_if(cells, [&](int k) { return card->getCells()[k / n][k % n].gem; });
        }
        crowd->startAuto();
        int wonAt = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            crowd->setLastCalledNumber(card->getCells()[cells[i] / n][cells[i] % n].number);
            tester().advance(0.5);
            if (card->isDone() && !wonAt) wonAt = static_cast<int>(i) + 1;
        }
        EXPECT_EQ(wonAt, c.winsAt) << "mode " << c.mode;
        crowd->removeFromParent();
    }

    // Special room 2: five daubed gems, the centre's gem (daubed from the start) among them.
    ModeScope mode(kModeSpecial2);
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        SeedScope seeded(seed);
        AutoPlayManager* crowd = makeCrowd(1);
        takeAllItems(crowd);
        AutoCardObject* card = crowd->getOpponents()[0]->getCards()[0].get();
        int daubedGems = card->getCells()[2][2].gem ? 1 : 0;
        crowd->startAuto();
        for (int k = 0; k < 25; ++k) {
            const _cellData& cell = card->getCells()[k / 5][k % 5];
            if (!cell.gem || k == 12) continue;
            crowd->setLastCalledNumber(cell.number);
            tester().advance(0.5);
            ++daubedGems;
            EXPECT_EQ(card->isDone(), daubedGems >= 5) << "seed " << seed << " gems " << daubedGems;
        }
        crowd->removeFromParent();
    }
}

}  // namespace
