// The level-up popup at the end of a round whose experience reaches the next level: the new
// level, its reward in Bingo Chips (booked with the round), rays and a burst, and, when the new
// level opens one of the themes in a normal room, the theme-unlock popup that can send the
// player to it in the lobby.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/draw/Sprite.h"
#include "game/common/Common.h"

namespace engine {
class Button;
class LayerColor;
}  // namespace engine

class LevelupLayer : public Common {
public:
    using Callback = std::function<void()>;

    // Made by the chest popup at z-order 1000 with the round's result report as `onContinue`.
    // The chips reward is booked here, once. `onContinue` runs exactly once: after CONTINUE
    // when the new level opens no theme, else after CHECK OUT (which also sets
    // StaticVars::newTheme) or CONTINUE of the theme-unlock popup, which is gone by then. The
    // popup itself stays until the report changes the scene.
    static LevelupLayer* create(Callback onContinue);
    bool init(Callback onContinue);
    std::string getTypeName() const override { return "LevelupLayer"; }

    // The rays start flashing and the burst plays once.
    void particleStart();
    void menuActionContinue(engine::Button* button);

    // The new level: the user record's level (not raised yet) + 1.
    int getNewLevel() const { return newLevel_; }

    // The theme (1..11) a new level opens in the current game mode, 0 for none: only in a normal
    // room, the first theme whose unlock level it is; theme 0 is open from the start.
    static int unlockedTheme(int newLevel, int gameMode);
    // The chips a level-up to `newLevel` pays.
    static int levelupReward(int newLevel) { return newLevel + 1; }

    static constexpr int kThemePopupZOrder = 200;

protected:
    ~LevelupLayer() override;

private:
    void showThemeUnlocked(int theme);
    void finish();

    Callback onContinue_;
    engine::RefPtr<engine::Sprite> rays_;
    engine::RefPtr<engine::Sprite> panel_;
    int newLevel_ = 1;
    bool continued_ = false;
};
