// The PostgreSQL backup the README documents: pg_dump while players write, pg_restore into a
// fresh database, and the restored books are whole: the audit is clean and every restored ledger
// row is one of the source's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "server/admin/Admin.h"
#include "server/storage/Store.h"
#include "server/test/TestDatabase.h"

namespace server {
namespace {

using testing::TestDatabase;

TEST(PgDumpTest, ADumpTakenUnderWritersRestoresWithCleanBooks) {
    TestDatabase source(TestDatabase::Kind::Postgres), restored(TestDatabase::Kind::Postgres);
    std::string error;
    auto store = Store::open(source.url(), 8, 5000, error);
    ASSERT_TRUE(store) << error;
    std::vector<int64_t> ids;
    for (int i = 0; i < 20; ++i) {
        ids.push_back(store->transact([i](Tx& tx) {
            Account a;
            a.userCode = "PGDUMP" + std::to_string(10 + i);
            a.balances.coins = 100000;
            return tx.createAccount(a);
        }));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::vector<std::thread> players;
    for (int t = 0; t < 4; ++t) {
        players.emplace_back([&, t] {
            std::mt19937 rng(static_cast<unsigned>(t));
            for (int n = 0; !stop; ++n) {
                int64_t id = ids[rng() % ids.size()];
                store->transact([&](Tx& tx) {
                    auto a = tx.accountById(id, true);
                    Balances d;
                    d.coins = int64_t(rng() % 21) - 10;
                    tx.applyDelta(*a, d, "round", "pgdump-" + std::to_string(n), 1700000000);
                });
                ++written;
            }
        });
    }
    while (written < 200) std::this_thread::yield();
    std::string dump = (source.dir() / "ovantis.dump").string();
    int before = written.load();
    int dumped = std::system(
        ("pg_dump --format=custom --file=" + dump + " \"" + source.url() + "\"").c_str());
    int during = written.load() - before;
    stop = true;
    for (auto& p : players) p.join();
    ASSERT_EQ(dumped, 0);
    EXPECT_GT(during, 0) << "the players kept writing while pg_dump ran";

    ASSERT_EQ(
        std::system(("pg_restore --no-owner --dbname=\"" + restored.url() + "\" " + dump).c_str()),
        0);
    Settings settings;
    settings.databaseUrl = restored.url();
    std::ostringstream out, err;
    EXPECT_EQ(runAdmin(settings, {"audit"}, out, err), 0) << out.str() << err.str();
    EXPECT_NE(out.str().find("audit clean"), std::string::npos) << out.str();

    auto copy = Store::open(restored.url(), 1, 5000, error);
    ASSERT_TRUE(copy) << error;
    auto rows = [](Store& s) {
        return s.read([](Tx& tx) {
            std::set<std::string> out;
            for (const auto& r :
                 tx.connection().query("SELECT id, user_id, request_id, d_coins FROM ledger", {}))
                out.insert(*r[0] + "/" + *r[1] + "/" + *r[2] + "/" + *r[3]);
            return out;
        });
    };
    auto restoredRows = rows(*copy), sourceRows = rows(*store);
    EXPECT_GT(restoredRows.size(), 200u);
    EXPECT_LT(restoredRows.size(), sourceRows.size()) << "the source wrote on after the dump";
    for (const auto& r : restoredRows) EXPECT_TRUE(sourceRows.count(r)) << r;
}

}  // namespace
}  // namespace server
