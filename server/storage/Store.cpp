// The SQL of the storage interface, shared by both dialects ($n parameters, RETURNING, ON
// CONFLICT), and the start-up migrations.
#include "server/storage/Store.h"

#include <pthread.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "server/storage/Schema.h"

namespace server {

namespace {

// A pause in a spin loop: it leaves the core to its other hardware thread and keeps this one
// on its CPU (a yield would hand it to another process on a busy machine).
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace
namespace {

const char* kAccountColumns = R"sql(
    accounts.id, user_code, COALESCE(social_id, ''), social_name, social_pic,
    COALESCE(apple_user, ''), apple_name, auth_type, level, exp, coins, chips, keys, item_coins,
    item_chips, item_single, item_double, item_instant, item_chest, bonus_due_at, new_game,
    created_at, budget_exp_full_at, budget_coins_full_at, budget_chips_full_at,
    budget_keys_full_at)sql";
constexpr size_t kAccountColumnCount = 26;

// NULL reads as 0. Text that does not start with a number makes stoll throw, which is no DbError,
// so Store::run rolls back and passes it on without a retry.
int64_t num(const std::optional<std::string>& v) {
    return v ? std::stoll(*v) : 0;
}
std::string text(const std::optional<std::string>& v) {
    return v ? *v : std::string();
}

Account readAccount(const SqlRow& r) {
    Account a;
    a.id = num(r[0]);
    a.userCode = text(r[1]);
    a.socialId = text(r[2]);
    a.socialName = text(r[3]);
    a.socialPic = text(r[4]);
    a.appleUser = text(r[5]);
    a.appleName = text(r[6]);
    a.authType = text(r[7]);
    a.level = static_cast<int>(num(r[8]));
    a.balances.exp = num(r[9]);
    a.balances.coins = num(r[10]);
    a.balances.chips = num(r[11]);
    a.balances.keys = num(r[12]);
    for (size_t i = 0; i < 6; ++i) a.balances.items[i] = num(r[13 + i]);
    a.bonusDueAt = num(r[19]);
    a.newGame = num(r[20]) != 0;
    a.createdAt = num(r[21]);
    for (size_t i = 0; i < a.budget.fullAtMs.size(); ++i) a.budget.fullAtMs[i] = num(r[22 + i]);
    return a;
}

// Used for the sign-in ids. In SQL a NULL equals nothing, so a lookup such as social_id = $1 with
// an empty string does not find the accounts that have no such id.
SqlValue nullIfEmpty(const std::string& s) {
    if (s.empty()) return std::monostate{};
    return s;
}

// SQLite's grammar has no FOR UPDATE, so the suffix may appear in PostgreSQL statements only.
std::string lockSuffix(Connection& c, bool lock) {
    return (lock && c.dialect() == Dialect::Postgres) ? " FOR UPDATE" : "";
}

}  // namespace

// The condition becomes part of the SQL text while v is bound as $1, so `where` must be a fixed
// string that refers to $1, as in the four lookups below. Only the first row is used, and no row
// gives nullopt.
std::optional<Account> Tx::accountWhere(const std::string& where, const SqlValue& v, bool lock) {
    auto rows = c_.query(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE " +
                             where + lockSuffix(c_, lock),
                         {v});
    if (rows.empty()) return std::nullopt;
    return readAccount(rows[0]);
}

std::optional<Account> Tx::accountById(int64_t id, bool lock) {
    return accountWhere("id = $1", id, lock);
}
std::optional<Account> Tx::accountByCode(const std::string& code, bool lock) {
    return accountWhere("user_code = $1", code, lock);
}
std::optional<Account> Tx::accountBySocial(const std::string& socialId, bool lock) {
    return accountWhere("social_id = $1", socialId, lock);
}
std::optional<Account> Tx::accountByApple(const std::string& appleUser, bool lock) {
    return accountWhere("apple_user = $1", appleUser, lock);
}

std::optional<int64_t> Tx::deviceOwner(const std::string& deviceId) {
    auto rows = c_.query("SELECT user_id FROM devices WHERE device_id = $1", {deviceId});
    if (rows.empty()) return std::nullopt;
    return num(rows[0][0]);
}

int64_t Tx::createAccount(Account& a) {
    const Balances& b = a.balances;
    auto rows = c_.query(
        R"sql(
        INSERT INTO accounts (user_code, social_id, social_name, social_pic, apple_user,
            apple_name, auth_type, level,
            exp, coins, chips, keys, item_coins, item_chips, item_single, item_double,
            item_instant, item_chest,
            start_exp, start_coins, start_chips, start_keys, start_item_coins, start_item_chips,
            start_item_single, start_item_double, start_item_instant, start_item_chest,
            bonus_due_at, new_game, created_at)
        VALUES ($1, $2, $3, $4, $5, $6, $7, $8,
            $9, $10, $11, $12, $13, $14, $15, $16, $17, $18,
            $9, $10, $11, $12, $13, $14, $15, $16, $17, $18,
            $19, $20, $21)
        RETURNING id)sql",
        {a.userCode,
         nullIfEmpty(a.socialId),
         a.socialName,
         a.socialPic,
         nullIfEmpty(a.appleUser),
         a.appleName,
         a.authType,
         int64_t(a.level),
         b.exp,
         b.coins,
         b.chips,
         b.keys,
         b.items[0],
         b.items[1],
         b.items[2],
         b.items[3],
         b.items[4],
         b.items[5],
         a.bonusDueAt,
         int64_t(a.newGame ? 1 : 0),
         a.createdAt});
    a.id = num(rows.at(0)[0]);
    return a.id;
}

void Tx::claimDevice(const std::string& deviceId, int64_t userId, int64_t now) {
    // PostgreSQL waits here for a concurrent transaction that inserted the same device, and does
    // nothing once that one has committed; SQLite's single writer never gets here second.
    int64_t inserted = c_.execute(
        R"sql(
        INSERT INTO devices (device_id, user_id, updated_at) VALUES ($1, $2, $3)
        ON CONFLICT (device_id) DO NOTHING)sql",
        {deviceId, userId, now});
    if (inserted == 0) throw DbError("the device was linked by another sign-in meanwhile", true);
}

