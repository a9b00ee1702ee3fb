// The storage interface: accounts, devices, the ledger, open rounds and the server state, over
// SQLite or PostgreSQL. Every change of a balance goes through applyDelta (or
// applyDeltaAndProgress), which writes the new balances and the ledger row in the caller's
// transaction.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "server/rules/Economy.h"
#include "server/rules/RewardBudget.h"
#include "server/rules/Tournament.h"
#include "server/storage/Connection.h"

namespace server {

struct Account {
    int64_t id = 0;
    std::string userCode;
    std::string socialId;  // "FB" sign-in
    std::string socialName;
    std::string socialPic;
    std::string appleUser;  // other sign-in ("A")
    std::string appleName;
    std::string authType;  // "", "FB" or "A"
    int level = 1;
    Balances balances;
    int64_t bonusDueAt = 0;  // seconds since the epoch
    bool newGame = true;
    int64_t createdAt = 0;
    RewardBudget budget;  // written with the balances by applyDeltaAndProgress
};

// What a change of the balances moves along with them.
struct Progress {
    int level = 1;
    int64_t bonusDueAt = 0;
    bool newGame = true;
};

struct OpenRound {
    OpenRoundInfo info;
    int64_t openedAt = 0;  // the start on the server's clock, in seconds
    int64_t openedAtMs =
        0;  // the same in milliseconds: how long the round was open bounds its result
    // A tournament round: the day it counts for and its number among that day's rounds.
    std::optional<int64_t> tournamentDay;
    int tournamentRound = 0;
    bool pieceGranted = false;  // the round's one collection piece was granted
};

// A player's row in one day's ranking.
struct RankRow {
    int64_t userId = 0;
    int rank = 0;
    int64_t total = 0;
    int sets = 1;
    int started = 0;
    std::string socialId, socialName, socialPic, appleName, userCode;
    TournamentReward reward;  // settled days only
};

// A settled day's result for one player.
struct TournamentResult {
    int64_t day = 0;
    int rank = 0;
    int64_t total = 0;
    TournamentReward reward;
    bool collected = false;
};

struct AuditProblem {
    int64_t userId = 0;
    std::string what;
};

// What a committed transaction changed, for the metrics: its ledger rows (reason and deltas, as
// appended) and the rounds it opened and closed, by room class. Counted from what the books
// record, the metrics cannot drift from them.
struct TxRecord {
    struct LedgerEntry {
        std::string reason;
        Balances delta;
    };
    std::vector<LedgerEntry> ledger;
    std::vector<int> roundsOpened;
    std::vector<int> roundsFinished;    // closed with a result
    std::vector<int> roundsUnfinished;  // replaced by the next start without a result
    bool empty() const {
        return ledger.empty() && roundsOpened.empty() && roundsFinished.empty() &&
               roundsUnfinished.empty();
    }
};

// Told about every transaction of a Store (from the threads that run them): how long it took,
// how long it waited for a pooled connection, and what a committed one changed.
class StoreObserver {
public:
    virtual ~StoreObserver() = default;
    // A transaction ended: `took` from asking for it to its commit or failure (on SQLite a
    // write's wait in the writers' queue included).
    virtual void transactionDone(bool write, std::chrono::steady_clock::duration took, bool ok) = 0;
    virtual void poolWaited(std::chrono::steady_clock::duration waited) = 0;
    virtual void committed(const TxRecord& record) = 0;
};

// The server state rows (maintenance notice, update offer, test clock) are read on nearly every
// request and change rarely, so reads that may be a little old keep them for a short while. A
// change committed through this process's Store is seen at once; one made by another process (the
// admin commands) within the refresh time.
class StateCache {
public:
    using Clock = std::chrono::steady_clock;
    // The kept value of key (nullopt inside: the row is absent), or nothing when it must be read.
    std::optional<std::optional<std::string>> find(const std::string& key);
    // Keeps a value read in a transaction that began at generation `seenAt`, unless the state
    // changed since.
    void keep(const std::string& key, std::optional<std::string> value, uint64_t seenAt);
    uint64_t generation();
    void changed();
    void setRefresh(std::chrono::milliseconds refresh);

private:
    struct Entry {
        std::optional<std::string> value;
        Clock::time_point until;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    uint64_t generation_ = 0;
    std::chrono::milliseconds refresh_{1000};
};

// The operations of one transaction. Reads with lock=true take the row lock (FOR UPDATE on
// PostgreSQL; SQLite's immediate transaction already holds the database's write lock).
class Tx {
public:
    explicit Tx(Connection& c, StateCache* cache = nullptr)
        : c_(c), cache_(cache), cacheGeneration_(cache ? cache->generation() : 0) {}

