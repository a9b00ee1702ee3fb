// The store on real SQLite files: the migration of a database written by the first schema (whose
// ledger had AUTOINCREMENT) keeps every ledger row; grouped writers commit together, a writer
// that fails rolls back alone, and a commit that fails fails its whole group and nothing else.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/storage/Schema.h"
#include "server/storage/Store.h"
#include "server/test/TestDatabase.h"

namespace server {
namespace {

using testing::TestDatabase;

// Runs SQL on a plain SQLite connection of the test's own.
class RawSqlite {
public:
    explicit RawSqlite(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open");
    }
    ~RawSqlite() { sqlite3_close(db_); }
    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(msg + " in " + sql);
        }
    }

private:
    sqlite3* db_ = nullptr;
};

std::string path(const TestDatabase& db) {
    return db.url().substr(7);
}

std::unique_ptr<Store> openStore(const TestDatabase& db, Store::ConnectionWrapper wrap = {}) {
    std::string error;
    auto store = Store::open(db.url(), 4, 5000, error, std::move(wrap));
    EXPECT_TRUE(store) << error;
    return store;
}

std::string text(const std::optional<std::string>& v) {
    return v ? *v : "NULL";
}

// The audit's findings, one line each ("" when the books balance).
std::string audit(Store& store) {
    std::string out;
    for (const auto& p : store.transact([](Tx& tx) { return tx.audit(); }))
        out += "user " + std::to_string(p.userId) + ": " + p.what + "\n";
    return out;
}

// Every ledger row, every column, in id order.
std::vector<std::vector<std::string>> ledgerRows(Store& store) {
    return store.read([](Tx& tx) {
        std::vector<std::vector<std::string>> out;
        for (const auto& r : tx.connection().query("SELECT * FROM ledger ORDER BY id", {})) {
            std::vector<std::string> row;
            for (const auto& v : r) row.push_back(text(v));
            out.push_back(row);
        }
        return out;
    });
}

std::string scalar(Store& store, const std::string& sql) {
    return store.read([&](Tx& tx) {
        auto rows = tx.connection().query(sql, {});
        return rows.empty() || rows[0].empty() ? std::string("none") : text(rows[0][0]);
    });
}

