// TutorialCard: the tutorial round's fixed card and its play.
#include "game/round/TutorialCard.h"

#include "game/card/BingoPatterns.h"
#include "game/card/CardObject.h"
#include "game/card/CardServices.h"
#include "game/common/Common.h"
#include "game/common/ResourceNames.h"
#include "game/round/TutorialScene.h"

namespace {
// Runs the tutorial's single card as a set of handlers driven by a script in the scene. The script
// opens cells and buttons to touch; an accepted daub, bingo, power item or card change updates the
// cells and then calls the scene's nextStep(). That call comes last in each handler, so the script
// sees the finished state and its own changes are not overwritten. Cells are stored column by
// column, and the same index is used for layouts, daubs and patterns.
constexpr int kGrid = 5;

constexpr const char* kBoardImage = "images/CardObjectImages/board.png";
constexpr float kBoardY = 268;
constexpr engine::Vec2 kBingoPos{139, 40};
constexpr const char* kChangeImage = "images/CardObjectImages/btn_change_free.png";
constexpr engine::Vec2 kChangePos{307, 40};
constexpr const char* kBingoCover = "images/CardObjectImages/didbingo_white_5x5.png";

constexpr const char* kClickSound = ResourceNames::kClickSound;
constexpr const char* kItemDropSound = "sounds/item_drop.mp3";
constexpr const char* kBingoSound1 = "sounds/m_bingo_1.mp3";
constexpr const char* kBingoSound2 = "sounds/m_bingo_2.mp3";
constexpr const char* kCardChangeSound = "sounds/card_change.mp3";

constexpr int kZBoard = 1;
constexpr int kZBingoButton = 2;
constexpr int kZChangeButton = 3;
constexpr int kZCell = 5;
constexpr int kZCellWithItem = 10;

// Read as [column][row]: kStart[1][3] is 16, which is cell 1 * 5 + 3 = 8. Column n keeps to its
// own fifteen numbers, 1 to 15 in the first and 61 to 75 in the last, with 0 for the centre.
const TutorialCard::Layout kStart = {{
    {12, 6, 3, 2, 10},
    {18, 30, 22, 16, 17},
    {35, 36, 0, 43, 33},
    {56, 48, 53, 60, 57},
    {62, 69, 63, 64, 74},
}};
// The diagonal 3, 16, centre, 56, 64 rises from the bottom left. (A card holds each number once:
// the second 64 the last column was once given is 68.)
const TutorialCard::Layout kChanged = {{
    {3, 11, 2, 15, 9},
    {24, 16, 25, 26, 27},
    {37, 35, 0, 36, 33},
    {51, 47, 54, 56, 49},
    {74, 68, 63, 73, 64},
}};
}  // namespace

const TutorialCard::Layout& TutorialCard::startLayout() {
    return kStart;
}

const TutorialCard::Layout& TutorialCard::changedLayout() {
    return kChanged;
}

TutorialCard* TutorialCard::create(const engine::Rect& frame, TutorialScene* scene) {
    return engine::makeAutoreleased<TutorialCard>(frame, scene);
}

bool TutorialCard::init(const engine::Rect& frame, TutorialScene* scene) {
    // Fully transparent: the layer only supplies the frame and the parent for the board, buttons
    // and cells.
    if (!initWithColor(engine::Color4B(0, 0, 0, 0), frame.size.width, frame.size.height))
        return false;
    scene_ = scene;
    setName("tutorial_card");
    setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    setPosition(frame.origin);
    const float width = getContentSize().width;

    board_ = engine::Sprite::create(kBoardImage);
    board_->setName("board");
    board_->setPosition(width / 2, kBoardY);
    addChild(board_.get(), kZBoard);

    bingoButton_ = CardObject::createBingoButton();
    bingoButton_->setPosition(kBingoPos);
    bingoButton_->addClickEventListener([this](engine::Ref*) {
        Common::playEffectSound(kClickSound);
        checkBingo();
    });
    addChild(bingoButton_.get(), kZBingoButton);

    changeButton_ = engine::Button::create(kChangeImage);
    changeButton_->setName("change_button");
    changeButton_->setZoomScale(0.1f);
    changeButton_->setPosition(kChangePos);
    changeButton_->addClickEventListener([this](engine::Ref*) {
        Common::playEffectSound(kClickSound);
        changeCard();
    });
    addChild(changeButton_.get(), kZChangeButton);

    for (int c = 0; c < kGrid; ++c) {
        for (int r = 0; r < kGrid; ++r) {
            CellObject* cell = CellObject::create(
                CardObject::getCellFrame(c, r),
                [this](CellObject* touched) { onCellDaubed(touched); }, CellStatusType::Open,
                ItemType::None);
            if (!cell) return false;
            // Cells are appended in this same order, so the index in the name is also the position
            // in cells_.
            const int index = c * kGrid + r;
            cell->setName("cell_" + std::to_string(index));
            cell->setNumber(kStart[c][r]);
            addChild(cell, kZCell);
            cells_.emplace_back(cell);
            if (index == kCentre)
                cell->setStatus(CellStatusType::FreeDaub, false);
            else
                cell->showNumber();
        }
    }
    cells_[kCoinsCell]->addItem(ItemType::Coins);
    // Lifts the cell above its neighbours, which stay at kZCell, so they don't cover its item.
    reorderChild(cells_[kCoinsCell].get(), kZCellWithItem);

    // The card starts with all touches off, and the script opens what each step needs.
    setEnable(false);
    Common::playEffectSound(kItemDropSound);
    return true;
}