void Tx::linkDevice(const std::string& deviceId, int64_t userId, int64_t now) {
    c_.execute(
        R"sql(
        INSERT INTO devices (device_id, user_id, updated_at) VALUES ($1, $2, $3)
        ON CONFLICT (device_id) DO UPDATE SET user_id = $2, updated_at = $3)sql",
        {deviceId, userId, now});
}

// Updates only, so the device must have been linked before; an unknown device gives false and no
// row is made.
bool Tx::setPushToken(const std::string& deviceId, const std::string& token, int64_t now) {
    return c_.execute("UPDATE devices SET push_token = $2, updated_at = $3 WHERE device_id = $1",
                      {deviceId, token, now}) > 0;
}

void Tx::updateProfile(const Account& a) {
    c_.execute(
        R"sql(
        UPDATE accounts SET social_id = $2, social_name = $3, social_pic = $4, apple_user = $5,
            apple_name = $6, auth_type = $7, level = $8, bonus_due_at = $9, new_game = $10
        WHERE id = $1)sql",
        {a.id, nullIfEmpty(a.socialId), a.socialName, a.socialPic, nullIfEmpty(a.appleUser),
         a.appleName, a.authType, int64_t(a.level), a.bonusDueAt, int64_t(a.newGame ? 1 : 0)});
}

void Tx::updateProgress(const Account& a) {
    c_.executeLater(
        "UPDATE accounts SET level = $2, bonus_due_at = $3, new_game = $4 WHERE id = $1",
        {a.id, int64_t(a.level), a.bonusDueAt, int64_t(a.newGame ? 1 : 0)});
}

namespace {

void appendLedger(Connection& c, const Account& a, const Balances& d, const std::string& reason,
                  const std::string& requestId, int64_t now) {
    c.executeLater(
        R"sql(
        INSERT INTO ledger (user_id, at, reason, request_id, d_exp, d_coins, d_chips, d_keys,
            d_item_coins, d_item_chips, d_item_single, d_item_double, d_item_instant, d_item_chest)
        VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14))sql",
        {a.id, now, reason, requestId, d.exp, d.coins, d.chips, d.keys, d.items[0], d.items[1],
         d.items[2], d.items[3], d.items[4], d.items[5]});
}

}  // namespace

void Tx::applyDelta(Account& a, const Balances& d, const std::string& reason,
                    const std::string& requestId, int64_t now) {
    if (d.isZero()) return;
    c_.executeLater(
        R"sql(
        UPDATE accounts SET exp = exp + $2, coins = coins + $3, chips = chips + $4,
            keys = keys + $5, item_coins = item_coins + $6, item_chips = item_chips + $7,
            item_single = item_single + $8, item_double = item_double + $9,
            item_instant = item_instant + $10, item_chest = item_chest + $11
        WHERE id = $1)sql",
        {a.id, d.exp, d.coins, d.chips, d.keys, d.items[0], d.items[1], d.items[2], d.items[3],
         d.items[4], d.items[5]});
    appendLedger(c_, a, d, reason, requestId, now);
    record_.ledger.push_back({reason, d});
    a.balances += d;
}

void Tx::applyDeltaAndProgress(Account& a, const Balances& d, const Progress& progress,
                               const std::string& reason, const std::string& requestId,
                               int64_t now) {
    a.level = progress.level;
    a.bonusDueAt = progress.bonusDueAt;
    a.newGame = progress.newGame;
    // A delta of zero credited nothing, so it spent no reward budget either: the progress alone
    // is written.
    if (d.isZero()) {
        updateProgress(a);
        return;
    }
    const auto& budget = a.budget.fullAtMs;
    c_.executeLater(
        R"sql(
        UPDATE accounts SET exp = exp + $2, coins = coins + $3, chips = chips + $4,
            keys = keys + $5, item_coins = item_coins + $6, item_chips = item_chips + $7,
            item_single = item_single + $8, item_double = item_double + $9,
            item_instant = item_instant + $10, item_chest = item_chest + $11,
            level = $12, bonus_due_at = $13, new_game = $14, budget_exp_full_at = $15,
            budget_coins_full_at = $16, budget_chips_full_at = $17, budget_keys_full_at = $18
        WHERE id = $1)sql",
        {a.id, d.exp, d.coins, d.chips, d.keys, d.items[0], d.items[1], d.items[2], d.items[3],
         d.items[4], d.items[5], int64_t(a.level), a.bonusDueAt, int64_t(a.newGame ? 1 : 0),
         budget[0], budget[1], budget[2], budget[3]});
    appendLedger(c_, a, d, reason, requestId, now);
    record_.ledger.push_back({reason, d});
    a.balances += d;
}

bool Tx::deleteAccount(int64_t id) {
    return c_.execute("DELETE FROM accounts WHERE id = $1", {id}) > 0;
}

namespace {

const char* kRoundColumns = R"sql(
    room_class, theme, card_count, cost, opened_at, tournament_day, tournament_round,
    piece_granted, COALESCE(opened_at_ms, opened_at * 1000))sql";

// The round's columns of kRoundColumns from column `at` of the row on.
OpenRound readRound(const SqlRow& row, size_t at) {
    OpenRound r;
    r.info.roomClass = static_cast<int>(num(row[at]));
    r.info.theme = static_cast<int>(num(row[at + 1]));
    r.info.cardCount = static_cast<int>(num(row[at + 2]));
    r.info.cost = static_cast<int>(num(row[at + 3]));
    r.openedAt = num(row[at + 4]);
    if (row[at + 5]) r.tournamentDay = num(row[at + 5]);
    r.tournamentRound = static_cast<int>(num(row[at + 6]));
    r.pieceGranted = num(row[at + 7]) != 0;
    r.openedAtMs = num(row[at + 8]);
    return r;
}

}  // namespace

