// The online backup of a SQLite database, in small steps.
#include "server/admin/Backup.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace server {
namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, Closer>;

Db openDb(const std::string& path, int flags, std::string& error) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        error = "cannot open " + path + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return nullptr;
    }
    return db;
}

bool exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

}  // namespace

BackupResult backupSqlite(const std::string& source, const std::string& path, int stepPages,
                          int pauseMs) {
    BackupResult r;
    auto started = std::chrono::steady_clock::now();
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        r.error = path + " exists already; name a new file";
        return r;
    }
    std::string part = path + ".part";
    std::filesystem::remove(part, ec);

    Db src = openDb(source, SQLITE_OPEN_READWRITE, r.error);
    if (!src) return r;
    sqlite3_busy_timeout(src.get(), 5000);
    // In WAL mode a reader neither waits for the writers nor holds them; with a rollback journal
    // the copy's read lock would stop every commit of the server until it is done.
    std::string mode;
    sqlite3_exec(
        src.get(), "PRAGMA journal_mode",
        [](void* out, int, char** values, char**) {
            if (values[0]) *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &mode, nullptr);
    if (mode != "wal") {
        r.error = source + " is not a database in WAL mode (journal mode \"" + mode +
                  "\"): the copy would hold the server's writers";
        return r;
    }
    // One read transaction for the whole copy: every step reads the same snapshot, so writes
    // the server commits meanwhile neither restart the copy nor reach it.
    if (!exec(src.get(), "BEGIN; SELECT COUNT(*) FROM sqlite_schema;", r.error)) {
        r.error = "cannot read " + source + ": " + r.error;
        return r;
    }
    Db dst = openDb(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, r.error);
    if (!dst) return r;
    sqlite3_backup* backup = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
    if (!backup) {
        r.error = std::string("cannot start the backup: ") + sqlite3_errmsg(dst.get());
        dst.reset();
        std::filesystem::remove(part, ec);
        return r;
    }
    int rc = SQLITE_OK;
    while (true) {
        rc = sqlite3_backup_step(backup, stepPages);
        ++r.steps;
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        if (pauseMs > 0) sqlite3_sleep(pauseMs);
    }
    r.pages = sqlite3_backup_pagecount(backup);
    sqlite3_backup_finish(backup);
    std::string ignored;
    exec(src.get(), "COMMIT", ignored);
    if (rc != SQLITE_DONE) {
        r.error = std::string("the backup stopped: ") + sqlite3_errstr(rc);
        dst.reset();
        std::filesystem::remove(part, ec);
        return r;
    }
    // The copy keeps the source's WAL mode; fold it into one file before it is renamed.
    if (!exec(dst.get(), "PRAGMA wal_checkpoint(TRUNCATE);", r.error)) {
        dst.reset();
        std::filesystem::remove(part, ec);
        return r;
    }
    dst.reset();
    std::filesystem::remove(part + "-wal", ec);
    std::filesystem::remove(part + "-shm", ec);
    std::filesystem::rename(part, path, ec);
    if (ec) {
        r.error = "cannot rename " + part + " to " + path + ": " + ec.message();
        std::filesystem::remove(part, ec);
        return r;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return r;
}

}  // namespace server
