// PlayRoutes: the ways through the game the player without a finger knows.
#include "game/app/PlayRoutes.h"

#include <cstdio>
#include <memory>

#include "engine/base/Ref.h"
#include "engine/scene/Node.h"
#include "engine/scene/NodeSearch.h"
#include "engine/scene/Scene.h"
#include "game/account/UserData.h"
#include "game/card/CardObject.h"
#include "game/common/TextUtils.h"
#include "game/round/GameScene.h"
#include "game/round/RoundBot.h"
#include "game/round/TutorialScene.h"

namespace PlayRoutes {

namespace {
// Sign-in buttons, the first shown one is taken.
constexpr const char* kSignInButtons[] = {"start_button", "guest_login"};
// How long a button must have been pressable before the player presses it (it has popped in),
// and how long the lobby must stay free of popups before it counts as settled.
constexpr double kPressAfter = 0.6;
constexpr double kQuietFor = 1.0;
// The round is shot once it has gone on this long (seconds of round time).
constexpr double kRoundShotAfter = 20;

// The last of the pressable buttons of that name in drawing order: the front-most.
engine::Node* frontMost(const std::string& name, engine::Node* within) {
    // The loop runs on after a match, so a later pressable button replaces an earlier one. The
    // result stays null when none can be pressed.
    engine::Node* front = nullptr;
    for (engine::Node* node : engine::findNodesByName(within, name))
        if (GamePlayer::isPressable(node)) front = node;
    return front;
}

// Presses, one at a time, the button `next` names once it has stayed the same for a moment;
// true once `next` has named none for `quiet` seconds.
class Presser {
public:
    // A very large `quiet` makes a presser that in practice does not report an end; its step must
    // then find the end in another way.
    explicit Presser(double quiet) : quiet_(quiet) {}
    template <typename Next>
    bool step(GamePlayer& player, Next next) {
        engine::Node* button = next(player);
        // Any change of button, including to or from none, restarts the clock, so a button that
        // flickers while its popup moves is not pressed early.
        if (button != seen_.get()) {
            seen_ = button;
            since_ = player.now();
            return false;
        }
        // After a press at 10.0 s with `quiet` at 1.0, and no button named since, this holds from
        // 11.0 s on.
        if (!button) return player.now() - since_ >= quiet_;
        // The small tolerance absorbs rounding in the summed frame times, which could otherwise
        // delay the press by a frame.
        if (player.now() - since_ + 1e-9 < kPressAfter) return false;
        player.tap(button);
        // Forgetting the button makes the next frame treat it as new: if it is still there, it
        // gets another tap after a further 0.6 s, not one on every frame.
        seen_ = nullptr;
        since_ = player.now();
        return false;
    }

private:
    double quiet_;
    // Holds a reference, so a new button cannot turn up at the address of a freed one and pass for
    // the same button.
    engine::RefPtr<engine::Node> seen_;
    double since_ = 0;
};

// Null when no such node is shown or when it is of another type, since dynamic_cast passes null
// through.
GameScene* shownRound(GamePlayer& player) {
    return dynamic_cast<GameScene*>(player.shown("game_scene"));
}

bool inLobby(GamePlayer& player) {
    return player.shown("lobby") != nullptr;
}

// Presses `button` once it is pressable inside the shown screen or popup `within` ("" for
// anywhere) and has stayed so for `settle` seconds; `said` (if any) is said as it presses.
PlayStep press(std::string within, std::string button, double settle = kPressAfter,
               std::string said = "") {
    PlayStep step;
    // Captured by value, because the step outlives this call. The node is looked up each time and
    // not stored: GamePlayer does not ask `ready` again once it has held, and the screen may be
    // rebuilt before the step acts.
    auto find = [within, button](GamePlayer& p) -> engine::Node* {
        if (within.empty()) return p.pressable(button);
        engine::Node* screen = p.shown(within);
        // A missing screen has to give null here. Passed on as `within`, null would make pressable
        // search the whole scene and perhaps find a button of the same name elsewhere.
        return screen ? p.pressable(button, screen) : nullptr;
    };
    step.ready = [find](GamePlayer& p) { return find(p) != nullptr; };
    step.settle = settle;
    // Done after one tap, whether or not something took it; the next step's `ready` then waits for
    // what the tap should bring up.
    step.act = [find, said](GamePlayer& p) {
        if (!said.empty()) p.say(said);
        p.tap(find(p));
        return true;
    };
    return step;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The start-up

std::vector<PlayStep> startUp() {
    std::vector<PlayStep> steps;

    PlayStep loading;
    loading.what = "the loading screen";
    loading.screenshot = "loading";
    loading.ready = [](GamePlayer& p) { return p.shown("loading_scene") != nullptr; };
    // GamePlayer asks `passed` before `ready`, so a start that is already in the lobby skips this
    // step and its screenshot.
    loading.passed = inLobby;
    steps.push_back(loading);

    PlayStep signIn;
    signIn.what = "the sign-in choice (the first screen that takes a tap)";
    signIn.screenshot = "sign-in";
    signIn.ready = [](GamePlayer& p) {
        for (const char* name : kSignInButtons)
            if (p.pressable(name)) return true;
        return false;
    };
    // A start that reaches the lobby without offering a sign-in button would otherwise wait here
    // for good.
    signIn.passed = inLobby;
    signIn.act = [](GamePlayer& p) {
        // The names are tried in the array's order and the loop ends at the first pressable one,
        // so a single button is tapped even if both are shown.
        for (const char* name : kSignInButtons)
            if (engine::Node* button = p.pressable(name)) {
                p.say("taking \"" + button->getString() + "\"");
                p.tap(button);
                break;
            }
        return true;
    };
    steps.push_back(signIn);

    // Has no `passed`, so each route waits here until the lobby is really shown, whether the
    // sign-in steps ran or were skipped.
    PlayStep lobby;
    lobby.what = "the lobby entry (signed in)";
    lobby.screenshot = "lobby";
    lobby.ready = inLobby;
    steps.push_back(lobby);
    return steps;
}

// ---------------------------------------------------------------------------------------------
// The lobby

std::vector<PlayStep> settleLobby() {
    PlayStep settle;
    settle.ready = inLobby;
    settle.settle = 0.5;
    // Steps are copied into the route, and std::function needs copyable captures, so the state
    // sits behind a shared pointer that the copies share. Each call of settleLobby makes a new
    // one, which keeps two uses in one route apart.
    auto presser = std::make_shared<Presser>(kQuietFor);
    settle.act = [presser](GamePlayer& player) {
        // The order of the checks is the order of the presses: the tutorial offer is skipped
        // first, then a bonus is claimed, then popups are closed. One button is named per frame,
        // and closing one popup may uncover the next.
        return presser->step(player, [](GamePlayer& p) -> engine::Node* {
            if (engine::Node* skip = p.pressable("tutorial_skip")) {
                return skip;
            }
            if (engine::Node* claim = p.pressable("claim_button")) return claim;
            // Not null here, because GamePlayer looks at no step while there is no scene.
            engine::Scene* root = p.scene();
            for (const char* popup : {"promotion_popup", "event_popup"})
                for (engine::Node* layer : engine::findNodesByName(root, popup))
                    if (engine::Node* close = frontMost("close_button", layer)) return close;
            return nullptr;
        });
    };
    return {settle};
}

// The button is searched for inside the theme's own card: theme 3 looks for "theme_play" within
// "theme_card_3", so another theme's PLAY does not make the step ready.
PlayStep playTheme(int theme) {
    const std::string card = "theme_card_" + std::to_string(theme);
    PlayStep step;
    step.what = "the lobby's rooms";
    step.screenshot = "rooms";
    step.ready = [card](GamePlayer& p) {
        engine::Node* themeCard = p.shown(card);
        return themeCard && p.pressable("theme_play", themeCard);
    };
    step.settle = 0.3;
    step.act = [card, theme](GamePlayer& p) {
        p.say(format("taking PLAY on theme %d", theme));
        p.tap(p.pressable("theme_play", p.shown(card)));
        return true;
    };
    return step;
}

// The count is part of the button's name, so buyCards(2) waits for "card_choice_2". A count
// without such a button on the screen leaves the route waiting at this step.
PlayStep buyCards(int count) {
    const std::string choice = "card_choice_" + std::to_string(count);
    PlayStep step;
    step.what = "card selection";
    step.screenshot = "card-select";
    step.ready = [choice](GamePlayer& p) {
        engine::Node* scene = p.shown("card_select");
        return scene && p.pressable(choice, scene);
    };
    step.settle = 1.5;  // the four choices have grown in
    step.act = [choice, count](GamePlayer& p) {
        p.say(format("buying %d card", count) + (count == 1 ? "" : "s"));
        p.tap(p.pressable(choice, p.shown("card_select")));
        return true;
    };
    return step;
}

// ---------------------------------------------------------------------------------------------
// The round

std::vector<PlayStep> playRound() {
    // What the play step remembers between frames, shared by the copies of the step. The bot is
    // declared after the scene and so destroyed before it, as it was given a plain pointer to that
    // scene.
    struct Round {
        engine::RefPtr<GameScene> scene;
        std::unique_ptr<RoundBot> bot;
        double startedAt = 0;
        bool shot = false;
    };
    auto round = std::make_shared<Round>();

    PlayStep play;
    // A round that is already over does not count, so the bot is not started on a scene that is
    // just showing its results.
    play.ready = [](GamePlayer& p) {
        GameScene* scene = shownRound(p);
        return scene && !scene->isRoundOver();
    };
    play.act = [round](GamePlayer& p) {
        GameScene* scene = shownRound(p);
        // Runs on the step's first frame. The step has no settling time or screenshot, so this is
        // the same frame in which `ready` found the scene, and the pointer is not null. The bot
        // taps through the player, as a finger would.
        if (!round->bot) {
            round->scene = scene;
            round->bot = std::make_unique<RoundBot>(
                scene, [&p](const engine::Vec2& at) { return p.tapAt(at); });
            round->startedAt = p.now();
            p.say(format(scene->getCardCount() == 1 ? "the round (%d card in room %d)"
                                                    : "the round (%d cards in room %d)",
                         scene->getCardCount(), scene->getRoomCode()));
        }
        // Has to come before any use of `scene`, which may be null by now. The kept reference
        // holds the old scene's address, so a new round cannot be mistaken for it.
        if (scene != round->scene.get()) return true;  // it has gone
        // The bot moves before the round is checked, so a round that ends by its move is pictured
        // and reported in the same frame.
        round->bot->step(p.now());
        // A lucky round can end before the picture is due (a tournament card's bingo on its
        // fourth number): it is then taken as the round ends, so every route has its picture.
        if (!round->shot &&
            (p.now() - round->startedAt >= kRoundShotAfter || scene->isRoundOver())) {
            round->shot = true;
            p.shoot("round", "the round under way");
        }
        if (!scene->isRoundOver()) return false;
        int bingos = 0;
        // Counts cards, not calls, so the number can differ from the bot's BINGO calls.
        for (const auto& card : scene->getCards())
            if (card->didBingo()) ++bingos;
        p.say(
            format("the round's end after %ld s of play (%d daubs, %d BINGO calls, %d "
                   "cards with a bingo)",
                   static_cast<long>(p.now() - round->startedAt), round->bot->daubs(),
                   round->bot->bingoCalls(), bingos));
        return true;
    };

    // The summary, the chests (all opened when the keys allow, else skipped) with the collection
    // detail of a piece, the level-up (and a new theme: CONTINUE) and a tournament round's
    // result up to the next screen.
    PlayStep end;
    end.ready = [](GamePlayer&) { return true; };
    // The quiet time is about thirty years of run time, so a pause between popups does not end the
    // step. It ends when the round's scene is no longer shown, and the presser's answer is
    // ignored.
    auto presser = std::make_shared<Presser>(1e9);
    end.act = [presser](GamePlayer& player) {
        if (!shownRound(player)) return true;
        // Checked from the front-most popup backwards. Where a popup is shown but its button is
        // not pressable yet, null is returned at once, so nothing beneath it is pressed meanwhile.
        presser->step(player, [](GamePlayer& p) -> engine::Node* {
            // A tournament round's result stands over the chests and the level-up, which stay
            // below it with their buttons spent.
            if (engine::Node* result = p.shown("tournament_result"))
                return p.pressable("continue_button", result);
            // Unlike the popups below, these are looked up by button alone: when neither is
            // pressable, the search goes on.
            for (const char* name : {"theme_continue_button", "skip_button"})
                if (engine::Node* button = p.pressable(name)) return button;
            // A piece from a chest: the collection detail grants it, then closes.
            if (engine::Node* detail = p.shown("detail_panel"))
                return p.pressable("close_button", detail);
            if (engine::Node* levelup = p.shown("levelup_layer"))
                return p.pressable("continue_button", levelup);
            for (const char* layer : {"reward_layer", "summary_layer"})
                if (engine::Node* popup = p.shown(layer)) {
                    // Continue is preferred; opening the chests is the fallback while it cannot be
                    // pressed. When neither can be, null makes the presser wait.
                    if (engine::Node* next = p.pressable("continue_button", popup)) return next;
                    return p.pressable("open_all", popup);
                }
            return nullptr;
        });
        return false;
    };
    // The order is required: `end` counts as done as soon as no round is shown, so ahead of `play`
    // it would finish at once.
    return {play, end};
}

// ---------------------------------------------------------------------------------------------
// The tutorial

std::vector<PlayStep> takeTutorialOffer() {
    // The text given to press is said at the tap, while `what` is said with the screenshot just
    // before it. The empty `within` searches the whole scene.
    PlayStep offer = press("", "tutorial_continue", kPressAfter, "taking the tutorial");
    offer.what = "the tutorial offer";
    offer.screenshot = "tutorial-offer";
    return {offer, press("", "tutorial_play")};
}

PlayStep takeFreeCard() {
    // Searching inside "card_select" keeps the step waiting until the scene has changed.
    PlayStep step = press("card_select", "tutorial_choice", 1.5);  // the choices have grown in
    step.what = "card selection's free card";
    step.screenshot = "tutorial-card";
    return step;
}

PlayStep playTutorial() {
    // Kept across frames: the scene the step began with and whether each picture has been taken,
    // as one tutorial step lasts many frames.
    struct Tutorial {
        engine::RefPtr<TutorialScene> scene;
        bool bingoShot = false;
        bool completedShot = false;
    };
    auto tutorial = std::make_shared<Tutorial>();
    constexpr int kBingoStep = 6;

    PlayStep step;
    // Waits until the tutorial is awaiting a tap on some node, not just until its scene is shown.
    step.ready = [](GamePlayer& p) {
        auto* scene = dynamic_cast<TutorialScene*>(p.shown("tutorial_scene"));
        return scene && scene->getAwaitedNode();
    };
    auto presser = std::make_shared<Presser>(1e9);
    step.act = [tutorial, presser](GamePlayer& p) {
        auto* scene = dynamic_cast<TutorialScene*>(p.shown("tutorial_scene"));
        if (!tutorial->scene) {
            tutorial->scene = scene;
            p.say("the tutorial round");
        }
        // The tutorial ends when its scene is replaced or no longer shown. This precedes the uses
        // of `scene` below, which would otherwise go through a null pointer. Without a user packet
        // the line reports 0 coins.
        if (scene != tutorial->scene.get()) {
            const auto& user = UserData::getInstance()->getUserPacket();
            p.say(format("the tutorial's end (%d coins)", user ? user->coins : 0));
            return true;
        }
        // getStep() runs one ahead of the step on screen: when it gives 7, step 6 is shown and the
        // bingo picture is taken.
        const int shown = scene->getStep() - 1;
        if (shown == kBingoStep && !tutorial->bingoShot) {
            tutorial->bingoShot = true;
            p.shoot("tutorial", "the tutorial's bingo after the card change");
        } else if (shown == TutorialScene::kCompletedStep && !tutorial->completedShot) {
            tutorial->completedShot = true;
            p.shoot("tutorial-completed", "the tutorial completed");
        }
        // The tutorial itself names the node it awaits, so the player needs no list of its
        // buttons. When that node changes, the presser starts its wait again. A null node is not
        // pressable and so means waiting.
        presser->step(p, [scene](GamePlayer&) -> engine::Node* {
            engine::Node* next = scene->getAwaitedNode();
            return GamePlayer::isPressable(next) ? next : nullptr;
        });
        return false;
    };
    return step;
}

// ---------------------------------------------------------------------------------------------
// The tournament

std::vector<PlayStep> enterTournament() {
    PlayStep open;
    // Both are needed: the lobby must be shown and the button must take touches, which it may not
    // do as soon as the lobby appears.
    open.ready = [](GamePlayer& p) { return inLobby(p) && p.pressable("tournament_button"); };
    open.settle = kPressAfter;
    open.act = [](GamePlayer& p) {
        p.say("taking the tournament");
        p.tap(p.pressable("tournament_button"));
        return true;
    };

    PlayStep play;
    play.what = "the tournament";
    play.screenshot = "tournament";
    play.ready = [](GamePlayer& p) {
        engine::Node* popup = p.shown("tournament");
        return popup && p.pressable("play_button", popup);
    };
    play.settle = 1.0;  // popped in, the record shown
    play.act = [](GamePlayer& p) {
        engine::Node* popup = p.shown("tournament");
        // The label serves the log alone: without it "?" is printed and PLAY is still tapped.
        engine::Node* left = engine::findNodeByName(popup, "rounds_left");
        p.say("taking PLAY (" + (left ? left->getString() : std::string("?")) + ")");
        p.tap(p.pressable("play_button", popup));
        return true;
    };
    return {open, play};
}

PlayStep closeWinningPatterns() {
    // Has no `passed`, so a route may use it just where the popup is sure to open; elsewhere it
    // would wait for good.
    PlayStep step = press("pattern_popup", "close_button");
    step.what = "the room's winning patterns";
    return step;
}

PlayStep leaveCardSelect() {
    PlayStep step;
    step.what = "card selection after the round";
    step.ready = [](GamePlayer& p) {
        engine::Node* scene = p.shown("card_select");
        return scene && p.pressable("lobby_button", scene);
    };
    // When the game goes to the lobby without stopping at card selection, the step is skipped.
    step.passed = inLobby;
    step.settle = 1.0;
    step.act = [](GamePlayer& p) {
        // The special rooms open with their winning patterns over the screen: closed first.
        if (engine::Node* patterns = p.shown("pattern_popup")) {
            p.tap(p.pressable("close_button", patterns));
            // Returning false has the step called again on the next frame, so the lobby button is
            // not tapped until the patterns are gone. While their close button is not pressable,
            // tap gets null and does nothing.
            return false;
        }
        p.tap(p.pressable("lobby_button", p.shown("card_select")));
        return true;
    };
    return step;
}

// Leaves `what` empty, so the picture is taken without a line of its own and the figures are
// printed afterwards. Without a user packet nothing is said, but the step still ends.
PlayStep lobbyAgain(const std::string& screenshot) {
    PlayStep step;
    step.screenshot = screenshot;
    step.ready = inLobby;
    step.settle = 2.5;  // a claimed bonus has flown in and counted up
    step.act = [](GamePlayer& p) {
        const auto& user = UserData::getInstance()->getUserPacket();
        if (user)
            p.say(format("the lobby again (level %d, %d coins, %d chips, %d keys)", user->level,
                         user->coins, user->chips, user->keys));
        return true;
    };
    return step;
}

// ---------------------------------------------------------------------------------------------
// The routes

namespace {
// The lobby is settled twice: before the first PLAY, and again after the round, so that the last
// picture is not covered by a popup the presser knows how to close.
std::vector<PlayStep> roundRoute() {
    std::vector<PlayStep> steps = startUp();
    for (PlayStep& step : settleLobby()) steps.push_back(step);
    steps.push_back(playTheme(0));
    steps.push_back(buyCards(2));
    for (PlayStep& step : playRound()) steps.push_back(step);
    steps.push_back(leaveCardSelect());
    for (PlayStep& step : settleLobby()) steps.push_back(step);
    steps.push_back(lobbyAgain("lobby-again"));
    return steps;
}

// The lobby is not settled before the offer, because settleLobby presses "tutorial_skip" and would
// turn down the tutorial this route is meant to take.
std::vector<PlayStep> firstTimeRoute() {
    std::vector<PlayStep> steps = startUp();
    for (PlayStep& step : takeTutorialOffer()) steps.push_back(step);
    steps.push_back(takeFreeCard());
    steps.push_back(playTutorial());
    for (PlayStep& step : settleLobby()) steps.push_back(step);
    for (PlayStep& step : enterTournament()) steps.push_back(step);
    steps.push_back(closeWinningPatterns());
    steps.push_back(buyCards(1));
    for (PlayStep& step : playRound()) steps.push_back(step);
    // Follows the round directly, without leaveCardSelect: the route expects the tournament round
    // to lead back to the lobby.
    steps.push_back(lobbyAgain("lobby-tournament"));
    return steps;
}
}  // namespace

// Holds the functions that build the routes, not their steps, so each run gets new steps with new
// bots and pressers. The order here is the order in which names() lists them.
const std::vector<std::pair<std::string, Route>>& all() {
    static const std::vector<std::pair<std::string, Route>> routes = {
        {"round", roundRoute},
        {"lobby", startUp},
        {"first-time", firstTimeRoute},
    };
    return routes;
}

// The name must match exactly, capitals included. An unknown one gives an empty route, which the
// caller has to test before calling it.
Route find(const std::string& name) {
    for (const auto& [known, route] : all())
        if (known == name) return route;
    return nullptr;
}

std::string names() {
    std::string text;
    // The separator is added once there is text before it, which gives "round, lobby, first-time".
    for (const auto& [name, route] : all()) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace PlayRoutes
