// The game modes a round can be played in and what they change on a card: the grid size, the
// special rooms' rules.
#pragma once

enum GameMode : int {
    kModeNormal = 0,          // themed rooms: 5x5, free centre, 13 patterns
    kModeTournament = 10000,  // as normal, plus the 16 two-by-two squares
    kModeSpecial1 = 20000,    // 4x4 cards of 1..60, only a full card wins
    kModeSpecial2 = 20001,    // 5x5 with seven gem cells; five daubed gems win
};

// Cells per side: 4 in special room 1, 5 everywhere else.
constexpr int cardGridSize(int mode) {
    return mode == kModeSpecial1 ? 4 : 5;
}

constexpr bool isSpecialRoom(int mode) {
    return mode == kModeSpecial1 || mode == kModeSpecial2;
}
