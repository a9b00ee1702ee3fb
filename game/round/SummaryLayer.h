// The summary popup at the end of a round with at least one bingo: the player's best place with
// its suffix, the number of bingos, flashing rays, and CONTINUE, which leads on to the treasure
// chests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/LayerColor.h"

class SummaryLayer : public engine::LayerColor {
public:
    using Callback = std::function<void()>;

    // Made by the round at z-order 2000 with the places of its cards that called bingo and the
    // number of those cards. It dims the window and keeps touches from the round below.
    // CONTINUE plays the click, calls `onContinue` (once) and then removes the popup.
    static SummaryLayer* create(Callback onContinue, std::vector<int> places, int bingoCount);
    bool init(Callback onContinue, std::vector<int> places, int bingoCount);
    std::string getTypeName() const override { return "SummaryLayer"; }

    // The smallest place, or 99 when there is none.
    int getBestPlace() const { return bestPlace_; }

    static constexpr int kNoPlace = 99;

private:
    void menuActionContinue();

    Callback onContinue_;
    int bestPlace_ = kNoPlace;
};
