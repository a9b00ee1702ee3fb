// The players panel of the side panel: bingos left (blinking red from 15 down), the number of
// players, and one row per bingo of the round in the order they were called, the player's own
// rows marked "ME!". Also the place suffix ("st", "nd", "rd", "th") the round's popups share.
#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/draw/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/ui/ListView.h"

// The ordinal suffix of a place: "th" when its last two digits are 11 to 19 (11th, 112th),
// otherwise "st", "nd" and "rd" for a last digit of 1, 2 and 3, "th" for the others (and for 0
// or a negative place). With `capitals`, "ST", "ND", "RD", "TH".
std::string placeSuffix(int place, bool capitals = false);

class PlayerStatusLayer : public engine::LayerColor {
public:
    // addPlayer's value for the player's own bingo; anything else is an opponent's.
    static constexpr int kPlayerRow = 10000;
    // Bingos left at which the count starts blinking red.
    static constexpr int kBlinkFrom = 15;
    static constexpr int kBlinkActionTag = 0x424c;

    // A transparent panel of `size` (176 x 420).
    static PlayerStatusLayer* create(const engine::Size& size);
    bool init(const engine::Size& size);
    std::string getTypeName() const override { return "PlayerStatusLayer"; }

    // Shows max(n, 0) with a small pulse; exactly 15 starts the red blinking, 0 or less stops
    // every action of the count and turns it white.
    void setBingoLeftCount(int n);
    void setPlayerCount(int n);
    // Appends the row of the next bingo (the player's for kPlayerRow), scrolls to it and
    // returns its place, 1 for the round's first bingo.
    int addPlayer(int who);

    engine::Label* getBingoLeftLabel() const { return bingoLeftLabel_.get(); }
    engine::Label* getPlayerCountLabel() const { return playerCountLabel_.get(); }
    engine::ListView* getPlaceList() const { return placeList_.get(); }
    int getRowCount() const { return static_cast<int>(placeList_->getItems().size()); }

private:
    engine::RefPtr<engine::Label> bingoLeftLabel_;
    engine::RefPtr<engine::Label> playerCountLabel_;
    engine::RefPtr<engine::ListView> placeList_;
};