    std::optional<Account> accountById(int64_t id, bool lock = false);
    std::optional<Account> accountByCode(const std::string& code, bool lock = false);
    std::optional<Account> accountBySocial(const std::string& socialId, bool lock = false);
    std::optional<Account> accountByApple(const std::string& appleUser, bool lock = false);
    std::optional<int64_t> deviceOwner(const std::string& deviceId);

    // Creates the account with its starting balances (kept for the audit); returns its id.
    int64_t createAccount(Account& a);
    // Links a device that has no account yet. When another transaction linked it first (one
    // device signing in several times at once), this one lost the race: it throws a retryable
    // DbError, so the whole transaction runs again and finds the device's account.
    void claimDevice(const std::string& deviceId, int64_t userId, int64_t now);
    // Moves a device to another account (a social sign-in on a guest's device).
    void linkDevice(const std::string& deviceId, int64_t userId, int64_t now);
    bool setPushToken(const std::string& deviceId, const std::string& token, int64_t now);
    // Writes every field except the balances.
    void updateProfile(const Account& a);
    // Writes the level, the daily bonus time and the new-game flag only: no indexed column, so
    // SQLite rewrites the row's page and nothing else.
    void updateProgress(const Account& a);
    // Adds the delta to the balances and appends the ledger row; the account's balances in `a`
    // are updated to match.
    void applyDelta(Account& a, const Balances& delta, const std::string& reason,
                    const std::string& requestId, int64_t now);
    // applyDelta and updateProgress in one statement: `progress` says what the level, the
    // daily bonus time and the new-game flag become (the level after the delta's experience);
    // the account's reward budget is written as `a.budget` holds it.
    void applyDeltaAndProgress(Account& a, const Balances& delta, const Progress& progress,
                               const std::string& reason, const std::string& requestId,
                               int64_t now);
    bool deleteAccount(int64_t id);

    std::optional<OpenRound> openRound(int64_t userId);
    // accountById and openRound in one statement (the round's start and finish read both):
    // `round` is the player's open round, or empty.
    std::optional<Account> accountWithRound(int64_t userId, std::optional<OpenRound>& round,
                                            bool lock = false);
    void putOpenRound(int64_t userId, const OpenRound& r);
    void closeRound(int64_t userId);

    // One 16-flag table per collection, for the normal (0..), tournament (10000..) and special
    // (20000..) collections.
    std::vector<std::vector<int>> collectionTable(int64_t userId, int firstId, int count);
    // The three tables at once (normal, tournament, special), in one query.
    std::array<std::vector<std::vector<int>>, 3> collectionTables(int64_t userId);
    int completedCollections(int64_t userId);

    // The round's one collection piece: true when it was not granted yet (and now is).
    bool takePieceGrant(int64_t userId);
    // Adds the piece; false when the player had it already.
    bool addPiece(int64_t userId, int collectionId, int piece);

    // Store purchases: records the purchase under its token; false when the token was recorded
    // before (then nothing is written).
    bool recordPurchase(int64_t userId, const std::string& token, const std::string& orderId,
                        const std::string& productId, int64_t purchaseTime, int64_t now,
                        const std::string& requestId);

