// Card selection: between the lobby and a round. The player buys one to four cards with Bingo
// Chips, the server is asked to start the round, the round's sounds are preloaded while a short
// random countdown runs, and the round opens with the room code and the cards bought. Around the
// choice: the shop, the room's collection, the winning patterns, the way back to the lobby, the
// tutorial's free card and, now and then, the rating prompt.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/draw/Label.h"
#include "game/app/ShopTab.h"
#include "game/common/Common.h"

namespace engine {
class HttpClient;
class HttpResponse;
class Node;
class Scene;
}  // namespace engine

class CardSelectScene : public Common {
public:
    // A scene whose only child is card selection for `roomCode` (a theme index 0..11, 10000 for
    // the tournament, 20000 or 20001 for the special rooms).
    static engine::Scene* scene(int roomCode);
    static CardSelectScene* create(int roomCode);
    bool init(int roomCode);
    void onEnter() override;
    void onExit() override;
    std::string getTypeName() const override { return "CardSelectScene"; }

    // Installs scene(roomCode) as the navigation module's card selection.
    static void installNavigation();

    // A choice of `cardCount` cards: refused for lack of chips (the choice opens again), or the
    // check mark and the start request.
    void menuActionCardSelect(engine::Node* choice, int cardCount);
    // The lobby button: leaves at once unless a choice is in progress; while the start answer is
    // awaited and in the last three seconds it does nothing; otherwise it asks first.
    void menuActionLobby();
    void onHttpRequestCompleted_StartGame(engine::HttpClient* client,
                                          engine::HttpResponse* response);
    // One step of the countdown; the first one draws 7..16 s and slides the panel in.
    void refreshClock();
    void showWinningPattern();
    // The shop over card selection; on closing it the power-item and key counts are read again.
    void showShopLayer(ShopTab tab);

    // What the scene is at.
    int getRoomCode() const { return roomCode_; }
    int getSelectedCardCount() const { return selectedCardCount_; }
    // -1 until the start answer arrives, then the seconds left.
    int getCountdown() const { return countdown_; }
    bool isChoiceInProgress() const { return choiceInProgress_; }

    // The sprite sheet of the patterns and its texture, loaded while the scene lives.
    static constexpr const char* kPatternSheet = "images/Pack/pattern.plist";
    static constexpr const char* kPatternTexture = "images/Pack/pattern.pvr.ccz";
    // The sounds the round plays, preloaded once the start answer arrives, in this order.
    static std::vector<std::string> roundSounds();

    CardSelectScene();

private:
    engine::Node* addCardChoice(engine::Node* parent, int cardCount, bool touchable);
    void showTutorialChoice();
    void showReviewPrompt();
    void goToLobby();
    void refreshCounts();

    int themeIndex_ = 0;
    int roomCode_ = 0;
    int selectedCardCount_ = 0;
    int countdown_ = -1;
    bool choiceInProgress_ = false;
    // The start answer was refused or unreadable: the round will not start, so the lobby button
    // leaves at once.
    // A scene change has been asked for; the countdown stops so it cannot ask for a second one.
    bool leaving_ = false;
    engine::RefPtr<engine::Label> countdownLabel_;
    engine::RefPtr<engine::Label> powerCountLabel_;
    engine::RefPtr<engine::Label> keyCountLabel_;
};