std::optional<OpenRound> Tx::openRound(int64_t userId) {
    static const std::string sql =
        std::string("SELECT ") + kRoundColumns + " FROM open_rounds WHERE user_id = $1";
    auto rows = c_.query(sql, {userId});
    if (rows.empty()) return std::nullopt;
    OpenRound r = readRound(rows[0], 0);
    seenRounds_.emplace_back(userId, r.info.roomClass);
    return r;
}

std::optional<Account> Tx::accountWithRound(int64_t userId, std::optional<OpenRound>& round,
                                            bool lock) {
    round.reset();
    static const std::string roundSql =
        std::string("SELECT ") + kRoundColumns + " FROM open_rounds WHERE user_id = $1";
    if (c_.dialect() == Dialect::Postgres) {
        // Two statements in one round trip: the round is read after the account's row lock is
        // taken, so a finish that waited for it sees the round the other one closed (in one
        // statement the join would show the round as it was before the wait).
        static const std::string accountSql =
            std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = $1";
        static const std::string lockedSql = accountSql + " FOR UPDATE";
        auto rows = c_.queryEach({{lock ? lockedSql : accountSql, {userId}}, {roundSql, {userId}}});
        if (rows.at(0).empty()) return std::nullopt;
        if (!rows.at(1).empty()) {
            round = readRound(rows[1][0], 0);
            seenRounds_.emplace_back(userId, round->info.roomClass);
        }
        return readAccount(rows[0][0]);
    }
    // SQLite: one statement (its writer holds the write lock; nothing changes meanwhile).
    // open_rounds.user_id is null when the player has no round open.
    static const std::string sql =
        std::string("SELECT ") + kAccountColumns + ", open_rounds.user_id, " + kRoundColumns +
        " FROM accounts LEFT JOIN open_rounds ON open_rounds.user_id = accounts.id WHERE "
        "accounts.id = $1";
    auto rows = c_.query(sql, {userId});
    if (rows.empty()) return std::nullopt;
    const size_t at = kAccountColumnCount;
    if (rows[0][at]) {
        round = readRound(rows[0], at + 1);
        seenRounds_.emplace_back(userId, round->info.roomClass);
    }
    return readAccount(rows[0]);
}

void Tx::putOpenRound(int64_t userId, const OpenRound& r) {
    c_.executeLater(
        R"sql(
        INSERT INTO open_rounds (user_id, room_class, theme, card_count, cost, opened_at,
            tournament_day, tournament_round, opened_at_ms)
        VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)
        ON CONFLICT (user_id) DO UPDATE SET room_class = $2, theme = $3, card_count = $4,
            cost = $5, opened_at = $6, tournament_day = $7, tournament_round = $8,
            piece_granted = 0, opened_at_ms = $9)sql",
        {userId, int64_t(r.info.roomClass), int64_t(r.info.theme), int64_t(r.info.cardCount),
         int64_t(r.info.cost), r.openedAt,
         r.tournamentDay ? SqlValue(*r.tournamentDay) : SqlValue(std::monostate{}),
         int64_t(r.tournamentRound), r.openedAtMs});
    // An open round this transaction read is replaced without a result.
    for (auto it = seenRounds_.begin(); it != seenRounds_.end(); ++it) {
        if (it->first != userId) continue;
        record_.roundsUnfinished.push_back(it->second);
        seenRounds_.erase(it);
        break;
    }
    record_.roundsOpened.push_back(r.info.roomClass);
}

void Tx::closeRound(int64_t userId) {
    // Every transaction that opens or closes a player's round holds the account's row lock
    // (SQLite: the write lock), so the round this transaction read is the one deleted here.
    c_.executeLater("DELETE FROM open_rounds WHERE user_id = $1", {userId});
    for (auto it = seenRounds_.begin(); it != seenRounds_.end(); ++it) {
        if (it->first != userId) continue;
        record_.roundsFinished.push_back(it->second);
        seenRounds_.erase(it);
        break;
    }
}

std::vector<std::vector<int>> Tx::collectionTable(int64_t userId, int firstId, int count) {
    std::vector<std::vector<int>> table(static_cast<size_t>(count),
                                        std::vector<int>(kPiecesPerCollection, 0));
    auto rows = c_.query(
        R"sql(
        SELECT collection_id, piece FROM collection_pieces
        WHERE user_id = $1 AND collection_id >= $2 AND collection_id < $3)sql",
        {userId, int64_t(firstId), int64_t(firstId + count)});
    for (const auto& r : rows) {
        int64_t c = num(r[0]) - firstId, p = num(r[1]);
        if (c >= 0 && c < count && p >= 0 && p < kPiecesPerCollection)
            table[size_t(c)][size_t(p)] = 1;
    }
    return table;
}

std::array<std::vector<std::vector<int>>, 3> Tx::collectionTables(int64_t userId) {
    const int first[3] = {0, 10000, 20000};
    const int count[3] = {kNormalCollections, kTournamentCollections, kSpecialCollections};
    std::array<std::vector<std::vector<int>>, 3> tables;
    for (size_t k = 0; k < 3; ++k)
        tables[k].assign(static_cast<size_t>(count[k]), std::vector<int>(kPiecesPerCollection, 0));
    for (const auto& r : c_.query(
             "SELECT collection_id, piece FROM collection_pieces WHERE user_id = $1", {userId})) {
        int64_t id = num(r[0]), p = num(r[1]);
        // The id's range picks the table and the offset within it the row: 20001 gives k = 2 and c
        // = 1. An id past the end of its range, such as 12 or 10001, fails the check below and is
        // skipped.
        size_t k = id >= 20000 ? 2 : id >= 10000 ? 1 : 0;
        int64_t c = id - first[k];
        if (c >= 0 && c < count[k] && p >= 0 && p < kPiecesPerCollection)
            tables[k][size_t(c)][size_t(p)] = 1;
    }
    return tables;
}