    // The tournament (TournamentStore.cpp). A player's day, or the default (one set, nothing
    // started) when they have not played it.
    TournamentDay tournamentDay(int64_t userId, int64_t day, bool lock = false);
    // Uses a round: returns its number among the day's rounds.
    int startTournamentRound(int64_t userId, int64_t day);
    void addTournamentSets(int64_t userId, int64_t day, int sets);
    // A round's score; the set's total becomes the day's best when it beats it.
    void recordTournamentScore(int64_t userId, int64_t day, int roundNumber, int score,
                               int roundsPerSet, int64_t now);
    // (round number, score) of the day's scored rounds.
    std::vector<std::pair<int, int>> tournamentScores(int64_t userId, int64_t day,
                                                      int roundsPerSet);
    // The player's row (rank among the day's players) or nothing when they have not played.
    std::optional<RankRow> tournamentStanding(int64_t userId, int64_t day);
    // The day's first `limit` rows in ranking order.
    std::vector<RankRow> tournamentTop(int64_t day, int limit);
    // Days before `beforeDay` that have players and no settled results.
    std::vector<int64_t> unsettledTournamentDays(int64_t beforeDay);
    // Takes the settlement of a day: true for the one transaction that does it.
    bool claimTournamentSettlement(int64_t day, int64_t now);
    void putTournamentResult(int64_t userId, const TournamentResult& r);
    // The latest settled day that had players, and the player's latest result.
    std::optional<int64_t> lastSettledTournamentDay();
    std::vector<RankRow> tournamentPodium(int64_t day, int limit);
    std::optional<TournamentResult> latestTournamentResult(int64_t userId, bool lock = false);
    bool markTournamentRewardCollected(int64_t userId, int64_t day, int64_t now);

    std::optional<std::string> state(const std::string& key);
    // The same, possibly up to the store's state refresh time old; for values that only steer
    // answers (never for a read that a write of this transaction depends on).
    std::optional<std::string> recentState(const std::string& key);
    void setState(const std::string& key, const std::string& value);
    void clearState(const std::string& key);
    bool changedState() const { return changedState_; }

    std::vector<AuditProblem> audit();
    Connection& connection() { return c_; }
    // What this transaction changed so far (for the store's observer).
    TxRecord& record() { return record_; }

private:
    std::optional<Account> accountWhere(const std::string& where, const SqlValue& v, bool lock);
    Connection& c_;
    StateCache* cache_;
    uint64_t cacheGeneration_;
    bool changedState_ = false;
    TxRecord record_;
    // The room class of each player's open round this transaction read, so closing or replacing
    // it is recorded with its mode.
    std::vector<std::pair<int64_t, int>> seenRounds_;
};

class Store {
public:
    // Opens the database named by the URL and brings its schema up to date. On failure returns
    // null and sets error (the URL's password is never repeated). On PostgreSQL a statement
    // waits at most `postgresLockTimeoutMs` for a row lock (0: as long as the lock is held).
    static constexpr int kPostgresLockTimeoutMs = 5000;
    static std::unique_ptr<Store> open(const std::string& url, size_t poolSize,
                                       int sqliteBusyTimeoutMs, std::string& error,
                                       int postgresLockTimeoutMs = kPostgresLockTimeoutMs);
    // The same with every connection the store opens passed through `wrap` (tests that script
    // database faults).
    using ConnectionWrapper =
        std::function<std::unique_ptr<Connection>(std::unique_ptr<Connection>)>;
    static std::unique_ptr<Store> open(const std::string& url, size_t poolSize,
                                       int sqliteBusyTimeoutMs, std::string& error,
                                       ConnectionWrapper wrap,
                                       int postgresLockTimeoutMs = kPostgresLockTimeoutMs);
    // The same with what each SQLite connection may hold in memory.
    static std::unique_ptr<Store> open(const std::string& url, size_t poolSize,
                                       int sqliteBusyTimeoutMs, const SqliteMemory& memory,
                                       std::string& error,
                                       int postgresLockTimeoutMs = kPostgresLockTimeoutMs);
    ~Store();

    Dialect dialect() const { return dialect_; }
    // One small write, at start-up: what keeps the database from taking writes (a read-only
    // file or mount, a read-only PostgreSQL server), naming the SQLite file; "" when it works.
    std::string checkWritable(int64_t now);
    int schemaVersion();

