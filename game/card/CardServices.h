// What the cards take from the player holder: the configuration, the reward counters and the
// Bingo Chip balance, each read where a missing record (before sign-in, in a tool) is no
// failure; and the arc4random()-style draw from the engine's random service.
#pragma once

#include <cstdint>

struct ConfigData;
enum class RewardDataType;

// The server's game configuration (the defaults of ConfigData before any answer carried one).
const ConfigData& currentConfig();
// One change of the round's reward counters.
void bookReward(RewardDataType type, int delta);

// The player's Bingo Chip balance (0 without a user record), and lowering it at once when a
// card change is paid.
int bingoChipBalance();
void spendBingoChips(int chips);

uint32_t arc4random32();
