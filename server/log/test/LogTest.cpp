// The log on real files: lines written by many threads at once arrive whole, an error text of
// several lines is one line, a flood of errors is bounded and says what it dropped, the file
// rotates by size; and a real server's line for a request that failed inside its route (status
// 9) names the player the request named.
#include "server/log/Log.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "server/codec/Envelope.h"
#include "server/http/HttpServer.h"
#include "server/test/TestDatabase.h"

namespace server {
namespace {

using testing::TestDatabase;

// Reads the file as it stands, so callers flush the log first. A file that cannot be read gives an
// empty list, not an error, which is why the tests also check counts or emptiness.
std::vector<std::string> lines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Every file line starts with its UTC time.
const std::string kStamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z )";

class LogFileTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return db_.dir() / "server.log"; }
    // Leaves the size limit at its default of 100 MiB, so the small files here never rotate and
    // one file holds every line; the rotation test lowers the limit itself.
    LogSettings settings(int errorsPerSecond) const {
        LogSettings s;
        s.file = file().string();
        s.errorLinesPerSecond = errorsPerSecond;
        return s;
    }
    TestDatabase db_{TestDatabase::Kind::Sqlite};  // only for its fresh folder
};

TEST_F(LogFileTest, ManyThreadsWriteOnlyWholeLinesAndErrorsStayOnOneLine) {
    Log log;
    // The limit is far above the 4000 errors sent, so none is dropped and the exact counts at the
    // end hold.
    ASSERT_EQ(log.open(settings(1000000)), "");
    const int kThreads = 8, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it while the thread
        // runs; the log is shared by reference, which is the point of the test.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // The user number differs for each line: thread 3 at step 42 writes user=300042.
                log.request("GET", "/Ovantis/user_new/finishGame", 200, 0, 0.25, t * 100000 + i);
                log.error("request " + std::to_string(t) + "-" + std::to_string(i) +
                          " failed: PostgreSQL 08006: server closed the connection\n\tThis "
                          "probably means the server terminated abnormally\r\n");
            }
        });
    }
    for (auto& th : threads) th.join();
    log.flush();
    // Both patterns must match a whole line, so two lines run together or one cut short fit
    // neither and are reported below.
    const std::regex request(kStamp + R"(GET /Ovantis/user_new/finishGame 200 0 0\.25ms user=\d+)");
    const std::regex error(kStamp +
                           R"(ovantis-server: request \d+-\d+ failed: PostgreSQL 08006: server )"
                           R"(closed the connection \| This probably means the server )"
                           R"(terminated abnormally)");
    int requests = 0, errors = 0;
    for (const auto& l : lines(file())) {
        if (std::regex_match(l, request)) {
            ++requests;
        } else if (std::regex_match(l, error)) {
            ++errors;
        } else {
            ADD_FAILURE() << "a torn or unexpected line: " << l;
        }
    }
    EXPECT_EQ(requests, kThreads * kEach);
    EXPECT_EQ(errors, kThreads * kEach);
}

TEST(LogLine, TextsAreFoldedIntoOneLine) {
    // The third case traced: at \r the fold also skips \n and the tab and adds one " | "; the two
    // breaks before "last" again give a single " | "; the final break has no text after it and
    // adds nothing. In the fifth, only the control byte becomes "?", while the printable "[31m"
    // stays.
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"plain", "plain"},
        {"first\nsecond", "first | second"},
        {"first\r\n\tindented\n\nlast\n", "first | indented | last"},
        {"trailing\n\n", "trailing"},
        {"bell\a and escape\x1b[31m", "bell? and escape?[31m"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Log::oneLine(c.text), c.line) << c.text;
}