int Tx::completedCollections(int64_t userId) {
    auto rows = c_.query(
        R"sql(
        SELECT COUNT(*) FROM (
            SELECT collection_id FROM collection_pieces WHERE user_id = $1
            GROUP BY collection_id HAVING COUNT(*) >= $2) AS complete)sql",
        {userId, int64_t(kPiecesPerCollection)});
    return rows.empty() ? 0 : static_cast<int>(num(rows[0][0]));
}

std::optional<std::string> Tx::state(const std::string& key) {
    auto rows = c_.query("SELECT value FROM server_state WHERE key = $1", {key});
    if (rows.empty()) return std::nullopt;
    return text(rows[0][0]);
}

// An absent row is kept as well, so a key that is not set does not cost a query each time. The
// value is stored under the generation taken when this Tx was built, before it read anything,
// which lets keep() refuse it if a change was committed meanwhile.
std::optional<std::string> Tx::recentState(const std::string& key) {
    if (!cache_) return state(key);
    if (auto kept = cache_->find(key)) return *kept;
    auto v = state(key);
    cache_->keep(key, v, cacheGeneration_);
    return v;
}

void Tx::setState(const std::string& key, const std::string& value) {
    changedState_ = true;
    c_.execute(
        R"sql(
        INSERT INTO server_state (key, value) VALUES ($1, $2)
        ON CONFLICT (key) DO UPDATE SET value = $2)sql",
        {key, value});
}

void Tx::clearState(const std::string& key) {
    changedState_ = true;
    c_.execute("DELETE FROM server_state WHERE key = $1", {key});
}

// An expired entry counts as not found but stays in the map until keep() overwrites it or the map
// is cleared.
std::optional<std::optional<std::string>> StateCache::find(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end() || Clock::now() >= it->second.until) return std::nullopt;
    return it->second.value;
}

// Suppose a reader starts at generation 4 and a state change then commits, making it 5. The reader
// may still hold the old value; keeping it would serve it for a whole refresh time after the
// change, so it is refused.
void StateCache::keep(const std::string& key, std::optional<std::string> value, uint64_t seenAt) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (seenAt != generation_ || refresh_.count() <= 0) return;
    entries_[key] = Entry{std::move(value), Clock::now() + refresh_};
}

uint64_t StateCache::generation() {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

// Both steps are needed, under one lock: clearing removes the values already kept, and the new
// generation turns away old ones that running transactions have yet to offer.
void StateCache::changed() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    entries_.clear();
}

// Entries carry a deadline computed from the former refresh time, so they are dropped; otherwise a
// change to 0 would take effect only after they ran out.
void StateCache::setRefresh(std::chrono::milliseconds refresh) {
    std::lock_guard<std::mutex> lock(mutex_);
    refresh_ = refresh;
    entries_.clear();
}

// Checks every account in one query and reports without changing anything. One account can yield
// several problems, for instance a balance that is both negative and different from its ledger.
std::vector<AuditProblem> Tx::audit() {
    static const char* kNames[10] = {"exp",          "coins",      "chips",       "keys",
                                     "item_coins",   "item_chips", "item_single", "item_double",
                                     "item_instant", "item_chest"};
    std::string sql = "SELECT a.id, a.level";
    for (const char* n : kNames) {
        // Each name adds two columns, the balance and what it should be, so name i is found at 2 +
        // 2i and 3 + 2i: coins (i = 1) at 4 and 5. SUM over no ledger rows is NULL and would turn
        // the whole sum NULL, hence the COALESCE to 0.
        sql += std::string(", a.") + n + ", a.start_" + n + " + COALESCE((SELECT SUM(l.d_" + n +
               ") FROM ledger l WHERE l.user_id = a.id), 0)";
    }
    sql += " FROM accounts a ORDER BY a.id";
    std::vector<AuditProblem> problems;
    for (const auto& r : c_.query(sql, {})) {
        int64_t id = num(r[0]);
        int level = static_cast<int>(num(r[1]));
        for (size_t i = 0; i < 10; ++i) {
            int64_t balance = num(r[2 + 2 * i]), expected = num(r[3 + 2 * i]);
            if (balance != expected)
                problems.push_back({id, std::string(kNames[i]) + " is " + std::to_string(balance) +
                                            " but start + ledger gives " +
                                            std::to_string(expected)});
            if (balance < 0) problems.push_back({id, std::string(kNames[i]) + " is negative"});
        }
        int64_t exp = num(r[2]);
        // The upper bound is exclusive: experience equal to maxExpForLevel(level) is already a
        // mismatch.
        if (exp < minExpForLevel(level) || exp >= maxExpForLevel(level))
            problems.push_back({id, "level " + std::to_string(level) + " does not match exp " +
                                        std::to_string(exp)});
    }
    return problems;
}

std::unique_ptr<Store> Store::open(const std::string& url, size_t poolSize, int busyTimeoutMs,
                                   std::string& error, int postgresLockTimeoutMs) {
    return open(url, poolSize, busyTimeoutMs, error, nullptr, postgresLockTimeoutMs);
}

std::unique_ptr<Store> Store::open(const std::string& url, size_t poolSize, int busyTimeoutMs,
                                   std::string& error, ConnectionWrapper wrap,
                                   int postgresLockTimeoutMs) {
    return open(url, poolSize, busyTimeoutMs, SqliteMemory{}, error, std::move(wrap),
                postgresLockTimeoutMs);
}

std::unique_ptr<Store> Store::open(const std::string& url, size_t poolSize, int busyTimeoutMs,
                                   const SqliteMemory& memory, std::string& error,
                                   int postgresLockTimeoutMs) {
    return open(url, poolSize, busyTimeoutMs, memory, error, nullptr, postgresLockTimeoutMs);
}

