// The round: up to four of the player's cards against a crowd of simulated opponents for a shared
// pool of bingos. It sets itself up from the room code and the card count, calls a number from
// the shuffled pool every five seconds (4.5 s in special room 1) into the ball tray, books the
// player's and the opponents' bingos, runs the power gauge and its items, and ends with the
// round-over banner, after which the result flow takes over.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/draw/Label.h"
#include "engine/draw/ProgressTimer.h"
#include "engine/draw/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "game/app/Navigation.h"
#include "game/app/ShopTab.h"
#include "game/card/CardObject.h"
#include "game/card/CardRound.h"
#include "game/common/Common.h"
#include "game/common/ItemType.h"
#include "game/round/AutoPlayRound.h"
#include "game/round/BallTray.h"
#include "game/round/PowerButton.h"

namespace engine {
class HttpClient;
class HttpResponse;
class Scene;
}  // namespace engine
class AutoPlayManager;
class NumberStatusLayer;
class PlayerStatusLayer;

class GameScene : public Common, public CardRound, public AutoPlayRound {
public:
    // The round layer's tag: the start-up code finds the running round by it.
    static constexpr int kTag = Navigation::kRoundTag;

    // A scene whose only child is the round layer.
    static engine::Scene* scene(int roomCode, int cardCount);
    static GameScene* create(int roomCode, int cardCount);
    bool init(int roomCode, int cardCount);
    void onEnter() override;
    void onExit() override;
    std::string getTypeName() const override { return Navigation::kRoundTypeName; }

    // ---- The caller ----
    // One call: the connection check, the reshuffle of the whole pool, the last number drawn
    // into the tray and handed to the board and the opponents. The argument is not used.
    void callNumber(float elapsed);
    bool isNumberCalled(int number) const override;
    // Back from `secondsAway` seconds in the background: one call for every full five seconds
    // missed, 0.3 s apart, under the busy indicator.
    void catchUp(int secondsAway);

    // ---- Bingos ----
    // An opponent's card has reached a bingo.
    void autoPlayCallback() override;
    // The player's accepted BINGO on `card`.
    void addBingo(CardObject* card) override;
    // Ends the round (once): the caller and the opponents stop, every card is disabled and the
    // round-over banner runs; 2 s after it the result flow starts.
    void finishGame() override;
    bool isRoundOver() const override { return roundOver_; }
    int getRoomCode() const override { return roomCode_; }
    // ---- The result ----
    // 2 s after the round-over banner: the summary when a card called bingo, then the chests,
    // whose continue sends the result.
    void showResult();
    // Reports the finished round (once) under the busy indicator.
    void sendResult();
    // The lobby button's "Lobby": gives the round up (it is over from now on, without the
    // banner) and reports only the card costs. Nothing once the round is over, so a round is
    // reported once whatever arrives while the report is on its way.
    void goLobby();
    // The server's answer to either report: the player refreshed and the next screen by mode,
    // or the connection alert and a fresh start.
    void onHttpRequestCompleted_FinishGame(engine::HttpClient* client,
                                           engine::HttpResponse* response);
    // The report has been sent (a finish or a leave).
    bool isResultSent() const { return resultSent_; }

    // ---- The power gauge and its items ----
    // One accepted daub: a third of the gauge, unless it is cooling down or full.
    void fillPowerGauge() override;
    // The ready look (rays, pulsing icon, the item's name, the arrow hint) or the idle one.
    void setPowerButtonAnimation(bool ready);
    // After the shop: a full gauge that had nothing to offer offers a kind bought meanwhile.
    void refreshPowerItem();
    // The power button: uses the offered item on every card still in play, or opens the shop.
    void menuActionItem();
    // The shop over the round, with the player's status panel sliding in above it.
    void showShop(ShopTab tab) override;

    // ---- The side panel ----
    // Flips between the players panel and the called-number board.
    void changeSidePanel(engine::Ref* button);

    // ---- What tests and tools read ----
    int getGameMode() const { return mode_; }
    int getCardCount() const { return cardCount_; }
    int getCardsCost() const { return cardsCost_; }
    int getBingosLeft() const { return bingosLeft_; }
    int getPlayerCount() const { return playerCount_; }
    // The opponents' bingos that took one from the pool.
    int getCrowdBingos() const { return crowdBingos_; }
    int getPowerGauge() const { return powerGauge_; }
    ItemType getSelectedItem() const { return selectedItem_; }
    bool isCoolingDown() const { return coolingDown_; }
    bool isOfflineAlertShown() const { return offlineAlert_ != nullptr; }
    const std::vector<int>& getNumberPool() const { return numberPool_; }
    const std::vector<int>& getCalledNumbers() const { return calledNumbers_; }
    // The player's cards (and the empty card of an odd count), in creation order.
    const std::vector<engine::RefPtr<CardObject>>& getCards() const { return cards_; }
    // Oldest first.
    const std::vector<engine::RefPtr<engine::Sprite>>& getTrayBalls() const {
        return ballTray_.getBalls();
    }
    AutoPlayManager* getAutoPlayManager() const { return autoPlayManager_.get(); }
    engine::PageView* getPageView() const { return pageView_.get(); }
    engine::Button* getPowerButton() const { return powerButton_.getButton(); }
    PlayerStatusLayer* getPlayerStatusLayer() const { return playerStatusLayer_.get(); }
    NumberStatusLayer* getNumberStatusLayer() const { return numberStatusLayer_.get(); }

protected:
    GameScene();
    ~GameScene() override;

private:
    void buildTopBar();
    void buildSidePanel();
    void buildCards();
    void menuActionLobby();
    void menuActionPageArrow();
    void updatePageArrow();
    void showReadyGo();
    bool checkConnection();
    void stopForOfflineAlert();
    void drawOwnedKind();
    void startCoolDown();
    void stopOpponents();
    void endIfNoBingosLeft();
    void showChests();
    void sendReport(const std::string& payload);
    void showReportIndicator();

    // The round itself.
    std::vector<int> numberPool_;
    std::vector<int> calledNumbers_;
    bool roundOver_ = false;
    int themeIndex_ = 0;
    int cardCount_ = 0;
    int roomCode_ = 0;
    int mode_ = 0;
    ItemType selectedItem_ = ItemType::None;
    int cardsCost_ = 0;
    int playerCount_ = 1;
    int bingosLeft_ = 0;
    int crowdBingos_ = 0;
    int powerGauge_ = 0;
    bool boardShown_ = false;
    bool coolingDown_ = false;
    bool coinsDoubled_ = false;
    bool resultSent_ = false;
    BallTray ballTray_;
    std::vector<engine::RefPtr<CardObject>> cards_;

    // What the player sees and touches.
    PowerButton powerButton_;
    engine::RefPtr<engine::Button> pageArrow_;
    engine::RefPtr<engine::Button> sidePanelButton_;
    engine::RefPtr<AutoPlayManager> autoPlayManager_;
    engine::RefPtr<engine::PageView> pageView_;
    engine::RefPtr<NumberStatusLayer> numberStatusLayer_;
    engine::RefPtr<PlayerStatusLayer> playerStatusLayer_;
    engine::RefPtr<engine::Node> offlineAlert_;
};