TEST(StoreMigrationTest, AFirstSchemaDatabaseKeepsEveryLedgerRowWithItsId) {
    TestDatabase db(TestDatabase::Kind::Sqlite);
    {
        // What a server of the first schema left: three accounts, the second deleted after its
        // rows were written (AUTOINCREMENT never gave their ids again), rows with gaps in their
        // ids, and sqlite_sequence above the largest id left.
        RawSqlite raw(path(db));
        raw.exec("PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL");
        raw.exec(
            "CREATE TABLE schema_version (version BIGINT PRIMARY KEY, applied_at BIGINT NOT "
            "NULL)");
        raw.exec(migrations(Dialect::Sqlite).at(0));
        raw.exec("INSERT INTO schema_version VALUES (1, 1700000000)");
        std::string starts =
            "level, exp, coins, chips, keys, item_coins, item_chips, item_single, item_double, "
            "item_instant, item_chest, start_exp, start_coins, start_chips, start_keys, "
            "start_item_coins, start_item_chips, start_item_single, start_item_double, "
            "start_item_instant, start_item_chest, bonus_due_at, created_at";
        for (int a = 1; a <= 3; ++a)
            raw.exec("INSERT INTO accounts (user_code, " + starts + ") VALUES ('CODE000" +
                     std::to_string(a) +
                     "', 1, 0, 5000, 50, 5, 1, 1, 2, 1, 1, 1, 0, 5000, 50, 5, 1, 1, 2, 1, 1, 1, "
                     "0, 0)");
        for (int i = 1; i <= 120; ++i) {
            int user = 1 + i % 3;
            raw.exec(
                "INSERT INTO ledger (user_id, at, reason, request_id, d_exp, d_coins, d_chips, "
                "d_keys, d_item_coins, d_item_chips, d_item_single, d_item_double, "
                "d_item_instant, d_item_chest) VALUES (" +
                std::to_string(user) + ", " + std::to_string(1700000000 + i) + ", 'finish_" +
                std::to_string(i % 7) + "', 'req-" + std::to_string(i) + "', " +
                std::to_string(i % 11) + ", " + std::to_string(i * 3 - 100) + ", " +
                std::to_string(i % 4 - 1) + ", " + std::to_string(i % 2) + ", 0, 0, " +
                std::to_string(i % 3) + ", 0, 0, " + std::to_string(i % 2) + ")");
        }
        raw.exec("DELETE FROM ledger WHERE id % 10 = 3");  // gaps
        raw.exec("DELETE FROM accounts WHERE id = 2");     // its rows go with it
        raw.exec("DELETE FROM ledger WHERE id > 115");     // the largest ids given are gone
        // The balances the rows add up to, as the first server kept them.
        for (const char* n : {"exp", "coins", "chips", "keys", "item_coins", "item_chips",
                              "item_single", "item_double", "item_instant", "item_chest"}) {
            std::string c = n;
            raw.exec("UPDATE accounts SET " + c + " = start_" + c + " + (SELECT COALESCE(SUM(d_" +
                     c + "), 0) FROM ledger WHERE user_id = " + "accounts.id)");
        }
        // The level that experience gives: level L holds 50 L (L - 1) to 50 L (L + 1).
        raw.exec(
            "UPDATE accounts SET level = (SELECT MAX(l) FROM (WITH RECURSIVE n(l) AS (SELECT 1 "
            "UNION ALL SELECT l + 1 FROM n WHERE l < 100) SELECT l FROM n) WHERE 50 * l * (l - "
            "1) <= accounts.exp)");
    }
    std::vector<std::vector<std::string>> before;
    {
        std::string check = "SELECT * FROM ledger ORDER BY id";
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(path(db).c_str(), &handle), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(handle, check.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                row.push_back(sqlite3_column_type(stmt, i) == SQLITE_NULL
                                  ? "NULL"
                                  : reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
            before.push_back(row);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(handle);
    }
    ASSERT_GT(before.size(), 60u);
    ASSERT_EQ(before.back()[0], "114");  // 115 was the deleted account's

    auto store = openStore(db);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->schemaVersion(), 5);
    EXPECT_EQ(ledgerRows(*store), before);
    EXPECT_EQ(audit(*store), "");
    // The ledger has no AUTOINCREMENT any more and no sequence row; its index and its foreign
    // key to the accounts are back.
    std::string table = scalar(*store, "SELECT sql FROM sqlite_master WHERE name = 'ledger'");
    EXPECT_EQ(table.find("AUTOINCREMENT"), std::string::npos) << table;
    EXPECT_NE(table.find("REFERENCES accounts(id) ON DELETE CASCADE"), std::string::npos);
    EXPECT_EQ(scalar(*store, "SELECT count(*) FROM sqlite_sequence WHERE name = 'ledger'"), "0");
    EXPECT_EQ(scalar(*store, "SELECT count(*) FROM sqlite_master WHERE name = 'ledger_user'"), "1");
    EXPECT_EQ(scalar(*store, "SELECT count(*) FROM pragma_foreign_key_check"), "0");

    // A new row takes the id one above the largest; the audit still balances.
    store->transact([](Tx& tx) {
        auto a = tx.accountById(1, true);
        ASSERT_TRUE(a);
        Balances d;
        d.coins = 250;
        d.keys = 1;
        tx.applyDelta(*a, d, "grant", "req-new", 1700001000);
    });
    auto after = ledgerRows(*store);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back()[0], "115");  // not 121, above sqlite_sequence
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_EQ(audit(*store), "");

    // Deleting an account still takes its rows along.
    store->transact([](Tx& tx) { EXPECT_TRUE(tx.deleteAccount(3)); });
    EXPECT_EQ(scalar(*store, "SELECT count(*) FROM ledger WHERE user_id = 3"), "0");
    EXPECT_NE(scalar(*store, "SELECT count(*) FROM ledger WHERE user_id = 1"), "0");

    // A second start-up finds nothing to migrate and the same rows.
    auto rows = ledgerRows(*store);
    store.reset();
    store = openStore(db);
    ASSERT_TRUE(store);
    EXPECT_EQ(ledgerRows(*store), rows);
}

// A real SQLite connection whose commits fail on request, the way a commit fails on a disk
// I/O error: SQLite rolls the transaction back and reports the error.
struct CommitFaults {
    std::atomic<int> pass{0};  // commits that still succeed before the failing ones
    std::atomic<int> fail{0};  // commits that fail after those
};

