// Every exit of a screen to another scene, and every opening of a screen that belongs to another
// subsystem, is one call here, so the subsystems never include each other's screens and a test
// can watch every exit (setObserver). How each destination is built is installed at start-up
// (screens()): the program installs every screen (AppDelegate's installScreens). A destination
// left without a builder, as in a test that installs only what it watches, logs once that the
// screen is missing and the player stays where they are.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/app/ShopTab.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

struct RoundData;

enum class Destination {
    LoadingScene,      // the server check and sign-in (a fresh start)
    Lobby,             // MainScene
    CardSelect,        // CardSelectScene for a room code
    Round,             // GameScene for a room code and a card count
    Tutorial,          // TutorialScene
    Shop,              // ShopLayer on a tab
    Settings,          // SettingsLayer
    Collections,       // CollectionLayer, the overview
    CollectionDetail,  // CollectionDetailLayer of one collection, to view or to grant a piece
    Tournament,        // TournamentLayer
    TournamentResult,  // TournamentResultLayer over a scored tournament round
    Reward,            // RewardLayer, the treasure chests at a round's end
};

// The class the game names each destination by ("MainScene", "ShopLayer", ...).
const char* destinationName(Destination destination);

// Scene changes fade through black in 0.5 s, except the restart of the loading scene and its
// move to the lobby, which replace the scene at once.
enum class Transition { Fade, AtOnce };

// One call, as the observer sees it; the fields that do not concern the destination stay at
// their defaults.
struct NavigationRequest {
    Destination destination = Destination::LoadingScene;
    Transition transition = Transition::Fade;  // scene changes
    int roomCode = 0;                          // CardSelect, Round
    int cardCount = 0;                         // Round
    ShopTab tab = ShopTab::PowerItems;         // Shop
    int collectionId = 0;                      // CollectionDetail, Reward
    bool grant = false;                        // CollectionDetail: grant mode
    engine::Node* parent = nullptr;            // popups: where it is added
    int zOrder = 0;                            // popups
};

namespace Navigation {

using Callback = std::function<void()>;

// The round's layer, the only child of a round's scene: its tag (the app finds the running round
// by it when the player comes back) and the name of its class.
constexpr int kRoundTag = 1001;
constexpr const char* kRoundTypeName = "GameScene";

// ---- Scene changes ----
// A new loading scene, at once (start-up, and every restart after a connection error).
void goToLoadingScene();
// The lobby: at once after sign-in, through a fade from everywhere else.
void goToLobby(Transition transition = Transition::Fade);
// Card selection for a room code (a theme index, 10000, 20000 or 20001).
void goToCardSelect(int roomCode);
// A round in a room with the cards bought.
void goToRound(int roomCode, int cardCount);
// The tutorial round.
void goToTutorial();

// ---- Screens of other subsystems, added to `parent` at `zOrder` and returned ----
// Each returns null (and adds nothing) when the screen is not installed or could not be built.
// The callbacks run when the player closes the screen (or, for the chests, continues).
engine::Node* showShop(engine::Node* parent, int zOrder, ShopTab tab, Callback onClose = {});
engine::Node* showSettings(engine::Node* parent, int zOrder, Callback onClose = {});
engine::Node* showCollections(engine::Node* parent, int zOrder);
engine::Node* showCollectionDetail(engine::Node* parent, int zOrder, int collectionId, bool grant,
                                   Callback onClose = {});
engine::Node* showTournament(engine::Node* parent, int zOrder);
engine::Node* showTournamentResult(engine::Node* parent, int zOrder,
                                   std::shared_ptr<RoundData> round);
engine::Node* showReward(engine::Node* parent, int zOrder, int collectionIndex,
                         Callback onContinue);

// ---- Wiring ----
// How each destination is built; an empty builder means the screen is not installed.
struct Screens {
    std::function<engine::Scene*()> loadingScene;  // LoadingScene::scene(true)
    std::function<engine::Scene*()> lobby;         // MainScene::scene()
    std::function<engine::Scene*(int roomCode)> cardSelect;
    std::function<engine::Scene*(int roomCode, int cardCount)> round;
    std::function<engine::Scene*()> tutorial;
    std::function<engine::Node*(ShopTab tab, Callback onClose)> shop;
    std::function<engine::Node*(Callback onClose)> settings;
    std::function<engine::Node*()> collections;
    std::function<engine::Node*(int collectionId, bool grant, Callback onClose)> collectionDetail;
    std::function<engine::Node*()> tournament;
    std::function<engine::Node*(std::shared_ptr<RoundData> round)> tournamentResult;
    std::function<engine::Node*(int collectionIndex, Callback onContinue)> reward;
    // Runs before each new scene is built: the app lays the design out for the window again
    // after a resize (the scene on show keeps the layout it was built with).
    Callback beforeScene;
};
Screens& screens();

// Hears every call before it acts (null: none). Tests use it to see "the lobby was asked for".
using Observer = std::function<void(const NavigationRequest&)>;
void setObserver(Observer observer);

}  // namespace Navigation