    // Runs fn(Tx&) in one transaction and commits when it returns; an exception rolls back.
    // Lost races (see DbError::retryable) run the whole function again, a few times. On SQLite
    // the function runs on the store's writing thread, grouped with other writers (see
    // runGrouped); transact returns once its commit is done.
    // On SQLite a write waits at most the busy time-out in all (queued behind other writers and
    // for the lock of another process together); past it, it throws a DbError that says so.
    template <class F>
    auto transact(F&& fn) -> decltype(fn(std::declval<Tx&>())) {
        return transactWithin(busyTimeout_, std::forward<F>(fn));
    }
    // The same with a wait of its own instead of the busy time-out (SQLite).
    template <class F>
    auto transactWithin(std::chrono::milliseconds wait, F&& fn)
        -> decltype(fn(std::declval<Tx&>())) {
        using R = decltype(fn(std::declval<Tx&>()));
        if (dialect_ != Dialect::Sqlite) return run(fn, true);
        auto deadline = std::chrono::steady_clock::now() + wait;
        if constexpr (std::is_void_v<R>) {
            runGrouped([&](Tx& tx) { fn(tx); }, deadline);
        } else {
            std::optional<R> result;
            runGrouped([&](Tx& tx) { result.emplace(fn(tx)); }, deadline);
            return std::move(*result);
        }
    }
    // The same for a transaction that only reads (it must not write).
    template <class F>
    auto read(F&& fn) -> decltype(fn(std::declval<Tx&>())) {
        return run(fn, false);
    }

    // Who hears about every transaction (the metrics); set before the first one, or null.
    void setObserver(StoreObserver* observer) { observer_ = observer; }

    // How long recentState() may reuse a value (default 1 s; 0: never).
    void setStateRefresh(std::chrono::milliseconds refresh) { stateCache_.setRefresh(refresh); }
    // SQLite: how many frames the write-ahead log may hold before the checkpointer restarts it
    // from its beginning (default kWalRestartFrames).
    void setWalRestartFrames(int64_t frames) { walRestartFrames_ = frames; }

    // A quick round trip, for the health page.
    bool ping();
    // Whether writes work, for the health page; it never waits behind a write. False while a
    // write has waited longer than `lockWait` for the lock of another process, and for `window`
    // after any write failed at the database (a full disk, a damaged page, a lock held past the
    // busy time-out), however many writes succeed meanwhile: on a full disk small writes may
    // still fit while a new account does not. Once the window has passed with no write
    // succeeding since the failure (no player writes, say behind a load balancer that left this
    // server), the call tries a write of its own the size of a sign-in's (the time of the
    // check in the server state, padded), waiting at most `lockWait`, so the page shows when
    // writes work again.
    bool writesWork(int64_t now);
    void setHealthLimits(std::chrono::milliseconds window, std::chrono::milliseconds lockWait) {
        healthWindow_ = window;
        healthLockWait_ = lockWait;
    }
    // SQLite: while another process holds the write lock (the writer has waited for it longer
    // than kStalledAfter), at most this many writes wait in the queue; the others answer at once
    // with a DbError, so waiting writes leave threads to the reads. 0: no limit.
    void setStalledWritesLimit(size_t limit) { stalledWritesLimit_ = limit; }
    // Writes that failed at the database, lock time-outs included.
    uint64_t writeFailures() const { return writeFailures_.load(); }
    static constexpr std::chrono::milliseconds kStalledAfter{50};
    // SQLite: whether a write now may wait long, another process holding the write lock.
    bool writesMayWait() const { return lockHeldElsewhere_.load() || stalled(); }
    // Marks the calling thread as one that serves many clients (an HTTP worker): its writes wait
    // at most kStalledAfter for a lock another process holds, then fail, rather than holding the
    // thread up to the busy time-out. Waiting behind this process's own writes is not cut short.
    static void waitBrieflyOnThisThread() { briefWaits_ = true; }

    // SQLite: write transactions committed, the commits that carried them (fewer when writers
    // were grouped) and how long the writer was busy with them.
    struct WriteCounts {
        uint64_t transactions = 0;
        uint64_t commits = 0;
        std::chrono::steady_clock::duration busy{};
    };
    WriteCounts writeCounts() const {
        return {groupedTransactions_.load(), groupCommits_.load(),
                std::chrono::steady_clock::duration(writerBusy_.load())};
    }
    // Transactions committed on the pool's connections (every read; on PostgreSQL the writes
    // too).
    uint64_t poolTransactions() const { return poolTransactions_.load(); }
    // SQLite: writers waiting for the running group to finish.
    size_t queuedWrites();

