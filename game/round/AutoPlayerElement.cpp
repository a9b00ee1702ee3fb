// A simulated opponent and its cards.
#include "game/round/AutoPlayerElement.h"

#include "engine/base/Random.h"

// Deals an opponent its random number of cards, a bit set of the numbers on each card, and a
// random stock of items. The crowd's step asks these bits and flags instead of the cards, so
// watches_ and cards_ must keep the same order and length.
AutoPlayerElement* AutoPlayerElement::create() {
    auto* opponent = new AutoPlayerElement();
    if (!opponent->init()) {
        opponent->release();
        return nullptr;
    }
    opponent->autorelease();
    return opponent;
}

bool AutoPlayerElement::init() {
    cardCount_ = static_cast<int>(engine::Random::get().next32() & 3) + 1;
    cards_.reserve(cardCount_);
    for (int i = 0; i < cardCount_; ++i) {
        AutoCardObject* card = AutoCardObject::create();
        if (!card) return false;
        cards_.emplace_back(card);
        CardWatch watch;
        const int n = card->getGridSize();
        for (int c = 0; c < n; ++c)
            for (int r = 0; r < n; ++r) {
                if (n == 5 && c == 2 && r == 2)
                    continue;  // the free centre is never daubed by a call
                const int number = card->getCells()[c][r].number;
                // Number 70 sets bit 6 of the second word; the range test keeps the index within
                // the two words.
                if (number >= 1 && number < 128)
                    watch.numbers[number / 64] |= uint64_t{1} << (number % 64);
            }
        watches_.push_back(watch);
    }
    // Three cards and a draw of 7 give 3 x 2 = 6 items.
    itemsLeft_ = cardCount_ * static_cast<int>(engine::Random::get().next32() % 5);
    return true;
}

bool AutoPlayerElement::holdsNumber(std::size_t card, int number) const {
    // The same bounds as in init, so 0, no number called yet, is on no card.
    if (number < 1 || number >= 128) return false;
    return (watches_[card].numbers[number / 64] >> (number % 64)) & 1;
}

void AutoPlayerElement::setAllCardsChanged() {
    for (CardWatch& watch : watches_) watch.changed = true;
}

void AutoPlayerElement::setCardDone(std::size_t card) {
    // A repeated call must not raise doneCards_, which the step compares with the card count.
    if (watches_[card].done) return;
    watches_[card].done = true;
    ++doneCards_;
    cards_[card]->setDone(true);
}
