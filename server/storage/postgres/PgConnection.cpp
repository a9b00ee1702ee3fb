// The PostgreSQL driver on libpq: statements prepared once per connection, parameters sent as
// text, errors classified by SQLSTATE so that lost races can be retried. BEGIN and the
// statements whose answer nobody waits for (executeLater) are held back and sent in one pipeline
// with the next statement that answers or with the COMMIT: a transaction of one read and a few
// writes costs two round trips, not one per statement.
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "server/storage/Connection.h"

namespace server {
namespace {

std::atomic<uint64_t> roundTrips{0};

class PgConnection : public Connection {
public:
    PgConnection(const std::string& url, int lockTimeoutMs) {
        conn_ = PQconnectdb(url.c_str());
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // The message names the host and the problem; the URL itself may hold a password.
            std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw DbError("cannot connect to PostgreSQL: " + msg, false);
        }
        run("SET client_min_messages TO WARNING");
        // A write that meets a row lock held by a stuck transaction fails after this rather than
        // holding its request, its worker and its pooled connection for as long as the lock.
        run("SET lock_timeout = " + std::to_string(std::max(0, lockTimeoutMs)));
    }
    ~PgConnection() override { PQfinish(conn_); }

    Dialect dialect() const override { return Dialect::Postgres; }

    std::vector<SqlRow> query(const std::string& sql,
                              const std::vector<SqlValue>& params) override {
        return rowsOf(exec(sql, params));
    }

    std::vector<std::vector<SqlRow>> queryEach(const std::vector<Statement>& statements) override {
        size_t held = held_.size();
        for (const auto& [sql, params] : statements) held_.push_back(statement(sql, params));
        std::vector<PGresult*> results = send();
        std::vector<std::vector<SqlRow>> rows;
        for (size_t i = 0; i < results.size(); ++i) {
            if (i >= held)
                rows.push_back(rowsOf(results[i]));
            else
                PQclear(results[i]);
        }
        return rows;
    }

    int64_t execute(const std::string& sql, const std::vector<SqlValue>& params) override {
        PGresult* res = exec(sql, params);
        const char* n = PQcmdTuples(res);
        // PQcmdTuples gives the count as text: "3" after an UPDATE of three rows, but "" after a
        // command such as CREATE TABLE, which becomes 0.
        int64_t changed = (n && *n) ? std::stoll(n) : 0;
        PQclear(res);
        return changed;
    }

    void executeLater(const std::string& sql, const std::vector<SqlValue>& params) override {
        held_.push_back(statement(sql, params));
    }

    void script(const std::string& sql) override {
        for (PGresult* res : send()) PQclear(res);
        run(sql);
    }
    // Sent with the first statement of the transaction.
    void begin() override {
        held_.clear();
        held_.push_back(statement("BEGIN", {}));
    }
    void beginRead() override {
        held_.clear();
        held_.push_back(statement("BEGIN READ ONLY", {}));
    }
    void commit() override { PQclear(exec("COMMIT", {})); }
    void rollback() override {
        // Held statements were never sent: nothing of them reached the server.
        held_.clear();
        if (conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            PGresult* res = PQexec(conn_, "ROLLBACK");
            ++roundTrips;
            PQclear(res);
        }
    }
    bool inTransaction() const override {
        return !held_.empty() || (conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE);
    }
    bool usable() const override {
        return conn_ && !broken_ && held_.empty() && PQstatus(conn_) == CONNECTION_OK &&
               PQtransactionStatus(conn_) == PQTRANS_IDLE;
    }

private:
    // A prepared statement with its parameters as texts (null: SQL NULL).
    struct Statement {
        const std::string* name = nullptr;
        std::vector<std::string> texts;
        std::vector<bool> nulls;
    };

    void run(const std::string& sql) {
        PGresult* res = PQexec(conn_, sql.c_str());
        ++roundTrips;
        check(res);
        PQclear(res);
    }

    // Prepares the statement on its first use on this connection (a round trip of its own,
    // once per connection).
    Statement statement(const std::string& sql, const std::vector<SqlValue>& params) {
        auto it = prepared_.find(sql);
        if (it == prepared_.end()) {
            std::string name = "s" + std::to_string(prepared_.size());
            PGresult* res = PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr);
            ++roundTrips;
            check(res);
            PQclear(res);
            it = prepared_.emplace(sql, name).first;
        }
        Statement s;
        s.name = &it->second;
        s.texts.resize(params.size());
        s.nulls.assign(params.size(), true);
        for (size_t i = 0; i < params.size(); ++i) {
            if (std::holds_alternative<int64_t>(params[i])) {
                s.texts[i] = std::to_string(std::get<int64_t>(params[i]));
                s.nulls[i] = false;
            } else if (std::holds_alternative<std::string>(params[i])) {
                s.texts[i] = std::get<std::string>(params[i]);
                s.nulls[i] = false;
            }
        }
        return s;
    }

