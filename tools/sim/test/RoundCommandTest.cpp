// Runs the built ovantis-sim round as an operator would: whole rounds in every mode, their JSON
// lines, a chest's collection piece placed, the means, a seed that repeats a run, the screenshot,
// the options it refuses, and the stored transcript of twenty seeded rounds.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "server/Settings.h"
#include "tools/sim/test/SimRun.h"

#ifdef OVANTIS_WITH_SDL
#include <SDL_image.h>
#endif

namespace {

// The economy the round command plays with: the server's defaults.
const server::EconomySettings kServer;

using Result = simtest::SimRun;
using simtest::slurp;

Result runSim(const std::vector<std::string>& args) {
    return simtest::runSim(args, ::testing::TempDir() + "sim_round_" + std::to_string(::getpid()));
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
}

std::vector<long> fields(const std::string& payload) {
    std::vector<long> values;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = payload.find("::", from);
        values.push_back(std::strtol(payload.substr(from, to - from).c_str(), nullptr, 10));
        if (to == std::string::npos) break;
        from = to + 2;
    }
    return values;
}

TEST(SimRound, EachRoundIsOneJsonLineWhoseFiguresAgree) {
    struct Case {
        const char* mode;
        const char* cards;
        int pool, costPerCard;
    } cases[] = {{"normal", "4", 75, 1},
                 {"tournament", "3", 75, 1},
                 {"special1", "2", 60, 3},
                 {"special2", "1", 75, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // What every round of every seed must show; whether a chest holds a piece is the
        // seed's (the stored transcript below holds rounds with a piece granted and placed).
        const Result run = runSim({"round", "--mode", c.mode, "--cards", c.cards, "--rounds", "3",
                                   "--seed", "6", "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        // Every screen the round's end opens is there.
        EXPECT_EQ(run.err.find("not installed"), std::string::npos) << run.err;
        const auto rows = lines(run.out);
        ASSERT_EQ(rows.size(), 4u) << run.out;  // three rounds and the means
        for (int i = 0; i < 3; ++i) {
            rapidjson::Document round;
            round.Parse(rows[i].c_str());
            ASSERT_TRUE(round.IsObject()) << rows[i];
            const int calls = round["calls"].GetInt();
            EXPECT_GE(calls, 1);
            EXPECT_LE(calls, c.pool);
            EXPECT_EQ(round["opponents"].GetInt(), kServer.playerCount);
            const int cards = round["opponent_cards"].GetInt();
            EXPECT_GE(cards, kServer.playerCount);
            EXPECT_LE(cards, 4 * kServer.playerCount);
            EXPECT_EQ(round["bingos_left_start"].GetInt(),
                      static_cast<int>(static_cast<float>(kServer.percent) * 0.01 *
                                       static_cast<float>(cards)));
            const int player = round["player_bingos"].GetInt();
            const int crowd = round["crowd_bingos"].GetInt();
            EXPECT_LE(player, std::atoi(c.cards));
            // The round ends when the pool is empty or every card has called.
            EXPECT_TRUE(player + crowd == round["bingos_left_start"].GetInt() ||
                        player == std::atoi(c.cards))
                << rows[i];
            ASSERT_TRUE(round["places"].IsArray());
            EXPECT_EQ(static_cast<int>(round["places"].Size()), player);
            int previous = 0;
            for (const auto& place : round["places"].GetArray()) {
                EXPECT_GT(place.GetInt(), previous);
                EXPECT_LE(place.GetInt(), player + crowd);
                previous = place.GetInt();
            }
            const int cost = std::atoi(c.cards) * c.costPerCard;
            EXPECT_EQ(round["cost"].GetInt(), cost);
            const auto payload = fields(round["payload"].GetString());
            ASSERT_EQ(payload.size(), 12u) << round["payload"].GetString();
            EXPECT_EQ(payload[0], 1);  // the user id
            EXPECT_GT(payload[1], 0);  // experience: daubs at least
            EXPECT_EQ(payload[11], -cost);
            for (int k = 5; k <= 10; ++k) EXPECT_LE(payload[k], 0);
            if (player > 0) {
                EXPECT_GT(payload[2], 0);  // coins from the bingos
            }
            // The chests: at least one; all opened when the new account's keys allow, else
            // none; a piece only from an opened chest; the keys spent are in the keys field.
            const int chests = round["chests"].GetInt();
            const int opened = round["chests_opened"].GetInt();
            EXPECT_GE(chests, 1);
            EXPECT_EQ(opened, chests <= kServer.startKeys ? chests : 0) << rows[i];
            // A piece is placed in its collection once the grant is answered.
            const int piece = round["placed_piece"].GetInt();
            if (round["piece"].GetBool()) {
                EXPECT_GT(opened, 0);
                EXPECT_GE(piece, 0) << rows[i];
                EXPECT_LT(piece, 16) << rows[i];
            } else {
                EXPECT_EQ(piece, -1) << rows[i];
            }
            EXPECT_GE(payload[4], -opened);
            // Level 1 needs 100 experience for level 2.
            EXPECT_EQ(round["level_up"].GetBool(), payload[1] >= 100) << rows[i];
        }
        rapidjson::Document means;
        means.Parse(rows[3].c_str());
        ASSERT_TRUE(means.IsObject()) << rows[3];
        EXPECT_EQ(means["rounds"].GetInt(), 3);
        EXPECT_GT(means["mean_exp"].GetDouble(), 0);
        EXPECT_TRUE(means.HasMember("mean_keys"));
    }
}

TEST(SimRound, ASeedRepeatsTheRunAndTheTextFormSaysTheSame) {
    const std::vector<std::string> args{
        "round", "--mode",  "normal", "--cards",  "2", "--opponents", "12", "--percent",
        "50",    "--theme", "3",      "--rounds", "2", "--seed",      "77"};
    const Result first = runSim(args), again = runSim(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, again.out);
    const auto rows = lines(first.out);
    ASSERT_EQ(rows.size(), 3u) << first.out;
    EXPECT_EQ(rows[0].rfind("round 1: calls ", 0), 0u) << rows[0];
    EXPECT_NE(rows[0].find("(12 opponents"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("cost 8,"), std::string::npos) << rows[0];  // 2 cards x (3 + 1)
    EXPECT_EQ(rows[2].rfind("means over 2 rounds: coins ", 0), 0u) << rows[2];

    auto other = args;
    other.back() = "78";
    EXPECT_NE(runSim(other).out, first.out);
}

// The stored transcript of twenty seeded rounds: any change of the rules, the crowd, the
// rewards or the defaults the rounds are played with shows here, line by line.
TEST(SimRound, TwentySeededRoundsPlayAsTheirStoredTranscript) {
    const std::vector<std::string> args{"round",    "--mode", "normal", "--cards", "4",
                                        "--rounds", "20",     "--seed", "1",       "--json"};
    const Result run = runSim(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string stored = slurp(OVANTIS_SIM_TRANSCRIPT);
    ASSERT_FALSE(stored.empty()) << "no transcript at " << OVANTIS_SIM_TRANSCRIPT;
    const auto played = lines(run.out), expected = lines(stored);
    std::size_t line = 0;
    while (line < played.size() && line < expected.size() && played[line] == expected[line]) ++line;
    const std::string command =
        "ovantis-sim round --mode normal --cards 4 --rounds 20 --seed 1 --json";
    EXPECT_TRUE(run.out == stored)
        << "the rounds differ from the stored transcript from line " << line + 1
        << ":\n  stored: " << (line < expected.size() ? expected[line] : "(end)")
        << "\n  played: " << (line < played.size() ? played[line] : "(end)")
        << "\nIf the change is meant, regenerate the transcript with\n  " << command << " > "
        << OVANTIS_SIM_TRANSCRIPT << "\nand say in the commit message why the rounds changed.";
}

TEST(SimRound, TheScreenshotIsAPictureOfTheRound) {
    const std::string file =
        ::testing::TempDir() + "sim_round_shot_" + std::to_string(::getpid()) + ".png";
    std::remove(file.c_str());
    const Result run = runSim({"round", "--mode", "special2", "--cards", "4", "--seed", "2",
                               "--screenshot", file, "--at", "12"});
    if (run.status == 1 && run.err.find("no SDL renderer") != std::string::npos)
        GTEST_SKIP() << "built without SDL";
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string png = slurp(file);
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // 1136 x 640, as the header says.
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 1136u);
    EXPECT_EQ(be32(20), 640u);
#ifdef OVANTIS_WITH_SDL
    // The soft top edge of the players panel's person icon (a frame of the round's compressed
    // sheet): drawn as the game draws it, it blends the ivory icon into the blue panel (about
    // 139,143,158); colours left premultiplied draw it near 78,84,104.
    SDL_Surface* picture = IMG_Load(file.c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(picture);
    ASSERT_NE(rgb, nullptr) << SDL_GetError();
    const auto* edge = static_cast<const unsigned char*>(rgb->pixels) + 223 * rgb->pitch + 975 * 4;
    const int r = edge[0], g = edge[1], b = edge[2];
    SDL_FreeSurface(rgb);
    EXPECT_GT(r + g + b, 350) << "the icon's edge at (975,223) is " << r << "," << g << "," << b
                              << ": the sheet's premultiplied colours were drawn as straight";
#endif
    std::remove(file.c_str());
}

TEST(SimRound, RefusesWhatItCannotPlay) {
    const std::vector<std::vector<std::string>> bad = {
        {"round", "--cards", "2"},
        {"round", "--mode", "normal"},
        {"round", "--mode", "normal", "--cards", "5"},
        {"round", "--mode", "normal", "--cards", "0"},
        {"round", "--mode", "bonus", "--cards", "1"},
        {"round", "--mode", "special1", "--cards", "1", "--theme", "2"},
        {"round", "--mode", "normal", "--cards", "1", "--theme", "12"},
        {"round", "--mode", "normal", "--cards", "1", "--percent", "101"},
        {"round", "--mode", "normal", "--cards", "1", "--opponents", "-3"},
        {"round", "--mode", "normal", "--cards", "1", "--rounds", "0"},
        {"round", "--mode", "normal", "--cards", "1", "--screenshot", "x.png"},
        {"round", "--mode", "normal", "--cards", "1", "--screenshot", "x.png", "--at", "soon"},
        {"round", "--mode", "normal", "--cards", "1", "--seed", "1x"},
    };
    for (const auto& args : bad) {
        const Result run = runSim(args);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("ovantis-sim round"), std::string::npos) << run.err;
    }
}

}  // namespace
