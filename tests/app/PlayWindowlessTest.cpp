// scripts/play without a display, run the other ways a player runs it: with -- --headless (no
// drawing, no screenshots), with a --screenshot asked for after the route's end, against a
// server that does not answer (the alert's picture shows the alert whole), and the lobby route's
// peak memory. What the run dates and
// stores (the notifications' due times) is dated by the real clock, not the frames' virtual one.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "game/testing/TempFolder.h"
#include "host/desktop/NotificationLog.h"
#include "tests/server/ServerProcess.h"

namespace {

using server::testing::readFile;

// The most resident memory any program of the lobby route may take (the game drawing offscreen,
// its server, the play script): about 55 MB now, half of it the program and its libraries and
// most of the rest the pictures the loading screen and the lobby draw (73-78 MB in an earlier
// tree); the bound leaves 20 MB for a machine busy with parallel builds (more threads'
// allocation arenas at once).
constexpr long kLobbyRoutePeakKb = 75 * 1024;

// The "3 days" come-back reminder the lobby entry schedules.
constexpr int kComeBackId = 300;
constexpr int64_t kComeBackSeconds = 259200;

class PlayWindowlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("XDG_DATA_HOME", (folder.path() + "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder.path() + "config").c_str(), 1);
        setenv("OVANTIS_SETTINGS", (folder.path() + "no-settings.ini").c_str(), 1);
        setenv("OVANTIS_PLAY_PREBUILT", OVANTIS_BUILD_DIR, 1);
        setenv("OVANTIS_PLAY_SCREENSHOTS", shots().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    std::string shots() const { return folder.path() + "shots"; }

    // Runs scripts/play with these arguments; its exit status, with what it said in `said`.
    int play(const std::vector<std::string>& args) {
        std::vector<std::string> command = {"/bin/bash", OVANTIS_PLAY_SCRIPT};
        command.insert(command.end(), args.begin(), args.end());
        const std::string out = folder.path() + "play.out", err = folder.path() + "play.err";
        pid_t pid = server::testing::spawn(command, out, err, server::testing::ProcessGroup::Own);
        EXPECT_GT(pid, 0);
        if (pid <= 0) return -1;
        const int status = server::testing::reap(pid, 150);
        said = readFile(out) + readFile(err);
        return status;
    }

    gametest::TempFolder folder;
    std::string said;
};

TEST_F(PlayWindowlessTest, HeadlessPlaysWithoutScreenshotsAndDatesByTheRealClock) {
    const int64_t before = std::time(nullptr);
    ASSERT_EQ(play({"--", "--headless", "--route", "lobby"}), 0) << said;
    const int64_t after = std::time(nullptr);
    EXPECT_NE(said.find("ovantis: the lobby entry"), std::string::npos) << said;
    EXPECT_EQ(said.find("ovantis: screenshot"), std::string::npos) << said;

    host::NotificationLog log(folder.path() + "data/ovantis/host/notifications.json");
    bool found = false;
    for (const host::LocalNotification& n : log.load()) {
        if (n.id != kComeBackId) continue;
        found = true;
        EXPECT_GE(n.due, before + kComeBackSeconds) << "due three days after the real now";
        EXPECT_LE(n.due, after + kComeBackSeconds);
    }
    EXPECT_TRUE(found) << said;
}

TEST_F(PlayWindowlessTest, AScreenshotAskedForAfterTheRoutesEndIsStillDrawn) {
    const std::string late = folder.path() + "late.png";
    ASSERT_EQ(play({"--", "--route", "lobby", "--screenshot", late, "--at", "6"}), 0) << said;
    EXPECT_NE(said.find("ovantis: the lobby entry"), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::exists(late)) << said;
    EXPECT_EQ(said.find("not written"), std::string::npos) << said;
}

// The lobby route drawn offscreen stays within its memory. The peak is the largest of every
// program this test process has waited for (the other routes of this file are lobby routes too).
TEST_F(PlayWindowlessTest, TheLobbyRouteStaysWithinItsMemory) {
    ASSERT_EQ(play({"--", "--route", "lobby"}), 0) << said;
    EXPECT_NE(said.find("ovantis: the lobby entry"), std::string::npos) << said;
    struct rusage usage {};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_GT(usage.ru_maxrss, 0);
    EXPECT_LT(usage.ru_maxrss, kLobbyRoutePeakKb)
        << "the lobby route peaked at " << usage.ru_maxrss / 1024 << " MB";
}

// Without a server the start-up stops at its connection alert; the picture of it shows the
// alert grown in: the middle of the screen is the alert's light paper, not the dimmed screen.
// On a busy machine the refused connection can come before the loading screen's picture, so the
// alert's picture is found by its name whatever its number ("01-alert.png" or "02-alert.png").
TEST_F(PlayWindowlessTest, TheAlertsPictureShowsTheAlertWhole) {
    EXPECT_EQ(play({"--server", "http://127.0.0.1:9/Ovantis", "--", "--route", "lobby"}), 1)
        << said;
    EXPECT_NE(said.find("ovantis: an alert (Connection Error!"), std::string::npos) << said;
    std::vector<std::string> alerts;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(shots(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 10 && name.compare(name.size() - 10, 10, "-alert.png") == 0)
            alerts.push_back(entry.path().string());
    }
    ASSERT_EQ(alerts.size(), 1u) << "one picture of the alert\n" << said;
    SDL_Surface* loaded = IMG_Load(alerts.front().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError() << "\n" << said;
    SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(picture, nullptr);
    // The mean brightness of a box around the centre, a fifth of the picture each way.
    double sum = 0;
    int samples = 0;
    for (int y = picture->h * 2 / 5; y < picture->h * 3 / 5; y += 3) {
        const auto* row = static_cast<const Uint8*>(picture->pixels) + y * picture->pitch;
        for (int x = picture->w * 2 / 5; x < picture->w * 3 / 5; x += 3) {
            const Uint8* p = row + 4 * x;
            sum += (p[0] + p[1] + p[2]) / 3.0;
            ++samples;
        }
    }
    SDL_FreeSurface(picture);
    ASSERT_GT(samples, 0);
    EXPECT_GT(sum / samples, 150) << "the middle is the alert, not the dimmed loading screen";
}

}  // namespace