std::unique_ptr<Store> Store::open(const std::string& url, size_t poolSize, int busyTimeoutMs,
                                   const SqliteMemory& memory, std::string& error,
                                   ConnectionWrapper wrap, int postgresLockTimeoutMs) {
    try {
        ConnectionFactory factory;
        Dialect dialect;
        if (url.rfind("sqlite:", 0) == 0) {
            std::string path = url.substr(7);
            if (path.empty()) {
                error = "sqlite: needs a file path";
                return nullptr;
            }
            factory = [path, busyTimeoutMs, memory] {
                return openSqlite(path, busyTimeoutMs, memory);
            };
            dialect = Dialect::Sqlite;
        } else if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
            factory = [url, postgresLockTimeoutMs] {
                return openPostgres(url, postgresLockTimeoutMs);
            };
            dialect = Dialect::Postgres;
        } else {
            error = "the database URL must start with sqlite: or postgresql://";
            return nullptr;
        }
        if (wrap) factory = [factory, wrap] { return wrap(factory()); };
        std::unique_ptr<Store> store(
            new Store(factory, poolSize, dialect, std::chrono::milliseconds(busyTimeoutMs)));
        if (dialect == Dialect::Sqlite) {
            store->sqlitePath_ = url.substr(7);
            store->sqliteMemory_ = memory;
            store->quickCheck(store->sqlitePath_);
            try {
                store->migrate();
            } catch (const std::exception& e) {
                throw DbError("the SQLite database " + store->sqlitePath_ +
                                  " cannot be brought up to date: " + e.what(),
                              false);
            }
        } else {
            store->migrate();
        }
        return store;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

// A damaged file can open, pass the migrations and answer reads while every write to a damaged
// page fails: SQLite's quick check (every page of every table, without comparing indexes to
// their tables) finds it before the server starts. Every refusal names the file.
void Store::quickCheck(const std::string& path) {
    std::error_code ec;
    // SQLite takes an empty file for a new database: one that exists and is empty was most
    // likely cut short, and starting on it would start every player afresh.
    if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec)
        throw DbError("the SQLite database " + path +
                          " is an empty file (a truncated database?); restore it from a backup, "
                          "or remove it to start a new database",
                      false);
    std::string problem;
    try {
        auto lease = pool_->acquire();  // a file that cannot be opened says so here
        auto rows = lease->query("PRAGMA quick_check", {});
        if (rows.size() == 1 && rows[0].size() == 1 && rows[0][0] == "ok") return;
        problem = rows.empty() || rows[0].empty() || !rows[0][0] ? "no answer" : *rows[0][0];
    } catch (const DbError& e) {
        problem = e.what();
        if (problem.find("readonly") != std::string::npos)
            throw DbError("the SQLite database " + path + " cannot be written (" + problem +
                              "): a read-only file, folder or mount",
                          false);
        if (problem.find("unable to open") != std::string::npos)
            throw DbError("the SQLite database " + path + " cannot be opened (" + problem +
                              "): a missing folder or no permission, or a read-only folder or "
                              "mount where SQLite cannot make its -wal and -shm files",
                          false);
    }
    if (problem.find("file is not a database") != std::string::npos)
        throw DbError("the SQLite database " + path +
                          " is not a SQLite database (its header is not SQLite's); name the "
                          "right file, or restore it from a backup",
                      false);
    throw DbError("the SQLite database " + path + " is damaged or truncated (" + problem +
                      "); restore it from a backup",
                  false);
}

std::string Store::checkWritable(int64_t now) {
    static const std::string kCheck = R"sql(
        INSERT INTO server_state (key, value) VALUES ('write_checked_at', $1)
        ON CONFLICT (key) DO UPDATE SET value = $1)sql";
    try {
        transact([&](Tx& tx) { tx.connection().execute(kCheck, {std::to_string(now)}); });
        lastWriteFailed_ = false;
        lastWriteFailure_ = 0;
        return "";
    } catch (const std::exception& e) {
        if (dialect_ == Dialect::Sqlite)
            return "the SQLite database " + sqlitePath_ +
                   " cannot be written (a read-only file, folder or mount, or another process "
                   "holding its lock): " +
                   e.what();
        return std::string(
                   "the PostgreSQL database cannot be written (a read-only server or "
                   "role?): ") +
               e.what();
    }
}

void Store::migrate() {
    const auto& steps = migrations(dialect_);
    auto lease = pool_->acquire();
    Connection& c = *lease;
    // A schema that is up to date is seen by a read, which waits for no writer: an admin command
    // that only reads (an audit, a user shown) opens the database while a backup, a sqlite3
    // shell or a long write holds SQLite's write lock. Only a missing step takes it.
    try {
        c.beginRead();
        auto rows = c.query("SELECT COUNT(*), MAX(version) FROM schema_version", {});
        c.commit();
        const auto count = rows.empty() || !rows[0][0] ? -1 : std::stoll(*rows[0][0]);
        const auto latest = rows.empty() || !rows[0][1] ? -1 : std::stoll(*rows[0][1]);
        if (count == int64_t(steps.size()) && latest == int64_t(steps.size())) return;
    } catch (const DbError&) {
        c.rollback();  // no schema_version yet: a new database
    }
    c.script(
        R"sql(
        CREATE TABLE IF NOT EXISTS schema_version (
            version BIGINT PRIMARY KEY, applied_at BIGINT NOT NULL))sql");
    // One migration per transaction; two servers starting at once serialise on the version row.
    for (size_t v = 1; v <= steps.size(); ++v) {
        c.begin();
        try {
            if (dialect_ == Dialect::Postgres)
                c.script("LOCK TABLE schema_version IN EXCLUSIVE MODE");
            auto rows = c.query("SELECT 1 FROM schema_version WHERE version = $1", {int64_t(v)});
            if (rows.empty()) {
                c.script(steps[v - 1]);
                c.execute("INSERT INTO schema_version (version, applied_at) VALUES ($1, $2)",
                          {int64_t(v), int64_t(time(nullptr))});
            }
            c.commit();
        } catch (...) {
            c.rollback();
            throw;
        }
    }
}

Store::~Store() {
    {
        std::lock_guard<std::mutex> queue(queueMutex_);
        stoppingWrites_ = true;
    }
    queued_.notify_one();
    if (groupWriter_.joinable()) groupWriter_.join();
    {
        std::lock_guard<std::mutex> lock(checkpointMutex_);
        stopping_ = true;
    }
    checkpointWake_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
}

