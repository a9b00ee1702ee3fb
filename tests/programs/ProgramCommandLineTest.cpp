// Every kind of program refuses a command line it cannot use the same way: exit status 2 and
// one line that names the program and what is wrong, before it does anything else.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What one run leaves for the test to compare. The defaults describe a run that never happened:
// status -1 cannot equal the expected 2, so such a run fails the check instead of passing
// unnoticed.
struct ProgramRun {
    int status = -1;
    std::string firstErrorLine;
    bool moreThanOneLine = false;  // anything after the first line (a help text, say)
};

// Runs the program with the arguments (no shell between), its standard error read back.
ProgramRun run(const std::string& program, const std::vector<std::string>& args) {
    int pipeFds[2];
    // Without a pipe nothing is started, and the caller gets the default result with status -1.
    if (::pipe(pipeFds) != 0) return {};
    const pid_t child = ::fork();
    // In the child, standard error becomes the pipe's write end; standard output is left alone, so
    // text printed there is not counted. A successful execv does not return, so 127 is the status
    // of a program that could not be started. _exit leaves without running the exit handlers or
    // flushing the stdio buffers inherited from the test process.
    if (child == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // By convention the first entry is the program itself. The casts are there because execv
        // takes pointers to non-const char; the pointers refer to the caller's strings, which stay
        // alive up to the call.
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own write end by now. While any copy of it stays open, read waits
    // for more instead of reporting the end of the text.
    std::string err;
    char buffer[4096];
    // Reads until the end of the stream (0) or an error (negative). This comes before waitpid
    // because a program that fills the pipe blocks until someone reads, and waiting first would
    // then never end.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) err.append(buffer, n);
    ::close(pipeFds[0]);
    int wstatus = 0;
    ::waitpid(child, &wstatus, 0);
    ProgramRun r;
    // Only a normal exit has an exit status; a program ended by a signal yields -1 and so fails
    // the check for 2.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    const size_t end = err.find('\n');
    // The newline is left out. If there is none, end is npos and substr takes the whole text.
    r.firstErrorLine = err.substr(0, end);
    // For "a\n", end is 1 and the size 2, so 2 < 2 is false: a single closing newline is no second
    // line. For "a\nb\n" it is 2 < 4, true. The npos test is needed because npos + 1 wraps to 0,
    // which would make any text without a newline count as more than one line.
    r.moreThanOneLine = end != std::string::npos && end + 1 < err.size();
    return r;
}

// One unusable command line. The arguments exclude the program's name, and the error is compared
// whole, without its newline.
struct BadLine {
    std::vector<std::string> args;
    std::string error;  // the first line of standard error
};

struct Program {
    const char* variable;  // the environment variable that names the built program
    std::vector<BadLine> lines;
};

// The benchmark client has no --help: its one line ends with its usage.
const std::string kFarmUsage =
    " (usage: ovantis_server_farm PORT SECONDS WAIT_MS [DEVICE] [coins|exp])";

// Must stay below kFarmUsage, since constants in one source file are initialized from top to
// bottom and the last entries copy that text. An empty argument list, {{}, ...}, runs the program
// with no arguments at all.
const std::vector<Program> kPrograms = {
    {"OVANTIS_GAME",
     {
         {{"--bogus"}, "ovantis: unknown option --bogus"},
         {{"--seed", "-1"}, "ovantis: --seed needs a whole number of 0 or more"},
         {{"--seed"}, "ovantis: --seed needs a whole number of 0 or more"},
         {{"--size", "1136"}, "ovantis: --size needs WIDTHxHEIGHT in pixels, such as 1136x640"},
         {{"--size", "9x9", "--size", "8x8"}, "ovantis: --size given twice"},
         {{"--route", "nowhere"}, "ovantis: --route needs one of round, lobby, first-time, bot"},
         {{"--server", "ftp://host/Ovantis"},
          "ovantis: --server needs an http:// or https:// URL with a host"},
         {{"--minutes=0"}, "ovantis: --minutes needs a number of minutes above 0"},
         {{"--headless=yes"}, "ovantis: --headless takes no value"},
         {{"--headless", "--fast"}, "ovantis: --fast and --headless are two paces: choose one"},
         {{"round"}, "ovantis: unexpected argument \"round\""},
     }},
    {"OVANTIS_SERVER",
     {
         {{"--bogus"}, "ovantis-server: unknown option --bogus"},
         {{"--listen"}, "ovantis-server: --listen needs HOST:PORT"},
         {{"--listen", "8080"}, "ovantis-server: --listen expects HOST:PORT"},
         {{"--data", "/a", "--data", "/b"}, "ovantis-server: --data given twice"},
         {{"--id", "5", "admin", "audit"}, "ovantis-server: unknown option --id"},
         {{"serve"}, "ovantis-server: unknown command serve"},
     }},
    {"OVANTIS_SIM",
     {
         {{"frobnicate"}, "ovantis-sim: unknown command \"frobnicate\""},
         {{"cards", "--bogus"}, "ovantis-sim cards: unknown option --bogus"},
         {{"cards", "--trials"}, "ovantis-sim cards: --trials needs a value"},
         {{"cards", "--seed", "1", "--seed", "2"}, "ovantis-sim cards: --seed given twice"},
         {{"report"}, "ovantis-sim report: --out is required"},
     }},
    {"OVANTIS_PROTO",
     {
         {{"--bogus"}, "ovantis-proto: unknown option --bogus (see ovantis-proto --help)"},
         {{"--key"}, "ovantis-proto: --key needs a value (see ovantis-proto --help)"},
         {{"--decode=1", "base64", "x"},
          "ovantis-proto: --decode takes no value (see ovantis-proto --help)"},
     }},
    {"OVANTIS_ASSETGEN",
     {
         {{}, "ovantis-assetgen: --manifest FILE and --out DIR are required"},
         {{"--bogus"}, "ovantis-assetgen: unknown option --bogus"},
         {{"--out"}, "ovantis-assetgen: --out needs a folder"},
         {{"--manifest", "m", "--out", "o", "--jobs", "many"},
          "ovantis-assetgen: --jobs needs a number of threads from 1 to 1024 (0: one per core)"},
     }},
    {"OVANTIS_GALLERY",
     {
         {{"--headless", "--bogus"}, "ovantis-gallery: unknown option --bogus"},
         {{"--headless", "--seconds", "4000"},
          "ovantis-gallery: --seconds needs a number from 0 to 3600"},
         {{"--headless", "--resources"}, "ovantis-gallery: --resources needs a folder"},
     }},
    {"OVANTIS_WINDOW_PROGRAM",  // the SDL runner's options, read by every windowed program
     {
         {{"--bogus"}, "ovantis-gallery: unknown option --bogus"},
         {{"--size", "0x640"},
          "ovantis-gallery: --size needs WIDTHxHEIGHT in pixels, such as 1136x640"},
         {{"--at", "1"},
          "ovantis-gallery: --at needs a number of seconds, 0 or more, after a --screenshot FILE"},
         {{"--seconds", "nan"}, "ovantis-gallery: --seconds needs a number of seconds above 0"},
     }},
    {"OVANTIS_SHOTS",
     {
         {{}, "ovantis-popup-shots: --out FOLDER is needed"},
         {{"--bogus"}, "ovantis-popup-shots: unknown option --bogus (see --help)"},
         {{"--size", "10x10", "--out", "o"},
          "ovantis-popup-shots: --size needs WIDTHxHEIGHT from 100x100 to 8000x8000, e.g. "
          "1136x640 (see --help)"},
     }},
    {"OVANTIS_BENCH_CLIENT",
     {
         {{}, "ovantis_server_farm: PORT needs a whole number from 1 to 65535" + kFarmUsage},
         {{"port", "1", "1"},
          "ovantis_server_farm: PORT needs a whole number from 1 to 65535" + kFarmUsage},
         {{"8080", "5000", "1"},
          "ovantis_server_farm: SECONDS needs a whole number from 1 to 3600" + kFarmUsage},
         {{"8080", "1", "1", "device", "more"},
          "ovantis_server_farm: the claim is coins or exp, not \"more\"" + kFarmUsage},
         {{"8080", "1", "1", "device", "exp", "more"},
          "ovantis_server_farm: unexpected argument \"more\"" + kFarmUsage},
         {{"8080", "1", "1", "--bogus"},
          "ovantis_server_farm: unknown option --bogus" + kFarmUsage},
     }},
};

TEST(ProgramCommandLineTest, EveryProgramRefusesABadCommandLineWithOneLine) {
    int programs = 0;
    for (const Program& p : kPrograms) {
        const char* program = std::getenv(p.variable);
        // An empty variable counts the same as an unset one.
        if (!program || !*program) continue;  // not in this build
        ++programs;
        for (const BadLine& line : p.lines) {
            // Rebuilds the command line for the failure messages, such as the program's path
            // followed by " --seed -1".
            std::string what = program;
            for (const std::string& a : line.args) what += " " + a;
            const ProgramRun r = run(program, line.args);
            // These are EXPECT checks, so one wrong answer does not keep the remaining command
            // lines from being tried.
            EXPECT_EQ(r.status, 2) << what;
            EXPECT_EQ(r.firstErrorLine, line.error) << what;
            EXPECT_FALSE(r.moreThanOneLine) << what << ": one line, not a screenful";
        }
    }
    // With no variable set the loop skips every entry, and the test would otherwise pass without
    // having run anything.
    EXPECT_GT(programs, 0) << "no program was named to the test";
}

}  // namespace
