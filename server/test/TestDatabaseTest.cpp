// The test databases leave nothing in the temporary folder: not after a test, and not when they
// cannot be made (no cluster named, or none reachable).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "server/test/TestDatabase.h"

namespace {

using server::testing::TestDatabase;

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(TestDatabase, LeavesNothingInTheTemporaryFolder) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovantis-tmp-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path tmp = pattern;
    {
        ScopedEnv tmpdir("TMPDIR", tmp.string());
        {
            TestDatabase db(TestDatabase::Kind::Sqlite);
            EXPECT_EQ(db.dir().parent_path(), tmp);
            std::ofstream(db.dir() / "ovantis.db") << "rows";
        }
        for (const char* url : {"", "postgresql://127.0.0.1:1/none?connect_timeout=5"}) {
            ScopedEnv pg("OVANTIS_TEST_PG_URL", url);
            EXPECT_THROW(TestDatabase(TestDatabase::Kind::Postgres), std::runtime_error) << url;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    std::filesystem::remove_all(tmp);
}

}  // namespace
