// One touchable cell of a player's card: its number, the item waiting under it, the gem of
// special room 2, and the four daub states with the look of each.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/ui/Widget.h"
#include "game/common/ItemType.h"

enum class CellStatusType {
    Open = 0,      // not daubed
    Marked = 1,    // touched, not yet accepted; a second touch returns to Open
    Daubed = 2,    // accepted (the number had been called); final
    FreeDaub = 3,  // daubed without a touch: the free centre, power items; final
};

class CellObject : public engine::Widget {
public:
    using DaubHandler = std::function<void(CellObject*)>;

    // A new cell always starts without an item; `item` is not used.
    static CellObject* create(const engine::Rect& frame, DaubHandler handler, CellStatusType status,
                              ItemType item);
    bool init(const engine::Rect& frame, DaubHandler handler, CellStatusType status);
    std::string getTypeName() const override { return "CellObject"; }

    void setNumber(int number) { number_ = number; }
    int getNumber() const { return number_; }
    ItemType getItem() const { return item_; }
    CellStatusType getStatus() const { return status_; }

    // The label shows the number (nothing for 0 or less); changeNumber shows it whatever it is;
    // animateNumber fades out in 0.3 s, takes the number and fades in in 0.3 s.
    void showNumber();
    void changeNumber();
    void animateNumber();

    // What a touch does: a Marked cell goes back to Open; any other is asked to become Marked
    // and handed to the card's daub handler, which decides whether the daub is accepted.
    void touch();

    // Unforced changes follow the daub rules (Marked -> Open, Open -> Marked, Marked -> Daubed,
    // Open -> FreeDaub; anything else changes nothing); forced ones set Open, Daubed or FreeDaub
    // from any state, as when a card is replaced.
    void setStatus(CellStatusType status, bool force);
    // Daubed or FreeDaub.
    bool isDaubed() const {
        return status_ == CellStatusType::Daubed || status_ == CellStatusType::FreeDaub;
    }
    // Grows whenever any cell is made or changes its status, item or gem: what a card's
    // patterns are made of. What looks at cards again and again (the card itself, the round's
    // robot) looks again only when it moved.
    static uint64_t revision() { return revision_; }

    void addItem(ItemType item);
    void resetItem();
    // Collects the item: rewards from the configuration's ranges (unless noReward; a treasure
    // chest counts even then), an Instant Bingo calls `callback`. Returns the experience an Exp
    // item gave, else 0.
    int takeItem(const std::function<void()>& callback, bool noReward);

    // A free daub from a power item; a Marked cell stays Marked.
    void addFreeDaub();

    void addGem();
    void removeGem();
    void showGem();
    bool hasGem() const { return gem_ != nullptr; }
    void setCheckVisible(bool visible);
    // Whether a daub makes its stars; off where nobody looks (a simulation), which changes
    // nothing of the play.
    void setEffectsShown(bool shown) { effectsShown_ = shown; }

    // What tests read.
    engine::Label* getNumberLabel() const { return numberLabel_.get(); }
    engine::Sprite* getDaubMark() const { return mark_.get(); }
    engine::Sprite* getItemIcon() const { return itemIcon_.get(); }
    engine::Sprite* getGem() const { return gem_.get(); }

private:
    void showGemInsteadOfNumber();
    void changeStatus(CellStatusType status) {
        status_ = status;
        ++revision_;
    }

    int number_ = 0;
    ItemType item_ = ItemType::None;
    DaubHandler handler_;
    engine::RefPtr<engine::Sprite> itemIcon_;
    engine::RefPtr<engine::Sprite> mark_;
    engine::RefPtr<engine::Sprite> gem_;
    engine::RefPtr<engine::Label> numberLabel_;
    CellStatusType status_ = CellStatusType::Open;
    int mode_ = 0;  // the game mode the cell was made for
    bool effectsShown_ = true;
    static uint64_t revision_;
};
