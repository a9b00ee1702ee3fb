// The navigation module: scene changes and the openings of other subsystems' screens.
#include "game/app/Navigation.h"

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace {
constexpr float kFadeSeconds = 0.5f;

// Created on first use, so setting an observer works even during another file's static
// initialisation. The reference lets setObserver replace what tell reads.
Navigation::Observer& observer() {
    static Navigation::Observer watching;
    return watching;
}

// An empty std::function throws when called, so the observer is tested first; with none set, a
// request goes unheard.
void tell(const NavigationRequest& request) {
    if (Navigation::Observer& watching = observer()) watching(request);
}

// A destination without a builder: the player stays where they are.
void notInstalled(Destination destination) {
    // The key carries the destination's name, so a missing shop and a missing lobby are warned
    // about separately.
    engine::log::warnOnce(std::string("navigation:") + destinationName(destination),
                          std::string(destinationName(destination)) +
                              " is not installed; staying on the current screen");
}

void changeScene(engine::Scene* scene, Transition transition) {
    auto* director = engine::Director::getInstance();
    // At start-up no scene runs yet, so there is nothing to replace or fade from: the scene is run
    // directly and the transition is ignored.
    if (!director->getRunningScene())
        director->runWithScene(scene);
    else if (transition == Transition::Fade)
        director->replaceScene(scene, kFadeSeconds, engine::Color3B::BLACK);
    else
        director->replaceScene(scene);
}

// The order matters: the observer hears the request even when no builder is installed, so a test
// can watch an exit without building its screen. A builder that returns null leaves the current
// scene running.
template <typename Builder, typename... Args>
void goTo(const NavigationRequest& request, const Builder& builder, Args&&... args) {
    tell(request);
    if (!builder) return notInstalled(request.destination);
    // This has to come before the builder, because a scene takes its layout while it is built. It
    // follows the builder check, so a request that leads nowhere does not lay the design out
    // again.
    if (const Navigation::Callback& layout = Navigation::screens().beforeScene) layout();
    engine::Scene* scene = builder(std::forward<Args>(args)...);
    if (scene) changeScene(scene, request.transition);
}

// The popup counterpart of goTo. It does not run beforeScene, since the popup joins a scene that
// keeps the layout it was built with. When it returns before the builder runs, a close callback
// among the arguments is dropped without being called, so a caller waiting for it must check for
// null.
template <typename Builder, typename... Args>
engine::Node* open(const NavigationRequest& request, const Builder& builder, Args&&... args) {
    tell(request);
    if (!builder) {
        notInstalled(request.destination);
        return nullptr;
    }
    // Checked before building, so that no popup is made that has nowhere to go. The observer has
    // already heard the request.
    if (!request.parent) return nullptr;
    engine::Node* popup = builder(std::forward<Args>(args)...);
    if (popup) request.parent->addChild(popup, request.zOrder);
    return popup;
}

// Fills what popups share; the caller adds fields such as tab or grant, and the others keep their
// defaults.
NavigationRequest popupRequest(Destination destination, engine::Node* parent, int zOrder) {
    NavigationRequest request;
    request.destination = destination;
    request.parent = parent;
    request.zOrder = zOrder;
    return request;
}
}  // namespace

// There is no default case, so a compiler that checks enum switches can point out a destination
// added without a name. The "?" answers values outside the enum.
const char* destinationName(Destination destination) {
    switch (destination) {
        case Destination::LoadingScene:
            return "LoadingScene";
        case Destination::Lobby:
            return "MainScene";
        case Destination::CardSelect:
            return "CardSelectScene";
        case Destination::Round:
            return Navigation::kRoundTypeName;
        case Destination::Tutorial:
            return "TutorialScene";
        case Destination::Shop:
            return "ShopLayer";
        case Destination::Settings:
            return "SettingsLayer";
        case Destination::Collections:
            return "CollectionLayer";
        case Destination::CollectionDetail:
            return "CollectionDetailLayer";
        case Destination::Tournament:
            return "TournamentLayer";
        case Destination::TournamentResult:
            return "TournamentResultLayer";
        case Destination::Reward:
            return "RewardLayer";
    }
    return "?";
}

namespace Navigation {

// One table for the whole program, handed out by reference: start-up or a test assigns its fields,
// and each navigation call reads them anew, so a builder installed late works from the next call
// on.
Screens& screens() {
    static Screens installed;
    return installed;
}

void setObserver(Observer watching) {
    observer() = std::move(watching);
}

void goToLoadingScene() {
    NavigationRequest request;
    request.destination = Destination::LoadingScene;
    request.transition = Transition::AtOnce;
    goTo(request, screens().loadingScene);
}

void goToLobby(Transition transition) {
    NavigationRequest request;
    request.destination = Destination::Lobby;
    request.transition = transition;
    goTo(request, screens().lobby);
}

void goToCardSelect(int roomCode) {
    NavigationRequest request;
    request.destination = Destination::CardSelect;
    request.roomCode = roomCode;
    goTo(request, screens().cardSelect, roomCode);
}

void goToRound(int roomCode, int cardCount) {
    NavigationRequest request;
    request.destination = Destination::Round;
    request.roomCode = roomCode;
    request.cardCount = cardCount;
    // The values travel twice: in the request for the observer and as arguments for the builder.
    // goToRound(20000, 2) reports roomCode 20000 and cardCount 2, then calls round(20000, 2). Keep
    // both in step when a parameter is added.
    goTo(request, screens().round, roomCode, cardCount);
}

void goToTutorial() {
    NavigationRequest request;
    request.destination = Destination::Tutorial;
    goTo(request, screens().tutorial);
}

engine::Node* showShop(engine::Node* parent, int zOrder, ShopTab tab, Callback onClose) {
    NavigationRequest request = popupRequest(Destination::Shop, parent, zOrder);
    request.tab = tab;
    return open(request, screens().shop, tab, std::move(onClose));
}

engine::Node* showSettings(engine::Node* parent, int zOrder, Callback onClose) {
    return open(popupRequest(Destination::Settings, parent, zOrder), screens().settings,
                std::move(onClose));
}

engine::Node* showCollections(engine::Node* parent, int zOrder) {
    return open(popupRequest(Destination::Collections, parent, zOrder), screens().collections);
}

engine::Node* showCollectionDetail(engine::Node* parent, int zOrder, int collectionId, bool grant,
                                   Callback onClose) {
    NavigationRequest request = popupRequest(Destination::CollectionDetail, parent, zOrder);
    request.collectionId = collectionId;
    request.grant = grant;
    return open(request, screens().collectionDetail, collectionId, grant, std::move(onClose));
}

engine::Node* showTournament(engine::Node* parent, int zOrder) {
    return open(popupRequest(Destination::Tournament, parent, zOrder), screens().tournament);
}

engine::Node* showTournamentResult(engine::Node* parent, int zOrder,
                                   std::shared_ptr<RoundData> round) {
    // The round's data goes to the builder alone; the observer sees just the destination, parent
    // and z-order.
    return open(popupRequest(Destination::TournamentResult, parent, zOrder),
                screens().tournamentResult, std::move(round));
}

engine::Node* showReward(engine::Node* parent, int zOrder, int collectionIndex,
                         Callback onContinue) {
    NavigationRequest request = popupRequest(Destination::Reward, parent, zOrder);
    // The request has no field of its own for the index, so an observer finds it in collectionId.
    request.collectionId = collectionIndex;
    return open(request, screens().reward, collectionIndex, std::move(onContinue));
}

}  // namespace Navigation