class FaultyConnection : public Connection {
public:
    FaultyConnection(std::unique_ptr<Connection> c, CommitFaults& faults)
        : c_(std::move(c)), faults_(faults) {}
    Dialect dialect() const override { return c_->dialect(); }
    std::vector<SqlRow> query(const std::string& sql,
                              const std::vector<SqlValue>& params) override {
        return c_->query(sql, params);
    }
    int64_t execute(const std::string& sql, const std::vector<SqlValue>& params) override {
        return c_->execute(sql, params);
    }
    void script(const std::string& sql) override { c_->script(sql); }
    void begin() override { c_->begin(); }
    void beginRead() override { c_->beginRead(); }
    void commit() override {
        if (faults_.fail.load() > 0 && faults_.pass.fetch_sub(1) <= 0) {
            --faults_.fail;
            c_->rollback();
            throw DbError("SQLite: disk I/O error", false);
        }
        c_->commit();
    }
    void rollback() override { c_->rollback(); }
    bool usable() const override { return c_->usable(); }
    bool inTransaction() const override { return c_->inTransaction(); }

private:
    std::unique_ptr<Connection> c_;
    CommitFaults& faults_;
};

class StoreGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = openStore(db_, [this](std::unique_ptr<Connection> c) {
            return std::make_unique<FaultyConnection>(std::move(c), faults_);
        });
        ASSERT_TRUE(store_);
        for (int i = 0; i < kPlayers; ++i) {
            ids_.push_back(store_->transact([i](Tx& tx) {
                Account a;
                a.userCode = "GROUP" + std::to_string(100 + i);
                a.balances.coins = 1000;
                return tx.createAccount(a);
            }));
        }
    }

    void addCoins(Tx& tx, int player, int64_t coins) {
        auto a = tx.accountById(ids_[size_t(player)], true);
        ASSERT_TRUE(a);
        Balances d;
        d.coins = coins;
        tx.applyDelta(*a, d, "grant", "req", 1700000000);
    }

    int64_t coins(int player) {
        return store_->read(
            [&](Tx& tx) { return tx.accountById(ids_[size_t(player)])->balances.coins; });
    }

    // Holds the writing thread in a transaction of its own until `queued` writers wait behind
    // it, then runs them: they form one group. `jobs[i]` runs as the i-th writer's transaction;
    // returns what each writer's transact threw ("" when it committed).
    std::vector<std::string> runAsOneGroup(std::vector<std::function<void(Tx&)>> jobs) {
        std::promise<void> release;
        auto released = release.get_future().share();
        std::atomic<bool> holding{false};
        auto holder = std::async(std::launch::async, [&] {
            store_->transact([&](Tx& tx) {
                addCoins(tx, 0, 1);
                holding = true;
                released.wait();
            });
        });
        while (!holding) std::this_thread::yield();
        std::vector<std::string> errors(jobs.size());
        std::vector<std::thread> writers;
        for (size_t i = 0; i < jobs.size(); ++i) {
            writers.emplace_back([&, i] {
                try {
                    store_->transact(jobs[i]);
                } catch (const std::exception& e) {
                    errors[i] = e.what();
                }
            });
            // One at a time, so the group keeps the order of `jobs`.
            while (store_->queuedWrites() < i + 1) std::this_thread::yield();
        }
        release.set_value();
        holder.get();
        for (auto& w : writers) w.join();
        return errors;
    }

    static constexpr int kPlayers = 8;
    TestDatabase db_{TestDatabase::Kind::Sqlite};
    CommitFaults faults_;
    std::unique_ptr<Store> store_;
    std::vector<int64_t> ids_;
};