Connection& Store::writer() {
    if (!writer_ || !writer_->usable()) {
        writer_ = factory_();
        // Checkpoints are the checkpointer's (see checkpoints()); SQLite would otherwise run one
        // in the commit that fills the WAL past 1000 pages, with the write lock held.
        writer_->script("PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=" +
                        std::to_string(-sqliteMemory_.writerCacheKib));
        std::lock_guard<std::mutex> lock(checkpointMutex_);
        if (!checkpointer_.joinable()) checkpointer_ = std::thread([this] { checkpoints(); });
    }
    return *writer_;
}

size_t Store::queuedWrites() {
    std::lock_guard<std::mutex> queue(queueMutex_);
    return queue_.size();
}

thread_local bool Store::briefWaits_ = false;

void Store::runGrouped(const std::function<void(Tx&)>& body, SteadyTime deadline) {
    auto asked = std::chrono::steady_clock::now();
    // Reported however the write ends, a time-out in the queue included.
    struct Report {
        StoreObserver* observer;
        std::chrono::steady_clock::time_point asked;
        bool ok = false;
        ~Report() {
            if (observer)
                observer->transactionDone(true, std::chrono::steady_clock::now() - asked, ok);
        }
    } report{observer_, asked};
    WriteJob job;
    job.body = &body;
    job.deadline = deadline;
    job.brief = briefWaits_;
    // Set before the job is queued: the writer may finish it at once.
    static thread_local std::shared_ptr<Waiter> thisThread = std::make_shared<Waiter>();
    job.waiter = thisThread;
    {
        std::lock_guard<std::mutex> queue(queueMutex_);
        if (!groupWriter_.joinable()) groupWriter_ = std::thread([this] { writeGroups(); });
        queue_.push_back(&job);
        queuedCount_ = queue_.size();
        if (queue_.size() == 1) queued_.notify_one();
    }
    // The job's own lock, so the writers of a group wake without contending for the queue's.
    std::unique_lock<std::mutex> waiting(job.waiter->mutex);
    // A write that waits long looks every kStalledAfter whether the lock is held elsewhere and
    // too many writes wait for it already; if so it leaves the queue at once.
    while (!job.waiter->finished.wait_until(
        waiting, std::min(deadline, std::chrono::steady_clock::now() + kStalledAfter),
        [&] { return job.done; })) {
        if (std::chrono::steady_clock::now() >= deadline) break;
        size_t limit = stalledWritesLimit_.load();
        if (!(job.brief && writesMayWait()) && (limit == 0 || !stalled())) continue;
        waiting.unlock();
        {
            std::lock_guard<std::mutex> queue(queueMutex_);
            auto at = std::find(queue_.begin(), queue_.end(), &job);
            if (!job.taken && at != queue_.end() && job.brief) {
                queue_.erase(at);
                queuedCount_ = queue_.size();
                writeFailed();
                throw lockBusy();
            }
            if (!job.taken && at != queue_.end() && size_t(at - queue_.begin()) >= limit) {
                queue_.erase(at);
                queuedCount_ = queue_.size();
                writeFailed();
                throw DbError("SQLite: another connection or process holds the write lock and " +
                                  std::to_string(limit) +
                                  " writes wait for it already; the write was not applied",
                              false);
            }
        }
        waiting.lock();
    }
    if (!job.done) {
        // Past the deadline: a job still queued leaves; one the writer has taken is bounded by
        // the writer's own wait, which ends by this deadline.
        waiting.unlock();
        {
            std::lock_guard<std::mutex> queue(queueMutex_);
            if (!job.taken) {
                queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
                queuedCount_ = queue_.size();
                writeFailed();
                throw lockTimeout();
            }
        }
        waiting.lock();
        job.waiter->finished.wait(waiting, [&] { return job.done; });
    }
    waiting.unlock();
    report.ok = !job.error;
    if (job.error) std::rethrow_exception(job.error);
}

DbError Store::lockTimeout() const {
    return DbError("SQLite: the database stayed locked by another connection or process for " +
                       std::to_string(busyTimeout_.count()) +
                       " ms (sqlite_busy_timeout_ms); the write was not applied",
                   false);
}

DbError Store::lockBusy() const {
    return DbError(
        "SQLite: another connection or process holds the write lock; the write was "
        "not applied",
        false);
}

bool Store::stalled() const {
    int64_t since = writerWaitingSince_.load();
    return since != 0 &&
           std::chrono::steady_clock::now().time_since_epoch().count() - since >
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(kStalledAfter)
                   .count();
}

void Store::writeFailed() {
    lastWriteFailed_ = true;
    lastWriteFailure_ = std::chrono::steady_clock::now().time_since_epoch().count();
    ++writeFailures_;
}

void Store::beginWrite(Connection& c, SteadyTime deadline) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    c.setLockWait(std::max(left, std::chrono::milliseconds(0)));
    writerWaitingSince_ = std::chrono::steady_clock::now().time_since_epoch().count();
    try {
        c.begin();
    } catch (const DbError& e) {
        writerWaitingSince_ = 0;
        if (e.retryable()) lockHeldElsewhere_ = true;
        throw;
    } catch (...) {
        writerWaitingSince_ = 0;
        throw;
    }
    writerWaitingSince_ = 0;
    lockContended_ = false;
    lockHeldElsewhere_ = false;
}

