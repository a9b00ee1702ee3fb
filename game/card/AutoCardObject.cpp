// The opponent's card: layout, daubs, power items and its bingo count.
#include "game/card/AutoCardObject.h"

#include "game/card/BingoPatterns.h"
#include "game/card/CardServices.h"
#include "game/card/CardShuffle.h"
#include "game/card/GameMode.h"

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
    cells_ = makeNumbers();
    return true;
}

AutoCardObject::Layout AutoCardObject::makeNumbers() {
    const int mode = StaticVars::s_gameMode;
    const int n = cardGridSize(mode);
    Layout layout(n);
    for (int c = 0; c < n; ++c) {
        std::vector<_cellData> band(15);
        for (int i = 0; i < 15; ++i) band[i].number = 15 * c + 1 + i;
        shuffleFromDevice(band);
        layout[c].assign(band.begin(), band.begin() + n);
    }
    if (mode == kModeSpecial2) {
        std::vector<int> indices(25);
        for (int k = 0; k < 25; ++k) indices[k] = k;
        shuffleFromDevice(indices);
        for (int j = 0; j < BingoPatterns::kGemsPerCard; ++j)
            layout[indices[j] / 5][indices[j] % 5].gem = true;
    }
    if (n == 5) layout[2][2].daubed = true;
    return layout;
}

uint32_t AutoCardObject::getDaubedMask() const {
    const int n = getGridSize();
    uint32_t mask = 0;
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r)
            if (cells_[c][r].daubed) mask |= BingoPatterns::bit(c * n + r);
    return mask;
}

int AutoCardObject::getBingoCount() const {
    const int n = getGridSize();
    if (mode_ == kModeSpecial1) return getDaubedMask() == BingoPatterns::fullCard(n) ? 1 : 0;
    if (mode_ == kModeSpecial2) {
        int gems = 0;
        for (const auto& column : cells_)
            for (const _cellData& cell : column) gems += cell.daubed && cell.gem;
        return gems >= BingoPatterns::kGemsForBingo ? 1 : 0;
    }
    // One pass: the daubed cells, and the columns holding a daubed Instant Bingo.
    uint32_t daubed = 0;
    int instantColumns = 0;
    for (int c = 0; c < n; ++c) {
        const std::vector<_cellData>& column = cells_[c];
        bool instant = false;
        for (int r = 0; r < n; ++r) {
            const _cellData& cell = column[r];
            if (!cell.daubed) continue;
            daubed |= BingoPatterns::bit(c * n + r);
            instant |= cell.item == static_cast<int32_t>(ItemType::InstantBingo);
        }
        instantColumns += instant;
    }
    return BingoPatterns::countCompletePatterns(daubed, mode_ == kModeTournament) + instantColumns;
}

bool AutoCardObject::daubNumber(int number) {
    const int n = getGridSize();
    bool hit = false;
    for (int c = 0; c < n; ++c) {
        for (int r = 0; r < n; ++r) {
            if (n == 5 && c == 2 && r == 2) continue;
            if (cells_[c][r].number == number) {
                cells_[c][r].daubed = true;
                hit = true;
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
        int free = 0;
        for (const auto& column : cells_)
            for (const _cellData& cell : column) free += !cell.daubed && cell.item == 0;
        if (free == 0) return;
        _cellData* cell = nullptr;
        do {
            const uint32_t column = arc4random32() % n;
            const uint32_t row = arc4random32() % n;
            cell = &cells_[column][row];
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
    }
}
