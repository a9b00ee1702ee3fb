// scripts/play as a player without a display runs it: it starts ovantis-server the way it always
// does, plays offscreen from the sign-in through the lobby into a round and back to the lobby,
// stops the server, and leaves a screenshot of each screen passed; the pictures must show the
// game, not a blank frame, and what the lobby showed at the end is what the server keeps. A
// first-time player's run takes the tutorial offer, plays the tutorial round and then a
// tournament round.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/testing/TempFolder.h"
#include "tests/server/ServerProcess.h"

namespace {

using server::testing::readFile;

// The most resident memory any program of the round route may take (the game drawing offscreen,
// its server, the play script): about 66 MB now, 30 MB of it the program and its libraries and
// most of the rest the pictures of the round's end (91-95 MB when a face was opened per font
// size, sheets were read again for their scaled pieces and the scene left kept its pictures on
// top of the next one's); the bound leaves 20 MB for a machine busy with parallel builds (more
// threads' allocation arenas at once).
constexpr long kRoundRoutePeakKb = 85 * 1024;

// The share of the most common colour, on a grid of samples; 1 for a blank picture.
double dominantShare(SDL_Surface* picture, int& distinct) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGBA32, 0);
    std::map<Uint32, int> counts;
    int samples = 0;
    for (int y = 0; y < rgba->h; y += 7) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgba->pixels) +
                                                          y * rgba->pitch);
        for (int x = 0; x < rgba->w; x += 7) {
            ++counts[row[x]];
            ++samples;
        }
    }
    SDL_FreeSurface(rgba);
    int most = 0;
    for (const auto& [colour, count] : counts) most = std::max(most, count);
    distinct = static_cast<int>(counts.size());
    return samples ? static_cast<double>(most) / samples : 1;
}

// The player's balances as the last "the lobby again (...)" line says them, and as the server's
// admin command shows them ("level 2", "coins 5000", ...).
std::string saidBalances(const std::string& said) {
    const std::string mark = "ovantis: the lobby again (";
    const std::size_t at = said.rfind(mark);
    if (at == std::string::npos) return "";
    const std::size_t from = at + mark.size();
    return said.substr(from, said.find(')', from) - from);
}

std::string storedBalances(const std::string& shown) {
    auto field = [&](const std::string& key) {
        const std::size_t at = shown.find("\n" + key + " ");
        if (at == std::string::npos) return std::string("?");
        const std::size_t from = at + key.size() + 2;
        return shown.substr(from, shown.find('\n', from) - from);
    };
    return "level " + field("level") + ", " + field("coins") + " coins, " + field("chips") +
           " chips, " + field("keys") + " keys";
}