// An index out of range gives null, which setCellTouchable() and setItem() rely on to do nothing.
CellObject* TutorialCard::getCell(int index) const {
    if (index < 0 || index >= static_cast<int>(cells_.size())) return nullptr;
    return cells_[index].get();
}

// The result depends on the layout in use: 64 is cell 23 at the start and cell 24 after the
// change. Searching for 0 finds the centre.
int TutorialCard::findCell(int number) const {
    for (std::size_t k = 0; k < cells_.size(); ++k)
        if (cells_[k]->getNumber() == number) return static_cast<int>(k);
    return -1;
}

// Overrides whatever was set for single cells or buttons, so call it before the finer setters.
void TutorialCard::setEnable(bool on) {
    for (const auto& cell : cells_) cell->setTouchEnabled(on);
    setBingoButtonEnabled(on);
    setChangeButtonEnabled(on);
}

void TutorialCard::setCellTouchable(int index, bool on) {
    if (CellObject* cell = getCell(index)) cell->setTouchEnabled(on);
}

void TutorialCard::setBingoButtonEnabled(bool on) {
    bingoButton_->setTouchEnabled(on);
}

void TutorialCard::setChangeButtonEnabled(bool on) {
    changeButton_->setTouchEnabled(on);
}

// A cell is accepted only while a number is current, the cell holds that number and its status is
// already Marked. A negative current number means that no daub is awaited.
void TutorialCard::onCellDaubed(CellObject* cell) {
    if (!cell || !scene_ || scene_->getCurrentNumber() < 0 ||
        cell->getNumber() != scene_->getCurrentNumber() ||
        cell->getStatus() != CellStatusType::Marked)
        return;
    engine::RefPtr<TutorialCard> keep = this;
    cell->setStatus(CellStatusType::Daubed, false);
    cell->setTouchEnabled(false);
    // The tutorial pays only its 100 coins at the end: the item shows, but books nothing.
    cell->takeItem(nullptr, true);
    scene_->raisePowerGauge();
    // Cleared before nextStep(), so that a number set by the next step is kept and a repeated
    // touch of this cell is ignored.
    scene_->setCurrentNumber(-1);
    scene_->nextStep();
}

// A daubed cell with an Instant Bingo item counts as a whole pattern by itself, added to those
// completed by the daubed mask. One in total is enough.
bool TutorialCard::hasWinningPattern() const {
    uint32_t daubed = 0;
    int patterns = 0;
    for (std::size_t k = 0; k < cells_.size(); ++k) {
        if (!cells_[k]->isDaubed()) continue;
        daubed |= BingoPatterns::bit(static_cast<int>(k));
        patterns += cells_[k]->getItem() == ItemType::InstantBingo;
    }
    return patterns + BingoPatterns::countCompletePatterns(daubed, false) >= 1;
}

void TutorialCard::checkBingo() {
    // The button is switched off whatever the result; after a failed check it stays off until the
    // script enables it again.
    setBingoButtonEnabled(false);
    if (hasWinningPattern()) callBingo();
}

void TutorialCard::callBingo() {
    if (didBingo_) return;
    engine::RefPtr<TutorialCard> keep = this;
    if (!finished_) {
        for (const auto& cell : cells_) cell->setTouchEnabled(false);
        for (engine::Button* button : {bingoButton_.get(), changeButton_.get()}) {
            button->setTouchEnabled(false);
            button->setVisible(false);
        }
    }
    // Both flags are set before the script continues, so a later setItem() or changeCard() returns
    // at once and the bingo is called only once.
    finished_ = true;
    didBingo_ = true;
    Common::playEffectSound((arc4random32() & 1) ? kBingoSound2 : kBingoSound1);
    CardObject::showBingoCover(this, board_->getPosition(), kBingoCover);
    if (scene_) scene_->nextStep();
}

// Once the card is finished this returns without calling nextStep(), so the script does not
// advance.
void TutorialCard::setItem() {
    CellObject* cell = getCell(kPowerItemCell);
    if (!cell || finished_) return;
    engine::RefPtr<TutorialCard> keep = this;
    cell->addFreeDaub();
    cell->takeItem(nullptr, true);
    reorderChild(cell, kZCellWithItem);
    Common::playEffectSound(kItemDropSound);
    if (scene_) scene_->nextStep();
}

void TutorialCard::changeCard() {
    // One free change: a second tap must not move the script on past the bingo.
    if (changed_ || finished_) return;
    changed_ = true;
    setChangeButtonEnabled(false);
    engine::RefPtr<TutorialCard> keep = this;
    Common::playEffectSound(kCardChangeSound);
    for (int i = 0; i < kGrid * kGrid; ++i) {
        CellObject* cell = cells_[i].get();
        // Undoes the index formula: cell 8 reads [1][3], which is 26, and cell 18 reads [3][3],
        // which is 56.
        cell->setNumber(kChanged[i / kGrid][i % kGrid]);
        // The centre keeps its free daub; opening it would break the diagonal that runs through
        // it.
        if (i == kCentre) continue;
        cell->setStatus(CellStatusType::Open, true);
        cell->showNumber();
    }
    // Must follow the loop above, which would otherwise reopen these cells.
    for (int index : kChangedDaubs) cells_[index]->setStatus(CellStatusType::Daubed, true);
    // Forcing a cell Open makes it touchable again; after the change only BINGO is.
    for (const auto& cell : cells_) cell->setTouchEnabled(false);
    if (scene_) scene_->nextStep();
}
