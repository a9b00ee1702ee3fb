// The routes a GamePlayer knows, by name, and the steps they are made of, so that a new route is
// a few of these steps in a new order: the start-up to the lobby entry, the lobby's entry popups
// answered, a room chosen, cards bought, a round played by the robot through its end, and the
// way back to the lobby.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/app/GamePlayer.h"

namespace PlayRoutes {

using Route = std::function<std::vector<PlayStep>()>;

// Every route by name, the default first.
//   "round"  the start-up, the lobby, card selection of the first theme, a round of two cards
//            played to its end, card selection again and the lobby
//   "lobby"  the start-up to the lobby entry
//   "first-time"  a new player: the start-up, the tutorial offer taken, card selection's free
//            card, the tutorial round followed arrow by arrow, the lobby, a tournament round of
//            one card played to its end and its result, and the lobby with the tournament
const std::vector<std::pair<std::string, Route>>& all();
// The route of that name (null when there is none).
Route find(const std::string& name);
// The names, for the usage text ("round, lobby").
std::string names();

// ---- Steps ----
// The loading screen, the guest sign-in (when the choice shows) and the lobby entry.
std::vector<PlayStep> startUp();
// What comes up at the lobby's entry answered as a player who knows the game: the tutorial offer
// skipped, the daily bonus claimed, event and promotion pop-ups closed; then the rooms.
std::vector<PlayStep> settleLobby();
// PLAY on a theme of the strip (the lobby's room code for it).
PlayStep playTheme(int theme);
// In card selection: `count` cards bought (screenshot "card-select").
PlayStep buyCards(int count);
// The round played by the robot to its end (screenshot "round" once it has gone on a while),
// then the round-end popups pressed through as a player does, up to the next screen.
std::vector<PlayStep> playRound();
// The lobby's tutorial offer taken (screenshot "tutorial-offer") and the PLAY it points at.
std::vector<PlayStep> takeTutorialOffer();
// In card selection during the tutorial: the one free card (screenshot "tutorial-card").
PlayStep takeFreeCard();
// The tutorial round, each step's pointed button or cell tapped once it has settled
// (screenshots "tutorial" at the bingo step and "tutorial-completed"), up to the lobby.
PlayStep playTutorial();
// The lobby's tournament button and the tournament popup's PLAY (screenshot "tournament").
std::vector<PlayStep> enterTournament();
// In card selection outside the themed rooms: the winning patterns it opens with, closed.
PlayStep closeWinningPatterns();
// Back in card selection after a round: the lobby button.
PlayStep leaveCardSelect();
// The lobby again, with what the player now has said (screenshot `screenshot`).
PlayStep lobbyAgain(const std::string& screenshot);

}  // namespace PlayRoutes
