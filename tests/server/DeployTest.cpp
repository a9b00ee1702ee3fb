// The loopback deployment of scripts/deploy-local as an operator runs it: two servers behind
// nginx over one PostgreSQL cluster, started by one command that prints the players' URL; players
// sign in through nginx and reach both servers and the one database; one command stops it all.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "server/Settings.h"
#include "server/codec/Envelope.h"

namespace {

// Runs a command; returns its exit code and what it printed on stdout.
std::pair<int, std::string> run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {-1, out};
    char buf[4096];
    // The read ends only when every process holding the pipe's write end has closed it, so a
    // server left in the background with this stdout would block the test here.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int status = pclose(p);
    // An exit with code 3 gives 3; a command ended by a signal has no exit code and gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Value of one sample on a metrics page, 0 when the series is absent. The newline before and the
// space after make the match cover a whole series at a line start, so the labels must be written
// in the page's own order.
double sampleValue(const std::string& page, const std::string& series) {
    std::string want = series + " ";
    size_t at = page.find("\n" + want);
    return at == std::string::npos ? 0 : std::stod(page.substr(at + 1 + want.size()));
}

// One row of the deployment's "servers" file, in the order the test extracts it: name, port,
// metrics port, pid.
struct Server {
    std::string name;
    int port = 0, metricsPort = 0;
    pid_t pid = 0;
};

// Gives each test its own deployment folder and stops the deployment even when a failed ASSERT
// leaves the test body early.
class DeployTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("ovantis_deploy_" + std::to_string(getpid()) + "_" + std::to_string(rd() % 100000));
    }
    void TearDown() override {
        if (started_) run(script() + " stop " + dir_.string() + " > /dev/null 2>&1");
        std::filesystem::remove_all(dir_);
    }
    std::string script() const {
        return "OVANTIS_SERVER_BIN=" OVANTIS_SERVER_BIN " " OVANTIS_SOURCE_DIR
               "/scripts/deploy-local";
    }

    std::filesystem::path dir_;
    bool started_ = false;
};

TEST_F(DeployTest, TwoServersBehindNginxServePlayersAndStopCleanly) {
    // The error file lies beside the folder, not in it: the shell opens it before the script runs,
    // when the folder does not exist yet.
    auto [code, out] =
        run(script() + " start " + dir_.string() + " 2> " + (dir_.string() + ".err"));
    // Set before the exit code is checked, so that TearDown also stops a start that failed
    // halfway.
    started_ = true;
    std::string err;
    {
        std::ifstream in(dir_.string() + ".err");
        std::stringstream ss;
        ss << in.rdbuf();
        err = ss.str();
        std::filesystem::remove(dir_.string() + ".err");
    }
    ASSERT_EQ(code, 0) << out << err;
    // One line: the players' URL.
    const std::string prefix = "http://127.0.0.1:";
    // Must be fatal: it proves the output has at least the prefix's 17 characters, without which
    // the size minus 9 below could wrap around.
    ASSERT_EQ(out.compare(0, prefix.size(), prefix), 0) << out;
    ASSERT_EQ(out.substr(out.size() - 9), "/Ovantis\n") << out;
    int front = std::stoi(out.substr(prefix.size()));

    std::vector<Server> servers;
    std::ifstream list(dir_ / "servers");
    for (Server s; list >> s.name >> s.port >> s.metricsPort >> s.pid;) servers.push_back(s);
    ASSERT_EQ(servers.size(), 2u);

    server::Settings defaults;
    server::CipherKeys keys{defaults.cipherKey, defaults.chainBlock};
    // Signs a device in through nginx and returns its user id, or 0 on failure. ASSERT cannot be
    // used in a lambda that returns a value, hence EXPECT and the explicit null check.
    auto signIn = [&](const std::string& device) {
        httplib::Client c("127.0.0.1", front);
        auto r =
            c.Get("/Ovantis/user_new/loginUser?loginInfo=" +
                  server::sealEnvelope(
                      device + "::Pixel7::14::en::com.corvane.Ovantis::1.33.1.2::::info::", keys));
        EXPECT_TRUE(r && r->status == 200);
        if (!r) return 0;
        EXPECT_NE(r->body.find("\"status\":0"), std::string::npos) << r->body;
        size_t at = r->body.find("\"user_id\":\"");
        return at == std::string::npos ? 0 : std::atoi(r->body.c_str() + at + 11);
    };
    // The same device through either server finds the one account of the shared database.
    const int kSignIns = 6;
    int first = signIn("deploy-device");
    EXPECT_GT(first, 0);
    for (int i = 1; i < kSignIns; ++i) EXPECT_EQ(signIn("deploy-device"), first);

    double total = 0;
    for (const auto& s : servers) {
        httplib::Client c("127.0.0.1", s.metricsPort);
        auto r = c.Get("/metrics");
        ASSERT_TRUE(r && r->status == 200) << s.name;
        double n = sampleValue(r->body,
                               "ovantis_requests_total{route=\"/Ovantis/user_new/"
                               "loginUser\",status=\"200\",result=\"0\"}");
        // Both servers must have a share and the shares must add up to the six sign-ins: 4 and 2
        // pass, 6 and 0 fail here.
        EXPECT_GT(n, 0) << s.name << " served no sign-in: nginx did not spread the players";
        total += n;
        // The players' port of each server never serves the metrics.
        httplib::Client players("127.0.0.1", s.port);
        auto p = players.Get("/metrics");
        // An answer is required first, so that a refused connection does not pass for a 404.
        ASSERT_TRUE(p);
        EXPECT_EQ(p->status, 404);
    }
    EXPECT_EQ(total, kSignIns);
    // nginx's access log shows paths, never the enveloped values.
    std::ifstream access(dir_ / "nginx-access.log");
    std::stringstream accessLog;
    accessLog << access.rdbuf();
    // Shows that the sign-ins were logged at all; an empty log would pass the next check.
    EXPECT_NE(accessLog.str().find("/Ovantis/user_new/loginUser"), std::string::npos);
    EXPECT_EQ(accessLog.str().find("loginInfo"), std::string::npos) << accessLog.str();

    auto [stopped, stopOut] = run(script() + " stop " + dir_.string() + " 2>&1");
    started_ = false;
    EXPECT_EQ(stopped, 0) << stopOut;
    // Signal 0 delivers nothing and only asks whether the process exists.
    for (const auto& s : servers) EXPECT_NE(kill(s.pid, 0), 0) << s.name << " still runs";
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pg")) << "the cluster was not stopped";
    EXPECT_FALSE(std::filesystem::exists(dir_ / "nginx.pid")) << "nginx did not stop";
    httplib::Client gone("127.0.0.1", front);
    // The result is false only when no response came; an error status would still count as an
    // answer.
    EXPECT_FALSE(gone.Get("/Ovantis/health")) << "nginx still answers";
}

}  // namespace
