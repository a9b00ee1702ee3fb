// Runs the built ovantis-sim (named by OVANTIS_SIM) as an operator would: no input, its output
// and errors caught in files of this test process, its exit status and peak memory kept.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace simtest {

struct SimRun {
    int status = -1;
    std::string out, err;
    long peakKb = 0;  // the run's peak resident memory
};

inline std::string slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// `base` names the run's output files (base + ".out", ".err"), removed once read: a name of this
// process alone, as other checkouts may run the same test at the same time.
inline SimRun runSim(const std::vector<std::string>& args, const std::string& base) {
    const char* tool = std::getenv("OVANTIS_SIM");
    EXPECT_NE(tool, nullptr) << "OVANTIS_SIM names the program under test";
    if (!tool) return {};
    const std::string outPath = base + ".out", errPath = base + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv{const_cast<char*>(tool)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    SimRun result;
    pid_t pid;
    EXPECT_EQ(posix_spawn(&pid, tool, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    result.peakKb = usage.ru_maxrss;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

}  // namespace simtest
