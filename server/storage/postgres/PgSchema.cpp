// The PostgreSQL schema, version by version.
#include "server/storage/Schema.h"

namespace server {

// Supplies the PostgreSQL schema as a list of SQL scripts, one string for each version, with
// version 1 at index 0. Every table except server_state hangs off accounts: the others reference
// accounts(id) with ON DELETE CASCADE, so deleting one account row also removes its devices,
// ledger rows, open round, pieces, purchases and tournament rows. Integers are BIGINT throughout,
// which matches the int64_t parameters that the driver sends.
const std::vector<std::string>& postgresMigrations() {
    // Built on the first call and shared after that. The entry holds many statements, so it needs
    // a call that accepts several at once, such as script; a prepared statement takes only one.
    // Some keys carry rules: open_rounds is keyed by user_id, so a player has at most one open
    // round, and purchases by purchase_token, so a token is stored once. A second insert of either
    // fails with 23505, which PgConnection marks as retryable. UNIQUE on social_id and apple_user
    // still allows many rows with NULL.
    static const std::vector<std::string> m = {
        // 1: accounts, devices, the ledger, open rounds, server state; and the tables of the shop,
        // store purchases, collections and the daily tournament.
        R"sql(
CREATE TABLE accounts (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    user_code TEXT NOT NULL UNIQUE,
    social_id TEXT UNIQUE,
    social_name TEXT NOT NULL DEFAULT '',
    social_pic TEXT NOT NULL DEFAULT '',
    apple_user TEXT UNIQUE,
    apple_name TEXT NOT NULL DEFAULT '',
    auth_type TEXT NOT NULL DEFAULT '',
    level BIGINT NOT NULL,
    exp BIGINT NOT NULL, coins BIGINT NOT NULL, chips BIGINT NOT NULL, keys BIGINT NOT NULL,
    item_coins BIGINT NOT NULL, item_chips BIGINT NOT NULL, item_single BIGINT NOT NULL,
    item_double BIGINT NOT NULL, item_instant BIGINT NOT NULL, item_chest BIGINT NOT NULL,
    start_exp BIGINT NOT NULL, start_coins BIGINT NOT NULL, start_chips BIGINT NOT NULL,
    start_keys BIGINT NOT NULL, start_item_coins BIGINT NOT NULL, start_item_chips BIGINT NOT NULL,
    start_item_single BIGINT NOT NULL, start_item_double BIGINT NOT NULL,
    start_item_instant BIGINT NOT NULL, start_item_chest BIGINT NOT NULL,
    bonus_due_at BIGINT NOT NULL,
    new_game BIGINT NOT NULL DEFAULT 1,
    tournament_sets BIGINT NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL
);
CREATE TABLE devices (
    device_id TEXT PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    push_token TEXT NOT NULL DEFAULT '',
    updated_at BIGINT NOT NULL
);
CREATE INDEX devices_user ON devices(user_id);
CREATE TABLE ledger (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    at BIGINT NOT NULL,
    reason TEXT NOT NULL,
    request_id TEXT NOT NULL,
    d_exp BIGINT NOT NULL, d_coins BIGINT NOT NULL, d_chips BIGINT NOT NULL, d_keys BIGINT NOT NULL,
    d_item_coins BIGINT NOT NULL, d_item_chips BIGINT NOT NULL, d_item_single BIGINT NOT NULL,
    d_item_double BIGINT NOT NULL, d_item_instant BIGINT NOT NULL, d_item_chest BIGINT NOT NULL
);
CREATE INDEX ledger_user ON ledger(user_id);
CREATE TABLE open_rounds (
    user_id BIGINT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    room_class BIGINT NOT NULL, theme BIGINT NOT NULL, card_count BIGINT NOT NULL,
    cost BIGINT NOT NULL, opened_at BIGINT NOT NULL,
    tournament_day BIGINT,
    piece_granted BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE server_state (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE collection_pieces (
    user_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    collection_id BIGINT NOT NULL, piece BIGINT NOT NULL,
    PRIMARY KEY (user_id, collection_id, piece)
);
CREATE TABLE purchases (
    purchase_token TEXT PRIMARY KEY,
    user_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    order_id TEXT NOT NULL, product_id TEXT NOT NULL, purchase_time BIGINT NOT NULL,
    credited_at BIGINT NOT NULL, request_id TEXT NOT NULL
);
CREATE TABLE tournament_rounds (
    user_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    day BIGINT NOT NULL, set_index BIGINT NOT NULL, round_index BIGINT NOT NULL,
    score BIGINT NOT NULL, finished_at BIGINT NOT NULL,
    PRIMARY KEY (user_id, day, set_index, round_index)
);
CREATE TABLE tournament_results (
    day BIGINT NOT NULL,
    user_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    rank BIGINT NOT NULL, total_score BIGINT NOT NULL,
    reward_coins BIGINT NOT NULL, reward_chips BIGINT NOT NULL, reward_items BIGINT NOT NULL,
    collected_at BIGINT,
    PRIMARY KEY (day, user_id)
);
)sql",
    };
    // The list is a function-local static, so the reference stays valid until the program ends.
    return m;
}

}  // namespace server