// A flood of refused requests and errors writes at most the limit each second; everything it
// drops is counted in a line of its own, so what was written and what was dropped add up.
TEST_F(LogFileTest, AFloodOfErrorsIsBoundedAndSaysWhatItDropped) {
    Log log;
    const int kLimit = 20, kFlood = 20000;
    ASSERT_EQ(log.open(settings(kLimit)), "");
    auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < kFlood; ++i) {
        // Odd steps send a refused request and even steps an error, so both kinds draw on the same
        // window of 20 lines.
        if (i % 2) {
            log.request("-", "-", 400, -1, 0.05, 0);
        } else {
            log.error("a connection failed: bad framing");
        }
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    log.request("GET", "/Ovantis/health", 200, -1, 0.1, 0);  // never limited
    // Writes the count of the last window, which no later error would roll over, and resets it, so
    // the flush in the destructor does not report it again.
    log.flush();
    // The open tail accepts both wordings: the one written when a window rolls over, which gives
    // the seconds, and the shorter one from flush().
    const std::regex dropped(kStamp + R"(ovantis-server: (\d+) error lines dropped.*)");
    int written = 0, healthy = 0;
    long long droppedCount = 0;
    for (const auto& l : lines(file())) {
        std::smatch m;
        if (std::regex_match(l, m, dropped)) {
            droppedCount += std::stoll(m[1]);
        } else if (l.find("/Ovantis/health 200") != std::string::npos) {
            ++healthy;
        } else {
            ++written;
        }
    }
    EXPECT_EQ(healthy, 1);
    EXPECT_EQ(written + droppedCount, kFlood);
    // One window per started second of the flood (and one more for the second it ends in).
    EXPECT_LE(written, kLimit * (static_cast<int>(seconds) + 2)) << seconds << " s";
    EXPECT_GT(droppedCount, 0);
}

TEST_F(LogFileTest, TheFileRotatesBySizeAndKeepsTheSetNumberOfFiles) {
    Log log;
    LogSettings s = settings(1000000);
    // Each line takes over 80 bytes, so 6000 of them come to nearly 500 KB, well past the 196608
    // bytes that three files can hold; the oldest rotated file has to be discarded.
    s.maxBytes = 65536;
    s.files = 2;
    ASSERT_EQ(log.open(s), "");
    for (int i = 0; i < 6000; ++i)
        log.request("GET", "/Ovantis/user_new/getGameInfo", 200, 0, 1.5, i);
    log.flush();
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(db_.dir())) {
        // Keeps only names that begin with "server", since the test database's folder may hold
        // other files.
        if (e.path().filename().string().rfind("server", 0) != 0) continue;
        ++files;
        EXPECT_LE(e.file_size(), s.maxBytes) << e.path();
    }
    EXPECT_EQ(files, 3) << "the current file and two rotated ones";
    // The newest line must be in the current file, not in a rotated one.
    auto last = lines(file());
    ASSERT_FALSE(last.empty());
    EXPECT_NE(last.back().find("user=5999"), std::string::npos) << last.back();
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedIsSaid) {
    Log log;
    LogSettings s = settings(10);
    s.file = (db_.dir() / "no-such-folder" / "sub" / "x.log").string();
    std::filesystem::create_directories(db_.dir() / "no-such-folder");
    // A plain file stands where the log's folder should be. A folder that is merely missing would
    // not do, because spdlog creates missing folders.
    std::ofstream(db_.dir() / "no-such-folder" / "sub") << "a file, not a folder";
    std::string said = log.open(s);
    EXPECT_NE(said.find("cannot open the log file " + s.file), std::string::npos) << said;
}

// A real SQLite connection whose ledger appends fail with a text of several lines, as a
// PostgreSQL error can.
class FailingLedger : public Connection {
public:
    // Owns the real connection but only refers to the switch, so the switch must outlive every
    // connection.
    FailingLedger(std::unique_ptr<Connection> c, std::atomic<bool>& armed)
        : c_(std::move(c)), armed_(armed) {}
    Dialect dialect() const override { return c_->dialect(); }
    std::vector<SqlRow> query(const std::string& sql,
                              const std::vector<SqlValue>& params) override {
        return c_->query(sql, params);
    }
    int64_t execute(const std::string& sql, const std::vector<SqlValue>& params) override {
        // Only ledger inserts fail, and only while armed. Everything else, rollback included,
        // reaches the real connection, so its transaction state stays true.
        if (armed_ && sql.find("INSERT INTO ledger") != std::string::npos)
            throw DbError("the ledger refused the row\nDETAIL:  scripted\n", false);
        return c_->execute(sql, params);
    }
    void script(const std::string& sql) override { c_->script(sql); }
    void begin() override { c_->begin(); }
    void beginRead() override { c_->beginRead(); }
    void commit() override { c_->commit(); }
    void rollback() override { c_->rollback(); }
    bool usable() const override { return c_->usable(); }
    bool inTransaction() const override { return c_->inTransaction(); }

private:
    std::unique_ptr<Connection> c_;
    std::atomic<bool>& armed_;
};

