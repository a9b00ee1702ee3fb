// The rules of a round that follow from its mode and room alone: what its cards cost, its number
// pool and caller cadence, how many bingos the crowd leaves, and the result payloads built from
// the round's reward counters.
#pragma once

#include <string>

class UserData;

// The Bingo Chips the round's cards cost: card count x (theme index + 1) in the themed rooms and
// the tournament, x 3 in special room 1, x 5 in special room 2 (what card selection charged).
int roundCardsCost(int gameMode, int roomCode, int cardCount);

// The numbers the caller draws from: 1..60 in special room 1, else 1..75.
int roundPoolSize(int gameMode);
// Seconds between two calls: 4.5 in special room 1, else 5.0.
float roundCallInterval(int gameMode);

// The bingos the round's pool holds: `percent` % of the opponents' cards, truncated toward zero
// (50 % of 7 cards gives 3).
int bingosLeftAtStart(int percent, int opponentCards);

// The report of a finished round: twelve integers joined by "::" (user id, experience, coins,
// chips net of card changes, keys, the six power-item uses, the cards' cost).
std::string finishPayload(int userId, const UserData& rewards);
// The report of a round left early: only the user id, the card changes and the cards' cost.
std::string leavePayload(int userId, const UserData& rewards);
