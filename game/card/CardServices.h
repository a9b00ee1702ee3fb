// What the cards take from the rest of the game: the current game mode, sound effects, the
// player's Bingo Chips and 32-bit random draws. One place, so the cards never reach into the
// account code directly.
#pragma once

#include <cstdint>
#include <string>

// StaticVars::s_gameMode.
int currentGameMode();
void setCurrentGameMode(int mode);

// A one-shot effect that obeys the player's "isSoundOn".
void playCardSound(const std::string& path);

// The player's Bingo Chip balance, and lowering it at once when a card change is paid.
int bingoChipBalance();
void spendBingoChips(int chips);
void setBingoChipBalance(int chips);

// An arc4random()-style draw from the engine's random service.
uint32_t arc4random32();

struct ConfigData;
enum class RewardDataType;

// The server's game configuration (the defaults of ConfigData before any answer carried one).
const ConfigData& currentConfig();
// One change of the round's reward counters.
void bookReward(RewardDataType type, int delta);
