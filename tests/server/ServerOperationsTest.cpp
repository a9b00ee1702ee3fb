// The real ovantis-server as an operator meets it, on SQLite: a start that cannot work ends at
// once with a clear message instead of saying it listens, and /health tells when writes fail.
#include <gtest/gtest.h>
#include <httplib.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "server/Settings.h"
#include "server/codec/Envelope.h"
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
        return {
            OVANTIS_SERVER_BIN, "--config",   (dir_ / "settings.ini").string(),          "--data",
            dir_.string(),      "--database", database_.empty() ? db_->url() : database_};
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

    // Signs a new device in; the answer's body.
    static std::string signIn(httplib::Client& http, const std::string& device) {
        server::CipherKeys keys{server::Settings().cipherKey, server::Settings().chainBlock};
        std::string payload = device + "::Pixel7::14::en::com.corvane.Ovantis::1.33.1.2::::info::";
        auto r = http.Get("/Ovantis/user_new/loginUser?loginInfo=" +
                          server::sealEnvelope(payload, keys));
        return r ? r->body : std::string();
    }
    static std::pair<int, std::string> health(httplib::Client& http) {
        auto r = http.Get("/Ovantis/health");
        return r ? std::pair{r->status, r->body} : std::pair{0, std::string()};
    }

    std::unique_ptr<TestDatabase> db_;
    std::filesystem::path dir_;
    std::filesystem::path portFile_;
    std::string database_;  // empty: the test database
};

// A small filesystem of its own, unmounted at the end.
struct SmallDisk {
    std::filesystem::path at;
    bool mounted = false;
    SmallDisk(std::filesystem::path where, const std::string& size) : at(std::move(where)) {
        std::filesystem::create_directories(at);
        mounted = mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted) umount2(at.c_str(), MNT_DETACH);
    }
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
    writeSettings("log_requests = false\n[database]\nhealth_window_ms = 300\n");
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
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    std::tie(status, body) = health();
    EXPECT_EQ(status, 200) << body;
    EXPECT_NE(body.find("\"writes_ok\":true"), std::string::npos) << body;
    EXPECT_NE(signIn(1000).find("\"status\":0"), std::string::npos);
    stopper.pid = -1;
    kill(pid, SIGTERM);
    EXPECT_EQ(reap(pid, 10), 0) << readFile(dir_ / "server.err");
}

