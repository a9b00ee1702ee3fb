// The server's settings: the defaults, the INI settings file and the command-line flags that
// override it. Every key and its default is listed in server/README.md.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/storage/Connection.h"

namespace server {

// The economy of new accounts, rounds and the daily bonus, and the tuning the game receives
// with every sign-in ("config_packet").
struct EconomySettings {
    int startLevel = 1;
    int startExp = 0;
    int startCoins = 5000;
    int startChips = 50;
    int startKeys = 20;
    // Power items in the order Coins, Bingo Chip, Single Cell, Double Cell, Instant Bingo,
    // Treasure Chest.
    std::array<int, 6> startItems{1, 1, 2, 1, 1, 1};
    int bonusIntervalSeconds = 86400;
    int bonusChipsPerCollection = 2;
    int tutorialCoins = 100;

    int playerCount = 30;
    int percent = 44;
    int itemCool = 18;
    int itemCoolTournament = 18;
    int collectionNotDuplicate = 50;
    std::vector<int> chestXp{20, 60};
    std::vector<int> chestChip{1, 3};
    std::vector<int> chestCoin{50, 150};
    std::vector<int> chestKey{3, 6};
    std::vector<int> itemXp{10, 30};
    std::vector<int> itemChip{1, 2};
    std::vector<int> itemCoin{20, 60};
    std::vector<int> itemKey{1, 2};
    std::vector<int> rewardXp{50, 100};
    std::vector<int> rewardChip{2, 5};
    std::vector<int> rewardCoin{100, 300};
    int daubXp = 5;
    std::vector<int> itemP{20, 15, 25, 15, 10, 15};
    std::vector<int> itemA{20, 15, 25, 15, 10, 15};
};

// The reward budget of each account: what its finished rounds may be credited over time, one
// bucket per currency (experience, coins, chips, keys) refilling at `perHour` up to what
// `burstMinutes` of that rate make. The defaults are several times the fastest pace of an honest
// round, measured with ovantis-sim report (server/README.md shows the derivation), so no honest
// player meets them. A rate of 0 leaves that currency unbounded.
constexpr int kBudgetCurrencies = 4;
struct RewardBudgetSettings {
    bool enabled = true;
    // Twice the richest honest pace of the report (four cards: 144 experience, 329 coins and
    // 5.4 chips a minute at the most; keys come out even on average, 6.6 a minute in the
    // fastest round), rounded up.
    std::array<int64_t, kBudgetCurrencies> perHour{18000, 42000, 720, 420};
    int64_t burstMinutes = 30;
};

// A reward of the daily tournament: coins, chips and power items (split like a power-item pack).
struct TournamentReward {
    int coins = 0;
    int chips = 0;
    int items = 0;
    bool operator==(const TournamentReward&) const = default;
};

// The daily tournament: rounds per set, how long after midnight a round started before it may
// still finish and count, and the rewards by the day's final rank.
struct TournamentSettings {
    int roundsPerSet = 4;
    int graceSeconds = 900;
    TournamentReward first{5000, 100, 10};
    TournamentReward second{3000, 60, 6};
    TournamentReward third{2000, 40, 4};
    TournamentReward top10{1000, 20, 2};  // ranks 4 to 10
    TournamentReward top100{300, 5, 1};   // ranks 11 to 100
    TournamentReward played{100, 2, 0};   // everyone else who played
};

struct Settings {
    // [server]
    std::string listenHost = "127.0.0.1";
    int port = 8080;
    std::string dataDir = "data";
    int threads = 16;  // HTTP workers; a connection holds one only while a request is served
    // Threads that run the game routes (a route waiting for the database holds one of them).
    int routeThreads = 32;
    int keepAliveMaxCount = 100;  // requests per connection before it is closed
    int keepAliveTimeoutSeconds = 2;
    // Deadlines of one request: its request line and headers from their first byte, then its
    // body; and of writing one answer.
    int headerTimeoutSeconds = 5;
    int bodyTimeoutSeconds = 10;
    int writeTimeoutSeconds = 5;
    size_t payloadMaxBytes = 16384;  // the body, whatever its framing
    size_t headerMaxBytes = 16384;   // the request line and headers together
    int headerMaxCount = 100;        // header lines
    bool logRequests = true;
    bool testMode = false;  // allows "admin clock"; never on in production
    std::string portFile;   // when set, the bound port is written there once listening
    std::string publicUrl;  // origin + "/Ovantis" that players reach; empty: built from listen

    // [database]
    std::string databaseUrl;  // empty: "sqlite:" + dataDir + "/ovantis.db"
    int poolSize = 16;
    int sqliteBusyTimeoutMs = 5000;
    // What each SQLite connection (the pool's, the writer's, the checkpointer's) may hold in
    // memory: its page cache and its memory map of the file.
    int64_t sqliteCacheKib = SqliteMemory{}.cacheKib;
    int64_t sqliteWriterCacheKib = SqliteMemory{}.writerCacheKib;
    int64_t sqliteMmapBytes = SqliteMemory{}.mmapBytes;
    // PostgreSQL: the most a statement waits for a row lock another transaction holds (a long
    // admin command, a stuck session); past it the request answers 9. 0: no limit.
    int postgresLockTimeoutMs = 5000;
    // How long the server state (maintenance, update offer, test clock) read from the database is
    // reused; changes made by the admin commands show within this time. 0: read on every request.
    int stateRefreshMs = 1000;
    // /health: how long it answers 503 after a write failed at the database, and how long a
    // write may wait for another process's lock before it answers 503 while the write waits.
    int healthWindowMs = 10000;
    int healthLockWaitMs = 1000;