TEST_F(LogFileTest, AnInternalErrorLogsThePlayerTheRequestNamedAndOneErrorLine) {
    ASSERT_EQ(Log::process().open(settings(1000)), "");
    // Puts the process's log back on stderr however the test ends, a failed ASSERT included;
    // otherwise later tests would write to this test's file.
    struct Restore {
        ~Restore() { Log::process().open(LogSettings{}); }
    } restore;
    // Declared before the store so that it is destroyed after the connections that refer to it.
    std::atomic<bool> armed{false};
    std::string error;
    auto store = Store::open("sqlite:" + (db_.dir() / "ovantis.db").string(), 2, 5000, error,
                             [&](std::unique_ptr<Connection> c) {
                                 return std::make_unique<FailingLedger>(std::move(c), armed);
                             });
    ASSERT_TRUE(store) << error;
    Settings settings;
    settings.dataDir = db_.dir().string();
    // Port 0 lets the system choose a free port, which bind() returns.
    settings.port = 0;
    settings.threads = 1;
    Router router(
        settings, *store, [] { return int64_t(1'700'000'000); }, "http://127.0.0.1:1/Ovantis");
    HttpServer http(settings, router);
    int port = http.bind();
    ASSERT_GT(port, 0);
    std::thread serving([&] { http.run(); });
    CipherKeys keys{settings.cipherKey, settings.chainBlock};
    httplib::Client c("127.0.0.1", port);
    auto r =
        c.Get("/Ovantis/user_new/loginUser?loginInfo=" +
              sealEnvelope("dev-9::Pixel7::14::en::com.corvane.Ovantis::1.33.1.2::::info::", keys));
    ASSERT_TRUE(r);
    size_t at = r->body.find("\"user_id\":\"");
    ASSERT_NE(at, std::string::npos) << r->body;
    // 11 is the length of "user_id":" with its quotes and colon; atoi stops at the quote after the
    // digits.
    int uid = std::atoi(r->body.c_str() + at + 11);
    // Armed only after the login, so creating the player cannot hit the scripted failure.
    armed = true;
    r = c.Get("/Ovantis/user_new/resetBonusTime?resetInfo=" +
              sealEnvelope(std::to_string(uid), keys));
    ASSERT_TRUE(r);
    EXPECT_NE(r->body.find("\"status\":9"), std::string::npos) << r->body;
    http.stop();
    // Once the serving thread has ended, the file can be read without racing the server's writes.
    serving.join();
    Log::process().flush();

    auto all = lines(file());
    bool requestLine = false, errorLine = false;
    for (const auto& l : all) {
        // The HTTP status is 200 although the result is 9, so the log has to judge failure by the
        // result as well as by the status.
        if (l.find("GET /Ovantis/user_new/resetBonusTime 200 9 ") != std::string::npos) {
            requestLine = true;
            EXPECT_NE(l.find(" user=" + std::to_string(uid)), std::string::npos) << l;
        }
        if (l.find("failed: ") != std::string::npos) {
            errorLine = true;
            EXPECT_NE(l.find("/user_new/resetBonusTime failed: the ledger refused the row | "
                             "DETAIL:  scripted"),
                      std::string::npos)
                << l;
        }
    }
    EXPECT_TRUE(requestLine) << "no line for the failed request";
    EXPECT_TRUE(errorLine) << "no line for its error";
    // A line break left inside the error text would start a line without a time, and this would
    // catch it.
    for (const auto& l : all) EXPECT_TRUE(std::regex_search(l, std::regex("^" + kStamp))) << l;
}

}  // namespace
}  // namespace server
