// The game server's economy for ovantis-sim, read through the server's own settings reader,
// answer writer, catalogue and rules, and handed to the game through its own answer reader.
#include "tools/sim/ServerEconomy.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/net/ResponsePacket.h"
#include "server/http/Answer.h"
#include "server/rules/Catalogue.h"

namespace {

// The simulated player's user id (the first field of its payloads).
constexpr int kUserId = 1;

// Writes the level and its two experience limits together, so a record never pairs one level with
// another's range. Both the new account and a booked result go through here.
void setLevel(UserPacket& u, int level) {
    u.level = level;
    u.min_exp = static_cast<int>(server::minExpForLevel(level));
    u.max_exp = static_cast<int>(server::maxExpForLevel(level));
}

// The class is the part of the code above the last four digits: 20003 gives 2, and any code from 0
// to 9999 gives 0. finishRefusal takes the remainder, here 3, as the theme.
int roomClassOf(int roomCode) {
    return roomCode / 10000;
}

}  // namespace

// Works in stages that each need the one before: settings, their validation, the catalogue, the
// key packs, the configuration, the account. The first stage to fail fills `error` and ends the
// load, so a caller never gets a half-filled economy.
std::optional<ServerEconomy> loadServerEconomy(const std::string& settingsFile,
                                               std::string& error) {
    ServerEconomy economy;
    if (!settingsFile.empty()) {
        // Shaped like a real argument list, program name first; the count passed below must match
        // its three entries.
        const char* argv[] = {"ovantis-server", "--config", settingsFile.c_str()};
        const server::CommandLine line = server::parseCommandLine(3, argv, economy.settings);
        if (!line.error.empty()) {
            error = line.error;
            return std::nullopt;
        }
    }
    // Runs for the defaults too, not only after a settings file was read.
    if (std::string problem = economy.settings.validate(); !problem.empty()) {
        error = problem;
        return std::nullopt;
    }
    server::Catalogue catalogue;
    if (!economy.settings.catalogueFile.empty()) {
        std::ifstream in(economy.settings.catalogueFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // The stream is tested after the read, so a file that did not open is reported as
        // unreadable instead of being parsed as empty text.
        const std::string problem = in ? catalogue.addFromJson(text.str()) : "cannot be read";
        if (!problem.empty()) {
            error = "sandbox.catalogue_file " + economy.settings.catalogueFile + ": " + problem;
            return std::nullopt;
        }
    }
    // The shop's Keys tab sells these three packs; what each adds and costs is the server's.
    for (const char* id : {"com.corvane.ovantis.iap.keys5", "com.corvane.ovantis.iap.keys25",
                           "com.corvane.ovantis.iap.keys50"}) {
        const server::Product* product = catalogue.find(id);
        // A pack that is missing, sold as something else or grants no keys is skipped, so the list
        // can hold fewer than three packs, or none.
        if (product && product->sale == server::Product::Sale::Keys && product->grant.keys > 0)
            economy.keyPacks.push_back({id, product->grant.keys, product->priceCoins});
    }
    std::sort(economy.keyPacks.begin(), economy.keyPacks.end(),
              [](const KeyPack& a, const KeyPack& b) { return a.priceCoins < b.priceCoins; });

    // The configuration travels in the sign-in answer; the game's reader takes it from there.
    const server::EconomySettings& e = economy.settings.economy;
    economy.configJson = server::renderConfig(e);
    const std::string answer =
        R"({"result_packet":{"status":0,"message":""},"config_packet":)" + economy.configJson + "}";
    // Read here and let go at once: no frame may come to drain an autoreleased packet.
    auto* packet = new ResponsePacket();
    // `config_packet` is looked at only when init succeeded; both must hold for the answer to
    // count as read.
    const bool read = packet->init(answer) && packet->config_packet;
    // Copied by value before release(), because the packet must not be touched afterwards. The
    // release comes ahead of the failure check so that both outcomes pass through it.
    if (read) economy.config = *packet->config_packet;
    packet->release();
    if (!read) {
        error = "the game does not read the server's config_packet: " + economy.configJson;
        return std::nullopt;
    }

    const server::Balances start = server::startingBalances(e);
    UserPacket& u = economy.newAccount;
    u.user_id = kUserId;
    setLevel(u, e.startLevel);
    u.exp = static_cast<int>(start.exp);
    u.coins = static_cast<int>(start.coins);
    u.chips = static_cast<int>(start.chips);
    u.keys = static_cast<int>(start.keys);
    // The item order is fixed by index: coins, chips, single, double, instant, chest.
    // finishRefusal and applyFinish rely on the same order, so a change here has to be made in all
    // three.
    u.item_coins = static_cast<int>(start.items[0]);
    u.item_chips = static_cast<int>(start.items[1]);
    u.item_single = static_cast<int>(start.items[2]);
    u.item_double = static_cast<int>(start.items[3]);
    u.item_instant = static_cast<int>(start.items[4]);
    u.item_chest = static_cast<int>(start.items[5]);
    return economy;
}

const ServerEconomy& defaultServerEconomy() {
    // The lambda runs once, on the first call; later calls return the same object, so the
    // reference stays good until the program ends.
    static const ServerEconomy economy = [] {
        std::string error;
        std::optional<ServerEconomy> loaded = loadServerEconomy("", error);
        if (!loaded) {
            // The server's own defaults always load; a build where they do not is broken.
            std::fprintf(stderr, "ovantis-sim: the server's defaults do not load: %s\n",
                         error.c_str());
            std::abort();
        }
        return *loaded;
    }();
    return economy;
}

// Splits at each "::" and accepts only whole numbers. In "7::30" the first field ends at 1 and the
// next starts at 3, past both colons.
std::optional<server::FinishReport> readFinishPayload(const std::string& payload) {
    std::vector<long> values;
    for (std::size_t from = 0;;) {
        const std::size_t to = payload.find("::", from);
        // For the last field `to` is npos; the length is then far too large and substr cuts it at
        // the end of the text.
        const std::string field = payload.substr(from, to - from);
        char* end = nullptr;
        const long value = std::strtol(field.c_str(), &end, 10);
        // An empty field needs its own test: strtol stops at once on the terminator there and
        // would pass it as 0. The second test refuses text after the digits, as in "12x".
        if (field.empty() || *end != '\0') return std::nullopt;
        values.push_back(value);
        if (to == std::string::npos) break;
        from = to + 2;
    }
    // Five leading numbers, six used items and the cost make twelve. The first, the user id, is
    // checked to be a number but not carried into the report.
    if (values.size() != 12) return std::nullopt;
    server::FinishReport r;
    r.exp = static_cast<int>(values[1]);
    r.coins = static_cast<int>(values[2]);
    r.chips = static_cast<int>(values[3]);
    r.keys = static_cast<int>(values[4]);
    // Fields 5 to 10 become items 0 to 5, which leaves field 11 for the cost.
    for (int i = 0; i < 6; ++i) r.usedItems[i] = static_cast<int>(values[5 + i]);
    r.cardsCost = static_cast<int>(values[11]);
    return r;
}

std::string finishRefusal(const server::FinishReport& report, int roomCode, int cards, int cost,
                          double roundSeconds, const UserPacket& before,
                          const server::Settings& settings) {
    server::OpenRoundInfo round;
    round.roomClass = roomClassOf(roomCode);
    round.theme = roomCode % 10000;
    round.cardCount = cards;
    round.cost = cost;
    server::Balances balances;
    balances.exp = before.exp;
    balances.coins = before.coins;
    balances.chips = before.chips;
    balances.keys = before.keys;
    balances.items = {before.item_coins,  before.item_chips,   before.item_single,
                      before.item_double, before.item_instant, before.item_chest};
    // Seconds become whole milliseconds, the rest cut off: 90.5 s adds 90500 to the countdown.
    const int64_t openMs = server::kShortestCountdownMs + static_cast<int64_t>(roundSeconds * 1000);
    const int64_t numbers =
        server::numbersShown(round, openMs, int64_t(settings.roundTimeSlackSeconds) * 1000);
    // The balances and the level are those from before the round; a record that already has the
    // result booked would be judged wrongly.
    const std::optional<server::Refusal> refusal =
        server::checkFinish(report, round, balances, before.level, settings.economy, numbers);
    return refusal ? refusal->message : std::string();
}

// Books without checking; finishRefusal is the place where a result is judged. Starting from a
// copy keeps the fields not named here, such as the user id.
UserPacket applyFinish(const UserPacket& before, const server::FinishReport& report) {
    const server::Balances d = server::finishDelta(report);
    UserPacket u = before;
    u.exp += static_cast<int>(d.exp);
    u.coins += static_cast<int>(d.coins);
    u.chips += static_cast<int>(d.chips);
    u.keys += static_cast<int>(d.keys);
    u.item_coins += static_cast<int>(d.items[0]);
    u.item_chips += static_cast<int>(d.items[1]);
    u.item_single += static_cast<int>(d.items[2]);
    u.item_double += static_cast<int>(d.items[3]);
    u.item_instant += static_cast<int>(d.items[4]);
    u.item_chest += static_cast<int>(d.items[5]);
    // Has to follow the experience sum above: the new level comes from the old level and the new
    // total, and setLevel then moves the limits along with it.
    setLevel(u, server::levelAfter(before.level, u.exp));
    u.new_game = false;
    return u;
}
