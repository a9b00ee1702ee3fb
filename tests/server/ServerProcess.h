// Running the real ovantis-server from a test: spawned with its output in files, waited for with
// a time limit, and its files read back.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace server::testing {

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Whether the child leads a process group of its own. A script that starts programs of its own
// (scripts/play starts the server) runs in its own group, so that a child that must be killed
// is killed with everything it started: a SIGKILL leaves the script's trap no chance to stop
// them, and a server left behind keeps listening.
enum class ProcessGroup { Inherit, Own };

// Runs the program with the given arguments (args[0] is the program); stdout and stderr go to
// files. Returns the child's id, or -1.
inline pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& out,
                   const std::filesystem::path& err, ProcessGroup group = ProcessGroup::Inherit) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (group == ProcessGroup::Own) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &fa, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Stops what is left of the process group `leader` led (the programs it started), once it has
// ended or been killed: SIGTERM, and SIGKILL for whatever still runs two seconds later.
inline void stopGroup(pid_t leader) {
    if (kill(-leader, SIGTERM) != 0) return;  // nothing left in the group
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        if (kill(-leader, 0) != 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-leader, SIGKILL);
}

// Waits for a child, at most `seconds`; kills it when it does not end (a child that leads its own
// process group with the whole group). Returns its exit code, -1 when a signal ended it, -2 when
// it had to be killed.
inline int reap(pid_t pid, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const bool leader = getpgid(pid) == pid;
    int st = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &st, WNOHANG) == pid) {
            if (leader) stopGroup(pid);
            return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (leader) {
        kill(-pid, SIGKILL);
    } else {
        kill(pid, SIGKILL);
    }
    waitpid(pid, &st, 0);
    return -2;
}

}  // namespace server::testing
