// Whole rounds as ovantis-sim plays them (the round command and the report): the round's stage
// (the simulated server, the popups' ways in, the headless world) and one round played by the
// robot player from the sign-in to the result report.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/net/ConfigData.h"
#include "game/net/PacketRecords.h"
#include "tools/sim/SimWorld.h"

struct RoundResult {
    int calls = 0;
    int opponents = 0;
    int opponentCards = 0;
    int bingosLeftStart = 0;
    int playerBingos = 0;
    int crowdBingos = 0;
    std::vector<int> places;
    int cost = 0;
    int chests = 0;         // the chests the round ended with (at least one)
    int chestsOpened = 0;   // all of them, or none without the keys
    bool piece = false;     // a chest held a collection piece
    int placedPiece = -1;   // the piece (0..15) the collection detail placed, -1 for none
    bool levelUp = false;   // the round's experience reached the next level
    bool reported = false;  // the report was sent
    double seconds = 0;     // from the round's start to its report, on the round's clock
    std::string payload;
    int exp = 0, coins = 0, chips = 0, keys = 0;
};

struct Screenshot {
    std::string file;
    double at = 0;
};

// Everything rounds are played in, for as long as it lives: the simulated game server, the
// popups' ways in, the game's drawing settings and a headless world seeded with `seed`.
class RoundStage {
public:
    RoundStage(int mode, std::optional<uint64_t> seed);
    ~RoundStage();
    RoundStage(const RoundStage&) = delete;
    RoundStage& operator=(const RoundStage&) = delete;
    SimWorld& world() { return *world_; }

private:
    std::unique_ptr<SimWorld> world_;
};

// The room code of a mode (a theme's index in normal mode).
int roomCodeFor(int mode, int theme);

// One round in `roomCode` with `cards` cards for the player `account` signs in as, with the
// server's configuration `config`, from the sign-in to the result report; with `shot` one frame
// drawn at its moment (shotFailed set when that fails).
RoundResult playRound(SimWorld& world, int roomCode, int cards, const ConfigData& config,
                      const UserPacket& account, const Screenshot* shot, bool& shotFailed,
                      std::ostream& err);
