// The round's robot player.
#include "game/round/RoundBot.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/scene/NodeSearch.h"
#include "game/card/CardObject.h"
#include "game/card/CellObject.h"
#include "game/round/GameScene.h"

// Plays a round by polling: step() queues new calls, waits out each one's delay, daubs the
// matching open cells, presses BINGO on cards whose daubs now win, and ends by trying the power
// item. With a tap function, input goes to the nodes' centres and can fail while a card's page is
// out of view; the failed work is flagged in rescan_ or recheck_ and tried again on a later step.
// Without one the cards' handlers are called directly and pages don't matter. The round and the
// backend are held as plain pointers, so both must outlive the bot.
RoundBot::RoundBot(GameScene* round, engine::HeadlessBackend* backend) : round_(round) {
    if (backend) tap_ = [backend](const engine::Vec2& at) { return backend->tap(at); };
}

RoundBot::RoundBot(GameScene* round, Tap tap) : round_(round), tap_(std::move(tap)) {}

// Pages hold two cards each, so card 5 is on page 2 (5 / 2). True means a tap may go out now;
// otherwise at most one arrow tap is sent and the caller must ask again on a later step, which
// turns the pages one at a time.
bool RoundBot::onShownPage(int cardIndex) {
    engine::PageView* pages = round_->getPageView();
    const std::size_t page = static_cast<std::size_t>(cardIndex / 2);
    if (!tap_ || !pages || pages->getCurrentPageIndex() == page) {
        // Taps land only once the page has settled.
        return !tap_ || !pages || !pages->isAutoScrolling();
    }
    if (!pages->isAutoScrolling())
        tap_(engine::nodeCentre(engine::findNodeByName(round_, "page_arrow")));
    return false;
}

bool RoundBot::touch(CardObject* card, int cardIndex, int cellIndex) {
    CellObject* cell = card->getCell(cellIndex);
    if (!tap_) {
        cell->touch();
        return true;
    }
    if (!onShownPage(cardIndex)) return false;
    return tap_(engine::nodeCentre(cell));
}

bool RoundBot::pressBingo(CardObject* card, int cardIndex) {
    if (!tap_) {
        card->checkBingo();
        return true;
    }
    if (!onShownPage(cardIndex)) return false;
    return tap_(engine::nodeCentre(card->getBingoButton()));
}

void RoundBot::step(double now) {
    if (round_->isRoundOver()) return;
    const std::vector<int>& called = round_->getCalledNumbers();
    // seen_ is how far into the call list the bot has read, so each call is queued once. All
    // entries get the same delay, which keeps due_ in time order and lets the next loop test the
    // front alone: a call seen at 12.0 is due at 13.0.
    for (; seen_ < called.size(); ++seen_) due_.push_back({called[seen_], now + kDaubDelay});
    while (!due_.empty() && due_.front().at <= now) {
        const int number = due_.front().number;
        // The bitset has 76 bits for indexes 0 to 75, and set() throws beyond them.
        if (number > 0 && number < static_cast<int>(ready_.size())) ready_.set(number);
        due_.erase(due_.begin());
        rescan_ = true;
    }

    const auto& cards = round_->getCards();
    // Copied before it is cleared, because a touch that fails below sets rescan_ again for the
    // next step.
    const bool scan = rescan_;
    rescan_ = false;
    // No cell of any card changed since the last look, and no card waits for one: nothing new
    // can have a winning pattern.
    const uint64_t revision = CellObject::revision();
    if (!scan && !recheck_ && revision == seenRevision_ && daubedMasks_.size() == cards.size()) {
        usePowerItem();
        return;
    }
    // Stored before playing, so cell changes made below are noticed by the next step.
    seenRevision_ = revision;
    recheck_ = false;
    daubedMasks_.resize(cards.size(), 0);
    for (std::size_t i = 0; i < cards.size() && !round_->isRoundOver(); ++i) {
        CardObject* card = cards[i].get();
        if (card->isFinished() || card->getCells().empty()) continue;
        if (card->isFrozen()) {
            recheck_ = true;  // looked at again once it thaws
            continue;
        }
        const auto& cells = card->getCells();
        for (std::size_t k = 0; scan && k < cells.size(); ++k) {
            CellObject* cell = cells[k].get();
            const int number = cell->getNumber();
            if (cell->getStatus() != CellStatusType::Open || number <= 0 ||
                number >= static_cast<int>(ready_.size()) || !ready_.test(number))
                continue;
            if (!touch(card, static_cast<int>(i), static_cast<int>(k))) {
                rescan_ = true;  // its page is not shown yet
                break;
            }
            ++daubs_;
            if (card->isFinished() || round_->isRoundOver()) break;  // an Instant Bingo
        }
        // A card is looked at again only when its daubs changed (a touch, a power item).
        const uint32_t mask = card->getDaubedMask();
        if (mask == daubedMasks_[i] || card->isFinished() || round_->isRoundOver()) continue;
        if (card->isFrozen()) {
            recheck_ = true;
            continue;
        }
        if (!card->hasWinningPattern()) {
            // The mask is stored after a failed pattern check or an accepted press. A press that
            // did not land leaves the old mask, so the card still counts as changed.
            daubedMasks_[i] = mask;
        } else if (pressBingo(card, static_cast<int>(i))) {
            daubedMasks_[i] = mask;
            ++bingoCalls_;
        } else {
            recheck_ = true;  // its page is not shown yet
        }
    }
    usePowerItem();
}

void RoundBot::usePowerItem() {
    if (round_->isRoundOver() || round_->getSelectedItem() == ItemType::None) return;
    engine::Button* power = round_->getPowerButton();
    if (!power->isTouchEnabled()) return;
    if (tap_) {
        if (!tap_(engine::nodeCentre(power))) return;
    } else {
        round_->menuActionItem();
    }
    ++itemsUsed_;
}
