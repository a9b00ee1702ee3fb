// A player's card: its numbers and cells, BINGO and change buttons, the items and gems placed at
// the start, and its play (daubs and their experience, the BINGO call, the bad-bingo freeze,
// power items, changing the card for Bingo Chips). Also the empty card that fills a page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/scene/LayerColor.h"
#include "engine/ui/Button.h"
#include "game/card/CellObject.h"
#include "game/common/ItemType.h"

class CardRound;

class CardObject : public engine::LayerColor {
public:
    // n columns of n numbers; row r of column c is [c][r].
    using NumberLayout = std::vector<std::vector<int>>;

    static CardObject* create(const engine::Rect& frame, CardRound* round);
    static CardObject* createEmptyCard(const engine::Rect& frame);
    bool init(const engine::Rect& frame, CardRound* round);
    bool initEmptyCard(const engine::Rect& frame);
    std::string getTypeName() const override { return "CardObject"; }

    // A fresh layout for the current game mode: each column's band of fifteen shuffled two to
    // four times, its first n numbers kept.
    static NumberLayout makeNumbers();

    // ---- Where cards go (the current game mode) ----
    // The card layer's size: 382 x 438 for 4x4 cards, 372 x 508 otherwise.
    static engine::Size getCardSize();
    // Cell (column, row) of a card: its lower-left corner and size in the card.
    static engine::Rect getCellFrame(int column, int row);
    // Card i goes to page i / 2, the even one on the left, the odd one on the right; this is
    // its lower-left corner on a page `pageWidth` wide.
    static int getPageIndex(int cardIndex) { return cardIndex / 2; }
    static engine::Vec2 getPagePosition(int cardIndex, float pageWidth);

    // ---- Play ----
    // The daub handler of every cell: a Marked cell whose number has been called is accepted.
    void onCellDaubed(CellObject* cell);
    // The BINGO button: a mis-daub or no complete pattern freezes the card, else callBingo.
    void checkBingo();
    // Whether the daubed cells win in this card's mode (the check after the validity step).
    bool hasWinningPattern() const;
    // Accepts a bingo on this card; a card that has called bingo ignores a second call.
    void callBingo();
    // The bad-bingo freeze: -1 starts it and its 5 s countdown, other values continue it.
    void freeze(int seconds, engine::Label* countdown);
    void setEnable(bool on);
    void resume(engine::Node* overlay);
    void finishGame();
    // A power item on this card.
    void setItem(ItemType item);
    // The change button's action: a new layout for the change price in Bingo Chips.
    void changeCard(engine::Ref* button);
    // Deals this card afresh, as a new card of the same round is dealt (the same draws in the
    // same order): new numbers, starting items and gems, every cell open but the free centre,
    // the card playing again. What plays many cards in a row uses it instead of a card each.
    void redeal();
    // Whether daubs show their stars and rising experience; off where nobody looks (a
    // simulation), which changes nothing of the play.
    void setEffectsShown(bool shown);
    // The change price in Bingo Chips: 5 in the tournament, theme index x 3 + 6 in the special
    // rooms, theme index x 2 + 2 in the themed rooms (theme index = room code % 10000).
    static int getChangePrice(int gameMode, int roomCode);

    // ---- What the tutorial's card shares ----
    // The BINGO button of a player's card ("bingo_button", no action yet).
    static engine::Button* createBingoButton();
    // An accepted bingo's look on `card`: the white cover of the grid (`cover`) and "BINGO!"
    // popping in over it, both centred at `at`.
    static void showBingoCover(engine::Node* card, const engine::Vec2& at, const char* cover);

    int getPlace() const { return place_; }
    void setPlace(int place) { place_ = place; }
    bool isFinished() const { return finished_; }
    bool didBingo() const { return didBingo_; }
    bool isFrozen() const { return frozen_; }

    // ---- What tests and tools read ----
    const std::vector<engine::RefPtr<CellObject>>& getCells() const { return cells_; }
    CellObject* getCell(int index) const;
    int getGridSize() const { return gridSize_; }
    int getGameMode() const { return mode_; }
    engine::Button* getBingoButton() const { return bingoButton_.get(); }
    engine::Button* getChangeButton() const { return changeButton_.get(); }
    engine::Sprite* getBoard() const { return board_.get(); }
    // The bit mask of daubed cells (bit k = cell k).
    uint32_t getDaubedMask() const;

private:
    void buildBoard(bool emptyCard);
    // The starting items on shuffled open cells, and in special room 2 the gems.
    void placeItemsAndGems(std::vector<int> candidates);
    void setControlsActive(bool active);
    void showXp(CellObject* cell, int experience);
    const char* overlayPicture(bool bingo) const;

    bool finished_ = false;
    bool didBingo_ = false;
    bool frozen_ = false;
    engine::RefPtr<engine::Button> bingoButton_;
    engine::RefPtr<engine::Button> changeButton_;
    std::vector<engine::RefPtr<CellObject>> cells_;
    CardRound* round_ = nullptr;  // not owned: the round owns the card
    engine::RefPtr<engine::Sprite> board_;
    int place_ = 0;
    int mode_ = 0;
    int gridSize_ = 5;
    bool effectsShown_ = true;
    // The daubed cells and whether they win, as of CellObject::revision() = patternRevision_.
    mutable uint64_t patternRevision_ = 0;
    mutable uint32_t daubedMask_ = 0;
    mutable bool winning_ = false;
    void updatePattern() const;
};
