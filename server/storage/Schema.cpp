// The schema, version by version, written once for both databases in SQLite's words.
// PostgreSQL reads INTEGER as BIGINT (SQLite's integers are 64-bit) and an INTEGER PRIMARY KEY
// AUTOINCREMENT as a BIGINT identity column.
#include "server/storage/Schema.h"

#include <regex>

namespace server {

namespace {

// A step's text; `postgres`, when set, replaces the translation of `sql` (a step that only one
// database needs, or that each says in its own way).
struct Step {
    const char* sql;
    const char* postgres = nullptr;
};

const std::vector<Step>& schemaText() {
    static const std::vector<Step> m = {
        // 1: accounts, devices, the ledger, open rounds, server state; and the tables of the shop,
        // store purchases, collections and the daily tournament.
        {R"sql(
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_code TEXT NOT NULL UNIQUE,
    social_id TEXT UNIQUE,
    social_name TEXT NOT NULL DEFAULT '',
    social_pic TEXT NOT NULL DEFAULT '',
    apple_user TEXT UNIQUE,
    apple_name TEXT NOT NULL DEFAULT '',
    auth_type TEXT NOT NULL DEFAULT '',
    level INTEGER NOT NULL,
    exp INTEGER NOT NULL, coins INTEGER NOT NULL, chips INTEGER NOT NULL, keys INTEGER NOT NULL,
    item_coins INTEGER NOT NULL, item_chips INTEGER NOT NULL, item_single INTEGER NOT NULL,
    item_double INTEGER NOT NULL, item_instant INTEGER NOT NULL, item_chest INTEGER NOT NULL,
    start_exp INTEGER NOT NULL, start_coins INTEGER NOT NULL, start_chips INTEGER NOT NULL,
    start_keys INTEGER NOT NULL, start_item_coins INTEGER NOT NULL, start_item_chips INTEGER NOT NULL,
    start_item_single INTEGER NOT NULL, start_item_double INTEGER NOT NULL,
    start_item_instant INTEGER NOT NULL, start_item_chest INTEGER NOT NULL,
    bonus_due_at INTEGER NOT NULL,
    new_game INTEGER NOT NULL DEFAULT 1,
    tournament_sets INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE devices (
    device_id TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    push_token TEXT NOT NULL DEFAULT '',
    updated_at INTEGER NOT NULL
);
CREATE INDEX devices_user ON devices(user_id);
CREATE TABLE ledger (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    at INTEGER NOT NULL,
    reason TEXT NOT NULL,
    request_id TEXT NOT NULL,
    d_exp INTEGER NOT NULL, d_coins INTEGER NOT NULL, d_chips INTEGER NOT NULL, d_keys INTEGER NOT NULL,
    d_item_coins INTEGER NOT NULL, d_item_chips INTEGER NOT NULL, d_item_single INTEGER NOT NULL,
    d_item_double INTEGER NOT NULL, d_item_instant INTEGER NOT NULL, d_item_chest INTEGER NOT NULL
);
CREATE INDEX ledger_user ON ledger(user_id);
CREATE TABLE open_rounds (
    user_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    room_class INTEGER NOT NULL, theme INTEGER NOT NULL, card_count INTEGER NOT NULL,
    cost INTEGER NOT NULL, opened_at INTEGER NOT NULL,
    tournament_day INTEGER,
    piece_granted INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE server_state (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE collection_pieces (
    user_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    collection_id INTEGER NOT NULL, piece INTEGER NOT NULL,
    PRIMARY KEY (user_id, collection_id, piece)
);
CREATE TABLE purchases (
    purchase_token TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    order_id TEXT NOT NULL, product_id TEXT NOT NULL, purchase_time INTEGER NOT NULL,
    credited_at INTEGER NOT NULL, request_id TEXT NOT NULL
);
CREATE TABLE tournament_rounds (
    user_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    day INTEGER NOT NULL, set_index INTEGER NOT NULL, round_index INTEGER NOT NULL,
    score INTEGER NOT NULL, finished_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, day, set_index, round_index)
);
CREATE TABLE tournament_results (
    day INTEGER NOT NULL,
    user_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    rank INTEGER NOT NULL, total_score INTEGER NOT NULL,
    reward_coins INTEGER NOT NULL, reward_chips INTEGER NOT NULL, reward_items INTEGER NOT NULL,
    collected_at INTEGER,
    PRIMARY KEY (day, user_id)
);
)sql"},
        // 2: the tournament's players per day (sets, rounds started, the best set and when it
        // was reached), the days whose results are settled, the round number of an open
        // tournament round; indexes for the ranking and for deleting an account.
        {R"sql(
ALTER TABLE open_rounds ADD COLUMN tournament_round INTEGER;
CREATE TABLE tournament_players (
    day INTEGER NOT NULL,
    user_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    sets INTEGER NOT NULL DEFAULT 1,
    started INTEGER NOT NULL DEFAULT 0,
    best_total INTEGER NOT NULL DEFAULT 0,
    best_at INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (day, user_id)
);
CREATE INDEX tournament_players_rank ON tournament_players(day, best_total DESC, best_at, user_id);
CREATE INDEX tournament_players_user ON tournament_players(user_id);
CREATE TABLE tournament_days (day INTEGER PRIMARY KEY, settled_at INTEGER NOT NULL);
CREATE INDEX tournament_results_user ON tournament_results(user_id, day);
CREATE INDEX purchases_user ON purchases(user_id);
)sql"},
        // 3: the ledger without AUTOINCREMENT on SQLite, every row kept with its id: new ids are
        // one above the largest, and appending a row no longer rewrites sqlite_sequence's page.
        // PostgreSQL's identity column costs nothing of the kind and stays.
        {R"sql(
CREATE TABLE ledger_rows (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    at INTEGER NOT NULL,
    reason TEXT NOT NULL,
    request_id TEXT NOT NULL,
    d_exp INTEGER NOT NULL, d_coins INTEGER NOT NULL, d_chips INTEGER NOT NULL, d_keys INTEGER NOT NULL,
    d_item_coins INTEGER NOT NULL, d_item_chips INTEGER NOT NULL, d_item_single INTEGER NOT NULL,
    d_item_double INTEGER NOT NULL, d_item_instant INTEGER NOT NULL, d_item_chest INTEGER NOT NULL
);
INSERT INTO ledger_rows SELECT id, user_id, at, reason, request_id, d_exp, d_coins, d_chips, d_keys,
    d_item_coins, d_item_chips, d_item_single, d_item_double, d_item_instant, d_item_chest
    FROM ledger ORDER BY id;
DROP TABLE ledger;
ALTER TABLE ledger_rows RENAME TO ledger;
CREATE INDEX ledger_user ON ledger(user_id);
DELETE FROM sqlite_sequence WHERE name = 'ledger';
)sql",
         "SELECT 1"},
        // 4: the start of an open round in milliseconds on the server's clock, which bounds what
        // its result can carry; a round opened before this step reads its start in seconds.
        {R"sql(
ALTER TABLE open_rounds ADD COLUMN opened_at_ms INTEGER;
)sql"},
        // 5: the account's reward budget: per currency the time (milliseconds on the server's
        // clock) at which its bucket is full again; 0, for every account before this step, is a
        // full bucket.
        {R"sql(
ALTER TABLE accounts ADD COLUMN budget_exp_full_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN budget_coins_full_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN budget_chips_full_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN budget_keys_full_at INTEGER NOT NULL DEFAULT 0;
)sql"},
    };
    return m;
}

std::string forPostgres(const std::string& sql) {
    static const std::regex identity(R"(\bINTEGER PRIMARY KEY AUTOINCREMENT\b)");
    static const std::regex integer(R"(\bINTEGER\b)");
    std::string out =
        std::regex_replace(sql, identity, "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
    return std::regex_replace(out, integer, "BIGINT");
}

}  // namespace

const std::vector<std::string>& migrations(Dialect dialect) {
    static const std::vector<std::string> sqlite = [] {
        std::vector<std::string> m;
        for (const auto& step : schemaText()) m.push_back(step.sql);
        return m;
    }();
    static const std::vector<std::string> postgres = [] {
        std::vector<std::string> m;
        for (const auto& step : schemaText())
            m.push_back(step.postgres ? std::string(step.postgres) : forPostgres(step.sql));
        return m;
    }();
    return dialect == Dialect::Sqlite ? sqlite : postgres;
}

}  // namespace server