// A full disk, a real one: the database on a small tmpfs that sign-ins fill. Some writes still
// fit (a row updated in place), so /health must not take one that fits for writes that work:
// it answers 503 while sign-ins fail, also when no player writes for a while and it has only its
// own write to go by, and 200 once there is space again.
TEST_F(ServerOperationsTest, HealthStaysUnavailableWhileTheDiskIsFull) {
    SmallDisk disk(dir_ / "disk", "512k");
    if (!disk.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << strerror(errno);
    // Room that the test gives back later.
    std::ofstream(disk.at / "spare", std::ios::binary) << std::string(128 * 1024, 'x');
    database_ = "sqlite:" + (disk.at / "ovantis.db").string();
    writeSettings("log_requests = false\n[database]\nhealth_window_ms = 300\n");
    pid_t pid = spawn(args(), dir_ / "server.out", dir_ / "server.err");
    ASSERT_GT(pid, 0);
    Stopper stopper{pid};
    int port = waitForPort(pid);
    ASSERT_GT(port, 0) << readFile(dir_ / "server.err");
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(10, 0);
    EXPECT_EQ(health(http).first, 200);
    int full = -1;
    for (int n = 0; n < 5000 && full < 0; ++n) {
        if (signIn(http, "full-" + std::to_string(n)).find("\"status\":9") != std::string::npos)
            full = n;
    }
    ASSERT_GE(full, 0) << "the disk never filled";
    for (int check = 0; check < 4; ++check) {
        // The first check follows the players' failure; the others come after the window, when
        // only the check's own write can tell.
        if (check > 0) std::this_thread::sleep_for(std::chrono::milliseconds(350));
        auto [status, body] = health(http);
        EXPECT_EQ(status, 503) << "check " << check << ": " << body;
        EXPECT_NE(signIn(http, "still-full-" + std::to_string(check)).find("\"status\":9"),
                  std::string::npos)
            << "check " << check;
    }
    std::filesystem::remove(disk.at / "spare");
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    auto [status, body] = health(http);
    EXPECT_EQ(status, 200) << body;
    EXPECT_NE(signIn(http, "room-again").find("\"status\":0"), std::string::npos);
    stopper.pid = -1;
    kill(pid, SIGTERM);
    EXPECT_EQ(reap(pid, 10), 0) << readFile(dir_ / "server.err");
}

// Another process holds SQLite's write lock (a backup, a sqlite3 shell): writes wait for it at
// most the busy time-out in all and answer 9, each on its own clock rather than one after the
// other, and once half the route threads wait, further writes answer 9 at once. Meanwhile the
// workers and route threads stay free for the rest, so the health page (503: writes wait), a
// picture and the sign-in of a known player are answered before any waiting write, with more
// writers than workers and than route threads.
TEST_F(ServerOperationsTest, AWriteLockHeldElsewhereHoldsNoWorker) {
    constexpr int kBusyMs = 3000, kWriters = 8;
    writeSettings(
        "threads = 2\nroute_threads = 4\nlog_requests = false\n[database]\n"
        "sqlite_busy_timeout_ms = " +
        std::to_string(kBusyMs) + "\nhealth_lock_wait_ms = 300\nhealth_window_ms = 300\n");
    std::filesystem::create_directories(dir_ / "images");
    std::ofstream(dir_ / "images" / "p.png") << "PNG";
    pid_t pid = spawn(args(), dir_ / "server.out", dir_ / "server.err");
    ASSERT_GT(pid, 0);
    Stopper stopper{pid};
    int port = waitForPort(pid);
    ASSERT_GT(port, 0) << readFile(dir_ / "server.err");
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(30, 0);
    ASSERT_NE(signIn(http, "known").find("\"status\":0"), std::string::npos);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "ovantis.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    using Clock = std::chrono::steady_clock;
    const auto locked = Clock::now();
    std::vector<std::thread> writers;
    std::vector<std::string> written(kWriters);
    std::vector<double> writtenAfter(kWriters);  // seconds since the lock was taken
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(30, 0);
            written[size_t(i)] = signIn(c, "waits-" + std::to_string(i));
            writtenAfter[size_t(i)] = std::chrono::duration<double>(Clock::now() - locked).count();
        });
    }
    // The writers have waited past health_lock_wait_ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    httplib::Client reader("127.0.0.1", port);
    reader.set_read_timeout(30, 0);
    auto [status, body] = health(reader);
    auto picture = reader.Get("/Ovantis/images/p.png");
    std::string known = signIn(reader, "known");
    double readsAfter = std::chrono::duration<double>(Clock::now() - locked).count();
    for (auto& t : writers) t.join();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(status, 503) << body;
    EXPECT_NE(body.find("\"writes_ok\":false"), std::string::npos) << body;
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_NE(known.find("\"status\":0"), std::string::npos) << known;
    // The writes that waited for the lock (the others were turned away at once).
    std::vector<double> waited;
    for (double t : writtenAfter)
        if (t > kBusyMs / 1000.0 * 0.9) waited.push_back(t);
    ASSERT_FALSE(waited.empty()) << "no write waited for the lock";
    EXPECT_LT(waited.size(), size_t(kWriters)) << "every write waited: none left a thread free";
    EXPECT_LT(readsAfter, *std::min_element(waited.begin(), waited.end()))
        << "the health page, the picture and the sign-in waited for a write";
    for (int i = 0; i < kWriters; ++i) {
        EXPECT_NE(written[size_t(i)].find("\"status\":9"), std::string::npos) << written[size_t(i)];
    }
    // The writers waited their own busy time-out, together: not five attempts, not one after the
    // other (a generous bound: the fault took 5 x 3 s for the first and more for the others).
    EXPECT_LT(*std::max_element(writtenAfter.begin(), writtenAfter.end()), kBusyMs / 1000.0 * 2)
        << "writes waited longer than the busy time-out";

    // The lock is free: writes work, and the health page says so after its window.
    EXPECT_NE(signIn(http, "after").find("\"status\":0"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(health(http).first, 200);
    stopper.pid = -1;
    kill(pid, SIGTERM);
    EXPECT_EQ(reap(pid, 10), 0) << readFile(dir_ / "server.err");
}

// A database file the server cannot use stops the start with a message that names the file,
// never a crash, a hang or a server that says it listens: a file that is no SQLite database, one
// cut short, an empty one (SQLite would take it for a new database and start every player
// afresh), and one it cannot write. Root writes a file of mode 0444, so the read-only cases run
// the server as user nobody, make the file immutable or mount it read-only; the last two need
// root and are left out without it.
TEST_F(ServerOperationsTest, ADatabaseFileThatCannotServeStopsTheStartNamingIt) {
    const auto good = dir_ / "good.db";
    {
        std::string error;
        auto store = server::Store::open("sqlite:" + good.string(), 2, 1000, error);
        ASSERT_TRUE(store) << error;
        store->transact([](server::Tx& tx) {
            server::Account a;
            a.userCode = "KQ7TX2ZB";
            tx.createAccount(a);
        });
    }
    {
        auto c = server::openSqlite(good.string(), 1000);
        c->script("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    const auto goodSize = std::filesystem::file_size(good);
    bool root = geteuid() == 0;
    struct Case {
        const char* what;
        std::function<bool(const std::filesystem::path&)> make;  // false: cannot be made here
        const char* says;
        bool asNobody = false;
    };
    auto copyCut = [&](std::uintmax_t size) {
        return [&, size](const std::filesystem::path& db) {
            std::filesystem::copy_file(good, db);
            std::filesystem::resize_file(db, size);
            return true;
        };
    };
    std::vector<std::filesystem::path> mounts;
    const std::vector<Case> cases = {
        {"not a SQLite file",
         [](const std::filesystem::path& db) {
             std::ofstream(db) << std::string(8192, 'x');
             return true;
         },
         "is not a SQLite database"},
        {"a header alone", copyCut(100), "is damaged or truncated"},
        {"cut after two pages", copyCut(8192), "is damaged or truncated"},
        {"cut in half", copyCut(goodSize / 2), "is damaged or truncated"},
        {"an empty file", copyCut(0), "is an empty file"},
        {"mode 0444 for its user",
         [&](const std::filesystem::path& db) {
             std::filesystem::copy_file(good, db);
             std::filesystem::permissions(db, std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::group_read |
                                                  std::filesystem::perms::others_read);
             // The folder is the user's: only the file refuses writes.
             return !root || (chown(db.parent_path().c_str(), 65534, 65534) == 0 &&
                              chown(db.c_str(), 65534, 65534) == 0);
         },
         "cannot be written", root},
        {"an immutable file",
         [&](const std::filesystem::path& db) {
             std::filesystem::copy_file(good, db);
             int fd = open(db.c_str(), O_RDONLY);
             int flags = FS_IMMUTABLE_FL;
             bool ok = fd >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
             if (fd >= 0) close(fd);
             return ok;
         },
         "cannot be written"},
        {"a read-only mount",
         [&](const std::filesystem::path& db) {
             auto source = db.parent_path().string() + "-source";
             std::filesystem::create_directories(source);
             std::filesystem::copy_file(good, std::filesystem::path(source) / db.filename());
             if (mount(source.c_str(), db.parent_path().c_str(), nullptr, MS_BIND, nullptr) != 0)
                 return false;
             mounts.push_back(db.parent_path());
             return mount(nullptr, db.parent_path().c_str(), nullptr,
                          MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
         },
         "cannot be opened"},
    };
    writeSettings();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        auto folder = dir_ / ("case" + std::to_string(i));
        std::filesystem::create_directories(folder);
        auto db = folder / "ovantis.db";
        if (!c.make(db)) {
            std::cerr << "left out here: " << c.what << "\n";
            continue;
        }
        database_ = "sqlite:" + db.string();
        auto a = args();
        std::vector<char*> argv;
        for (auto& x : a) argv.push_back(x.data());
        argv.push_back(nullptr);
        std::string out = (dir_ / "server.out").string(), err = (dir_ / "server.err").string();
        pid_t pid = fork();
        if (pid == 0) {
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
            if (c.asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        int code = reap(pid, 10);
        std::string said = readFile(err);
        EXPECT_EQ(code, 1) << c.what << ": " << said;
        EXPECT_NE(said.find("the SQLite database " + db.string() + " " + c.says), std::string::npos)
            << c.what << ": " << said;
        EXPECT_EQ(readFile(out).find("listening"), std::string::npos) << c.what;
        int fd = open(db.c_str(), O_RDONLY);
        int none = 0;
        if (fd >= 0) {
            ioctl(fd, FS_IOC_SETFLAGS, &none);  // the folder can be removed again
            close(fd);
        }
    }
    for (auto& m : mounts) umount2(m.c_str(), MNT_DETACH);
}

}  // namespace
