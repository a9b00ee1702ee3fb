// Fresh databases for the server's tests: a SQLite file in a new temporary folder, or a uniquely
// named PostgreSQL database on the cluster that OVANTIS_TEST_PG_URL names (scripts/test starts
// one), created for the test and dropped after it.
#pragma once

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace server::testing {

class TestDatabase {
public:
    enum class Kind { Sqlite, Postgres };

    // Throws with a clear message when PostgreSQL is asked for but OVANTIS_TEST_PG_URL is unset:
    // a missing database is a failed set-up, never a skipped test.
    explicit TestDatabase(Kind kind) : kind_(kind) {
        static std::atomic<int> counter{0};
        std::random_device rd;
        std::string tag = std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
                          std::to_string(rd() % 100000);
        dir_ = std::filesystem::temp_directory_path() / ("ovantis_test_" + tag);
        // The folder is made once nothing else can fail: a set-up that throws leaves none.
        if (kind == Kind::Sqlite) {
            std::filesystem::create_directories(dir_);
            url_ = "sqlite:" + (dir_ / "ovantis.db").string();
            return;
        }
        const char* base = std::getenv("OVANTIS_TEST_PG_URL");
        if (!base || !*base)
            throw std::runtime_error(
                "OVANTIS_TEST_PG_URL is not set: run scripts/test, or start a cluster with "
                "`scripts/pg-cluster start DIR` and export the URL it prints");
        admin_ = base;
        name_ = "ovantis_t_" + tag;
        exec("CREATE DATABASE " + name_);
        std::string b = admin_;
        size_t q = b.find('?');
        std::string query = q == std::string::npos ? "" : b.substr(q);
        b = b.substr(0, q);
        size_t slash = b.find('/', b.find("://") + 3);
        url_ = (slash == std::string::npos ? b : b.substr(0, slash)) + "/" + name_ + query;
        std::error_code ec;
        if (!std::filesystem::create_directories(dir_, ec) && ec) {
            exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
            throw std::filesystem::filesystem_error("cannot make the test folder", dir_, ec);
        }
    }
    ~TestDatabase() {
        if (kind_ == Kind::Postgres && !name_.empty()) {
            try {
                exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
            } catch (...) {
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& url() const { return url_; }
    const std::filesystem::path& dir() const { return dir_; }
    Kind kind() const { return kind_; }

private:
    void exec(const std::string& sql) {
        PGconn* c = PQconnectdb(admin_.c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            std::string msg = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error("cannot reach the test cluster at OVANTIS_TEST_PG_URL: " +
                                     msg);
        }
        PGresult* r = PQexec(c, sql.c_str());
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        std::string msg = PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        if (!ok) throw std::runtime_error(sql + ": " + msg);
    }

    Kind kind_;
    std::filesystem::path dir_;
    std::string url_;
    std::string admin_;
    std::string name_;
};

}  // namespace server::testing
