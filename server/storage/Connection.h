// A database connection as the storage layer uses it: statements with bound parameters only
// ($1, $2, ... in both dialects), rows as texts, transactions, and a pool shared by the workers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace server {

using SqlValue = std::variant<std::monostate, int64_t, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;

enum class Dialect { Sqlite, Postgres };

// A database failure. Retryable failures (a lost race on a unique key, a deadlock, a
// serialisation failure) may succeed when the whole transaction runs again.
class DbError : public std::runtime_error {
public:
    DbError(const std::string& what, bool retryable)
        : std::runtime_error(what), retryable_(retryable) {}
    bool retryable() const { return retryable_; }

private:
    bool retryable_;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual Dialect dialect() const = 0;
    virtual std::vector<SqlRow> query(const std::string& sql,
                                      const std::vector<SqlValue>& params) = 0;
    // Rows changed.
    virtual int64_t execute(const std::string& sql, const std::vector<SqlValue>& params) = 0;
    // Several statements in this order, with the rows of each. PostgreSQL sends them in one
    // round trip; each still runs on its own (in READ COMMITTED, a statement after one that
    // waited for a row lock sees what the lock's holder committed).
    using Statement = std::pair<std::string, std::vector<SqlValue>>;
    virtual std::vector<std::vector<SqlRow>> queryEach(const std::vector<Statement>& statements) {
        std::vector<std::vector<SqlRow>> rows;
        for (const auto& [sql, params] : statements) rows.push_back(query(sql, params));
        return rows;
    }
    // A statement whose rows and count the caller does not need. PostgreSQL sends it together
    // with the next statement that answers, or with the commit, in one round trip, and its
    // failure is raised there (still inside the transaction, which then rolls back); SQLite
    // runs it at once.
    virtual void executeLater(const std::string& sql, const std::vector<SqlValue>& params) {
        execute(sql, params);
    }
    // Runs a script of statements without parameters (migrations only).
    virtual void script(const std::string& sql) = 0;
    // BEGIN IMMEDIATE on SQLite (the write lock up front, so concurrent writers queue instead of
    // failing at commit); BEGIN on PostgreSQL, where rows are locked with FOR UPDATE, sent with
    // the transaction's first statement.
    virtual void begin() = 0;
    // A transaction that only reads: BEGIN on SQLite (WAL readers never wait for the writer),
    // BEGIN READ ONLY on PostgreSQL.
    virtual void beginRead() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // SQLite: how long the next statements wait for a lock another connection holds (the busy
    // time-out) before they fail with a retryable error. Nothing on PostgreSQL.
    virtual void setLockWait(std::chrono::milliseconds) {}
    // False once the connection is broken; the pool then drops it.
    virtual bool usable() const = 0;
    // Whether a transaction is open (false after the database rolled one back by itself, as
    // SQLite may after an I/O error).
    virtual bool inTransaction() const = 0;
};

using ConnectionFactory = std::function<std::unique_ptr<Connection>()>;

// At most `size` connections, made on demand; a caller waits while all are in use.
class ConnectionPool {
public:
    ConnectionPool(ConnectionFactory factory, size_t size);

    class Lease {
    public:
        Lease(ConnectionPool* pool, std::unique_ptr<Connection> c)
            : pool_(pool), conn_(std::move(c)) {}
        Lease(Lease&& o) noexcept = default;
        ~Lease();
        Connection* operator->() const { return conn_.get(); }
        Connection& operator*() const { return *conn_; }

    private:
        ConnectionPool* pool_;
        std::unique_ptr<Connection> conn_;
    };

    Lease acquire();

private:
    void release(std::unique_ptr<Connection> c);

    ConnectionFactory factory_;
    size_t size_;
    size_t open_ = 0;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::mutex mutex_;
    std::condition_variable freed_;
};

// What each SQLite connection may hold in memory: its page cache (heap, filled as the
// connection reads and writes pages; the one writing connection has a cache of its own size,
// since every write goes through it) and how much of the file it maps (the file's pages, the
// kernel's page cache; 0: reads copy pages into the page cache).
struct SqliteMemory {
    int64_t cacheKib = 2048;
    int64_t writerCacheKib = 16384;
    int64_t mmapBytes = 0;
};

// The drivers. A URL is "sqlite:PATH" or "postgresql://...".
std::unique_ptr<Connection> openSqlite(const std::string& path, int busyTimeoutMs,
                                       const SqliteMemory& memory = {});
// `lockTimeoutMs`: the most a statement waits for a lock (lock_timeout); 0: no limit.
std::unique_ptr<Connection> openPostgres(const std::string& url, int lockTimeoutMs = 0);
// Round trips to PostgreSQL servers by every connection of this process so far (a pipeline of
// statements sent together counts once), for the benchmarks and the log line at stop.
uint64_t postgresRoundTrips();

}  // namespace server
