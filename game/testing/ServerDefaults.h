// The game configuration the reference server sends in every sign-in answer when its operator
// changes nothing: what the game's tests, screenshot programs and benchmarks take for "the
// server's defaults". A test against the real server (account_server_test) keeps the two equal.
#pragma once

#include "game/net/ConfigData.h"

namespace gametest {

inline ConfigData serverDefaults() {
    ConfigData c;
    c.player_count = 30;
    c.percent = 44;
    c.item_cool = 18;
    c.item_cool_tournament = 18;
    c.collection_not_duplicate = 50;
    c.chest_xp = {20, 60};
    c.chest_chip = {1, 3};
    c.chest_coin = {50, 150};
    c.chest_key = {3, 6};
    c.item_xp = {10, 30};
    c.item_chip = {1, 2};
    c.item_coin = {20, 60};
    c.item_key = {1, 2};
    c.reward_xp = {50, 100};
    c.reward_chip = {2, 5};
    c.reward_coin = {100, 300};
    c.daub_xp = 5;
    c.item_p = {20, 15, 25, 15, 10, 15};
    c.item_a = {20, 15, 25, 15, 10, 15};
    return c;
}

}  // namespace gametest
