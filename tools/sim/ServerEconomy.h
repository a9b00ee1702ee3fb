// The economy of the game server as a player meets it, for ovantis-sim: the server's settings
// (its defaults, or an operator's settings file read as the server reads it), the configuration
// the game reads from the sign-in answer, a new account's record, the key packs of the shop with
// their prices, and the server's own check and booking of a round's result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/net/ConfigData.h"
#include "game/net/PacketRecords.h"
#include "server/Settings.h"
#include "server/rules/Economy.h"

struct KeyPack {
    std::string productId;
    int64_t keys = 0;
    int64_t priceCoins = 0;
};

struct ServerEconomy {
    server::Settings settings;
    std::string configJson;         // the "config_packet" object as the server writes it
    ConfigData config;              // the same, as the game reads it
    UserPacket newAccount;          // a new account's record as the sign-in answer carries it
    std::vector<KeyPack> keyPacks;  // the shop's key packs, cheapest first
};

// The server's defaults when `settingsFile` is empty, else that file over them, exactly as
// "ovantis-server --config FILE" reads it (a catalogue file it names included). Nothing, with
// the server's own message in `error`, for a file the server would not start with.
std::optional<ServerEconomy> loadServerEconomy(const std::string& settingsFile, std::string& error);

// The configuration the simulator plays with when no settings file is given: the server's
// defaults.
const ServerEconomy& defaultServerEconomy();

// A round's result payload ("user::exp::coins::chips::keys::6 used items::cost") as the server
// reads it; nothing when it is not twelve numbers.
std::optional<server::FinishReport> readFinishPayload(const std::string& payload);

// The server's refusal of a result of a round in `roomCode` with `cards` cards and `cost` chips
// for a player whose record before the round was `before`, reported `roundSeconds` after the
// round began (card selection's shortest countdown before it is added, as the server counts from
// the accepted start); empty when the server accepts it.
std::string finishRefusal(const server::FinishReport& report, int roomCode, int cards, int cost,
                          double roundSeconds, const UserPacket& before,
                          const server::Settings& settings);

// The player's record after the server accepted a result, the level rule applied.
UserPacket applyFinish(const UserPacket& before, const server::FinishReport& report);
