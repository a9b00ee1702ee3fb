// The real ovantis-server as an operator meets it, on SQLite: a start that cannot work ends at
// once with a clear message instead of saying it listens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
