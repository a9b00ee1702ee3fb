// The daily chip bonus popup of the lobby: how the bonus is made up (a part that grows with the
// player's level, 2 chips for each completed collection) and its total, and CLAIM, which hands
// the claim back to the lobby (the lobby asks the server; the amounts here are for display).
#pragma once

#include <functional>
#include <string>

#include "engine/scene/LayerColor.h"

class BonusLayer : public engine::LayerColor {
public:
    using Callback = std::function<void()>;

    // Made by the lobby at z-order 200. CLAIM plays the click, calls `onClaim` once and removes
    // the popup; there is no other way to close it.
    static BonusLayer* create(Callback onClaim);
    bool init(Callback onClaim);
    // Takes the bonus sheet's frames and texture out of the caches.
    void onExit() override;
    std::string getTypeName() const override { return "BonusLayer"; }

    // (level - 10) / 10 + 20, the division truncating toward zero: 20 for levels 1..19, 21 for
    // 20..29, ...
    static int levelPart(int level) { return (level - 10) / 10 + 20; }

    static constexpr const char* kSheet = "images/Pack/Bonus.plist";
    static constexpr const char* kSheetTexture = "images/Pack/Bonus.pvr.ccz";

    BonusLayer();

private:
    Callback onClaim_;
    bool claimed_ = false;
};
