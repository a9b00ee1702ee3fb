// The storage of collections, store purchases and the daily tournament: the same SQL for both
// databases ($n parameters, ON CONFLICT, FOR UPDATE only on PostgreSQL).
#include "server/storage/Store.h"

namespace server {
namespace {

// SQL NULL reads as 0, so a caller that must tell NULL from zero checks the optional itself. Text
// that does not start with a number makes std::stoll throw.
int64_t num(const std::optional<std::string>& v) {
    return v ? std::stoll(*v) : 0;
}
std::string text(const std::optional<std::string>& v) {
    return v ? *v : std::string();
}
// The text begins with a space because it is glued directly to the end of a statement, and it must
// stay the last clause there.
std::string lockSuffix(Connection& c, bool lock) {
    return (lock && c.dialect() == Dialect::Postgres) ? " FOR UPDATE" : "";
}

// The columns of a ranking row: the player's day and their names.
const char* kRankColumns = R"sql(
    p.user_id, p.best_total, p.sets, p.started, COALESCE(a.social_id, ''), a.social_name,
    a.social_pic, a.apple_name, a.user_code)sql";

// Reads nine consecutive columns starting at first, in the order of kRankColumns. A change to that
// list must be matched here, in the hand-written list of tournamentPodium and in the column
// indexes from 9 up. Rank and reward are left to the caller.
RankRow readRankRow(const SqlRow& r, size_t first) {
    RankRow row;
    row.userId = num(r[first]);
    row.total = num(r[first + 1]);
    row.sets = static_cast<int>(num(r[first + 2]));
    row.started = static_cast<int>(num(r[first + 3]));
    row.socialId = text(r[first + 4]);
    row.socialName = text(r[first + 5]);
    row.socialPic = text(r[first + 6]);
    row.appleName = text(r[first + 7]);
    row.userCode = text(r[first + 8]);
    return row;
}

}  // namespace

// The test and the change are one statement, so of several calls for the same open round only the
// one that turns 0 into 1 gets true. No open round also gives false.
bool Tx::takePieceGrant(int64_t userId) {
    return c_.execute(R"sql(
        UPDATE open_rounds SET piece_granted = 1 WHERE user_id = $1 AND piece_granted = 0)sql",
                      {userId}) == 1;
}

// True means the piece is new to the player; a piece already owned changes no row and gives false.
bool Tx::addPiece(int64_t userId, int collectionId, int piece) {
    return c_.execute(R"sql(
        INSERT INTO collection_pieces (user_id, collection_id, piece) VALUES ($1, $2, $3)
        ON CONFLICT DO NOTHING)sql",
                      {userId, int64_t(collectionId), int64_t(piece)}) == 1;
}

// The purchase token decides whether a purchase is new: a second call with the same token gives
// false, even with another user or order id. Credit belongs only to the call that got true, in the
// same transaction, so that a rollback undoes both.
bool Tx::recordPurchase(int64_t userId, const std::string& token, const std::string& orderId,
                        const std::string& productId, int64_t purchaseTime, int64_t now,
                        const std::string& requestId) {
    return c_.execute(R"sql(
        INSERT INTO purchases (purchase_token, user_id, order_id, product_id, purchase_time,
            credited_at, request_id)
        VALUES ($1, $2, $3, $4, $5, $6, $7)
        ON CONFLICT (purchase_token) DO NOTHING)sql",
                      {token, userId, orderId, productId, purchaseTime, now, requestId}) == 1;
}

// A player with no row for the day gets a default TournamentDay. In that case lock holds nothing,
// since FOR UPDATE locks only rows that were found.
TournamentDay Tx::tournamentDay(int64_t userId, int64_t day, bool lock) {
    auto rows = c_.query(R"sql(
        SELECT sets, started FROM tournament_players WHERE day = $1 AND user_id = $2)sql" +
                             lockSuffix(c_, lock),
                         {day, userId});
    TournamentDay d;
    if (!rows.empty()) {
        d.sets = static_cast<int>(num(rows[0][0]));
        d.started = static_cast<int>(num(rows[0][1]));
    }
    return d;
}

// Counts the start in one upsert, so two simultaneous starts cannot get the same number.
int Tx::startTournamentRound(int64_t userId, int64_t day) {
    auto rows = c_.query(R"sql(
        INSERT INTO tournament_players (day, user_id, started) VALUES ($1, $2, 1)
        ON CONFLICT (day, user_id) DO UPDATE SET started = tournament_players.started + 1
        RETURNING started)sql",
                         {day, userId});
    // The counter already includes this round, so one less is its zero-based number: the first
    // start of the day stores 1 and returns 0.
    return static_cast<int>(num(rows.at(0)[0])) - 1;
}

