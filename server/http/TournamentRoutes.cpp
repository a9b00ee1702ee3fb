// The daily tournament: its record, today's ranking, collecting yesterday's reward and the
// result of a tournament round. A day's results are settled once, by the first request after
// the day is frozen (its midnight plus the grace time), from what stood at that moment.
#include <limits>

#include "server/http/Answer.h"
#include "server/http/Call.h"
#include "server/http/Routes.h"
#include "server/http/TournamentAnswer.h"

namespace server {

namespace {
constexpr int kRankingSize = 100;
// Passed as the row limit when a day is settled, so every ranked player gets a result and not just
// the top ones.
constexpr int kEveryone = std::numeric_limits<int>::max();
}  // namespace

TournamentCalendar Router::calendar() const {
    return TournamentCalendar(settings_.tournamentOffsetSeconds, settings_.tournament.graceSeconds);
}

// Runs at the start of the three record and ranking requests. settledThrough_ remembers the last
// day dealt with in this process, so most calls end at the first comparison; the claim inside the
// transaction decides who settles a day.
void Router::settleTournaments(int64_t t) {
    TournamentCalendar cal = calendar();
    // The last day frozen by now: its midnight plus the grace lies at or before t.
    int64_t due = cal.dayOf(t - settings_.tournament.graceSeconds) - 1;
    if (due <= settledThrough_.load()) return;
    store_.transact([&](Tx& tx) {
        for (int64_t day : tx.unsettledTournamentDays(due + 1)) {
            // A day whose claim fails is skipped, so its results are not written a second time.
            // Claim and results share one transaction: if a write throws, the claim must not
            // outlive it.
            if (!tx.claimTournamentSettlement(day, t)) continue;
            for (const RankRow& row : tx.tournamentTop(day, kEveryone)) {
                TournamentResult r;
                r.day = day;
                r.rank = row.rank;
                r.total = row.total;
                // The reward is stored with the result, so a later change of the settings does not
                // alter what a settled day pays.
                r.reward = rewardFor(row.rank, row.total, settings_.tournament);
                tx.putTournamentResult(row.userId, r);
            }
        }
    });
    // Moved forward only after the transaction has returned. If it throws, the mark stays behind
    // and a later request tries the same days again.
    int64_t seen = settledThrough_.load();
    // The mark only rises. A failed exchange reloads seen: with due 99 and another thread having
    // stored 100, seen becomes 100 and the loop ends without putting 99 back.
    while (seen < due && !settledThrough_.compare_exchange_weak(seen, due)) {
    }
}

// The player of a one-field payload (the user id in decimal).
std::optional<HttpResponse> Router::userField(Call& c, const char* key, int& userId) {
    // Returns the refusal to send, or nothing when userId has been filled in. On a refusal userId
    // and c.userId are left as they were.
    if (auto bad = openFields(c.param(key), 1, settings_, c.fields)) return bad;
    std::vector<int> n;
    if (auto bad = numbers(c.fields, 0, 1, n)) return bad;
    userId = n[0];
    c.userId = userId;
    return std::nullopt;
}

HttpResponse Router::getTournamentUserData(Call& c) {
    int userId = 0;
    if (auto bad = userField(c, "user_id", userId)) return *bad;
    // The time is read first, in a transaction of its own, because settling opens another one. The
    // same t then serves the packet, so settlement and answer agree on which day it is.
    int64_t t = store_.read([&](Tx& tx) { return now(tx); });
    settleTournaments(t);
    TournamentCalendar cal = calendar();
    return store_.read([&](Tx& tx) -> HttpResponse {
        auto acc = tx.accountById(userId);
        if (!acc) return refusal(ResultCode::UnknownUser, "Unknown player.");
        std::string packet = tournamentPacket(tx, *acc, t, cal, settings_.tournament);
        Answer a(ResultCode::Ok, "");
        a.w().Key("tournament_packet");
        // The packet is JSON text already. RawValue puts it in as an object, where String would
        // quote and escape it.
        a.w().RawValue(packet.data(), packet.size(), rapidjson::kObjectType);
        return jsonResponse(a, ResultCode::Ok, userId);
    });
}

// The player can appear twice: in the leading row, and again at their place in the top list. The
// first row is there even for a player who has not played today.
HttpResponse Router::getGlobalRank(Call& c) {
    int userId = 0;
    if (auto bad = userField(c, "globalInfo", userId)) return *bad;
    int64_t t = store_.read([&](Tx& tx) { return now(tx); });
    settleTournaments(t);
    TournamentCalendar cal = calendar();
    const int perSet = settings_.tournament.roundsPerSet;
    return store_.read([&](Tx& tx) -> HttpResponse {
        auto acc = tx.accountById(userId);
        if (!acc) return refusal(ResultCode::UnknownUser, "Unknown player.");
        int64_t today = cal.dayOf(t);
        // The player's own row first, then today's top 100.
        RankRow own;
        // With no standing today the row is built from the account, so names and picture are still
        // shown while rank and total keep the defaults of RankRow.
        if (auto s = tx.tournamentStanding(userId, today)) {
            own = *s;
        } else {
            own.userId = acc->id;
            own.socialId = acc->socialId;
            own.socialName = acc->socialName;
            own.socialPic = acc->socialPic;
            own.appleName = acc->appleName;
            own.userCode = acc->userCode;
        }
        Answer a(ResultCode::Ok, "");
        auto& w = a.w();
        w.Key("rank_packet");
        w.StartArray();
        writeRankRow(w, own, roundsLeft(tx.tournamentDay(userId, today), perSet));
        // The rounds left of each listed player come from the sets and started values in the row
        // itself, so no further query is made per row.
        for (const RankRow& row : tx.tournamentTop(today, kRankingSize))
            writeRankRow(w, row, roundsLeft({row.sets, row.started}, perSet));
        w.EndArray();
        return jsonResponse(a, ResultCode::Ok, userId);
    });
}

HttpResponse Router::setTournamentUserData(Call& c) {
    int userId = 0;
    if (auto bad = userField(c, "user_id", userId)) return *bad;
    // t0 is used only to settle before the collecting transaction opens, so that a day frozen by
    // now already has its result to collect. The transaction takes its own time for what it
    // writes.
    int64_t t0 = store_.read([&](Tx& tx) { return now(tx); });
    settleTournaments(t0);
    TournamentCalendar cal = calendar();
    int offset = settings_.tournamentOffsetSeconds;
    struct Result {
        std::optional<HttpResponse> refused;
        Account account;
        int64_t now = 0;
        std::string tournament;
    };
    Result out = store_.transact([&](Tx& tx) -> Result {
        auto acc = tx.accountById(userId, true);
        if (!acc) return {refusal(ResultCode::UnknownUser, "Unknown player."), {}, 0, ""};
        int64_t t = now(tx);
        // Collecting when nothing waits credits nothing and answers the record as it is.
        auto result = tx.latestTournamentResult(userId, true);
        // Credit is given only when the mark reports success, and both happen in the same
        // transaction. A repeated request finds the result collected and goes straight to the
        // answer.
        if (result && !result->collected &&
            tx.markTournamentRewardCollected(userId, result->day, t)) {
            Balances d;
            d.coins = result->reward.coins;
            d.chips = result->reward.chips;
            d.items = powerItemPack(result->reward.items);
            tx.applyDelta(*acc, d, "tournament_reward", c.requestId, t);
        }
        // Built after the mark and the credit, so the packet reports the reward as collected in
        // the very answer that pays it.
        return {std::nullopt, *acc, t, tournamentPacket(tx, *acc, t, cal, settings_.tournament)};
    });
    if (out.refused) return *out.refused;
    Answer a(ResultCode::Ok, "");
    writeUserPacket(a, out.account, out.now, offset);
    a.w().Key("tournament_packet");
    a.w().RawValue(out.tournament.data(), out.tournament.size(), rapidjson::kObjectType);
    return jsonResponse(a, ResultCode::Ok, userId);
}

// Field order of the payload: 0 user, 1 exp, 2 coins, 3 chips, 4 keys, 5 to 10 the six used items,
// 11 the cost of cards. All twelve must parse as numbers before anything is looked up.
HttpResponse Router::tournamentFinishGame(Call& c) {
    if (auto bad = openFields(c.param("finishInfo"), 12, settings_, c.fields)) return *bad;
    std::vector<int> n;
    if (auto bad = numbers(c.fields, 0, 12, n)) return *bad;
    int userId = n[0];
    c.userId = userId;
    FinishReport report;
    report.exp = n[1];
    report.coins = n[2];
    report.chips = n[3];
    report.keys = n[4];
    for (size_t i = 0; i < 6; ++i) report.usedItems[i] = n[5 + i];
    report.cardsCost = n[11];
    const int perSet = settings_.tournament.roundsPerSet;
    int offset = settings_.tournamentOffsetSeconds;
    TournamentCalendar cal = calendar();
    struct Result {
        std::optional<HttpResponse> refused;
        Account account;
        int64_t now = 0;
        std::vector<int> setScores;
    };
    // Kept outside the transaction because the note on a clipped result needs both the reported
    // and the credited values afterwards.
    FinishReport credited = report;
    bool clipped = false;
    Result out = store_.transact([&](Tx& tx) -> Result {
        // Set again on entry, so a body that is run again starts from the report and not from an
        // earlier run's cut.
        credited = report;
        clipped = false;
        std::optional<OpenRound> round;
        auto acc = tx.accountWithRound(userId, round, true);
        if (!acc) return {refusal(ResultCode::UnknownUser, "Unknown player."), {}, 0, {}};
        int64_t tMs = nowMs(tx);
        // The round checks and the budget work in milliseconds, the stored times in seconds:
        // 1700000000250 ms becomes 1700000000 s.
        int64_t t = tMs / 1000;
        if (!round || round->info.roomClass != kRoomTournament || !round->tournamentDay)
            return {refusal(ResultCode::NotNow, "No tournament round is open.", userId), {}, 0, {}};
        // Checked before the round is closed, so a refused report leaves the round open.
        if (auto refused = checkRoundFinish(report, *round, *acc, tMs))
            return {std::move(*refused), {}, 0, {}};
        tx.closeRound(userId);
        credited = budgetedFinish(report, *acc, tMs, clipped);
        Balances d = finishDelta(credited);
        // The level is worked out from the old experience plus the gain, so this must come before
        // the delta is applied to the account.
        Progress after{levelAfter(acc->level, acc->balances.exp + d.exp), acc->bonusDueAt, false};
        tx.applyDeltaAndProgress(*acc, d, after, "tournament_round", c.requestId, t);
        // The round counts for the day it started in, unless that day is frozen by now. Its
        // score is the coins it was credited: a result the budget cut scores what it paid.
        int64_t day = *round->tournamentDay;
        if (!cal.frozen(day, t))
            tx.recordTournamentScore(userId, day, round->tournamentRound, credited.coins, perSet,
                                     t);
        // Only the scores of the set this round belongs to are returned. They are read after the
        // score is recorded, so this round is among them unless its day was already frozen; the
        // coins are credited in either case.
        int set = setAndRound(round->tournamentRound, perSet).first;
        std::vector<int> scores;
        for (const auto& [number, score] : tx.tournamentScores(userId, day, perSet))
            if (setAndRound(number, perSet).first == set) scores.push_back(score);
        return {std::nullopt, *acc, t, scores};
    });
    if (out.refused) return *out.refused;
    Answer a(ResultCode::Ok, "");
    writeUserPacket(a, out.account, out.now, offset);
    // The round's set: rounds played in it, their scores and their total.
    int64_t total = 0;
    // Summed in 64 bits, so a set of large int scores cannot overflow.
    for (int s : out.setScores) total += s;
    auto& w = a.w();
    w.Key("round_packet");
    w.StartObject();
    a.integer("round_count", static_cast<int>(out.setScores.size()));
    a.intArray("round_score", out.setScores);
    w.Key("total_score");
    w.Int64(total);
    w.EndObject();
    HttpResponse answer = jsonResponse(a, ResultCode::Ok, userId);
    if (clipped) noteBudgetClipped(answer, userId, report, credited);
    return answer;
}

}  // namespace server
