// The schema, version by version, written once for both databases in SQLite's words.
// PostgreSQL reads INTEGER as BIGINT (SQLite's integers are 64-bit) and an INTEGER PRIMARY KEY
// AUTOINCREMENT as a BIGINT identity column.
#include "server/storage/Schema.h"

#include <regex>

namespace server {

namespace {

const std::vector<std::string>& schemaText() {
    static const std::vector<std::string> m = {
        // 1: accounts, devices, the ledger, open rounds, server state; and the tables of the shop,
        // store purchases, collections and the daily tournament.
        R"sql(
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
)sql",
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
    static const std::vector<std::string> postgres = [] {
        std::vector<std::string> m;
        for (const auto& step : schemaText()) m.push_back(forPostgres(step));
        return m;
    }();
    return dialect == Dialect::Sqlite ? schemaText() : postgres;
}

}  // namespace server
