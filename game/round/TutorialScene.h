// The tutorial round a first-time player is walked through: the winning patterns, four fixed
// numbers to daub on a fixed card, the power item, the free card change and the bingo, each step
// explained by a message and pointed at by an arrow, and a reward of 100 coins reported to the
// server. Card selection opens it (Navigation::goToTutorial); it always ends in the lobby.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "game/common/Common.h"
#include "game/common/ItemType.h"
#include "game/round/BallTray.h"
#include "game/round/PowerButton.h"

namespace engine {
class HttpClient;
class HttpResponse;
class Scene;
}  // namespace engine
class TutorialCard;

class TutorialScene : public Common {
public:
    // A scene whose only child is the tutorial layer.
    static engine::Scene* scene();
    static TutorialScene* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    std::string getTypeName() const override { return "TutorialScene"; }
    // The start-up's wiring: Navigation::goToTutorial builds this scene.
    static void installNavigation();

    // Runs the script's current step and moves on to the next.
    void nextStep();
    // The last number still to call comes into the tray and becomes the current number.
    void callNumber();
    // The power button's looks, the round's, with Single Cell or nothing offered.
    void setPowerButtonAnimation(bool ready);
    // The power button: with Single Cell offered, the card's free daub and the cool-down.
    void menuActionItem();
    void onHttpRequestCompleted_FinishGame(engine::HttpClient* client,
                                           engine::HttpResponse* response);

    // What the card asks of the script.
    int getCurrentNumber() const { return currentNumber_; }
    void setCurrentNumber(int number) { currentNumber_ = number; }
    // An accepted daub: the gauge bar rises by a third.
    void raisePowerGauge();

    // ---- What tests and tools read ----
    // The next step to run (0 before the first, 9 after the last).
    int getStep() const { return step_; }
    const std::vector<int>& getNumbersToCall() const { return numbersToCall_; }
    ItemType getSelectedItem() const { return selectedItem_; }
    // What the script waits for the player to tap: a CONTINUE button, the pointed cell, the power
    // button, the change button or BINGO; null in the pause after the bingo and once the finish
    // has been asked for.
    engine::Node* getAwaitedNode() const;
    TutorialCard* getCard() const { return card_.get(); }
    engine::Button* getPowerButton() const { return powerButton_.getButton(); }
    const std::vector<engine::RefPtr<engine::Sprite>>& getTrayBalls() const {
        return ballTray_.getBalls();
    }

    static constexpr const char* kFinishPath = "/user_new/finishGame";
    static constexpr const char* kFinishQueryKey = "?finishInfo=";
    static constexpr int kTutorialCoins = 100;
    static constexpr float kCoolDownSeconds = 18;
    // The last step: the completion popup with the CONTINUE that reports the finish.
    static constexpr int kCompletedStep = 8;
    static constexpr int kPatternsTag = 3000;
    static constexpr int kCompletedTag = 3002;

    TutorialScene();

protected:
    ~TutorialScene() override;

private:
    void buildTopBar();
    void buildMessage();
    engine::Sprite* openPanel(const char* picture, const char* name, int tag, const char* title,
                              engine::Vec2 titlePos, const char* text, engine::Vec2 textPos);
    void showPatterns();
    void showCompleted();
    void showMessage(const char* text);
    // The arrow's tip at `tip` (content-root space), bouncing toward it; mirrored: pointing
    // right, from the left of `tip`.
    void pointAt(const engine::Vec2& tip, bool mirrored);
    void hideArrow();
    // The shadow's opening over the cell, the arrow at its right, the cell touchable.
    void pointAtCell(int index);
    engine::Vec2 cellCentre(int index) const;
    void sendFinish();

    int step_ = 0;
    int currentNumber_ = -1;
    // Taken from the end: called in the order 3, 16, 56, 64.
    std::vector<int> numbersToCall_ = {64, 56, 16, 3};
    ItemType selectedItem_ = ItemType::None;
    float gauge_ = 0;
    BallTray ballTray_;
    PowerButton powerButton_;
    engine::RefPtr<TutorialCard> card_;
    engine::RefPtr<engine::Sprite> message_;
    engine::RefPtr<engine::Label> messageText_;
    engine::RefPtr<engine::Sprite> shadow_;
    engine::RefPtr<engine::Sprite> arrow_;
};
