// The real ovantis-server on loopback for a test of the game: SQLite and every file of it in one
// folder, started on a free port that the game's requests then go to, stopped with SIGTERM, its
// log and its admin command at hand, and a guest signed in through the real HTTP client. Needs
// OVANTIS_SERVER_BIN.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/service/HttpClient.h"
#include "engine/service/HttpResponse.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "tests/server/ServerProcess.h"

namespace server::testing {

class GameServer {
public:
    GameServer() = default;
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;
    ~GameServer() { stop(); }

    // Server settings by "section.key" ("tournament.grace_seconds" -> "60").
    using Settings = std::map<std::string, std::string>;

    // Makes the folder (ending in '/') and the server's settings in it: its port in a file, the
    // state read afresh on every request, a round-time slack far beyond any round and no reward
    // budget (the game's tests step frames on virtual time and finish a round in a fraction of
    // the time a player takes, which the default slack would refuse and the budget would cut once
    // many rounds have run); then the test's own `settings`, each in place of the default of its
    // key.
    void prepare(const std::string& folder, const Settings& settings = {}) {
        dir = folder;
        std::filesystem::create_directories(dir);
        Settings all = {{"server.port_file", dir + "port"},
                        {"database.state_refresh_ms", "0"},
                        {"rules.round_time_slack_seconds", "1000000000"},
                        {"budget.enabled", "false"}};
        for (const auto& [key, value] : settings) all[key] = value;
        std::ofstream file(dir + "settings.ini");
        std::string section;
        for (const auto& [key, value] : all) {  // in key order: each section's keys together
            const std::size_t dot = key.find('.');
            if (key.substr(0, dot) != section) {
                section = key.substr(0, dot);
                file << "[" << section << "]\n";
            }
            file << key.substr(dot + 1) << " = " << value << "\n";
        }
    }
    // Starts the server, waits (at most 10 s) for its port and points the game's requests at it.
    // Its failures are fatal test failures.
    void start() {
        std::vector<std::string> args = {OVANTIS_SERVER_BIN};
        for (const std::string& a : commonArgs()) args.push_back(a);
        args.insert(args.end(), {"--listen", "127.0.0.1:0"});
        pid = spawn(args, dir + "server.out", dir + "server.log");
        ASSERT_GT(pid, 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string port;
        while ((port = readFile(dir + "port")).empty()) {
            ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << log();
            ASSERT_LT(std::chrono::steady_clock::now(), until);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::RequestEnvelope::setBaseUrl("http://127.0.0.1:" + std::to_string(std::stoi(port)) +
                                      "/Ovantis");
    }
    // Ends the server when it runs (at most 10 s, then killed).
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        reap(pid, 10);
        pid = -1;
    }

    // How the test runs its frames: the HTTP client hands its answers over in them. Needed by
    // ask() and signIn().
    void runFramesWith(std::function<void()> frame) { frames = std::move(frame); }

    // An enveloped request through the real HTTP client, and its answer once it has come (frames
    // run meanwhile, at most 10 s; no answer by then is a test failure).
    ServerAnswer ask(const std::string& path, const std::string& key, const std::string& payload) {
        ServerAnswer answer;
        bool done = false;
        RequestEnvelope::send(path, key, payload,
                              [&](engine::HttpClient*, engine::HttpResponse* response) {
                                  answer = ServerAnswer::accept(response);
                                  done = true;
                              });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < until) {
            if (frames) frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(done) << path << " had no answer in 10 s" << (frames ? "" : " (no frames)")
                          << "\n"
                          << log();
        return answer;
    }
    // A guest's sign-in as the loading scene sends it, with the host's identifiers; `device`,
    // when given, is another device's id and name. A refusal is a test failure. The signed-in
    // player's record is the caller's to take (UserData::signIn), so that a test may also sign
    // in players who are not the one it plays.
    ServerAnswer signIn(const std::string& device = "") {
        const bool own = device.empty();
        ServerAnswer answer = ask(
            "/user_new/loginUser", "?loginInfo=",
            RequestEnvelope::makePayload(
                {own ? NativeHelper::getDeviceID() : device, NativeHelper::getDeviceModel(),
                 NativeHelper::getOSVersion(), "en", NativeHelper::getBundleID(),
                 NativeHelper::kAppVersion, "", own ? NativeHelper::getDeviceInfo() : device, ""}));
        EXPECT_TRUE(answer.accepted() && answer.packet()->user_packet)
            << "sign-in of " << (own ? "the host's device" : device) << ": " << answer.httpStatus()
            << " " << answer.message();
        return answer;
    }

    // Runs an admin command on the server's database (at most 30 s): its exit code (-1 when it
    // could not start), with what it printed in `out`.
    int admin(const std::vector<std::string>& command, std::string* out = nullptr) {
        std::vector<std::string> args = {OVANTIS_SERVER_BIN, "admin"};
        args.insert(args.end(), command.begin(), command.end());
        for (const std::string& a : commonArgs()) args.push_back(a);
        const pid_t child = spawn(args, dir + "admin.out", dir + "admin.err");
        if (child <= 0) return -1;
        const int code = reap(child, 30);
        if (out) *out = readFile(dir + "admin.out");
        return code;
    }
    // What the last admin command wrote to its error output.
    std::string adminErrors() const { return readFile(dir + "admin.err"); }
    // The lines "key value" an admin command printed ("coins 5100" -> "coins" -> "5100").
    static std::map<std::string, std::string> fields(const std::string& printed) {
        std::map<std::string, std::string> row;
        std::istringstream lines(printed);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t space = line.find(' ');
            if (space != std::string::npos) row[line.substr(0, space)] = line.substr(space + 1);
        }
        return row;
    }

    std::string log() const { return readFile(dir + "server.log"); }
    // The folder the server's files are in (ends in '/').
    const std::string& folder() const { return dir; }

    // The database the server keeps; empty: a SQLite file in its folder.
    std::string database;
    // The database the server keeps, as its --database names it ("sqlite:FILE" or a URL).
    std::string databaseUrl() const {
        return database.empty() ? "sqlite:" + dir + "ovantis.db" : database;
    }

private:
    std::vector<std::string> commonArgs() const {
        return {"--config", dir + "settings.ini", "--data", dir, "--database", databaseUrl()};
    }

    std::string dir;
    pid_t pid = -1;
    std::function<void()> frames;
};

}  // namespace server::testing
