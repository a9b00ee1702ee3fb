// The crowd's step, its power items and its delayed bingo calls.
#include "game/round/AutoPlayManager.h"

#include <algorithm>

#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/action/Sequence.h"
#include "engine/base/Clock.h"
#include "engine/base/Random.h"
#include "game/account/UserData.h"
#include "game/card/CardServices.h"
#include "game/net/ConfigData.h"

// Plays a crowd of simulated opponents against the round's called numbers. The round puts numbers
// in a queue; a repeating step drains it, daubs the cards that hold them, and fills gauges that
// release power items. Cards whose cells changed then have their bingos counted, and a bingo found
// goes back to the round through a delayed action on this node. The crowd is dealt in init, and
// startAuto must follow before any step, since it sets the second from which item times count.
AutoPlayManager* AutoPlayManager::create(AutoPlayRound* round, int opponents) {
    auto* manager = new AutoPlayManager();
    if (!manager->init(round, opponents)) {
        manager->release();
        return nullptr;
    }
    manager->autorelease();
    return manager;
}

bool AutoPlayManager::init(AutoPlayRound* round, int opponents) {
    if (!engine::Node::init()) return false;
    round_ = round;
    opponentCount_ = std::clamp(opponents, 0, kMaxOpponents);
    opponents_.reserve(opponentCount_);
    totalCards_ = 0;
    for (int i = 0; i < opponentCount_; ++i) {
        AutoPlayerElement* opponent = AutoPlayerElement::create();
        if (!opponent) return false;
        opponents_.emplace_back(opponent);
        totalCards_ += opponent->getCardCount();
    }
    return true;
}

void AutoPlayManager::startAuto() {
    startWallSeconds_ = std::max<int64_t>(1, engine::Clock::get().wallSeconds());
    playedSeconds_ = 0;
    schedule([this](float elapsed) { updateAuto(elapsed); }, kStepInterval, kUpdateKey);
}

// Kept in two places: the next step empties the queue, while lastCalledNumber_ stays for the quiet
// steps that replay it.
void AutoPlayManager::setLastCalledNumber(int number) {
    lastCalledNumber_ = number;
    unseenNumbers_.push_back(number);
}

int64_t AutoPlayManager::itemClockSeconds() const {
    // The cast drops the fraction: a start at 1000 with 19.5 s played gives 1019.
    return startWallSeconds_ + static_cast<int64_t>(playedSeconds_);
}

void AutoPlayManager::updateAuto(float elapsed) {
    // Tested before the queue is read, so numbers still waiting when the round ends are dropped.
    if (round_ && round_->isRoundOver()) {
        unschedule(kUpdateKey);
        return;
    }
    // Advanced once per call, before any number is applied, so numbers drained together share one
    // item time.
    playedSeconds_ += elapsed;
    if (unseenNumbers_.empty()) {
        step(lastCalledNumber_);
        return;
    }
    while (!unseenNumbers_.empty()) {
        const int number = unseenNumbers_.front();
        unseenNumbers_.pop_front();
        step(number);
    }
}

void AutoPlayManager::step(int number) {
    // A number held from the previous step daubs nothing new: its cells were daubed then.
    const bool newNumber = number != lastStepNumber_;
    lastStepNumber_ = number;
    for (const auto& opponent : opponents_) {
        if (opponent->isDone()) continue;
        const auto& cards = opponent->getCards();
        for (std::size_t i = 0; i < cards.size(); ++i) {
            if (opponent->isCardDone(i)) continue;
            // A card holding the number hits in every step while the number is held.
            const bool hit = number > 0 && opponent->holdsNumber(i, number);
            if (!hit && !opponent->isCardChanged(i)) continue;  // nothing to do on this card
            AutoCardObject* card = cards[i].get();
            if (hit) {
                if (newNumber) {
                    card->daubNumber(number);
                    opponent->setCardChanged(i, true);
                }
                // Outside the newNumber test, so a held number keeps filling the gauge. An item
                // used in here marks the opponent's cards as changed: this card is then counted
                // below in the same pass, while cards already passed wait for the next step.
                fillGauge(opponent.get());
            }
            // Only a card whose cells changed since its count was last taken can have a bingo
            // now; the count of any other is still the 0 it was.
            if (!opponent->isCardChanged(i)) continue;
            opponent->setCardChanged(i, false);
            if (card->getBingoCount() >= 1) {
                opponent->setCardDone(i);
                reportBingo();
            }
        }
        if (opponent->getDoneCards() == opponent->getCardCount()) opponent->setDone(true);
    }
}

void AutoPlayManager::fillGauge(AutoPlayerElement* opponent) {
    // Two hits store 1 and 2; the third reaches 3, which is never stored but resets the gauge to
    // 0.
    const int gauge = std::min(opponent->getGauge() + 1, AutoPlayerElement::kFullGauge);
    if (gauge < AutoPlayerElement::kFullGauge) {
        opponent->setGauge(gauge);
        return;
    }
    opponent->setGauge(0);
    const int64_t now = itemClockSeconds();
    // True for the first full gauge alone, as both times are 0 until then. The item time is set to
    // now, so the difference tested below is 0 and no second item follows in this call.
    if (opponent->getLastItemTime() == 0 && opponent->getLastGaugeTime() == 0) {
        opponent->setLastItemTime(now);
        useItemIfAny(opponent);
    }
    opponent->setLastGaugeTime(now);
    // With the last item at 1000, a full gauge at 1018 does nothing and one at 1019 uses an item.
    // The time is set even when no item is left.
    if (now - opponent->getLastItemTime() >= kItemSpacingSeconds) {
        opponent->setLastItemTime(now);
        useItemIfAny(opponent);
    }
}

void AutoPlayManager::useItemIfAny(AutoPlayerElement* opponent) {
    if (opponent->getItemsLeft() < 1) return;
    useItem(opponent);
    opponent->setItemsLeft(opponent->getItemsLeft() - 1);
}

void AutoPlayManager::useItem(AutoPlayerElement* opponent) {
    if (!opponent) return;
    const ItemType kind = drawItemType(currentConfig().item_a);
    // One draw serves the opponent's whole hand. The cards are then marked changed so that the
    // step counts their bingos again.
    for (const auto& card : opponent->getCards()) card->applyItem(kind);
    opponent->setAllCardsChanged();
}

void AutoPlayManager::reportBingo() {
    // A draw of 1234 leaves 234 steps, which is 2.34 s.
    const float delay = static_cast<float>(engine::Random::get().next32() % kBingoDelaySteps) /
                        kBingoDelayStepsPerSecond;
    runAction(
        engine::Sequence::create(engine::DelayTime::create(delay), engine::CallFunc::create([this] {
                                     if (round_) round_->autoPlayCallback();
                                 })));
}
