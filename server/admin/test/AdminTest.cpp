// The admin commands on a real SQLite file: which account `user show` finds for each way of
// naming it, support ids that are all digits included, what every command refuses, and the
// commands that only read while another process holds the write lock.
#include "server/admin/Admin.h"

#include <gtest/gtest.h>

#include <sstream>

#include "server/storage/Store.h"
#include "server/test/TestDatabase.h"

namespace server {
namespace {

using testing::TestDatabase;

TEST(AdminTest, UserShowTellsUserIdsFromSupportIds) {
    TestDatabase db(TestDatabase::Kind::Sqlite);
    Settings settings;
    settings.databaseUrl = db.url();
    settings.dataDir = db.dir().string();
    int64_t digits = 0, letters = 0;
    {
        std::string error;
        auto store = Store::open(db.url(), 1, 1000, error);
        ASSERT_TRUE(store) << error;
        auto make = [&](const std::string& code) {
            return store->transact([&](Tx& tx) {
                Account a;
                a.userCode = code;
                return tx.createAccount(a);
            });
        };
        digits = make("23456789");  // a support id of digits only
        letters = make("KQ7TX2ZB");
    }
    struct Case {
        std::vector<std::string> args;
        int exit;
        int64_t shown;  // the user id shown, 0: none
    };
    const std::string digitsId = std::to_string(digits), lettersId = std::to_string(letters);
    const std::vector<Case> cases = {
        {{"user", "show", "23456789"}, 2, 0},  // could be either: refused, never guessed
        {{"user", "show", "--code", "23456789"}, 0, digits},
        {{"user", "show", "--id", lettersId}, 0, letters},
        {{"user", "show", "--id", "23456789"}, 1, 0},  // no account has that id
        {{"user", "show", lettersId}, 0, letters},     // a short number is no support id
        {{"user", "show", "KQ7TX2ZB"}, 0, letters},    // letters are no user id
        {{"user", "show", "--code", "KQ7TX2ZB"}, 0, letters},
        {{"user", "show", "--id", "KQ7TX2ZB"}, 2, 0},
        {{"user", "show", "--id"}, 2, 0},
        {{"user", "show", "--code", "ZZZZZZZZ"}, 1, 0},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        std::string what;
        for (const auto& a : c.args) what += a + " ";
        EXPECT_EQ(runAdmin(settings, c.args, out, err), c.exit) << what << err.str();
        std::string shown = c.shown ? "user_id " + std::to_string(c.shown) + "\n" : "";
        EXPECT_EQ(out.str().substr(0, shown.size()), shown) << what << out.str();
        if (!c.shown) {
            EXPECT_EQ(out.str(), "") << what;
        }
    }
    std::ostringstream out, err;
    runAdmin(settings, {"user", "show", "23456789"}, out, err);
    EXPECT_NE(err.str().find("--id or --code"), std::string::npos) << err.str();
}

// One operator's session, in order: every command's refusals (exit 2, nothing written), its
// failures (exit 1) and what it does when it is right, read back through the other commands.
TEST(AdminTest, EveryCommandRefusesWhatItCannotUse) {
    TestDatabase db(TestDatabase::Kind::Sqlite);
    Settings settings;
    settings.databaseUrl = db.url();
    settings.dataDir = db.dir().string();
    int64_t player = 0;
    {
        std::string error;
        auto store = Store::open(db.url(), 1, 1000, error);
        ASSERT_TRUE(store) << error;
        player = store->transact([&](Tx& tx) {
            Account a;
            a.userCode = "KQ7TX2ZB";
            return tx.createAccount(a);
        });
    }
    const std::string id = std::to_string(player);
    struct Step {
        std::vector<std::string> args;
        int exit;
        std::string out;  // what the output starts with
        bool testMode = false;
    };
    const std::vector<Step> steps = {
        {{}, 2, ""},
        {{"frobnicate"}, 2, ""},
        {{"maintenance"}, 2, ""},
        {{"maintenance", "on"}, 2, ""},
        {{"maintenance", "on", ""}, 2, ""},
        {{"maintenance", "on", "back soon", "extra"}, 2, ""},
        {{"maintenance", "off", "now"}, 2, ""},
        {{"maintenance", "sideways"}, 2, ""},
        {{"maintenance", "on", "back soon"}, 0, "maintenance on\n"},
        {{"maintenance", "off"}, 0, "maintenance off\n"},
        {{"version"}, 2, ""},
        {{"version", "1.2", "https://example.com/get", "later"}, 2, ""},
        {{"version", "1.2", "https://example.com/get", "force", "now"}, 2, ""},
        {{"version", "1.2"}, 0, "latest version 1.2\n"},
        {{"version", "1.3", "https://example.com/get", "force"},
         0,
         "latest version 1.3 (forced)\n"},
        {{"version", "clear"}, 0, "latest version cleared\n"},
        {{"user"}, 2, ""},
        {{"user", "show"}, 2, ""},
        {{"user", "list", id}, 2, ""},
        {{"user", "show", "--id", id, "extra"}, 2, ""},
        {{"user", "show", "--name", id}, 2, ""},
        {{"grant"}, 2, ""},
        {{"grant", id}, 2, ""},
        {{"grant", "first", "coins=5"}, 2, ""},
        {{"grant", id, "gold=5"}, 2, ""},
        {{"grant", id, "coins"}, 2, ""},
        {{"grant", id, "coins=five"}, 2, ""},
        {{"grant", id, "coins=5", "chips=x"}, 2, ""},
        {{"grant", "999999", "coins=5"}, 1, ""},
        {{"grant", id, "coins=5", "keys=2", "item_chest=1"}, 0, "granted\n"},
        {{"grant", id, "coins=-6"}, 1, ""},  // below zero: refused whole
        {{"grant", id, "keys=1", "chips=-1"}, 1, ""},
        {{"grant", id, "keys=-3"}, 1, ""},
        {{"grant", id, "item_chest=-2"}, 1, ""},  // one field below zero spoils the grant
        {{"user", "show", "--id", id}, 0, "user_id " + id + "\nuser_code KQ7TX2ZB\n"},
        {{"audit", "now"}, 2, ""},
        {{"audit"}, 0, "audit clean\n"},
        {{"clock", "show"}, 1, ""},  // the clock moves only in test mode
        {{"clock", "advance", "30"}, 1, ""},
        {{"clock"}, 2, "", true},
        {{"clock", "advance"}, 2, "", true},
        {{"clock", "advance", "-1"}, 2, "", true},
        {{"clock", "advance", "soon"}, 2, "", true},
        {{"clock", "show", "now"}, 2, "", true},
        {{"clock", "show"}, 0, "clock offset 0 s\n", true},
        {{"clock", "advance", "30"}, 0, "clock offset 30 s\n", true},
        {{"clock", "advance", "15"}, 0, "clock offset 45 s\n", true},
        {{"clock", "show"}, 0, "clock offset 45 s\n", true},
        {{"backup"}, 2, ""},
        {{"backup", "a.db", "b.db"}, 2, ""},
    };
    for (const Step& step : steps) {
        std::ostringstream out, err;
        std::string what;
        for (const auto& a : step.args) what += a + " ";
        Settings run = settings;
        run.testMode = step.testMode;
        EXPECT_EQ(runAdmin(run, step.args, out, err), step.exit) << what << err.str();
        EXPECT_EQ(out.str().substr(0, step.out.size()), step.out) << what << out.str();
        if (step.exit != 0) {
            EXPECT_NE(err.str(), "") << what;
        }
        if (step.out.empty()) {
            EXPECT_EQ(out.str(), "") << what;
        }
    }
    // Only the one whole grant reached the balances.
    std::ostringstream out, err;
    ASSERT_EQ(runAdmin(settings, {"user", "show", "--id", id}, out, err), 0) << err.str();
    for (const char* line : {"\ncoins 5\n", "\nchips 0\n", "\nkeys 2\n", " 0 0 0 0 0 1\n"})
        EXPECT_NE(out.str().find(line), std::string::npos) << line << " in " << out.str();
}

// A backup copies SQLite files only: PostgreSQL has its own tools, and nothing is opened.
TEST(AdminTest, BackupRefusesAnotherDatabase) {
    Settings settings;
    settings.databaseUrl = "postgresql://nobody@127.0.0.1:1/none";
    std::ostringstream out, err;
    EXPECT_EQ(runAdmin(settings, {"backup", "copy.db"}, out, err), 1);
    EXPECT_NE(err.str().find("pg_dump"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

// A backup, a sqlite3 shell or a long write holds SQLite's write lock: the commands that only
// read still answer (they used to wait for the lock to bring the schema up to date, and fail),
// and a command that writes fails once its busy time-out has passed, saying why.
TEST(AdminTest, ReadingCommandsAnswerWhileAnotherProcessHoldsTheWriteLock) {
    TestDatabase db(TestDatabase::Kind::Sqlite);
    Settings settings;
    settings.databaseUrl = db.url();
    settings.dataDir = db.dir().string();
    settings.sqliteBusyTimeoutMs = 100;
    settings.testMode = true;  // for "clock show"
    int64_t id = 0;
    {
        std::string error;
        auto store = Store::open(db.url(), 1, 1000, error);
        ASSERT_TRUE(store) << error;
        id = store->transact([&](Tx& tx) {
            Account a;
            a.userCode = "KQ7TX2ZB";
            return tx.createAccount(a);
        });
    }
    auto holder = openSqlite(db.url().substr(7), 1000);
    holder->begin();  // BEGIN IMMEDIATE: the write lock, held until the end of the test
    holder->execute("UPDATE server_state SET value = value", {});
    struct Case {
        std::vector<std::string> args;
        int exit;
    };
    const std::vector<Case> cases = {
        {{"audit"}, 0},
        {{"user", "show", "--id", std::to_string(id)}, 0},
        {{"user", "show", "--code", "KQ7TX2ZB"}, 0},
        {{"clock", "show"}, 0},
        {{"grant", std::to_string(id), "coins=5"}, 1},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(runAdmin(settings, c.args, out, err), c.exit) << c.args[0] << ": " << err.str();
    }
    holder->rollback();
    std::ostringstream out, err;
    EXPECT_EQ(runAdmin(settings, {"grant", std::to_string(id), "coins=5"}, out, err), 0)
        << err.str();
}

}  // namespace
}  // namespace server
