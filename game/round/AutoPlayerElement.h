// One simulated opponent: one to four cards, a power gauge of three hits, a few power items and
// the wall-clock times that space their use. AutoPlayManager plays it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "game/card/AutoCardObject.h"

class AutoPlayerElement : public engine::Ref {
public:
    static constexpr int kMaxCards = 4;
    static constexpr int kMaxItemsPerCard = 4;
    // Hits on its cards that fill the gauge.
    static constexpr int kFullGauge = 3;

    // An opponent of (draw & 3) + 1 cards for the current game mode and card count x (draw % 5)
    // items, drawn in that order from the random service.
    static AutoPlayerElement* create();
    bool init();

    int getCardCount() const { return cardCount_; }
    const std::vector<engine::RefPtr<AutoCardObject>>& getCards() const { return cards_; }
    // Every card of it has reached a bingo.
    bool isDone() const { return done_; }
    void setDone(bool done) { done_ = done; }
    int getGauge() const { return gauge_; }
    void setGauge(int gauge) { gauge_ = gauge; }
    // Seconds since the epoch; 0 = never.
    int64_t getLastItemTime() const { return lastItemTime_; }
    void setLastItemTime(int64_t seconds) { lastItemTime_ = seconds; }
    int64_t getLastGaugeTime() const { return lastGaugeTime_; }
    void setLastGaugeTime(int64_t seconds) { lastGaugeTime_ = seconds; }
    int getItemsLeft() const { return itemsLeft_; }
    void setItemsLeft(int items) { itemsLeft_ = items; }

    // What the crowd's step remembers of each card (by its index among the opponent's cards),
    // so that it looks into a card only when the card can have changed: whether the card holds
    // a number on a cell that a called number daubs (a card's numbers never change), and
    // whether its cells changed since its bingo count was last taken (true for a new card).
    bool holdsNumber(std::size_t card, int number) const;
    bool isCardChanged(std::size_t card) const { return watches_[card].changed; }
    void setCardChanged(std::size_t card, bool changed) { watches_[card].changed = changed; }
    void setAllCardsChanged();
    // A card that reached its bingo: done, and never looked into again (the step reads this
    // beside the card's other watches instead of reaching into every card).
    void setCardDone(std::size_t card);
    bool isCardDone(std::size_t card) const { return watches_[card].done; }
    int getDoneCards() const { return doneCards_; }

private:
    // Bit n of `numbers` is number n (1..75).
    struct CardWatch {
        uint64_t numbers[2] = {0, 0};
        bool changed = true;
        bool done = false;
    };

    AutoPlayerElement() = default;
    ~AutoPlayerElement() override = default;

    int cardCount_ = 0;
    std::vector<engine::RefPtr<AutoCardObject>> cards_;
    bool done_ = false;
    int gauge_ = 0;
    int64_t lastItemTime_ = 0;
    int64_t lastGaugeTime_ = 0;
    int itemsLeft_ = 0;
    std::vector<CardWatch> watches_;
    int doneCards_ = 0;
};