TEST_F(StoreGroupTest, WritersThatWaitCommitTogetherAndAFailingOneRollsBackAlone) {
    auto before = store_->writeCounts();
    std::vector<std::function<void(Tx&)>> jobs;
    for (int p = 1; p < kPlayers; ++p) {
        if (p == 3) {
            // A refused change: written, then the logic gives up.
            jobs.push_back([this](Tx& tx) {
                addCoins(tx, 3, 500);
                throw std::runtime_error("not enough chips");
            });
        } else if (p == 5) {
            // A statement the database refuses (a support id already taken), after a write.
            jobs.push_back([this](Tx& tx) {
                addCoins(tx, 5, 500);
                Account a;
                a.userCode = "GROUP100";
                tx.createAccount(a);
            });
        } else {
            jobs.push_back([this, p](Tx& tx) { addCoins(tx, p, 10 * p); });
        }
    }
    auto errors = runAsOneGroup(jobs);
    for (int p = 1; p < kPlayers; ++p) {
        SCOPED_TRACE(p);
        if (p == 3) {
            EXPECT_EQ(errors[size_t(p - 1)], "not enough chips");
            EXPECT_EQ(coins(p), 1000);
        } else if (p == 5) {
            EXPECT_NE(errors[size_t(p - 1)].find("UNIQUE"), std::string::npos)
                << errors[size_t(p - 1)];
            EXPECT_EQ(coins(p), 1000);
        } else {
            EXPECT_EQ(errors[size_t(p - 1)], "");
            EXPECT_EQ(coins(p), 1000 + 10 * p);
        }
    }
    EXPECT_EQ(coins(0), 1001);
    auto after = store_->writeCounts();
    // The holder's commit and one for the five that committed together.
    EXPECT_EQ(after.transactions - before.transactions, 6u);
    EXPECT_EQ(after.commits - before.commits, 2u);
    EXPECT_EQ(audit(*store_), "");
    EXPECT_TRUE(store_->writesWork(1700000000));
}

TEST_F(StoreGroupTest, ACommitThatFailsFailsItsWholeGroupAndLosesNothingReportedDone) {
    constexpr auto kHealthWindow = std::chrono::milliseconds(200);
    store_->setHealthLimits(kHealthWindow, std::chrono::milliseconds(1000));
    // The holder's commit passes, the group's fails.
    faults_.pass = 1;
    faults_.fail = 1;
    std::vector<std::function<void(Tx&)>> jobs;
    for (int p = 1; p < kPlayers; ++p) jobs.push_back([this, p](Tx& tx) { addCoins(tx, p, p); });
    // One of them refuses by itself: its own error stands.
    jobs[1] = [this](Tx& tx) {
        addCoins(tx, 2, 2);
        throw std::runtime_error("refused");
    };
    auto errors = runAsOneGroup(jobs);
    for (size_t i = 0; i < errors.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 1) {
            EXPECT_EQ(errors[i], "refused");
        } else {
            EXPECT_NE(errors[i].find("could not commit this write with the 6 others of its "
                                     "group, and applied none of them: SQLite: disk I/O error"),
                      std::string::npos)
                << errors[i];
        }
        EXPECT_EQ(coins(int(i) + 1), 1000);
    }
    // The holder's change was reported done and stays, as does every account made before.
    EXPECT_EQ(coins(0), 1001);
    EXPECT_FALSE(store_->writesWork(0)) << "the failed commit shows on the health page";
    EXPECT_EQ(audit(*store_), "");

    // The disk is back: the next writers commit, together again.
    EXPECT_EQ(faults_.fail.load(), 0);
    std::vector<std::function<void(Tx&)>> retry;
    for (int p = 1; p < kPlayers; ++p) retry.push_back([this, p](Tx& tx) { addCoins(tx, p, p); });
    auto again = runAsOneGroup(retry);
    for (int p = 1; p < kPlayers; ++p) {
        EXPECT_EQ(again[size_t(p - 1)], "");
        EXPECT_EQ(coins(p), 1000 + p);
    }
    // A success does not hide the failure at once (on a full disk small writes may still fit):
    // the health page shows it for the window, then writes work.
    EXPECT_FALSE(store_->writesWork(1700000000));
    std::this_thread::sleep_for(kHealthWindow + std::chrono::milliseconds(50));
    EXPECT_TRUE(store_->writesWork(1700000000));
    EXPECT_EQ(audit(*store_), "");
}

TEST_F(StoreGroupTest, ManyConcurrentWritersLoseNoUpdate) {
    std::vector<std::thread> threads;
    constexpr int kEach = 200;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                store_->transact([&](Tx& tx) { addCoins(tx, t % kPlayers, 1); });
        });
    }
    for (auto& t : threads) t.join();
    for (int p = 0; p < kPlayers; ++p) EXPECT_EQ(coins(p), 1000 + 2 * kEach);
    auto counts = store_->writeCounts();
    EXPECT_LT(counts.commits, counts.transactions) << "some writers waited and were grouped";
    EXPECT_EQ(audit(*store_), "");
}

