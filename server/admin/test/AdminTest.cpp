// The admin commands on a real SQLite file: which account `user show` finds for each way of
// naming it, support ids that are all digits included.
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

}  // namespace
}  // namespace server
