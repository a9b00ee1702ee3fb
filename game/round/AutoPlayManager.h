// The crowd of simulated opponents of a round: it deals their cards, daubs them with the numbers
// the round calls, lets the opponents use power items, and tells the round, a few seconds later,
// each time one of their cards reaches a bingo. It is an engine node so that it can run its
// step and the delayed bingo calls; the round adds it as a child.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Node.h"
#include "game/round/AutoPlayRound.h"
#include "game/round/AutoPlayerElement.h"

class AutoPlayManager : public engine::Node {
public:
    // The step's schedule key and interval.
    static constexpr const char* kUpdateKey = "updateAuto";
    static constexpr float kStepInterval = 0.5f;
    // Two item uses of one opponent are at least this many whole seconds of the crowd's play
    // apart (except the very first, which comes with the first full gauge).
    static constexpr int64_t kItemSpacingSeconds = 19;
    // A reported bingo reaches the round after (draw % 500) / 100 seconds.
    static constexpr uint32_t kBingoDelaySteps = 500;
    static constexpr float kBingoDelayStepsPerSecond = 100;
    // The configuration's opponent count is held to 0 .. kMaxOpponents: the server's tuning is
    // outside input, and a count in the millions would exhaust memory and stall every step.
    static constexpr int kMaxOpponents = 10000;

    // A crowd of `opponents` opponents (AutoPlayerElement::create each) playing in `round`.
    static AutoPlayManager* create(AutoPlayRound* round, int opponents);
    bool init(AutoPlayRound* round, int opponents);
    std::string getTypeName() const override { return "AutoPlayManager"; }

    // Schedules updateAuto every 0.5 s under "updateAuto"; the round stops it by unscheduling
    // that key on this node. The crowd's item times count from here: the wall second read now,
    // plus the whole seconds its steps have covered since.
    void startAuto();
    // One step: every number called since the last step is applied in calling order, each as
    // the step it would have had (so numbers called faster than the step, as when the round
    // catches up after the background, are never missed); with none new, the last number
    // called counts again, so a card holding it hits in every step until the next call.
    void updateAuto(float elapsed);
    // One power item of `opponent`, drawn by the configuration's opponent weights, on every
    // card of it.
    void useItem(AutoPlayerElement* opponent);

    // The number the round has just called; the opponents see it at their next step.
    void setLastCalledNumber(int number);
    // 0 before the first call.
    int getLastCalledNumber() const { return lastCalledNumber_; }
    // Called numbers the opponents have not seen yet.
    std::size_t getUnseenNumberCount() const { return unseenNumbers_.size(); }

    int getOpponentCount() const { return opponentCount_; }
    const std::vector<engine::RefPtr<AutoPlayerElement>>& getOpponents() const {
        return opponents_;
    }
    // The sum of the opponents' cards.
    int getTotalCards() const { return totalCards_; }

private:
    // One pass over the crowd with `number` (0: no number called yet).
    void step(int number);
    // The second an item use is dated by: the wall second of the start plus the whole seconds
    // of play since. Counted on the scheduler's steps, not read from the wall clock at each
    // use, so the spacing of items is the same whatever fraction of a second the wall clock
    // stood at when the round began: a seeded round then plays the same every time.
    int64_t itemClockSeconds() const;
    // A hit on one of the opponent's cards: a third of its gauge, and with a full gauge
    // perhaps an item.
    void fillGauge(AutoPlayerElement* opponent);
    void useItemIfAny(AutoPlayerElement* opponent);
    // One card's bingo, told to the round after a random delay.
    void reportBingo();

    AutoPlayRound* round_ = nullptr;
    int opponentCount_ = 0;
    std::vector<engine::RefPtr<AutoPlayerElement>> opponents_;
    int totalCards_ = 0;
    int lastCalledNumber_ = 0;
    std::deque<int> unseenNumbers_;
    // The number of the previous step (-1 before the first).
    int lastStepNumber_ = -1;
    // The wall second startAuto read (at least 1: 0 means "never" in the opponents' times) and
    // the seconds of steps since.
    int64_t startWallSeconds_ = 1;
    double playedSeconds_ = 0;
};
