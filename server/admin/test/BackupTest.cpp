// "admin backup" on SQLite while players write: the copy finishes in small steps without stopping
// the writers, restores into a fresh data folder whose audit is clean, and holds every balance as
// the source's ledger had it at the moment of the copy.
#include "server/admin/Backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "server/admin/Admin.h"
#include "server/storage/Store.h"
#include "server/test/TestDatabase.h"

namespace server {
namespace {

using testing::TestDatabase;

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        store_ = Store::open(source_.url(), 4, 5000, error);
        ASSERT_TRUE(store_) << error;
        for (int i = 0; i < kPlayers; ++i) {
            ids_.push_back(store_->transact([i](Tx& tx) {
                Account a;
                a.userCode = "BACKUP" + std::to_string(10 + i);
                a.balances.coins = 100000;
                return tx.createAccount(a);
            }));
        }
    }

    // One player's coins move by `delta`, with its ledger row, as a route moves them.
    void play(int64_t id, int64_t delta, int n) {
        store_->transact([&](Tx& tx) {
            auto a = tx.accountById(id, true);
            Balances d;
            d.coins = delta;
            tx.applyDelta(*a, d, "round", "backup-test-" + std::to_string(n), 1700000000);
        });
    }

    std::string sourcePath() const { return source_.url().substr(7); }

    static constexpr int kPlayers = 40;
    TestDatabase source_{TestDatabase::Kind::Sqlite};
    TestDatabase restored_{TestDatabase::Kind::Sqlite};
    std::unique_ptr<Store> store_;
    std::vector<int64_t> ids_;
};

TEST_F(BackupTest, ACopyMadeUnderWritersRestoresWithEveryBalanceAsTheLedgerHadIt) {
    // Enough rows that the copy takes many steps.
    for (int n = 0; n < 3000; ++n) play(ids_[size_t(n % kPlayers)], 1 + n % 7, n);

    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::vector<std::thread> players;
    for (int t = 0; t < 4; ++t) {
        players.emplace_back([&, t] {
            std::mt19937 rng(static_cast<unsigned>(t));
            for (int n = 0; !stop; ++n) {
                play(ids_[rng() % kPlayers], int64_t(rng() % 21) - 10, n);
                ++written;
            }
        });
    }
    while (written < 50) std::this_thread::yield();
    int before = written.load();
    std::string copy = (source_.dir() / "copy.db").string();
    BackupResult b = backupSqlite(sourcePath(), copy, 4, 1);
    int during = written.load() - before;
    stop = true;
    for (auto& p : players) p.join();
    ASSERT_EQ(b.error, "");
    EXPECT_GT(b.steps, 10) << "the copy went in small steps";
    EXPECT_GT(during, 0) << "the players kept writing while the copy ran";
    EXPECT_FALSE(std::filesystem::exists(copy + ".part"));

    // Restored into a fresh data folder: the admin audit finds it clean.
    std::filesystem::copy_file(copy, restored_.dir() / "ovantis.db");
    Settings settings;
    settings.dataDir = restored_.dir().string();
    std::ostringstream out, err;
    EXPECT_EQ(runAdmin(settings, {"audit"}, out, err), 0) << out.str() << err.str();
    EXPECT_NE(out.str().find("audit clean"), std::string::npos) << out.str();

    // Every balance of the copy is the source's start plus its ledger up to the copy's last row.
    std::string error;
    auto restored = Store::open(restored_.url(), 1, 5000, error);
    ASSERT_TRUE(restored) << error;
    auto last = restored->read([](Tx& tx) {
        return std::stoll(*tx.connection().query("SELECT MAX(id) FROM ledger", {})[0][0]);
    });
    auto sourceLast = store_->read([](Tx& tx) {
        return std::stoll(*tx.connection().query("SELECT MAX(id) FROM ledger", {})[0][0]);
    });
    EXPECT_LT(last, sourceLast) << "the source wrote on after the copy's moment";
    for (int64_t id : ids_) {
        auto copied = restored->read([&](Tx& tx) { return tx.accountById(id)->balances.coins; });
        auto atCopy = store_->read([&](Tx& tx) {
            return std::stoll(*tx.connection().query(
                "SELECT a.start_coins + COALESCE((SELECT SUM(d_coins) FROM ledger l WHERE "
                "l.user_id = a.id AND l.id <= $2), 0) FROM accounts a WHERE a.id = $1",
                {id, last})[0][0]);
        });
        EXPECT_EQ(copied, atCopy) << "player " << id;
    }
}

TEST_F(BackupTest, TheAdminCommandWritesTheCopyAndNeverOverwritesAFile) {
    play(ids_[0], 5, 0);
    Settings settings;
    settings.dataDir = source_.dir().string();
    settings.databaseUrl = source_.url();
    std::string copy = (restored_.dir() / "ovantis.db").string();
    std::ostringstream out, err;
    ASSERT_EQ(runAdmin(settings, {"backup", copy}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("written to " + copy), std::string::npos) << out.str();
    EXPECT_TRUE(std::filesystem::exists(copy));
    auto size = std::filesystem::file_size(copy);

    std::ostringstream out2, err2;
    EXPECT_EQ(runAdmin(settings, {"backup", copy}, out2, err2), 1);
    EXPECT_NE(err2.str().find("exists already"), std::string::npos) << err2.str();
    EXPECT_EQ(std::filesystem::file_size(copy), size);

    std::ostringstream out3, err3;
    EXPECT_EQ(runAdmin(settings, {"backup", (restored_.dir() / "no" / "such" / "x.db").string()},
                       out3, err3),
              1);
    EXPECT_NE(err3.str().find("admin: backup: cannot open"), std::string::npos) << err3.str();
}

}  // namespace
}  // namespace server
