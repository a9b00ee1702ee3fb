// The real ovantis-server as an operator meets it, on SQLite: a start that cannot work ends at
// once with a clear message instead of saying it listens, and /health tells when writes fail.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "server/Settings.h"
#include "server/http/Envelope.h"
#include "server/storage/Store.h"
#include "server/test/TestDatabase.h"
#include "tests/server/ServerProcess.h"

namespace {

using server::testing::readFile;
using server::testing::reap;
using server::testing::spawn;
using server::testing::TestDatabase;

class ServerOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Sqlite);
        dir_ = db_->dir();
        portFile_ = dir_ / "port";
    }

    // The settings file: test mode, a free port, the port file, and `extra` lines after them.
    void writeSettings(const std::string& extra = "") {
        std::ofstream(dir_ / "settings.ini")
            << "[server]\ntest_mode = true\nport = 0\nport_file = " << portFile_.string() << "\n"
            << extra;
    }

    std::vector<std::string> args() const {
        return {OVANTIS_SERVER_BIN, "--config",    (dir_ / "settings.ini").string(),
                "--data",           dir_.string(), "--database",
                db_->url()};
    }

    struct Ended {
        int code;
        std::string out, err;
    };

    // Starts the server and waits for it to end by itself (-2: it had to be killed).
    Ended run() {
        pid_t pid = spawn(args(), dir_ / "server.out", dir_ / "server.err");
        EXPECT_GT(pid, 0);
        int code = pid > 0 ? reap(pid, 10) : -3;
        return {code, readFile(dir_ / "server.out"), readFile(dir_ / "server.err")};
    }

    // Starts the server with its files limited to `bytes` (the soft limit only, so the test may
    // lift it again) and SIGXFSZ ignored, so a write past the limit fails with EFBIG.
    pid_t spawnWithFileLimit(rlim_t bytes) {
        auto a = args();
        std::vector<char*> argv;
        for (auto& x : a) argv.push_back(x.data());
        argv.push_back(nullptr);
        std::string out = (dir_ / "server.out").string(), err = (dir_ / "server.err").string();
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        pid_t pid = fork();
        if (pid == 0) {
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
            signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &limit);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    // Kills a server that a failed assertion left running.
    struct Stopper {
        pid_t pid;
        ~Stopper() {
            if (pid > 0) reap(pid, 0);
        }
    };

    // Waits until the server has written its port file; 0 when it ended or took too long.
    int waitForPort(pid_t pid) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            std::string text = readFile(portFile_);
            if (!text.empty() && text.back() == '\n') return std::stoi(text);
            if (waitpid(pid, nullptr, WNOHANG) == pid) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

    std::unique_ptr<TestDatabase> db_;
    std::filesystem::path dir_;
    std::filesystem::path portFile_;
};

TEST_F(ServerOperationsTest, APortFileThatCannotBeWrittenStopsTheStart) {
    portFile_ = dir_ / "no-such-folder" / "port";
    writeSettings();
    Ended e = run();
    EXPECT_EQ(e.code, 1) << e.out << e.err;
    EXPECT_NE(e.err.find("cannot write the port file " + portFile_.string()), std::string::npos)
        << e.err;
    EXPECT_EQ(e.out.find("listening"), std::string::npos) << e.out;
}

// An empty social secret would turn social sign-in off without a word; the published sandbox
// secret and store key are fine for development only, and the server says so when it starts.
TEST_F(ServerOperationsTest, AnEmptySocialSecretStopsTheStartAndSandboxDefaultsAreWarnedAbout) {
    writeSettings("[sandbox]\nsocial_secret = \"\"\n");
    Ended e = run();
    EXPECT_EQ(e.code, 2) << e.out << e.err;
    EXPECT_NE(e.err.find("sandbox.social_secret must not be empty"), std::string::npos) << e.err;

    writeSettings();
    pid_t pid = spawn(args(), dir_ / "server.out", dir_ / "server.err");
    ASSERT_GT(pid, 0);
    Stopper stopper{pid};
    ASSERT_GT(waitForPort(pid), 0) << readFile(dir_ / "server.err");
    stopper.pid = -1;
    kill(pid, SIGTERM);
    EXPECT_EQ(reap(pid, 10), 0);
    std::string err = readFile(dir_ / "server.err");
    EXPECT_NE(err.find("ovantis-server: warning: sandbox.social_secret is the documented sandbox "
                       "default"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("ovantis-server: warning: sandbox.store_public_key_file is not set"),
              std::string::npos)
        << err;
}

// The event's buttons sell through the store: a button whose product the store does not sell
// stops the start, naming the file and the product; once the catalogue file lists it, it starts.
TEST_F(ServerOperationsTest, AnEventButtonOutsideTheCatalogueStopsTheStart) {
    const std::string product = "com.corvane.ovantis.iap.event_spring";
    const auto events = dir_ / "events.json";
    std::ofstream(events) << R"({"event": {"id": 3, "buttons": [{"product_id": ")" << product
                          << R"(", "x": 1, "y": 2, "name": "btn_event_buy.png"}]}})";
    writeSettings();
    Ended e = run();
    EXPECT_EQ(e.code, 1) << e.out << e.err;
    EXPECT_NE(e.err.find("ovantis-server: notices.events_file " + events.string() +
                         ": the event button's product \"" + product +
                         "\" is not a store product of the catalogue"),
              std::string::npos)
        << e.err;
    EXPECT_EQ(e.out.find("listening"), std::string::npos) << e.out;

    std::ofstream(dir_ / "catalogue.json")
        << R"({"products": [{"id": ")" << product << R"(", "chips": 30}]})";
    writeSettings("[sandbox]\ncatalogue_file = " + (dir_ / "catalogue.json").string() + "\n");
    pid_t pid = spawn(args(), dir_ / "server.out", dir_ / "server.err");
    ASSERT_GT(pid, 0);
    Stopper stopper{pid};
    EXPECT_GT(waitForPort(pid), 0) << readFile(dir_ / "server.err");
    stopper.pid = -1;
    kill(pid, SIGTERM);
    EXPECT_EQ(reap(pid, 10), 0);
}

