// What the game mode (StaticVars::s_gameMode) changes on a card: the grid size and the special
// rooms' rules.
#pragma once

#include "game/common/StaticVars.h"

// Cells per side: 4 in special room 1, 5 everywhere else.
constexpr int cardGridSize(int mode) {
    return mode == kModeSpecial1 ? 4 : 5;
}

constexpr bool isSpecialRoom(int mode) {
    return mode == kModeSpecial1 || mode == kModeSpecial2;
}