void Store::writeGroups() {
    pthread_setname_np(pthread_self(), "sqlite-writer");  // for top -H and profilers
    std::unique_lock<std::mutex> queue(queueMutex_);
    while (true) {
        if (queue_.empty() && !stoppingWrites_) {
            // Under load the next writer comes within microseconds: a short look before going
            // to sleep saves it waking this thread, which costs more.
            queue.unlock();
            auto until = std::chrono::steady_clock::now() + kWriterSpin;
            while (queuedCount_.load(std::memory_order_relaxed) == 0 &&
                   std::chrono::steady_clock::now() < until)
                cpuRelax();
            queue.lock();
        }
        queued_.wait(queue, [&] { return stoppingWrites_ || !queue_.empty(); });
        if (queue_.empty()) return;
        // After the lock was found taken by another process, one write waits for it; the others
        // stay in the queue, where they may leave when too many wait.
        size_t n = lockContended_ ? 1 : std::min(queue_.size(), kMaxGroup);
        std::vector<WriteJob*> group(queue_.begin(), queue_.begin() + long(n));
        queue_.erase(queue_.begin(), queue_.begin() + long(n));
        for (WriteJob* j : group) j->taken = true;
        queuedCount_ = queue_.size();
        queue.unlock();
        std::vector<WriteJob*> again;
        {
            std::lock_guard<std::mutex> writing(sqliteWriter_);
            auto start = std::chrono::steady_clock::now();
            again = commitGroup(group);
            writerBusy_ += (std::chrono::steady_clock::now() - start).count();
        }
        if (!again.empty()) {
            // Lost the lock before their deadlines: first in the queue again.
            std::lock_guard<std::mutex> requeue(queueMutex_);
            for (WriteJob* j : again) j->taken = false;
            queue_.insert(queue_.begin(), again.begin(), again.end());
            queuedCount_ = queue_.size();
        }
        // A writer may return as soon as its job is marked done: the job (on that writer's
        // stack) is not touched after the unlock, only the waiter this thread keeps a share of.
        for (WriteJob* j : group) {
            if (std::find(again.begin(), again.end(), j) != again.end()) continue;
            std::shared_ptr<Waiter> waiter = j->waiter;
            {
                std::lock_guard<std::mutex> done(waiter->mutex);
                j->done = true;
            }
            waiter->finished.notify_one();
        }
        queue.lock();
    }
}

// One job in a transaction of its own, run again after a lost race as transact promises, until
// its deadline.
void Store::commitAlone(WriteJob& job) {
    job.error = nullptr;
    for (int attempt = 0;; ++attempt) {
        Connection* c = nullptr;
        bool begun = false;
        try {
            c = &writer();
            // A worker's write waits briefly for another process's lock; a route thread's up to
            // its deadline.
            SteadyTime until = job.deadline;
            if (job.brief)
                until = std::min(until, std::chrono::steady_clock::now() + kStalledAfter);
            beginWrite(*c, until);
            begun = true;
            Tx tx(*c, &stateCache_);
            (*job.body)(tx);
            c->commit();
            job.changedState = tx.changedState();
            ++groupedTransactions_;
            committed(job.changedState, true, true);
            if (observer_ && !tx.record().empty()) observer_->committed(tx.record());
            return;
        } catch (const DbError& e) {
            if (c) c->rollback();
            bool inTime = std::chrono::steady_clock::now() < job.deadline;
            // The lock of another process, held past what this job may wait.
            if (!begun && e.retryable() && job.brief && inTime) {
                writeFailed();
                job.error = std::make_exception_ptr(lockBusy());
                return;
            }
            if (e.retryable() && inTime && attempt < kAttempts - 1) continue;
            if (!e.retryable() || !inTime) writeFailed();
            job.error = !begun && e.retryable() ? std::make_exception_ptr(lockTimeout())
                                                : std::current_exception();
            return;
        } catch (...) {
            if (c) c->rollback();
            job.error = std::current_exception();
            return;
        }
    }
}

std::vector<Store::WriteJob*> Store::commitGroup(const std::vector<WriteJob*>& group) {
    if (group.size() == 1) {
        commitAlone(*group[0]);
        return {};
    }
    // A group takes the lock only when it is free: when another process holds it, the jobs go
    // back to the queue and one of them waits for it alone.
    Connection* c = nullptr;
    try {
        c = &writer();
        beginWrite(*c, std::chrono::steady_clock::now());
    } catch (const DbError& e) {
        if (c) c->rollback();
        if (!e.retryable()) {
            writeFailed();
            for (WriteJob* job : group) job->error = std::current_exception();
            return {};
        }
        // Another process holds the lock: the jobs past their deadlines fail, the others wait
        // in the queue again.
        std::vector<WriteJob*> again;
        auto now = std::chrono::steady_clock::now();
        for (WriteJob* job : group) {
            if (job->deadline > now) {
                again.push_back(job);
            } else {
                job->error = std::make_exception_ptr(lockTimeout());
            }
        }
        if (again.size() < group.size()) writeFailed();
        lockContended_ = true;
        return again;
    } catch (...) {
        for (WriteJob* job : group) job->error = std::current_exception();
        return {};
    }
    std::vector<WriteJob*> again;  // lost a race: runs again alone once the group is done
    std::optional<DbError> whole;  // the group's transaction failed as a whole
    auto failedWhole = [&](const std::exception& e) {
        auto db = dynamic_cast<const DbError*>(&e);
        whole.emplace(e.what(), db && db->retryable());
    };
    for (WriteJob* job : group) {
        if (whole) break;
        job->error = nullptr;
        try {
            c->execute("SAVEPOINT grouped", {});
        } catch (const std::exception& e) {
            failedWhole(e);
            break;
        }
        try {
            Tx tx(*c, &stateCache_);
            (*job->body)(tx);
            c->execute("RELEASE grouped", {});
            job->changedState = tx.changedState();
            job->record = std::move(tx.record());
            // The jobs after this one read its state rows from the database, not the cache.
            if (job->changedState) stateCache_.changed();
            continue;
        } catch (const DbError& e) {
            if (e.retryable()) {
                again.push_back(job);
            } else {
                job->error = std::current_exception();
            }
        } catch (...) {
            job->error = std::current_exception();
        }
        // Undo this job's writes and keep the others'.
        try {
            if (!c->inTransaction()) throw DbError("SQLite rolled the transaction back", false);
            c->execute("ROLLBACK TO grouped", {});
            c->execute("RELEASE grouped", {});
        } catch (const std::exception& e) {
            failedWhole(e);
        }
    }
    if (!whole) {
        try {
            c->commit();
        } catch (const std::exception& e) {
            failedWhole(e);
        }
    }
    if (whole) {
        c->rollback();
        // Nothing of the group was applied. A lost race lets each job run again alone; any
        // other failure (an I/O error, a full disk) fails every job that had not failed by
        // itself.
        for (WriteJob* job : group) {
            if (job->error) continue;
            if (whole->retryable()) {
                commitAlone(*job);
            } else {
                job->error = std::make_exception_ptr(
                    DbError("SQLite could not commit this write with the " +
                                std::to_string(group.size() - 1) +
                                " others of its group, and applied none of them: " + whole->what(),
                            false));
            }
        }
        if (!whole->retryable()) writeFailed();
        return {};
    }
    bool changedState = false;
    for (WriteJob* job : group) {
        if (job->error || std::find(again.begin(), again.end(), job) != again.end()) continue;
        ++groupedTransactions_;
        changedState = changedState || job->changedState;
        if (observer_ && !job->record.empty()) observer_->committed(job->record);
    }
    committed(changedState, true, true);
    for (WriteJob* job : again) commitAlone(*job);
    return {};
}

