// The bot: a player who wanders through the whole game with a seeded random source, tapping what
// a player taps through the touch dispatcher and finding the buttons by name. It signs in, takes
// or skips the tutorial, claims the bonus, picks any room it can afford and 1 to 4 cards, daubs
// after a human delay (now and then late, on a wrong cell, or with a wrong BINGO), uses power
// items, opens chests, buys when short, looks at the collections, the ranking and the settings,
// and leaves a round early now and then. It writes a transcript (one line per screen and per
// action, with the balances it sees), a screenshot of every screen and popup the first time it
// meets one, and stops the run with a clear reason when a screen stops answering or a shown
// balance differs from the server's last answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/app/GamePlayer.h"

namespace PlayerBot {

struct Options {
    uint64_t seed = 1;
    // Seconds of run time the bot wanders; then it finishes what it is in and stops in the lobby.
    double seconds = 600;
    // The transcript file ("" for none).
    std::string transcript;
};

// The route: one step that plays until the time is up.
std::vector<PlayStep> route(const Options& options);

}  // namespace PlayerBot