// A damaged file would start, answer /health as up and fail every write: the start-up's quick
// check refuses it.
TEST_F(ServerOperationsTest, ADamagedSqliteFileIsRefusedAtStart) {
    std::string path = db_->url().substr(std::string("sqlite:").size());
    {
        std::string error;
        auto store = server::Store::open(db_->url(), 2, 1000, error);
        ASSERT_TRUE(store) << error;
    }
    int64_t page = 0, pageSize = 0;
    {
        auto c = server::openSqlite(path, 1000);
        c->script("PRAGMA wal_checkpoint(TRUNCATE)");
        page =
            std::stoll(*c->query("SELECT rootpage FROM sqlite_master WHERE name = 'accounts'", {})
                            .at(0)
                            .at(0));
        pageSize = std::stoll(*c->query("PRAGMA page_size", {}).at(0).at(0));
    }
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp((page - 1) * pageSize);
        std::string junk(static_cast<size_t>(pageSize), '\xA5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
        ASSERT_TRUE(f.good());
    }
    writeSettings();
    Ended e = run();
    EXPECT_EQ(e.code, 1) << e.out << e.err;
    EXPECT_NE(e.err.find("is damaged"), std::string::npos) << e.err;
    EXPECT_EQ(e.out.find("listening"), std::string::npos) << e.out;
}

// A full disk: the server's files may not grow past a limit (the signal for a file that would
// grow is ignored, so the write fails as on a full disk). Reads still work; /health must say the
// database is not up while writes fail, and up again once they work.
TEST_F(ServerOperationsTest, HealthReportsWritesThatFailAndTheirReturn) {
    {
        std::string error;
        ASSERT_TRUE(server::Store::open(db_->url(), 2, 1000, error)) << error;
    }
    writeSettings("log_requests = false\n");
    pid_t pid = spawnWithFileLimit(48 * 1024);
    ASSERT_GT(pid, 0);
    Stopper stopper{pid};
    int port = waitForPort(pid);
    ASSERT_GT(port, 0) << readFile(dir_ / "server.err");
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(10, 0);
    auto health = [&] {
        auto r = http.Get("/Ovantis/health");
        return r ? std::pair{r->status, r->body} : std::pair{0, std::string()};
    };
    EXPECT_EQ(health().first, 200);

    server::CipherKeys keys{server::Settings().cipherKey, server::Settings().chainBlock};
    auto signIn = [&](int n) {
        std::string payload = "disk-" + std::to_string(n) +
                              "::Pixel7::14::en::com.corvane.Ovantis::1.33.1.2::::info::";
        auto r = http.Get("/Ovantis/user_new/loginUser?loginInfo=" +
                          server::sealEnvelope(payload, keys));
        return r ? r->body : std::string();
    };
    int failedAt = -1;
    for (int n = 0; n < 200 && failedAt < 0; ++n) {
        if (signIn(n).find("\"status\":9") != std::string::npos) failedAt = n;
    }
    ASSERT_GE(failedAt, 0) << "no write failed under the limit";
    auto [status, body] = health();
    EXPECT_EQ(status, 503) << body << readFile(dir_ / "server.err");
    EXPECT_NE(body.find("\"database_up\":true"), std::string::npos) << body;
    EXPECT_NE(body.find("\"writes_ok\":false"), std::string::npos) << body;

    // Space again: the health check's own write finds that writes work.
    rlimit limit{};
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, nullptr, &limit), 0);
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
    std::tie(status, body) = health();
    EXPECT_EQ(status, 200) << body;
    EXPECT_NE(body.find("\"writes_ok\":true"), std::string::npos) << body;
    EXPECT_NE(signIn(1000).find("\"status\":0"), std::string::npos);
    stopper.pid = -1;
    kill(pid, SIGTERM);
    EXPECT_EQ(reap(pid, 10), 0) << readFile(dir_ / "server.err");
}

}  // namespace
