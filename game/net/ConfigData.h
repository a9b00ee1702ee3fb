// The server's tuning of the game, carried by answers under "config_packet" and kept by
// UserData: opponents, cool-downs, the reward ranges and the power-item weights.
#pragma once

#include <vector>

struct ConfigData {
    int player_count = 0;  // simulated opponents in a round
    int percent = 0;       // share of the opponents' cards that may win
    int item_cool = 0;     // power-item cool-down, seconds
    int item_cool_tournament = 0;
    int collection_not_duplicate = 0;  // chance (percent) that a chest piece is not a duplicate
    // Ranges: first and second entry, drawn with drawFromRange.
    std::vector<int> chest_xp{0, 0};
    std::vector<int> chest_chip{0, 0};
    std::vector<int> chest_coin{0, 0};
    std::vector<int> chest_key{0, 0};
    std::vector<int> item_xp{0, 0};
    std::vector<int> item_chip{0, 0};
    std::vector<int> item_coin{0, 0};
    std::vector<int> item_key{0, 0};
    std::vector<int> reward_xp{0, 0};
    std::vector<int> reward_chip{0, 0};
    std::vector<int> reward_coin{0, 0};
    int daub_xp = 0;  // experience per accepted daub
    // Power-item weights in the order Coins, BingoChip, SingleCell, DoubleCell, InstantBingo,
    // TreasureChest: the player's and the opponents'.
    std::vector<int> item_p;
    std::vector<int> item_a;

    bool operator==(const ConfigData&) const = default;
};