// A player without a row counts as having one set already, hence 1 + $3 on insert. Adding 2 sets
// stores 3 for a new row, and also turns an existing 1 into 3.
void Tx::addTournamentSets(int64_t userId, int64_t day, int sets) {
    c_.execute(R"sql(
        INSERT INTO tournament_players (day, user_id, sets) VALUES ($1, $2, 1 + $3)
        ON CONFLICT (day, user_id) DO UPDATE SET sets = tournament_players.sets + $3)sql",
               {day, userId, int64_t(sets)});
}

// Safe to repeat: a round already stored keeps its first score, and the total is summed again from
// the stored rounds instead of being added to. With a best of 300, rounds of 120 and 150 (270)
// change nothing; a third of 40 makes 310, the new best. The player's row for the day must exist,
// or the UPDATE matches nothing. A best_at of 0 marks no result yet, which lets a first total of 0
// be recorded.
void Tx::recordTournamentScore(int64_t userId, int64_t day, int roundNumber, int score,
                               int roundsPerSet, int64_t now) {
    auto [set, round] = setAndRound(roundNumber, roundsPerSet);
    c_.execute(R"sql(
        INSERT INTO tournament_rounds (user_id, day, set_index, round_index, score, finished_at)
        VALUES ($1, $2, $3, $4, $5, $6)
        ON CONFLICT DO NOTHING)sql",
               {userId, day, int64_t(set), int64_t(round), int64_t(score), now});
    // The set's total becomes the best when it beats it; an equal total keeps the earlier time.
    c_.execute(R"sql(
        UPDATE tournament_players
        SET best_total = s.total, best_at = $4
        FROM (SELECT COALESCE(SUM(score), 0) AS total FROM tournament_rounds
              WHERE user_id = $1 AND day = $2 AND set_index = $3) AS s
        WHERE tournament_players.day = $2 AND tournament_players.user_id = $1
          AND (s.total > tournament_players.best_total OR tournament_players.best_at = 0))sql",
               {userId, day, int64_t(set), now});
}

// Returns pairs of round number and score, joining set and round back into one number: with 5
// rounds per set, set 2 round 1 becomes 11. Rounds without a stored score are absent, so positions
// in the list are not round numbers.
std::vector<std::pair<int, int>> Tx::tournamentScores(int64_t userId, int64_t day,
                                                      int roundsPerSet) {
    std::vector<std::pair<int, int>> out;
    for (const auto& r : c_.query(R"sql(
             SELECT set_index, round_index, score FROM tournament_rounds
             WHERE user_id = $1 AND day = $2 ORDER BY set_index, round_index)sql",
                                  {userId, day}))
        out.push_back(
            {static_cast<int>(num(r[0]) * roundsPerSet + num(r[1])), static_cast<int>(num(r[2]))});
    return out;
}

// Computes the rank by counting the players ahead: higher total, then earlier best_at, then lower
// user id. This must stay the same order as the ORDER BY in tournamentTop, or a player would see
// two different ranks.
std::optional<RankRow> Tx::tournamentStanding(int64_t userId, int64_t day) {
    auto rows = c_.query(std::string("SELECT ") + kRankColumns + R"sql(,
            (SELECT COUNT(*) FROM tournament_players o
             WHERE o.day = p.day AND (o.best_total > p.best_total
                OR (o.best_total = p.best_total AND o.best_at < p.best_at)
                OR (o.best_total = p.best_total AND o.best_at = p.best_at
                    AND o.user_id < p.user_id)))
        FROM tournament_players p JOIN accounts a ON a.id = p.user_id
        WHERE p.day = $1 AND p.user_id = $2)sql",
                         {day, userId});
    if (rows.empty()) return std::nullopt;
    RankRow row = readRankRow(rows[0], 0);
    // Column 9 is the count, right after the nine shared columns. Nobody ahead gives 0, so rank 1.
    row.rank = static_cast<int>(num(rows[0][9])) + 1;
    return row;
}

std::vector<RankRow> Tx::tournamentTop(int64_t day, int limit) {
    std::vector<RankRow> out;
    for (const auto& r : c_.query(std::string("SELECT ") + kRankColumns + R"sql(
             FROM tournament_players p JOIN accounts a ON a.id = p.user_id
             WHERE p.day = $1
             ORDER BY p.best_total DESC, p.best_at, p.user_id LIMIT $2)sql",
                                  {day, int64_t(limit)})) {
        out.push_back(readRankRow(r, 0));
        // The row is already in the list, so its size is the one-based rank.
        out.back().rank = static_cast<int>(out.size());
    }
    return out;
}

