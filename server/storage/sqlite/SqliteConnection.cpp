// The SQLite driver: WAL, foreign keys on, a busy time-out, immediate transactions and a cache
// of prepared statements per connection (BEGIN and COMMIT included, so no request parses SQL).
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "server/storage/Connection.h"

namespace server {
namespace {

// SQLite counts every allocation under one process-wide mutex unless told not to; the server
// reads no memory statistics, and with many request threads that mutex is where they queue.
void configureSqliteOnce() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

class SqliteConnection : public Connection {
public:
    SqliteConnection(const std::string& path, int busyTimeoutMs, const SqliteMemory& memory) {
        configureSqliteOnce();
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError("cannot open SQLite database: " + msg, false);
        }
        sqlite3_busy_timeout(db_, busyTimeoutMs);
        // synchronous=NORMAL: in WAL mode a commit is durable against a crash of the process and
        // the WAL is synced at checkpoints; only a power cut can lose the last commits, never
        // corrupt the file. The memory map and the page cache are the operator's (SqliteMemory).
        try {
            script(R"sql(
                PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;)sql");
            script("PRAGMA mmap_size=" + std::to_string(memory.mmapBytes) +
                   "; PRAGMA cache_size=" + std::to_string(-memory.cacheKib) + ";");
        } catch (...) {
            // A file that is no database fails here; the destructor does not run for it.
            sqlite3_close(db_);
            db_ = nullptr;
            throw;
        }
    }
    ~SqliteConnection() override {
        for (auto& [sql, p] : cache_) sqlite3_finalize(p.stmt);
        sqlite3_close(db_);
    }

    Dialect dialect() const override { return Dialect::Sqlite; }

    std::vector<SqlRow> query(const std::string& sql,
                              const std::vector<SqlValue>& params) override {
        sqlite3_stmt* stmt = prepare(sql, params);
        std::vector<SqlRow> rows;
        while (true) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(stmt, rc);
            int n = sqlite3_column_count(stmt);
            SqlRow row(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                int type = sqlite3_column_type(stmt, i);
                if (type == SQLITE_INTEGER) {
                    // Written here: SQLite's own text of a number costs an allocation each.
                    char digits[24];
                    auto end =
                        std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(stmt, i))
                            .ptr;
                    row[static_cast<size_t>(i)].emplace(digits, end);
                } else if (type != SQLITE_NULL) {
                    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                    row[static_cast<size_t>(i)] =
                        std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(stmt);
        return rows;
    }

    int64_t execute(const std::string& sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* stmt = prepare(sql, params);
        int rc;
        // Rows that a statement returns are stepped over and dropped.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) fail(stmt, rc);
        sqlite3_reset(stmt);
        return sqlite3_changes(db_);
    }

    void script(const std::string& sql) override {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            throw DbError("SQLite: " + msg, false);
        }
    }

    void begin() override { execute("BEGIN IMMEDIATE", {}); }
    void beginRead() override { execute("BEGIN", {}); }
    void commit() override { execute("COMMIT", {}); }
    void rollback() override {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void setLockWait(std::chrono::milliseconds wait) override {
        auto ms = std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT32_MAX);
        sqlite3_busy_timeout(db_, static_cast<int>(ms));
    }
    bool usable() const override { return db_ != nullptr && sqlite3_get_autocommit(db_); }
    bool inTransaction() const override { return db_ != nullptr && !sqlite3_get_autocommit(db_); }

private:
    // A prepared statement and the index of each of its parameters $1, $2, ... (0: unused).
    struct Prepared {
        sqlite3_stmt* stmt = nullptr;
        std::vector<int> index;
    };

    sqlite3_stmt* prepare(const std::string& sql, const std::vector<SqlValue>& params) {
        auto it = cache_.find(sql);
        if (it != cache_.end()) {
            sqlite3_reset(it->second.stmt);
            sqlite3_clear_bindings(it->second.stmt);
        } else {
            Prepared p;
            if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &p.stmt, nullptr) != SQLITE_OK)
                throw DbError(std::string("SQLite prepare: ") + sqlite3_errmsg(db_), false);
            it = cache_.emplace(sql, std::move(p)).first;
        }
        Prepared& p = it->second;
        while (p.index.size() < params.size()) {
            std::string name = "$" + std::to_string(p.index.size() + 1);
            p.index.push_back(sqlite3_bind_parameter_index(p.stmt, name.c_str()));
        }
        for (size_t i = 0; i < params.size(); ++i) {
            int index = p.index[i];
            if (index == 0) continue;  // a parameter the statement does not use
            const SqlValue& v = params[i];
            int rc;
            if (std::holds_alternative<int64_t>(v)) {
                rc = sqlite3_bind_int64(p.stmt, index, std::get<int64_t>(v));
            } else if (std::holds_alternative<std::string>(v)) {
                const std::string& s = std::get<std::string>(v);
                rc = sqlite3_bind_text(p.stmt, index, s.data(), static_cast<int>(s.size()),
                                       SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_null(p.stmt, index);
            }
            if (rc != SQLITE_OK)
                throw DbError(std::string("SQLite bind: ") + sqlite3_errmsg(db_), false);
        }
        return p.stmt;
    }

    [[noreturn]] void fail(sqlite3_stmt* stmt, int rc) {
        std::string msg = sqlite3_errmsg(db_);
        sqlite3_reset(stmt);
        bool retryable = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
        throw DbError("SQLite: " + msg, retryable);
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, Prepared> cache_;
};

}  // namespace

std::unique_ptr<Connection> openSqlite(const std::string& path, int busyTimeoutMs,
                                       const SqliteMemory& memory) {
    return std::make_unique<SqliteConnection>(path, busyTimeoutMs, memory);
}

}  // namespace server