TEST(PlayE2ETest, WithoutADisplayPlayGoesFromTheSignInIntoARoundAndBackAndLeavesItsScreenshots) {
    gametest::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string shots = folder.path() + "shots";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_DATA_HOME", (folder.path() + "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder.path() + "config").c_str(), 1);
    setenv("OVANTIS_SETTINGS", (folder.path() + "no-settings.ini").c_str(), 1);
    setenv("OVANTIS_PLAY_PREBUILT", OVANTIS_BUILD_DIR, 1);
    setenv("OVANTIS_PLAY_SCREENSHOTS", shots.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "a first start" : "a second start on the same database");
        const std::string out = folder.path() + "play.out", err = folder.path() + "play.err";
        pid_t play = server::testing::spawn({"/bin/bash", OVANTIS_PLAY_SCRIPT}, out, err,
                                            server::testing::ProcessGroup::Own);
        ASSERT_GT(play, 0);
        ASSERT_EQ(server::testing::reap(play, 280), 0) << readFile(out) << readFile(err);
        const std::string said = readFile(out);
        EXPECT_NE(said.find("play: no display"), std::string::npos) << said;
        EXPECT_NE(said.find("ovantis: the sign-in choice"), std::string::npos) << said;
        EXPECT_NE(said.find("ovantis: the lobby entry"), std::string::npos) << said;
        EXPECT_NE(said.find("ovantis: card selection"), std::string::npos) << said;
        EXPECT_NE(said.find("ovantis: the round (2 cards in room 0)"), std::string::npos) << said;
        EXPECT_NE(said.find("ovantis: the round's end"), std::string::npos) << said;
        EXPECT_NE(said.find("ovantis: card selection after the round"), std::string::npos) << said;
        EXPECT_NE(said.find(shots), std::string::npos) << "it says where the screenshots are";

        for (const char* name : {"01-loading.png", "02-sign-in.png", "03-lobby.png", "04-rooms.png",
                                 "05-card-select.png", "06-round.png", "07-lobby-again.png"}) {
            SCOPED_TRACE(name);
            SDL_Surface* picture = IMG_Load((shots + "/" + name).c_str());
            ASSERT_NE(picture, nullptr) << IMG_GetError() << "\n" << said;
            EXPECT_EQ(picture->w, 1136);
            EXPECT_EQ(picture->h, 640);
            int distinct = 0;
            EXPECT_LT(dominantShare(picture, distinct), 0.5);
            EXPECT_GT(distinct, 50);
            SDL_FreeSurface(picture);
        }

        // The lobby at the end shows what the server keeps, and its books balance.
        const std::string server = folder.path() + "data/ovantis/server/";
        const std::vector<std::string> admin = {
            OVANTIS_SERVER_BIN, "admin", "--database", "sqlite:" + server + "ovantis.db",
            "--data",           server};
        auto runAdmin = [&](std::vector<std::string> args) {
            const std::string adminOut = folder.path() + "admin.out";
            pid_t pid = server::testing::spawn(args, adminOut, folder.path() + "admin.err");
            EXPECT_EQ(server::testing::reap(pid, 30), 0) << readFile(folder.path() + "admin.err");
            return readFile(adminOut);
        };
        std::vector<std::string> show = admin;
        show.insert(show.begin() + 2, {"user", "show", "1"});
        const std::string shown = "\n" + runAdmin(show);
        ASSERT_FALSE(saidBalances(said).empty()) << said;
        EXPECT_EQ(saidBalances(said), storedBalances(shown)) << shown;
        std::vector<std::string> audit = admin;
        audit.insert(audit.begin() + 2, "audit");
        EXPECT_NE(runAdmin(audit).find("audit clean"), std::string::npos);
    }
    // One database, kept between runs; the server is gone with the game.
    const std::string server = folder.path() + "data/ovantis/server/";
    EXPECT_TRUE(std::filesystem::exists(server + "ovantis.db"));
    // The settings' Privacy Policy has its page to open.
    EXPECT_NE(readFile(server + "privacy/google.html").find("Privacy Policy"), std::string::npos);
    const std::string log = readFile(server + "server.log");
    std::size_t logins = 0;
    for (std::size_t at = 0; (at = log.find("/user_new/loginUser 200", at)) != std::string::npos;
         ++at)
        ++logins;
    EXPECT_EQ(logins, 2u) << log;
    for (const char* path : {"/user_new/getGameInfo 200 0", "/user_new/finishGame 200 0"}) {
        std::size_t times = 0;
        for (std::size_t at = 0; (at = log.find(path, at)) != std::string::npos; ++at) ++times;
        EXPECT_EQ(times, 2u) << path << "\n" << log;
    }
    EXPECT_NE(log.find("user=1\n"), std::string::npos);
    EXPECT_EQ(log.find("user=2"), std::string::npos) << "the same guest both times";
    // The peak is the largest of every program this test has waited for.
    struct rusage usage {};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_GT(usage.ru_maxrss, 0);
    EXPECT_LT(usage.ru_maxrss, kRoundRoutePeakKb)
        << "the round route peaked at " << usage.ru_maxrss / 1024 << " MB";
}

// How many lines of the server's log name this request with this answer ("/x 200 0").
std::size_t countIn(const std::string& log, const std::string& request) {
    std::size_t times = 0;
    for (std::size_t at = 0; (at = log.find(request, at)) != std::string::npos; ++at) ++times;
    return times;
}

