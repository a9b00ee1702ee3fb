// The PostgreSQL driver on libpq: statements prepared once per connection, parameters sent as
// text, errors classified by SQLSTATE so that lost races can be retried.
#include <libpq-fe.h>

#include <map>

#include "server/storage/Connection.h"

namespace server {
namespace {

class PgConnection : public Connection {
public:
    explicit PgConnection(const std::string& url) {
        conn_ = PQconnectdb(url.c_str());
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // The message names the host and the problem; the URL itself may hold a password.
            std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw DbError("cannot connect to PostgreSQL: " + msg, false);
        }
        run("SET client_min_messages TO WARNING");
    }
    ~PgConnection() override { PQfinish(conn_); }

    Dialect dialect() const override { return Dialect::Postgres; }

    std::vector<SqlRow> query(const std::string& sql,
                              const std::vector<SqlValue>& params) override {
        PGresult* res = exec(sql, params);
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

    int64_t execute(const std::string& sql, const std::vector<SqlValue>& params) override {
        PGresult* res = exec(sql, params);
        const char* n = PQcmdTuples(res);
        int64_t changed = (n && *n) ? std::stoll(n) : 0;
        PQclear(res);
        return changed;
    }

    void script(const std::string& sql) override { run(sql); }
    void begin() override { run("BEGIN"); }
    void beginRead() override { run("BEGIN READ ONLY"); }
    void commit() override { run("COMMIT"); }
    void rollback() override {
        if (conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            PGresult* res = PQexec(conn_, "ROLLBACK");
            PQclear(res);
        }
    }
    bool inTransaction() const override {
        return conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE;
    }
    bool usable() const override {
        return conn_ && PQstatus(conn_) == CONNECTION_OK &&
               PQtransactionStatus(conn_) == PQTRANS_IDLE;
    }

private:
    void run(const std::string& sql) {
        PGresult* res = PQexec(conn_, sql.c_str());
        check(res);
        PQclear(res);
    }

    PGresult* exec(const std::string& sql, const std::vector<SqlValue>& params) {
        auto it = prepared_.find(sql);
        if (it == prepared_.end()) {
            std::string name = "s" + std::to_string(prepared_.size());
            PGresult* res = PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr);
            check(res);
            PQclear(res);
            it = prepared_.emplace(sql, name).first;
        }
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            if (std::holds_alternative<int64_t>(params[i])) {
                texts[i] = std::to_string(std::get<int64_t>(params[i]));
                values[i] = texts[i].c_str();
            } else if (std::holds_alternative<std::string>(params[i])) {
                values[i] = std::get<std::string>(params[i]).c_str();
            }
        }
        PGresult* res = PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(params.size()),
                                       values.data(), nullptr, nullptr, 0);
        check(res);
        return res;
    }

    void check(PGresult* res) {
        ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return;
        std::string state;
        // Only the first line: the DETAIL lines that follow can quote row values.
        std::string msg = PQerrorMessage(conn_);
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
    std::map<std::string, std::string> prepared_;
};

}  // namespace

std::unique_ptr<Connection> openPostgres(const std::string& url) {
    return std::make_unique<PgConnection>(url);
}

}  // namespace server