    // "admin backup" on SQLite copies this many pages a step and pauses this long between steps,
    // so the server's writers never wait long for it.
    int backupStepPages = 64;
    int backupPauseMs = 1;

    // [log]
    std::string logFile;                     // empty: stderr
    size_t logMaxBytes = 100 * 1024 * 1024;  // the file is rotated past this size
    int logFiles = 5;                        // rotated files kept
    int logErrorLinesPerSecond = 50;         // error lines past this in a second are dropped

    // [metrics]
    std::string metricsListen;  // HOST:PORT of the /metrics page; empty: no metrics
    // Upper bounds of the latency histograms' buckets, in milliseconds.
    std::vector<double> metricsLatencyBucketsMs{0.25, 0.5, 1,   2.5,  5,    10,   25,   50,
                                                100,  250, 500, 1000, 2500, 5000, 10000};

    // [protocol]
    std::string cipherKey = "QuartzMelonTiger";
    std::string chainBlock = "7c1e5b08d2a94f63";
    std::string deviceCheckWord = "OvantisDev";

    // [notices]
    std::string authException;
    std::string maintenanceNotice;
    std::string latestVersion;
    std::string latestVersionUrl;
    bool forceUpgrade = false;
    std::string updateNotice = "A new version of Ovantis Bingo is available.";
    std::string supportAddress = "support@ovantis.example";
    std::string eventsFile;  // empty: dataDir + "/events.json"
    // The tournament's day: seconds east of UTC, read once from "UTC", "UTC+09:00", "UTC-05:30".
    int tournamentOffsetSeconds = 0;

    // [sandbox]
    std::string storePublicKeyFile;  // PEM; empty: the documented sandbox store key
    std::string storePackage = "com.corvane.Ovantis";  // the package purchases must name
    std::string catalogueFile;  // JSON products added to the built-in catalogue; empty: none
    std::string socialSecret = "OvantisSandboxSocialSecret";

    // [rules]
    // Seconds added to the time a round was open before its numbers bound its result: the
    // clocks of several servers, and whatever lets a client's round run ahead of the server's.
    // The client's timeline trails the server's (the start is stamped when it arrives, the
    // countdown runs once its answer is back, the result is sent after the end), so little is
    // needed; every second of it is a gift to a client that finishes as early as it may (10 s
    // would let one collect a number every 2.4 s, twice the caller's pace).
    int roundTimeSlackSeconds = 2;

    // [limits] (0 turns a limit off)
    int requestsPerUserPerSecond = 20;
    int guestAccountsPerAddressPerMinute = 60;
    int requestsPerAddressPerSecond = 1000;
    // The header a proxy in front of the server sets to the client's address (X-Real-IP behind
    // nginx); empty: the socket's peer address. Only a proxy that sets it may reach the server.
    std::string trustedProxyHeader;

    EconomySettings economy;
    TournamentSettings tournament;
    RewardBudgetSettings budget;  // [budget]

    std::string effectiveDatabaseUrl() const;
    std::string effectiveEventsFile() const;
    std::string effectivePublicUrl(int boundPort) const;
    // The metrics address split into host and port; nothing when it is empty or malformed.
    std::optional<std::pair<std::string, int>> metricsAddress() const;
    // Checks what cannot work (key lengths, ranges); empty when everything is usable.
    std::string validate() const;
};

// A time zone as its offset from UTC in seconds: "UTC", "UTC+HH:MM" or "UTC-HH:MM" (hours up to
// 14); nothing for anything else.
std::optional<int> parseTimeZoneOffset(const std::string& text);
constexpr int kLargestTimeZoneOffset = 14 * 3600 + 59 * 60;

// Reads an INI text into settings (sections [server], [database], [protocol], [notices],
// [sandbox], [tournament], [rules], [budget], [limits], [economy]). Unknown sections and keys are
// errors, so a typo never passes silently. Returns an empty string on success, else "line N: what
// is wrong".
std::string applyIni(const std::string& text, Settings& settings);

// What the command line asked for.
struct CommandLine {
    enum class Mode { Serve, Admin, Help };
    Mode mode = Mode::Serve;
    std::vector<std::string> adminArgs;  // the words after "admin"
    std::string error;                   // not empty: the command line is wrong
};

// Parses the flags (--config FILE, --listen HOST:PORT, --database URL, --data DIR, --help) and
// applies them over the settings file. "admin ..." may follow or precede the flags.
CommandLine parseCommandLine(int argc, const char* const* argv, Settings& settings);

std::string usageText();

}  // namespace server
