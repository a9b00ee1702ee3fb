// Runs the built ovantis-proto on good and bad inputs, as an operator would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "game/net/EncryptUtil.h"
#include "game/net/ResponsePacket.h"

// Drives the command-line program as a separate process and checks its exit status, standard
// output and standard error. Each test builds an argument list, and sometimes input text or
// environment entries, and passes them to runTool, which goes through files in the test temp
// directory and returns a Result. Expected cipher text comes from calling EncryptUtil directly in
// the test process, so the tool is compared with the game's own code and not with stored strings.
// The environment variable OVANTIS_PROTO must hold the path of the program before the tests start.
extern char** environ;

namespace {

using namespace std::string_literals;

// The status stays -1 unless the program exits by itself, so a run ended by a signal matches
// neither 0 nor 2.
struct Result {
    int status = -1;
    std::string out, err;
};

// A scratch file of this test process in the temporary folder (named by the process, so that
// two runs at once do not share it); the caller removes it.
std::string scratch(const std::string& name) {
    return ::testing::TempDir() + "ovantis_proto_" + std::to_string(::getpid()) + "_" + name;
}

// Binary mode keeps the bytes as written, including any carriage return. A file that cannot be
// opened reads as an empty string.
std::string slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs the tool with the arguments, the text on standard input and extra environment entries.
Result runTool(const std::vector<std::string>& args, const std::string& stdinText = "",
               const std::vector<std::string>& extraEnv = {}) {
    const char* tool = std::getenv("OVANTIS_PROTO");
    EXPECT_NE(tool, nullptr) << "OVANTIS_PROTO names the program under test";
    if (!tool) return {};
    const std::string inPath = scratch("in"), outPath = scratch("out"), errPath = scratch("err");
    std::ofstream(inPath, std::ios::binary) << stdinText;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv{const_cast<char*>(tool)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("OVANTIS_CIPHER_", 0) != 0) envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    Result result;
    pid_t pid;
    EXPECT_EQ(posix_spawn(&pid, tool, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    for (const std::string* path : {&inPath, &outPath, &errPath}) std::remove(path->c_str());
    return result;
}

// Builds the value that the open command undoes: base64 first, then the cipher.
std::string envelope(const std::string& payload) {
    return EncryptUtil::Encrypt(EncryptUtil::base64_encode(payload));
}

TEST(ProtoTool, CommandsPrintTheResultAlone) {
    const std::string hex = EncryptUtil::Encrypt("1::2");
    const std::string value = envelope("Nefer::::1.33.1.2");
    struct Case {
        std::vector<std::string> args;
        std::string stdinText;
        std::string out;
    } cases[] = {
        {{"encrypt", "1::2"}, "", hex + "\n"},
        {{"encrypt", "-"}, "1::2\n", hex + "\n"},
        {{"decrypt", hex}, "", "1::2\n"},
        {{"decrypt", "--", "-"}, hex + "\r\n", "1::2\n"},
        {{"envelope", "Ne fer:: ::1.33.1.2"}, "", value + "\n"},
        {{"open", value}, "", "Nefer::::1.33.1.2\nNefer\n\n1.33.1.2\n"},
        {{"open", "https://game.example/Ovantis/user_new/loginUser?loginInfo=" + value},
         "",
         "Nefer::::1.33.1.2\nNefer\n\n1.33.1.2\n"},
        {{"open", "-"}, "tokenInfo=" + value + "\n", "Nefer::::1.33.1.2\nNefer\n\n1.33.1.2\n"},
        {{"open", "/Ovantis/user_new/setPaylog?data=google::0::x::1&receipt=" + envelope("d::s")},
         "",
         "d::s\nd\ns\n"},
        {{"base64", "abc"}, "", "YWJj\n"},
        {{"base64", "--decode", "YWI="}, "", "ab\n"},
        {{"urlencode", "a b&c~/"}, "", "a+b%26c~%2f\n"},
        {{"urlencode", "--", "--help"}, "", "--help\n"},
    };
    for (const Case& c : cases) {
        Result r = runTool(c.args, c.stdinText);
        EXPECT_EQ(r.status, 0) << c.args[0] << " " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.err, "");
    }
}

// Covers both spellings, "--key value" and "--chain=value", and options before and after the
// command. The last run takes its key from the environment and its chain from the option.
TEST(ProtoTool, CipherSettingsFromOptionsAndEnvironment) {
    const CipherSettings other{"0123456789abcdef", "fedcba9876543210"};
    const std::string expected = EncryptUtil::Encrypt("x", other) + "\n";
    EXPECT_EQ(runTool({"--key", other.key, "--chain=" + other.chain, "encrypt", "x"}).out,
              expected);
    EXPECT_EQ(runTool({"encrypt", "x"}, "",
                      {"OVANTIS_CIPHER_KEY=" + other.key, "OVANTIS_CIPHER_CHAIN=" + other.chain})
                  .out,
              expected);
    // The option wins over the environment.
    EXPECT_EQ(runTool({"encrypt", "--chain", other.chain, "x"}, "",
                      {"OVANTIS_CIPHER_KEY=" + other.key, "OVANTIS_CIPHER_CHAIN=zzzzzzzzzzzzzzzz"})
                  .out,
              expected);
}

TEST(ProtoTool, BadInputGivesOneLineAndStatusTwo) {
    const std::string hex = EncryptUtil::Encrypt("1::2");
    std::string lower = hex;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Cutting the hex to 31 digits leaves an odd count, which cannot form whole bytes. The "a\0b"
    // row uses the s suffix to keep the zero byte, and goes through standard input because an
    // argument ends at its first zero.
    struct Case {
        std::vector<std::string> args;
        std::string stdinText;
    } cases[] = {
        {{"decrypt", "zz"}, ""},
        {{"decrypt", hex.substr(0, 31)}, ""},
        {{"decrypt", lower}, ""},
        {{"decrypt", ""}, ""},
        {{"open", "https://game.example/Ovantis/user_new/loginUser?loginInfo=nothing"}, ""},
        {{"open", "plain words"}, ""},
        {{"open", EncryptUtil::Encrypt("not*base64!")}, ""},
        {{"packet"}, "<html><body>502 Bad Gateway</body></html>"},
        {{"packet", "/nonexistent/answer.json"}, ""},
        {{"encrypt"}, ""},
        {{"encrypt", "a", "b"}, ""},
        {{"encrypt", "-"}, "a\0b"s},
        {{"base64", "-d", "YW*J"}, ""},
        {{"frobnicate", "x"}, ""},
        {{}, ""},
        {{"encrypt", "--verbose", "x"}, ""},
        {{"encrypt", "--key", "short", "x"}, ""},
        {{"encrypt", "x", "--key"}, ""},
        {{"urlencode", "-d", "x"}, ""},
    };
    for (const Case& c : cases) {
        Result r = runTool(c.args, c.stdinText);
        std::string shown = c.args.empty() ? "(none)" : c.args[0] + " " + c.args.back();
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        // Stops the test here on empty output, since size() - 1 below would wrap around.
        ASSERT_FALSE(r.err.empty()) << shown;
        // The first newline must also be the last character, which proves there is exactly one
        // line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << ": " << r.err;
        EXPECT_EQ(r.err.rfind("ovantis-proto: ", 0), 0u) << r.err;
    }
}

TEST(ProtoTool, HelpForEachCommand) {
    for (std::string command :
         {"encrypt", "decrypt", "envelope", "open", "packet", "base64", "urlencode"}) {
        Result r = runTool({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("usage: ovantis-proto " + command, 0), 0u) << r.out;
    }
    Result general = runTool({"--help"});
    EXPECT_EQ(general.status, 0);
    EXPECT_NE(general.out.find("OVANTIS_CIPHER_KEY"), std::string::npos);
    EXPECT_EQ(general.out.find(CipherSettings().key), std::string::npos) << "the key is not shown";
}

TEST(ProtoTool, PacketPrintsWhatTheGameReads) {
    const std::string answer = R"({"result_packet":{"status":0,"message":"ok"},
        "user_packet":{"coins":"12abc","bonus_date":"90","new_game":"ON"},
        "promotion_packet2":{"promotion_game_id":"66","picture":"p2"},
        "promotion_packet":{"picture":"p1"},
        "event_notice":{"button_position":[{"x":1.5}]},
        "maintain_notice":{"notice":"Back soon"},
        "collection_packet":[[1,0],3]})";
    Result r = runTool({"packet"}, answer);
    ASSERT_EQ(r.status, 0) << r.err;
    ResponsePacket* printed = ResponsePacket::create(r.out);
    EXPECT_NE(printed, nullptr) << "the output is JSON";
    engine::AutoreleasePool::current().clear();
    const char* pieces[] = {"\"status\": 0,",
                            "\"message\": \"ok\"",
                            "\"coins\": 12,",
                            "\"bonus_date\": 90.0",
                            "\"new_game\": true",
                            "\"config_packet\": null",
                            "\"maintain_notice\": \"Back soon\"",
                            "\"promotion_game_id\": \"B\"",
                            "\"x\": 1.5",
                            "\"y\": 0.0",
                            "\"round_packet\": null",
                            "\"rank_packet\": []"};
    for (const char* piece : pieces)
        EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
    // Promotions in key order, collections as flags.
    EXPECT_LT(r.out.find("\"p1\""), r.out.find("\"p2\""));
    EXPECT_NE(r.out.find("[\n      true,\n      false\n    ],\n    []"), std::string::npos)
        << r.out;

    // From a file, and an answer without result_packet.
    const std::string path = scratch("answer.json");
    std::ofstream(path) << R"({"user_packet":{"coins":"5"}})";
    Result fromFile = runTool({"packet", path});
    std::remove(path.c_str());
    EXPECT_EQ(fromFile.status, 0);
    EXPECT_NE(fromFile.out.find("\"status\": -1"), std::string::npos);
    EXPECT_NE(fromFile.out.find("\"user_packet\": null"), std::string::npos);
}

}  // namespace