    static constexpr int64_t kWalRestartFrames = 4096;  // 16 MB of 4 KB pages
    // The health check's own write: a few pages, more than a sign-in writes.
    static constexpr size_t kWriteCheckBytes = 16 * 1024;
    static constexpr size_t kMaxGroup = 32;

private:
    static std::unique_ptr<Store> open(const std::string& url, size_t poolSize,
                                       int sqliteBusyTimeoutMs, const SqliteMemory& memory,
                                       std::string& error, ConnectionWrapper wrap,
                                       int postgresLockTimeoutMs);
    Store(ConnectionFactory factory, size_t poolSize, Dialect d, std::chrono::milliseconds busy)
        : factory_(factory),
          pool_(std::make_unique<ConnectionPool>(std::move(factory), poolSize)),
          dialect_(d),
          busyTimeout_(busy) {}

    // A transaction of the pool: every read, and the writes on PostgreSQL.
    template <class F>
    auto run(F& fn, bool write) -> decltype(fn(std::declval<Tx&>())) {
        auto asked = std::chrono::steady_clock::now();
        struct Report {
            StoreObserver* observer;
            bool write;
            std::chrono::steady_clock::time_point asked;
            bool ok = false;
            ~Report() {
                if (observer)
                    observer->transactionDone(write, std::chrono::steady_clock::now() - asked, ok);
            }
        } report{observer_, write, asked};
        for (int attempt = 0;; ++attempt) {
            auto waitFrom = std::chrono::steady_clock::now();
            ConnectionPool::Lease lease = pool_->acquire();
            if (observer_) observer_->poolWaited(std::chrono::steady_clock::now() - waitFrom);
            Connection* c = &*lease;
            try {
                if (write) {
                    c->begin();
                } else {
                    c->beginRead();
                }
                Tx tx(*c, &stateCache_);
                if constexpr (std::is_void_v<decltype(fn(tx))>) {
                    fn(tx);
                    c->commit();
                    ++poolTransactions_;
                    committed(tx.changedState(), write, false);
                    report.ok = true;
                    if (observer_ && !tx.record().empty()) observer_->committed(tx.record());
                    return;
                } else {
                    auto result = fn(tx);
                    c->commit();
                    ++poolTransactions_;
                    committed(tx.changedState(), write, false);
                    report.ok = true;
                    if (observer_ && !tx.record().empty()) observer_->committed(tx.record());
                    return result;
                }
            } catch (const DbError& e) {
                c->rollback();
                if (e.retryable() && attempt < kAttempts - 1) continue;
                if (write && !e.retryable()) writeFailed();
                throw;
            } catch (...) {
                c->rollback();
                throw;
            }
        }
    }

    // SQLite has one writer at a time. A writer of this process queues its transaction and
    // waits; the store's writing thread takes every transaction queued by then (up to
    // kMaxGroup) and runs them one after the other on the one connection kept for writing
    // (its page cache stays warm), each in a savepoint of one SQLite transaction, with one
    // commit for the group. A transaction that fails is rolled back to its savepoint alone and
    // the others commit. When the group's transaction fails as a whole (its commit fails, or
    // SQLite rolls it back after an I/O error or a full disk), nothing of it is applied and
    // every writer of the group gets the error; after a lost race on the lock (another process
    // holding it past the busy time-out) each runs again alone. Every writer returns once its
    // own commit is done. Writers so queue here rather than in SQLite's busy handler, which
    // sleeps in steps of milliseconds; the busy time-out is left for other processes (the admin
    // commands). The writing thread stays busy while writers queue, so a group follows the
    // last without waiting for a thread to wake.
    // Each job has a deadline (its start + the busy time-out): one still queued at its deadline
    // leaves the queue and fails; the writer waits for another process's lock only until the
    // earliest deadline of its group, fails the jobs past theirs and queues the others again.
    using SteadyTime = std::chrono::steady_clock::time_point;
    // What a writer's thread waits on, one per thread. The writing thread keeps a share of it
    // while it tells the thread that its job is done, so it can notify after unlocking (the woken
    // thread then finds the mutex free instead of waking to wait for it again) without touching
    // the job, which its thread may have left by then.
    struct Waiter {
        std::mutex mutex;
        std::condition_variable finished;
    };
    struct WriteJob {
        const std::function<void(Tx&)>* body = nullptr;
        SteadyTime deadline;
        std::exception_ptr error;
        bool changedState = false;
        TxRecord record;     // what the job's transaction changed, reported once committed
        bool brief = false;  // from a thread that waits briefly for another process's lock
        bool taken = false;  // by the writer, under queueMutex_
        bool done = false;   // under waiter->mutex
        std::shared_ptr<Waiter> waiter;
    };
    void runGrouped(const std::function<void(Tx&)>& body, SteadyTime deadline);
    void writeGroups();
    // Returns the jobs that lost the lock to another process before their deadline, to be
    // queued again.
    std::vector<WriteJob*> commitGroup(const std::vector<WriteJob*>& group);
    void commitAlone(WriteJob& job);
    // BEGIN IMMEDIATE on the writer, waiting for another process's lock until `deadline`.
    void beginWrite(Connection& c, SteadyTime deadline);
    DbError lockTimeout() const;
    Connection& writer();
    void writeFailed();

