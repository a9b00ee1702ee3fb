// Bots with seeds of their own, each its own player (host.device_name) with its own data folder,
// play the real game at once against one server, SQLite and PostgreSQL: windowless on virtual
// time (--fast), so ten minutes of play take seconds. Each must end its wander in the lobby with
// the balances the server keeps for it, the books must balance, and together they must have
// passed through the game's screens.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "server/test/TestDatabase.h"
#include "tests/server/GameServer.h"

namespace {

using server::testing::GameServer;
using server::testing::readFile;

constexpr int kBots = 4;
constexpr const char* kMinutes = "10";
// Seconds of real time a bot may take (ten minutes of play on virtual time take a few).
constexpr int kBotSeconds = 240;

struct Bot {
    int seed = 0;
    std::string folder;
    pid_t pid = -1;
};

// "the bot (user 3) is done: ... (level 2, 5100 coins, 70 chips, 4 keys)" → user id and the
// balances as "level 2, 5100 coins, 70 chips, 4 keys".
bool doneLine(const std::string& said, std::string& user, std::string& balances) {
    const std::string mark = "ovantis: the bot (user ";
    const std::size_t at = said.rfind(mark);
    if (at == std::string::npos) return false;
    const std::size_t from = at + mark.size();
    user = said.substr(from, said.find(')', from) - from);
    const std::size_t open = said.find(" actions (", from);
    if (open == std::string::npos) return false;
    const std::size_t start = open + 10;
    balances = said.substr(start, said.find(')', start) - start);
    return true;
}

// The balances the server keeps, as the game shows them: a round the bot left open has its
// cards' cost off the chips already (the server charges it when the round is closed).
std::string storedBalances(const std::map<std::string, std::string>& row) {
    auto field = [&](const char* key) {
        auto it = row.find(key);
        return it == row.end() ? std::string("?") : it->second;
    };
    const std::string owed = field("open_round_cost");
    if (owed == "?" || field("chips") == "?") return "(no balances: " + field("user_id") + ")";
    return "level " + field("level") + ", " + field("coins") + " coins, " +
           std::to_string(std::stoll(field("chips")) - std::stoll(owed)) + " chips, " +
           field("keys") + " keys";
}

// Starts the server on the database, runs the bots at once, and checks each one's end against
// the server's books. Everything lives in the database's own temporary folder.
void playBots(server::testing::TestDatabase::Kind kind) {
    server::testing::TestDatabase database(kind);
    const std::string folder = database.dir().string() + "/";
    GameServer server;
    // Rounds on virtual time finish long before the server's clock says they could, and play an
    // evening's rounds in seconds: the server's settings for the game's tests (a round-time
    // slack beyond any round, no reward budget) let them through.
    server.prepare(folder + "server/");
    server.database = database.url();
    ASSERT_NO_FATAL_FAILURE(server.start());
    const std::string url = RequestEnvelope::baseUrl();

    std::vector<Bot> bots;
    for (int i = 0; i < kBots; ++i) {
        Bot bot;
        bot.seed = 101 + i * 17;
        bot.folder = folder + "bot" + std::to_string(i) + "/";
        std::filesystem::create_directories(bot.folder + "data");
        const std::string settings = bot.folder + "settings.ini";
        std::ofstream(settings) << "data_dir = " << bot.folder << "data\n"
                                << "[host]\ndevice_name = e2e-bot-" << i << "\n";
        setenv("OVANTIS_SETTINGS", settings.c_str(), 1);
        bot.pid = server::testing::spawn({OVANTIS_GAME_BIN, "--fast", "--server", url, "--route",
                                          "bot", "--seed", std::to_string(bot.seed), "--minutes",
                                          kMinutes, "--transcript", bot.folder + "transcript.txt"},
                                         bot.folder + "out.txt", bot.folder + "err.txt");
        ASSERT_GT(bot.pid, 0);
        bots.push_back(bot);
    }
    unsetenv("OVANTIS_SETTINGS");

    std::set<std::string> screens;
    std::set<std::string> users;
    for (const Bot& bot : bots) {
        SCOPED_TRACE("the bot of seed " + std::to_string(bot.seed));
        const int status = server::testing::reap(bot.pid, kBotSeconds);
        const std::string said = readFile(bot.folder + "out.txt");
        const std::string errors = readFile(bot.folder + "err.txt");
        EXPECT_EQ(status, 0) << errors << "\n"
                             << said.substr(said.size() > 4000 ? said.size() - 4000 : 0);
        std::string user, balances;
        ASSERT_TRUE(doneLine(said, user, balances)) << errors;
        EXPECT_TRUE(users.insert(user).second) << "each bot is a player of its own";

        // What the bot saw last is what the server keeps.
        std::string shown;
        ASSERT_EQ(server.admin({"user", "show", user}, &shown), 0) << server.adminErrors();
        EXPECT_EQ(balances, storedBalances(GameServer::fields(shown))) << shown;

        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);) {
            const std::string mark = "ovantis: the bot meets ";
            if (line.rfind(mark, 0) != 0) continue;
            std::string name = line.substr(mark.size(), line.find(" after ") - mark.size());
            std::istringstream parts(name);
            for (std::string part; std::getline(parts, part, '+');) screens.insert(part);
        }
        const std::string transcript = readFile(bot.folder + "transcript.txt");
        EXPECT_NE(transcript.find("balances shown = the server's"), std::string::npos);
    }

    // Together they went through the sign-in, the lobby, card selection, rounds to their end
    // and the shop.
    for (const char* screen :
         {"loading_scene", "lobby", "card_select", "game_scene", "reward_layer", "shop"})
        EXPECT_TRUE(screens.count(screen)) << screen;

    std::string audit;
    EXPECT_EQ(server.admin({"audit"}, &audit), 0) << server.adminErrors();
    EXPECT_NE(audit.find("audit clean"), std::string::npos) << audit;
    server.stop();
}

#ifndef BOT_E2E_POSTGRES
TEST(BotE2ETest, BotsOfTheirOwnPlayTheWholeGameOnSqliteAndEndWithTheServersBalances) {
    playBots(server::testing::TestDatabase::Kind::Sqlite);
}
#else
TEST(BotE2ETest, BotsOfTheirOwnPlayTheWholeGameOnPostgresqlAndEndWithTheServersBalances) {
    playBots(server::testing::TestDatabase::Kind::Postgres);
}
#endif

}  // namespace
