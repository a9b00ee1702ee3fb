// "admin backup FILE" on SQLite: a copy of the database made while the server serves and writes.
#pragma once

#include <cstdint>
#include <string>

namespace server {

struct BackupResult {
    std::string error;  // empty: the copy is complete at `path`
    int64_t pages = 0;
    int steps = 0;
    double seconds = 0;
};

// Copies the SQLite database at `source` to `path` through SQLite's online backup, `stepPages`
// pages a step with a pause of `pauseMs` between steps. The copy is the database as one moment
// saw it: the source stays open in one read transaction for the whole copy, which in WAL mode
// neither waits for nor blocks the server's writers. It is written to `path`.part and renamed
// into place once complete, so `path` is never a half copy; an existing `path` is refused.
BackupResult backupSqlite(const std::string& source, const std::string& path, int stepPages,
                          int pauseMs);

}  // namespace server
