// The test harness's child processes: a script killed on its time-out takes what it started
// with it, and a script that ends leaves nothing of its own group running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/server/ServerProcess.h"

namespace {

using server::testing::ProcessGroup;

class ServerProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ovantis-proc-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs a script that starts a long sleep in the background (as scripts/play starts the
    // server), writes its id, and then either waits or ends; the id of that sleep.
    pid_t runScript(const std::string& then, int seconds, int* status) {
        const std::string idFile = (dir_ / "sleeper").string();
        const std::string script = "sleep 300 & echo $! > '" + idFile + "'; " + then;
        pid_t pid = server::testing::spawn({"/bin/sh", "-c", script}, dir_ / "out", dir_ / "err",
                                           ProcessGroup::Own);
        EXPECT_GT(pid, 0);
        *status = server::testing::reap(pid, seconds);
        return static_cast<pid_t>(std::atol(server::testing::readFile(idFile).c_str()));
    }
    // Whether `pid` still runs (a zombie waiting for its parent counts as gone).
    static bool running(pid_t pid) {
        const std::string state =
            server::testing::readFile("/proc/" + std::to_string(pid) + "/stat");
        if (state.empty()) return false;
        const auto close = state.rfind(')');
        return close != std::string::npos && close + 2 < state.size() && state[close + 2] != 'Z';
    }

    std::filesystem::path dir_;
};

TEST_F(ServerProcessTest, WhatAChildStartedEndsWithIt) {
    const struct {
        const char* then;
        int seconds;
        int status;
    } cases[] = {
        {"exec sleep 300", 1, -2},  // killed on its time-out, its trap never runs
        {"exit 3", 30, 3},          // ended by itself, with something of its own still running
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.then);
        int status = 0;
        const pid_t sleeper = runScript(c.then, c.seconds, &status);
        EXPECT_EQ(status, c.status);
        ASSERT_GT(sleeper, 0);
        for (int i = 0; i < 100 && running(sleeper); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(running(sleeper)) << "the background child " << sleeper << " still runs";
        if (running(sleeper)) kill(sleeper, SIGKILL);
    }
}

}  // namespace
