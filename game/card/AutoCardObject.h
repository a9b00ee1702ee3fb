// An opponent's card: n columns of n cell records, laid out by a lighter generator than the
// player's, daubed by called numbers and by the opponent's power items, and its bingo count by
// the same patterns as the player's card.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "game/common/ItemType.h"

// One cell of an opponent's card.
struct _cellData {
    int32_t number = 0;
    bool daubed = false;
    int32_t item = 0;  // an ItemType placed by an opponent's power item, 0 for none
    bool gem = false;
};

class AutoCardObject : public engine::Ref {
public:
    // n columns, each n cells in row order.
    using Layout = std::vector<std::vector<_cellData>>;

    // A card for the current game mode, not done.
    static AutoCardObject* create();
    bool init();

    // Each column's band of fifteen shuffled once and its first n kept; seven gems in special
    // room 2 (the centre may be one); the centre of a 5x5 card daubed from the start.
    static Layout makeNumbers();

    // The number of complete patterns: a full card in special room 1, five daubed gems in
    // special room 2, else the 13 patterns (and the tournament's squares) plus one per column
    // holding a daubed Instant Bingo cell.
    int getBingoCount() const;

    // A called number: in each column the first cell holding it is daubed (the centre of a 5x5
    // card is skipped, being daubed already). True when the card holds it, daubed before or not.
    bool daubNumber(int number);

    // What one power item of the opponent does to this card: k random cells that are neither
    // daubed nor carry an item (k = 2 for Double Cell, 3 for Instant Bingo in the special rooms,
    // else 1) are daubed (Single and Double Cell, and special-room Instant Bingo, recorded as
    // Single Cell) or get the item recorded (every other kind).
    void applyItem(ItemType kind);

    bool isDone() const { return done_; }
    void setDone(bool done) { done_ = done; }
    const Layout& getCells() const { return cells_; }
    // Cells changed from outside are counted again at the next question.
    Layout& getCells() {
        masksKnown_ = false;
        return cells_;
    }
    int getGridSize() const { return static_cast<int>(cells_.size()); }
    int getGameMode() const { return mode_; }
    // The bit mask of daubed cells (bit c * n + r).
    uint32_t getDaubedMask() const;

private:
    AutoCardObject() = default;
    ~AutoCardObject() override = default;

    // The daubed cells and the cells holding an Instant Bingo (bit c * n + r), kept by the daubs
    // and items while known.
    void learnMasks() const;

    bool done_ = false;
    Layout cells_;
    int mode_ = 0;
    mutable bool masksKnown_ = false;
    mutable uint32_t daubedMask_ = 0;
    mutable uint32_t instantMask_ = 0;
};