TEST(PlayE2ETest, AFirstTimePlayerTakesTheTutorialAndThenPlaysATournamentRound) {
    gametest::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string shots = folder.path() + "shots";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_DATA_HOME", (folder.path() + "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder.path() + "config").c_str(), 1);
    setenv("OVANTIS_SETTINGS", (folder.path() + "no-settings.ini").c_str(), 1);
    setenv("OVANTIS_PLAY_PREBUILT", OVANTIS_BUILD_DIR, 1);
    setenv("OVANTIS_PLAY_SCREENSHOTS", shots.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    const std::string out = folder.path() + "play.out", err = folder.path() + "play.err";
    pid_t play =
        server::testing::spawn({"/bin/bash", OVANTIS_PLAY_SCRIPT, "--", "--route", "first-time"},
                               out, err, server::testing::ProcessGroup::Own);
    ASSERT_GT(play, 0);
    ASSERT_EQ(server::testing::reap(play, 280), 0) << readFile(out) << readFile(err);
    const std::string said = readFile(out);
    for (const char* line :
         {"ovantis: the tutorial offer", "ovantis: taking the tutorial",
          "ovantis: card selection's free card", "ovantis: the tutorial round",
          "ovantis: the tutorial completed", "ovantis: the tutorial's end (5100 coins)",
          "ovantis: the tournament", "ovantis: taking PLAY (Rounds Left : 4)",
          "ovantis: the round (1 card in room 10000)", "ovantis: the round's end",
          "ovantis: the lobby again"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;

    for (const char* name : {"04-tutorial-offer.png", "05-tutorial-card.png", "06-tutorial.png",
                             "07-tutorial-completed.png", "08-tournament.png", "09-card-select.png",
                             "10-round.png", "11-lobby-tournament.png"}) {
        SCOPED_TRACE(name);
        SDL_Surface* picture = IMG_Load((shots + "/" + name).c_str());
        ASSERT_NE(picture, nullptr) << IMG_GetError() << "\n" << said;
        EXPECT_EQ(picture->w, 1136);
        EXPECT_EQ(picture->h, 640);
        int distinct = 0;
        EXPECT_LT(dominantShare(picture, distinct), 0.5);
        EXPECT_GT(distinct, 50);
        SDL_FreeSurface(picture);
    }

    // The server paid the tutorial once and took the tournament round; the tutorial's free card
    // opened no round. The lobby showed what the server keeps, and its books balance.
    const std::string server = folder.path() + "data/ovantis/server/";
    const std::string log = readFile(server + "server.log");
    EXPECT_EQ(countIn(log, "/user_new/finishGame 200 0"), 1u) << log;
    EXPECT_EQ(countIn(log, "/user_new/getGameInfo 200 0"), 1u) << log;
    EXPECT_EQ(countIn(log, "/tournament/finishGame 200 0"), 1u) << log;
    const std::vector<std::string> admin = {OVANTIS_SERVER_BIN, "admin",
                                            "--database",       "sqlite:" + server + "ovantis.db",
                                            "--data",           server};
    auto runAdmin = [&](std::vector<std::string> args) {
        const std::string adminOut = folder.path() + "admin.out";
        pid_t pid = server::testing::spawn(args, adminOut, folder.path() + "admin.err");
        EXPECT_EQ(server::testing::reap(pid, 30), 0) << readFile(folder.path() + "admin.err");
        return readFile(adminOut);
    };
    std::vector<std::string> show = admin;
    show.insert(show.begin() + 2, {"user", "show", "1"});
    const std::string shown = "\n" + runAdmin(show);
    ASSERT_FALSE(saidBalances(said).empty()) << said;
    EXPECT_EQ(saidBalances(said), storedBalances(shown)) << shown;
    EXPECT_NE(shown.find("\nnew_game OFF"), std::string::npos) << shown;
    std::vector<std::string> audit = admin;
    audit.insert(audit.begin() + 2, "audit");
    EXPECT_NE(runAdmin(audit).find("audit clean"), std::string::npos);
}

}  // namespace