// Oldest day first, with beforeDay itself excluded. Days nobody played have no player rows and are
// not returned.
std::vector<int64_t> Tx::unsettledTournamentDays(int64_t beforeDay) {
    std::vector<int64_t> out;
    for (const auto& r : c_.query(R"sql(
             SELECT DISTINCT p.day FROM tournament_players p
             WHERE p.day < $1 AND NOT EXISTS (SELECT 1 FROM tournament_days d WHERE d.day = p.day)
             ORDER BY p.day)sql",
                                  {beforeDay}))
        out.push_back(num(r[0]));
    return out;
}

// The inserted row is the claim: only the caller that gets true may settle the day. It belongs to
// the transaction, so a rollback gives the claim back.
bool Tx::claimTournamentSettlement(int64_t day, int64_t now) {
    return c_.execute(R"sql(
        INSERT INTO tournament_days (day, settled_at) VALUES ($1, $2) ON CONFLICT DO NOTHING)sql",
                      {day, now}) == 1;
}

// An existing result is kept as it is, so a repeat cannot alter a rank or reward already stored.
void Tx::putTournamentResult(int64_t userId, const TournamentResult& r) {
    c_.execute(R"sql(
        INSERT INTO tournament_results (day, user_id, rank, total_score, reward_coins,
            reward_chips, reward_items)
        VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING)sql",
               {r.day, userId, int64_t(r.rank), r.total, int64_t(r.reward.coins),
                int64_t(r.reward.chips), int64_t(r.reward.items)});
}

// Settled days without any result are passed over, so the day returned has at least one result
// row.
std::optional<int64_t> Tx::lastSettledTournamentDay() {
    auto rows = c_.query(R"sql(
        SELECT MAX(d.day) FROM tournament_days d
        WHERE EXISTS (SELECT 1 FROM tournament_results r WHERE r.day = d.day))sql",
                         {});
    // MAX over no rows still answers with one row holding NULL; without the second test num would
    // turn it into day 0.
    if (rows.empty() || !rows[0][0]) return std::nullopt;
    return num(rows[0][0]);
}

// Reads the results stored at settlement, not the live totals, while names come from the accounts
// as they are now. The constants 1 and 0 fill the places of sets and started so that readRankRow
// fits.
std::vector<RankRow> Tx::tournamentPodium(int64_t day, int limit) {
    std::vector<RankRow> out;
    for (const auto& r : c_.query(R"sql(
             SELECT r.user_id, r.total_score, 1, 0, COALESCE(a.social_id, ''), a.social_name,
                 a.social_pic, a.apple_name, a.user_code, r.rank, r.reward_coins, r.reward_chips,
                 r.reward_items
             FROM tournament_results r JOIN accounts a ON a.id = r.user_id
             WHERE r.day = $1 ORDER BY r.rank LIMIT $2)sql",
                                  {day, int64_t(limit)})) {
        RankRow row = readRankRow(r, 0);
        // The stored rank is used, not the position in the list, so a result missing from the join
        // leaves the others' ranks unchanged.
        row.rank = static_cast<int>(num(r[9]));
        row.reward = {static_cast<int>(num(r[10])), static_cast<int>(num(r[11])),
                      static_cast<int>(num(r[12]))};
        out.push_back(row);
    }
    return out;
}

// Only the newest day's result is returned, collected or not. With lock, the row stays held on
// PostgreSQL until the transaction ends, so a collection can check it and then mark it.
std::optional<TournamentResult> Tx::latestTournamentResult(int64_t userId, bool lock) {
    auto rows = c_.query(R"sql(
        SELECT day, rank, total_score, reward_coins, reward_chips, reward_items, collected_at
        FROM tournament_results WHERE user_id = $1 ORDER BY day DESC LIMIT 1)sql" +
                             lockSuffix(c_, lock),
                         {userId});
    if (rows.empty()) return std::nullopt;
    TournamentResult r;
    r.day = num(rows[0][0]);
    r.rank = static_cast<int>(num(rows[0][1]));
    r.total = num(rows[0][2]);
    r.reward = {static_cast<int>(num(rows[0][3])), static_cast<int>(num(rows[0][4])),
                static_cast<int>(num(rows[0][5]))};
    // The time of collection doubles as the flag: NULL means the reward is still waiting.
    r.collected = rows[0][6].has_value();
    return r;
}

// The IS NULL condition lets one call succeed per result. A second one, or one for a day without a
// result, gives false and must not pay out; the first collection time is kept.
bool Tx::markTournamentRewardCollected(int64_t userId, int64_t day, int64_t now) {
    return c_.execute(R"sql(
        UPDATE tournament_results SET collected_at = $3
        WHERE user_id = $1 AND day = $2 AND collected_at IS NULL)sql",
                      {userId, day, now}) == 1;
}

}  // namespace server