void Store::committed(bool changedState, bool write, bool sqliteCommit) {
    if (write) lastWriteFailed_ = false;
    if (changedState) stateCache_.changed();
    if (!sqliteCommit) return;
    ++groupCommits_;
    std::lock_guard<std::mutex> lock(checkpointMutex_);
    if (++commitsSinceCheckpoint_ == kCommitsPerCheckpoint) checkpointWake_.notify_one();
}

// Passive checkpoints on a connection of their own, a few times a second while there are
// commits and at once after many: they neither wait for nor block the writer and the readers.
// A writer starts the WAL again from its beginning only when it finds every frame copied back,
// which never happens while writers follow each other without a pause: so once the WAL holds
// more than walRestartFrames_ frames, the frames written meanwhile are copied with the writers
// held back, which lets the next writer start the WAL over.
void Store::checkpoints() {
    std::unique_ptr<Connection> c;
    int64_t lastCopied = -1;  // frames the last passive checkpoint had copied
    std::unique_lock<std::mutex> lock(checkpointMutex_);
    while (!stopping_) {
        checkpointWake_.wait_for(lock, std::chrono::milliseconds(200), [&] {
            return stopping_ || commitsSinceCheckpoint_ >= kCommitsPerCheckpoint;
        });
        if (stopping_ || commitsSinceCheckpoint_ == 0) continue;
        commitsSinceCheckpoint_ = 0;
        lock.unlock();
        try {
            if (!c) {
                c = factory_();
                // Readers in the middle of a transaction delay a restart by this much at most;
                // the next round tries again.
                c->script("PRAGMA busy_timeout=20");
            }
            // busy, frames in the WAL, frames copied
            auto rows = c->query("PRAGMA wal_checkpoint(PASSIVE)", {});
            // Copying that made no progress since the last round means one reader holds an old
            // snapshot (a backup's copy does for its whole run): a restart would hold the
            // writers for the busy time-out and fail, so it waits until that reader is done.
            bool answered = !rows.empty() && rows[0].size() == 3;
            int64_t frames = answered ? num(rows[0][1]) : 0;
            int64_t copied = answered ? num(rows[0][2]) : -1;
            bool stuck = copied == lastCopied && copied < frames;
            lastCopied = copied;
            if (answered && frames >= walRestartFrames_ && !stuck) {
                std::lock_guard<std::mutex> writing(sqliteWriter_);
                c->query("PRAGMA wal_checkpoint(RESTART)", {});
            }
        } catch (const std::exception&) {
            c.reset();  // the next round opens it again; the WAL only grows meanwhile
        }
        lock.lock();
    }
    lock.unlock();
    // The last connection to close checkpoints what is left and removes the WAL.
}

int Store::schemaVersion() {
    auto lease = pool_->acquire();
    auto rows = lease->query("SELECT MAX(version) FROM schema_version", {});
    // MAX over an empty table returns one row holding NULL, which num() turns into 0.
    return rows.empty() ? 0 : static_cast<int>(num(rows[0][0]));
}

// Takes a connection from the pool like any other caller, so it waits while all are leased.
// Failing to connect and failing to query both give false.
bool Store::ping() {
    try {
        auto lease = pool_->acquire();
        lease->query("SELECT 1", {});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Store::writesWork(int64_t now) {
    using std::chrono::steady_clock;
    auto since = [](int64_t ticks) {
        return steady_clock::now() - steady_clock::time_point(steady_clock::duration(ticks));
    };
    if (int64_t waiting = writerWaitingSince_.load();
        waiting != 0 && since(waiting) > healthLockWait_)
        return false;  // a write waits for another process's lock
    if (int64_t failed = lastWriteFailure_.load(); failed != 0 && since(failed) < healthWindow_)
        return false;
    if (!lastWriteFailed_) return true;
    // The failure is old and nothing was written since: a write of the checker's own, as large
    // as a sign-in's (a new account, its device and their index entries), which a full disk
    // refuses just as it refuses a new player.
    std::unique_lock<std::mutex> one(probeMutex_, std::try_to_lock);
    if (!one.owns_lock()) return false;  // another check is writing now
    static const std::string kCheck = R"sql(
        INSERT INTO server_state (key, value) VALUES ('write_checked_at', $1)
        ON CONFLICT (key) DO UPDATE SET value = $1)sql";
    std::string value = std::to_string(now) + " ";
    std::minstd_rand noise(static_cast<unsigned>(now));
    while (value.size() < kWriteCheckBytes) value += "0123456789abcdef"[noise() % 16];
    try {
        transactWithin(healthLockWait_, [&](Tx& tx) { tx.connection().execute(kCheck, {value}); });
    } catch (const std::exception&) {
        // Still failing: the transaction has said so.
    }
    return !lastWriteFailed_;
}

}  // namespace server