    // Runs the held statements and this one, in one round trip, and returns this one's result.
    PGresult* exec(const std::string& sql, const std::vector<SqlValue>& params) {
        held_.push_back(statement(sql, params));
        std::vector<PGresult*> results = send();
        for (size_t i = 0; i + 1 < results.size(); ++i) PQclear(results[i]);
        return results.back();
    }

    static std::vector<SqlRow> rowsOf(PGresult* res) {
        std::vector<SqlRow> rows;
        int n = PQntuples(res), m = PQnfields(res);
        rows.reserve(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r) {
            SqlRow row(static_cast<size_t>(m));
            for (int c = 0; c < m; ++c) {
                if (!PQgetisnull(res, r, c))
                    row[static_cast<size_t>(c)] = std::string(
                        PQgetvalue(res, r, c), static_cast<size_t>(PQgetlength(res, r, c)));
            }
            rows.push_back(std::move(row));
        }
        PQclear(res);
        return rows;
    }

    // Sends every held statement in one pipeline and returns their results in order (none when
    // none was held). The first failure is raised once the pipeline is read: the statements
    // after it were not run.
    std::vector<PGresult*> send() {
        std::vector<PGresult*> results;
        if (held_.empty()) return results;
        std::vector<Statement> batch;
        batch.swap(held_);
        ++roundTrips;
        if (batch.size() == 1) {
            PGresult* res = sendOne(batch[0], false);
            check(res);
            results.push_back(res);
            return results;
        }
        auto clear = [&] {
            for (PGresult* r : results) PQclear(r);
            results.clear();
        };
        if (!PQenterPipelineMode(conn_)) fail("cannot enter pipeline mode");
        for (Statement& s : batch) sendOne(s, true);
        if (!PQpipelineSync(conn_)) fail("cannot send the pipeline");
        PGresult* failure = nullptr;  // the first one
        for (size_t i = 0; i < batch.size(); ++i) {
            PGresult* res = nullptr;
            while (PGresult* r = PQgetResult(conn_)) {
                if (res) PQclear(res);
                res = r;
            }
            if (!res) {
                clear();
                PQclear(failure);
                fail("the pipeline lost a result");
            }
            ExecStatusType st = PQresultStatus(res);
            if (failure) {
                PQclear(res);  // not run
            } else if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
                results.push_back(res);
            } else {
                failure = res;
            }
        }
        PGresult* sync = PQgetResult(conn_);
        bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
        PQclear(sync);
        if (!synced || !PQexitPipelineMode(conn_)) {
            clear();
            PQclear(failure);
            fail("the pipeline did not end cleanly");
        }
        if (failure) {
            clear();
            check(failure);
        }
        return results;
    }

    // In a pipeline only queued (its result is read by send()); otherwise run at once.
    PGresult* sendOne(const Statement& s, bool pipelined) {
        std::vector<const char*> values(s.texts.size(), nullptr);
        for (size_t i = 0; i < s.texts.size(); ++i)
            if (!s.nulls[i]) values[i] = s.texts[i].c_str();
        int n = static_cast<int>(values.size());
        if (!pipelined)
            return PQexecPrepared(conn_, s.name->c_str(), n, values.data(), nullptr, nullptr, 0);
        if (!PQsendQueryPrepared(conn_, s.name->c_str(), n, values.data(), nullptr, nullptr, 0))
            fail("cannot send a statement");
        return nullptr;
    }

    // A failure of the protocol, not of a statement: the connection is not used again.
    [[noreturn]] void fail(const std::string& what) {
        broken_ = true;
        std::string msg = PQerrorMessage(conn_);
        msg = msg.substr(0, msg.find('\n'));
        throw DbError("PostgreSQL: " + what + ": " + msg, false);
    }

    void check(PGresult* res) {
        ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return;
        std::string state;
        // Only the first line: the DETAIL lines that follow can quote row values.
        std::string msg = res ? PQresultErrorMessage(res) : "";
        if (msg.empty()) msg = PQerrorMessage(conn_);
        msg = msg.substr(0, msg.find('\n'));
        if (res) {
            const char* s = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            if (s) state = s;
            PQclear(res);
        }
        // 23505 unique violation, 40001 serialisation failure, 40P01 deadlock.
        bool retryable = state == "23505" || state == "40001" || state == "40P01";
        throw DbError("PostgreSQL " + state + ": " + msg, retryable);
    }

    PGconn* conn_ = nullptr;
    bool broken_ = false;  // a pipeline failed half-way: the pool drops the connection
    std::map<std::string, std::string> prepared_;
    std::vector<Statement> held_;
};

}  // namespace

std::unique_ptr<Connection> openPostgres(const std::string& url, int lockTimeoutMs) {
    return std::make_unique<PgConnection>(url, lockTimeoutMs);
}

uint64_t postgresRoundTrips() {
    return roundTrips.load();
}

}  // namespace server
