// Process-wide game values: the room class being played, the unlock tables, the tutorial's
// progress, the chosen music and its volume, and what the sign-in answer left for the lobby.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/net/PacketRecords.h"

// The value of StaticVars::s_gameMode.
enum GameMode : int {
    kModeNormal = 0,          // the themed rooms
    kModeTournament = 10000,  // the daily tournament
    kModeSpecial1 = 20000,    // 4x4 cards, numbers 1..60, a full card wins
    kModeSpecial2 = 20001,    // 5x5 cards with seven gem cells, five daubed gems win
};

namespace StaticVars {

// Set by the lobby and the tournament before card selection.
extern int s_gameMode;

// The level at which each of the twelve themes opens.
inline constexpr int kThemeCount = 12;
inline constexpr std::array<int, kThemeCount> unlockLevel = {1,  3,  9,  15, 20, 25,
                                                             33, 44, 55, 70, 85, 100};
// The two special rooms: their unlock levels (the lobby keeps them always open) and names.
inline constexpr int kSpecialRoomCount = 2;
inline constexpr std::array<int, kSpecialRoomCount> sp_unlockLevel = {1, 1};
inline constexpr std::array<const char*, kSpecialRoomCount> sp_themeName = {"The Frozen\nPyramid",
                                                                            "Loving\nChocolate"};

// A theme number of 1 or more: the lobby scrolls to that theme once; 0 otherwise.
extern int newTheme;
// 0 at start; 1 once the player takes the tutorial in the lobby, 2 in card selection, 3 when
// the tutorial round is over. It never returns to 0 in the process.
extern int tutorialState;

// The music chosen last ("" until one is) and its volume; the round lowers it to 0.5.
inline constexpr float kDefaultBgmVolume = 0.7f;
extern std::string backgroundMusic;
extern float s_bgmVolume;

// "FB" when the server has social sign-in turned off.
extern std::string auth_exception;
// The current event (none until the sign-in answer brings one) and the promotions.
extern std::shared_ptr<EventData> s_eventPacket;
extern std::vector<EventData> s_promotionPacketList;

// Every value back to what a fresh process starts with.
void reset();

}  // namespace StaticVars
