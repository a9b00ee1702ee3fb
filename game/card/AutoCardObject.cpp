// The opponent's card: layout, daubs, power items and its bingo count.
#include "game/card/AutoCardObject.h"

#include "game/card/BingoPatterns.h"
#include "game/card/CardServices.h"
#include "game/card/CardShuffle.h"
#include "game/card/GameMode.h"

// Lays out and plays an opponent's card without drawing anything. create and init take the current
// game mode and a random layout; daubNumber and applyItem then change cells, and getBingoCount
// reads the result. Two bit masks, with bit c * n + r for column c and row r, shadow the cells for
// quick pattern checks: learnMasks builds them when they are first needed or after the cells were
// handed out for writing, and the daubing methods keep them current in between. Cells and masks
// must therefore change together.
AutoCardObject* AutoCardObject::create() {
    auto* card = new AutoCardObject();
    if (card->init()) {
        card->autorelease();
        return card;
    }
    card->release();
    return nullptr;
}

bool AutoCardObject::init() {
    mode_ = StaticVars::s_gameMode;
    done_ = false;
    // Laid out for the mode just stored; later counts use mode_ and so do not follow a change of
    // the static.
    cells_ = makeNumbers();
    masksKnown_ = false;
    return true;
}

AutoCardObject::Layout AutoCardObject::makeNumbers() {
    const int mode = StaticVars::s_gameMode;
    const int n = cardGridSize(mode);
    Layout layout(n);
    for (int c = 0; c < n; ++c) {
        std::vector<_cellData> band(15);
        for (int i = 0; i < 15; ++i) band[i].number = 15 * c + 1 + i;
        // Shuffling the whole band and keeping its first n gives distinct numbers without retries;
        // column 2 draws from 31 to 45.
        shuffleFromDevice(band);
        layout[c].assign(band.begin(), band.begin() + n);
    }
    if (mode == kModeSpecial2) {
        // The indices assume five columns of five: 17 becomes column 3, row 2.
        std::vector<int> indices(25);
        for (int k = 0; k < 25; ++k) indices[k] = k;
        shuffleFromDevice(indices);
        for (int j = 0; j < BingoPatterns::kGemsPerCard; ++j)
            layout[indices[j] / 5][indices[j] % 5].gem = true;
    }
    if (n == 5) layout[2][2].daubed = true;
    return layout;
}

// A full rescan of the cells, so a bit set by daubNumber or applyItem while the masks were unknown
// is simply found again.
void AutoCardObject::learnMasks() const {
    if (masksKnown_) return;
    const int n = getGridSize();
    uint32_t daubed = 0, instant = 0;
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
            const _cellData& cell = cells_[c][r];
            if (cell.daubed) daubed |= BingoPatterns::bit(c * n + r);
            if (cell.item == static_cast<int32_t>(ItemType::InstantBingo))
                instant |= BingoPatterns::bit(c * n + r);
        }
    daubedMask_ = daubed;
    instantMask_ = instant;
    masksKnown_ = true;
}

uint32_t AutoCardObject::getDaubedMask() const {
    learnMasks();
    return daubedMask_;
}

int AutoCardObject::getBingoCount() const {
    const int n = getGridSize();
    if (mode_ == kModeSpecial1) return getDaubedMask() == BingoPatterns::fullCard(n) ? 1 : 0;
    if (mode_ == kModeSpecial2) {
        // No mask is kept for gems, so the cells are read directly; a gem on the free centre
        // counts from the start.
        int gems = 0;
        for (const auto& column : cells_)
            for (const _cellData& cell : column) gems += cell.daubed && cell.gem;
        return gems >= BingoPatterns::kGemsForBingo ? 1 : 0;
    }
    learnMasks();
    int count = BingoPatterns::countCompletePatterns(daubedMask_, mode_ == kModeTournament);
    // One per column holding a daubed Instant Bingo.
    const uint32_t instantDaubed = daubedMask_ & instantMask_;
    const uint32_t column = (uint32_t{1} << n) - 1;  // the low n bits: column 0
    // With n = 5, a daubed Instant Bingo at column 1, row 2 is bit 7: 128 >> 5 is 4, which meets
    // the column mask 31 and adds one. A second one in that column adds nothing.
    for (int c = 0; instantDaubed && c < n; ++c)
        count += ((instantDaubed >> (c * n)) & column) != 0;
    return count;
}

bool AutoCardObject::daubNumber(int number) {
    const int n = getGridSize();
    bool hit = false;
    for (int c = 0; c < n; ++c) {
        for (int r = 0; r < n; ++r) {
            if (n == 5 && c == 2 && r == 2) continue;
            if (cells_[c][r].number == number) {
                cells_[c][r].daubed = true;
                daubedMask_ |= BingoPatterns::bit(c * n + r);
                hit = true;
                // Ends the row loop only; the remaining columns are still searched.
                break;
            }
        }
    }
    return hit;
}

void AutoCardObject::applyItem(ItemType kind) {
    const int n = getGridSize();
    const bool special = isSpecialRoom(mode_);
    int times = 1;
    if (kind == ItemType::DoubleCell) times = 2;
    if (kind == ItemType::InstantBingo && special) times = 3;
    for (int t = 0; t < times; ++t) {
        // Counted anew on each pass because a placed item uses up a cell; without a free cell the
        // random search below would never end.
        int free = 0;
        for (const auto& column : cells_)
            for (const _cellData& cell : column) free += !cell.daubed && cell.item == 0;
        if (free == 0) return;
        _cellData* cell = nullptr;
        uint32_t bit = 0;
        do {
            const uint32_t column = arc4random32() % n;
            const uint32_t row = arc4random32() % n;
            cell = &cells_[column][row];
            bit = BingoPatterns::bit(static_cast<int>(column * n + row));
        } while (cell->daubed || cell->item != 0);
        if (kind == ItemType::SingleCell || kind == ItemType::DoubleCell) {
            cell->daubed = true;
            cell->item = static_cast<int32_t>(kind);
        } else if (kind == ItemType::InstantBingo && special) {
            cell->daubed = true;
            cell->item = static_cast<int32_t>(ItemType::SingleCell);
        } else {
            cell->item = static_cast<int32_t>(kind);
        }
        if (cell->daubed) daubedMask_ |= bit;
        // The cell is not daubed yet. getBingoCount combines both masks, so the item starts to
        // count once its number is called.
        if (kind == ItemType::InstantBingo && !special) instantMask_ |= bit;
    }
}
