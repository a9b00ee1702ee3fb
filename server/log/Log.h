// The server's log: one whole line per request and per error, on stderr or in a file that rotates
// by size (spdlog). Error lines (failures, refused or unknown requests, internal errors) go
// through a rate limit, so a flood of bad requests cannot fill the disk; what the limit drops is
// counted and said in one line. Nothing a client sent (payloads, tokens, receipts, query values)
// is ever given to it: callers pass only what the server itself chose to show.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace spdlog {
class logger;
}

namespace server {

struct LogSettings {
    std::string file;                     // empty: stderr
    size_t maxBytes = 100 * 1024 * 1024;  // a file past this size is rotated
    int files = 5;                        // rotated files kept besides the current one
    int errorLinesPerSecond = 50;         // error lines past this in one second are dropped
};

class Log {
public:
    // Where the log goes; stderr until open() names a file.
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // The process's log, that the server and its routes write to.
    static Log& process();

    // Writes to the settings' file (created when missing) or to stderr. Returns what went wrong
    // (the file cannot be opened), or "" when the log is ready; on failure the log stays where
    // it was.
    std::string open(const LogSettings& settings);

    // One request: `METHOD PATH STATUS RESULT DURATIONms user=ID` (RESULT "-" when below 0).
    // A request that failed (HTTP status 400 and up, or result 9) counts against the error
    // limit; others are always written.
    void request(const std::string& method, const std::string& path, int status, int result,
                 double ms, int64_t user);
    // One error line, "ovantis-server: WHAT", its line breaks folded into " | "; rate limited.
    void error(const std::string& what);
    // A line that is always written (start-up, stop): "ovantis-server: WHAT", folded likewise.
    void notice(const std::string& what);
    // Says how many error lines the limit dropped, if any, and flushes.
    void flush();

    // The text as one line: every run of line breaks (and the spaces that follow them) becomes
    // " | ", other control characters "?", and trailing breaks are cut.
    static std::string oneLine(const std::string& text);

private:
    using Clock = std::chrono::steady_clock;
    // Whether an error line may be written now; says what was dropped when a new second starts.
    bool admitError();
    std::string rollWindow(Clock::time_point now);
    void write(const std::string& line);

    std::mutex mutex_;  // the logger pointer and the limit's window
    std::shared_ptr<spdlog::logger> logger_;
    int errorLinesPerSecond_ = 50;
    Clock::time_point windowStart_{};
    int inWindow_ = 0;
    uint64_t dropped_ = 0;
    std::atomic<bool> hasDropped_{false};  // dropped_ > 0, read without the lock
    Clock::time_point droppedSince_{};
};

}  // namespace server