    void quickCheck(const std::string& path);
    void migrate();
    void committed(bool changedState, bool write, bool sqliteCommit);
    void checkpoints();
    static constexpr int kAttempts = 5;
    static constexpr int kCommitsPerCheckpoint = 200;

    ConnectionFactory factory_;
    std::unique_ptr<ConnectionPool> pool_;
    Dialect dialect_;
    std::chrono::milliseconds busyTimeout_;
    std::string sqlitePath_;
    SqliteMemory sqliteMemory_;
    // The queue of SQLite writers and the thread that commits them.
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::vector<WriteJob*> queue_;
    std::atomic<size_t> queuedCount_{0};  // queue_.size(), for the writer's look before sleeping
    static constexpr std::chrono::microseconds kWriterSpin{50};
    bool stoppingWrites_ = false;
    std::thread groupWriter_;
    std::mutex sqliteWriter_;             // held while a group runs, and to restart the WAL
    std::unique_ptr<Connection> writer_;  // SQLite: the connection that writes, under the mutex
    std::atomic<uint64_t> poolTransactions_{0};
    std::atomic<uint64_t> groupedTransactions_{0};
    std::atomic<uint64_t> groupCommits_{0};
    std::atomic<int64_t> writerBusy_{0};  // steady_clock ticks
    StateCache stateCache_;
    // For the health page (steady_clock ticks; 0: never).
    std::atomic<bool> lastWriteFailed_{false};  // no write succeeded since the last failure
    std::atomic<int64_t> lastWriteFailure_{0};
    std::atomic<int64_t> writerWaitingSince_{0};  // the writer's BEGIN since then
    std::atomic<uint64_t> writeFailures_{0};
    std::chrono::milliseconds healthWindow_{10000};
    std::chrono::milliseconds healthLockWait_{1000};
    std::mutex probeMutex_;  // one health check writes at a time
    std::atomic<size_t> stalledWritesLimit_{0};
    bool lockContended_ = false;  // the writer's thread: the last group found the lock taken
    std::atomic<bool> lockHeldElsewhere_{false};  // the last BEGIN found the lock taken
    static thread_local bool briefWaits_;
    bool stalled() const;
    DbError lockBusy() const;
    StoreObserver* observer_ = nullptr;
    // SQLite: the WAL is copied back into the database by a thread of its own, so no request
    // waits for a checkpoint while it holds the write lock.
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    int commitsSinceCheckpoint_ = 0;
    bool stopping_ = false;
    std::atomic<int64_t> walRestartFrames_{kWalRestartFrames};
    std::thread checkpointer_;
};

// The collection tables of the answers: 12 themed, 1 tournament and 2 special collections.
constexpr int kNormalCollections = 12;
constexpr int kTournamentCollections = 1;
constexpr int kSpecialCollections = 2;
constexpr int kPiecesPerCollection = 16;

}  // namespace server
