// The tutorial round's card: a 5x5 card with fixed numbers before and after its one free change,
// a Coins item on 16, and cells, BINGO and change buttons that only take a touch when the script
// of TutorialScene makes them touchable. Its BINGO check is lenient: no validity step, no freeze.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/draw/Sprite.h"
#include "engine/scene/LayerColor.h"
#include "engine/ui/Button.h"
#include "game/card/CellObject.h"

class TutorialScene;

class TutorialCard : public engine::LayerColor {
public:
    // Column by column, rows from the bottom (cell index = column * 5 + row); 0 is the centre.
    using Layout = std::array<std::array<int, 5>, 5>;
    static const Layout& startLayout();
    static const Layout& changedLayout();
    // The cells the change daubs: the rising diagonal without its free centre.
    static constexpr std::array<int, 4> kChangedDaubs = {0, 6, 18, 24};
    static constexpr int kCoinsCell = 8;       // 16 at the start
    static constexpr int kPowerItemCell = 24;  // 74 at the start
    static constexpr int kCentre = 12;

    // The card's frame is 372 x 508; the scene owns the card and outlives it.
    static TutorialCard* create(const engine::Rect& frame, TutorialScene* scene);
    bool init(const engine::Rect& frame, TutorialScene* scene);
    std::string getTypeName() const override { return "TutorialCard"; }

    // The daub handler of every cell: the current number's cell is daubed (its item collected
    // without reward), the gauge rises and the script goes on; any other cell is ignored.
    void onCellDaubed(CellObject* cell);
    // The BINGO button's check: a complete pattern of the daubed cells calls the bingo.
    void checkBingo();
    void callBingo();
    // The power item: a free daub on the cell of 74.
    void setItem();
    // The change button's action: the numbers after the change, the diagonal daubed.
    void changeCard();
    // Every cell and both buttons take touches, or none does.
    void setEnable(bool on);
    // What the script makes touchable.
    void setCellTouchable(int index, bool on);
    void setBingoButtonEnabled(bool on);
    void setChangeButtonEnabled(bool on);

    bool isFinished() const { return finished_; }
    bool didBingo() const { return didBingo_; }
    bool isChanged() const { return changed_; }
    bool hasWinningPattern() const;
    const std::vector<engine::RefPtr<CellObject>>& getCells() const { return cells_; }
    CellObject* getCell(int index) const;
    // The index of the cell showing `number` first in cell order, or -1.
    int findCell(int number) const;
    engine::Button* getBingoButton() const { return bingoButton_.get(); }
    engine::Button* getChangeButton() const { return changeButton_.get(); }
    engine::Sprite* getBoard() const { return board_.get(); }

private:
    std::vector<engine::RefPtr<CellObject>> cells_;
    engine::RefPtr<engine::Button> bingoButton_;
    engine::RefPtr<engine::Button> changeButton_;
    engine::RefPtr<engine::Sprite> board_;
    bool finished_ = false;
    bool didBingo_ = false;
    bool changed_ = false;
    TutorialScene* scene_ = nullptr;  // not owned: the scene owns the card
};