// Another connection holds the write lock: each write waits at most the busy time-out in all,
// writes wait together rather than one after the other, the writes past the limit of waiting
// ones are turned away at once, the health check says so without waiting, and once the lock is
// free writes work again.
TEST(StoreLockTest, WritesBehindALockHeldElsewhereWaitTheirTimeOutTogether) {
    TestDatabase db(TestDatabase::Kind::Sqlite);
    constexpr auto kBusy = std::chrono::milliseconds(400);
    std::string error;
    auto store = Store::open(db.url(), 4, int(kBusy.count()), error);
    ASSERT_TRUE(store) << error;
    store->setHealthLimits(std::chrono::milliseconds(100), std::chrono::milliseconds(100));
    store->setStalledWritesLimit(2);
    auto account = store->transact([](Tx& tx) {
        Account a;
        a.userCode = "LOCKED01";
        return tx.createAccount(a);
    });
    RawSqlite other(path(db));
    other.exec("BEGIN IMMEDIATE");
    using Clock = std::chrono::steady_clock;
    auto locked = Clock::now();
    constexpr int kWriters = 8;
    std::vector<double> failedAfter(kWriters, -1);  // seconds; -1: committed
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            try {
                store->transact([&](Tx& tx) { tx.setState("w" + std::to_string(i), "1"); });
            } catch (const DbError&) {
                failedAfter[size_t(i)] =
                    std::chrono::duration<double>(Clock::now() - locked).count();
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto checkStart = Clock::now();
    EXPECT_FALSE(store->writesWork(0)) << "a write waits for the lock";
    EXPECT_LT(Clock::now() - checkStart, std::chrono::milliseconds(50)) << "the check waited";
    EXPECT_TRUE(store->read([&](Tx& tx) { return tx.accountById(account).has_value(); }));
    for (auto& t : writers) t.join();
    int waited = 0, turnedAway = 0;
    double busy = std::chrono::duration<double>(kBusy).count();
    for (double t : failedAfter) {
        EXPECT_GE(t, 0) << "a write committed under another's lock";
        EXPECT_LT(t, busy * 1.8) << "a write waited past its time-out";
        if (t >= busy * 0.9) ++waited;
        if (t < busy * 0.5) ++turnedAway;
    }
    EXPECT_GE(waited, 1);
    EXPECT_GE(turnedAway, 1) << "more writes waited than the limit";
    EXPECT_LE(waited, 3);  // the one at the lock and the limit's two in the queue
    other.exec("ROLLBACK");
    store->transact([](Tx& tx) { tx.setState("after", "1"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(store->writesWork(0));
}

// What each connection may hold in memory reaches every connection of the store: the pool's
// (reads, two at once), and the writer's with its own page cache.
TEST(StoreMemoryTest, TheCachesAndTheMapReachEveryConnection) {
    TestDatabase db(TestDatabase::Kind::Sqlite);
    for (const SqliteMemory& memory :
         {SqliteMemory{4096, 8192, 0}, SqliteMemory{1024, 512, 1 << 20}}) {
        std::string error;
        auto store = Store::open(db.url(), 2, 5000, memory, error);
        ASSERT_TRUE(store) << error;
        using Pair = std::pair<std::optional<std::string>, std::optional<std::string>>;
        auto settings = [](Tx& tx) {
            return Pair(tx.connection().query("PRAGMA cache_size", {}).at(0).at(0),
                        tx.connection().query("PRAGMA mmap_size", {}).at(0).at(0));
        };
        auto expect = [&](int64_t cacheKib) {
            return Pair(std::to_string(-cacheKib), std::to_string(memory.mmapBytes));
        };
        EXPECT_EQ(store->transact(settings), expect(memory.writerCacheKib));
        std::promise<void> bothOpen;
        std::shared_future<void> open = bothOpen.get_future().share();
        std::atomic<int> inside{0};
        auto read = [&] {
            return store->read([&](Tx& tx) {
                if (++inside == 2) bothOpen.set_value();
                open.wait();
                return settings(tx);
            });
        };
        auto other = std::async(std::launch::async, read);
        EXPECT_EQ(read(), expect(memory.cacheKib));
        EXPECT_EQ(other.get(), expect(memory.cacheKib));
    }
}

}  // namespace
}  // namespace server
