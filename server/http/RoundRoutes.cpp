// Rounds: the start charges nothing yet and opens the round; the result is checked against what
// an honest round can produce and applied with its cost in one transaction.
#include "server/http/Routes.h"

#include "server/http/Answer.h"
#include "server/http/Call.h"
#include "server/log/Log.h"

namespace server {

// Judges a result without changing anything; nullopt means it may be credited. The caps of the
// round come first, whatever time has passed, and the tighter ones that depend on time follow, so
// refusalReason tells an impossible result ("caps") from one that came too early ("clock").
std::optional<HttpResponse> Router::checkRoundFinish(const FinishReport& report,
                                                     const OpenRound& round, const Account& acc,
                                                     int64_t finishedAtMs) const {
    const EconomySettings& e = settings_.economy;
    if (auto refused = checkFinish(report, round.info, acc.balances, acc.level, e)) {
        HttpResponse r = refusal(refused->code, refused->message, acc.id);
        r.refusalReason = "caps";
        return r;
    }
    // What the round could have shown in the time it was open; a clock that went back (a
    // server's wall clock behind another's) counts as no time.
    const int64_t openMs = std::max<int64_t>(0, finishedAtMs - round.openedAtMs);
    // The slack setting is in seconds and is widened before it is multiplied: 5 seconds become
    // 5000 ms.
    const int64_t shown =
        numbersShown(round.info, openMs, int64_t(settings_.roundTimeSlackSeconds) * 1000);
    // Once the time open covers all calls of the round's shape, the clock adds no limit to the
    // check already passed. Below that, the same check runs again with only the numbers that could
    // have been shown.
    if (shown < roundShape(round.info).calls) {
        if (auto refused = checkFinish(report, round.info, acc.balances, acc.level, e, shown)) {
            HttpResponse r = refusal(
                refused->code, "This result needs a longer round: " + refused->message, acc.id);
            r.refusalReason = "clock";
            return r;
        }
    }
    return std::nullopt;
}

// Spends from acc.budget in place, so it has to run before the same account is written with its
// new balances, and once per accepted result.
FinishReport Router::budgetedFinish(const FinishReport& report, Account& acc, int64_t nowMs,
                                    bool& clipped) const {
    BudgetedFinish b = spendRewardBudget(acc.budget, report, nowMs, settings_.budget);
    clipped = b.clipped;
    return b.report;
}

void Router::noteBudgetClipped(HttpResponse& answer, int64_t userId, const FinishReport& claimed,
                               const FinishReport& credited) const {
    answer.refusalReason = "budget";
    // Gives nothing for an unchanged gain, so the log line names only what was cut: coins claimed
    // as 500 and credited as 300 add " coins 500->300".
    auto cut = [](const char* name, int from, int to) {
        return from == to ? std::string()
                          : " " + std::string(name) + " " + std::to_string(from) + "->" +
                                std::to_string(to);
    };
    Log::process().error(
        "reward budget: user " + std::to_string(userId) + "'s result credited within its budget:" +
        cut("exp", claimed.exp, credited.exp) + cut("coins", claimed.coins, credited.coins) +
        cut("chips", claimed.chips, credited.chips) + cut("keys", claimed.keys, credited.keys));
}

// Opens a round and records its cost in it. The chips are taken later, with the result or, if none
// comes, when the player starts another round.
HttpResponse Router::getGameInfo(Call& c) {
    if (auto bad = openFields(c.param("playInfo"), 5, settings_, c.fields)) return *bad;
    std::vector<int> n;
    // Only the first four fields are numbers; the fifth, the version, stays text and is checked by
    // its length below.
    if (auto bad = numbers(c.fields, 0, 4, n)) return *bad;
    int userId = n[0], cards = n[1], roomClass = n[2], theme = n[3];
    c.userId = userId;
    if (cards < 1 || cards > 4) return refusal(ResultCode::BadRequest, "A round has 1 to 4 cards.");
    auto price = cardPrice(roomClass, theme);
    if (!price) return refusal(ResultCode::BadRequest, "There is no such room.");
    if (c.fields[4].empty() || c.fields[4].size() > 32)
        return refusal(ResultCode::BadRequest, "The version field is malformed.");
    int offset = settings_.tournamentOffsetSeconds;
    TournamentCalendar cal = calendar();
    const int perSet = settings_.tournament.roundsPerSet;
    Outcome out = store_.transact([&](Tx& tx) -> Outcome {
        std::optional<OpenRound> previous;
        auto acc = tx.accountWithRound(userId, previous, true);
        if (!acc) return {refusal(ResultCode::UnknownUser, "Unknown player."), {}, 0};
        int64_t tMs = nowMs(tx);
        int64_t t = tMs / 1000;
        // A refusal shows the player the record it was judged on.
        auto refuse = [&](ResultCode code, const std::string& message) -> Outcome {
            return {refusalWithRecord(code, message, *acc, t, offset), {}, 0};
        };
        if (!themeUnlocked(roomClass, theme, acc->level))
            return refuse(ResultCode::NotNow, "This room opens at a higher level.");
        int64_t cost = int64_t(*price) * cards;
        int64_t owed = previous ? previous->info.cost : 0;
        // What the unfinished round owes is set aside before the new cost is compared. With 10
        // chips, 4 owed and a new cost of 8, only 6 are free and the start is refused.
        if (acc->balances.chips - owed < cost)
            return refuse(ResultCode::NotEnoughBalance,
                          owed > 0 ? "You do not have enough Bingo Chips: the round you left "
                                     "unfinished still costs " +
                                         std::to_string(owed) + "."
                                   : std::string("You do not have enough Bingo Chips."));
        // A tournament round needs a round left today, and uses it at once.
        int64_t today = cal.dayOf(t);
        // This is the last refusal, and no write comes before it in this transaction: a refused
        // start neither charges the earlier round nor replaces it.
        if (roomClass == kRoomTournament &&
            roundsLeft(tx.tournamentDay(userId, today, true), perSet) < 1)
            return refuse(ResultCode::NotNow, "No tournament rounds are left today.");
        if (previous) {
            // A round left without a result still pays for its cards; a tournament round so
            // left scores 0.
            Balances d;
            d.chips = -owed;
            tx.applyDelta(*acc, d, "round_unfinished", c.requestId, t);
            // A day that is already frozen takes no more scores, so the 0 is recorded only while
            // the day of the abandoned round is still open to them.
            if (previous->tournamentDay && !cal.frozen(*previous->tournamentDay, t))
                tx.recordTournamentScore(userId, *previous->tournamentDay,
                                         previous->tournamentRound, 0, perSet, t);
        }
        OpenRound r;
        r.info = OpenRoundInfo{roomClass, theme, cards, static_cast<int>(cost)};
        r.openedAt = t;
        // The milliseconds are kept beside the seconds because checkRoundFinish measures the open
        // time from them.
        r.openedAtMs = tMs;
        if (roomClass == kRoomTournament) {
            // The day is stored with the round, so a score recorded later goes to the day on which
            // the round began, even if another has started since.
            r.tournamentDay = today;
            r.tournamentRound = tx.startTournamentRound(userId, today);
        }
        tx.putOpenRound(userId, r);
        return {std::nullopt, *acc, t};
    });
    return userAnswer(out, offset);
}

// Credits the result of an ordinary round or of the tutorial. The twelve numbers are the user,
// four gains, six item counts and the cards' cost; what the player claims stays in `report`, and
// what is granted goes into `credited`.
HttpResponse Router::finishGame(Call& c) {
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
    // Fields 5 to 10 fill usedItems 0 to 5, which leaves field 11 for the cost.
    for (size_t i = 0; i < 6; ++i) report.usedItems[i] = n[5 + i];
    report.cardsCost = n[11];
    const EconomySettings& e = settings_.economy;
    int offset = settings_.tournamentOffsetSeconds;
    FinishReport credited = report;
    bool clipped = false;
    Outcome out = store_.transact([&](Tx& tx) -> Outcome {
        // Both variables live outside the transaction, so they are set afresh here: should the
        // body run again, it starts from the claim and not from gains already cut.
        credited = report;
        clipped = false;
        std::optional<OpenRound> round;
        auto acc = tx.accountWithRound(userId, round, true);
        if (!acc) return {refusal(ResultCode::UnknownUser, "Unknown player."), {}, 0};
        int64_t tMs = nowMs(tx);
        int64_t t = tMs / 1000;
        const char* reason = "round";
        if (!round) {
            // Without an open round, only an account still marked as a new game may report, and
            // only a result that passes as the tutorial's.
            if (!(acc->newGame && isTutorialFinish(report, e)))
                return {refusal(ResultCode::NotNow, "No round is open.", userId), {}, 0};
            reason = "tutorial";
        } else {
            // Refused before the round is closed, so a tournament round sent here by mistake stays
            // open for its own route.
            if (round->info.roomClass == kRoomTournament)
                return {refusal(ResultCode::NotNow, "Tournament rounds finish at the tournament.",
                                userId),
                        {},
                        0};
            // A refusal here also leaves the round open, so a result that came too early can be
            // sent again once enough time has passed.
            if (auto refused = checkRoundFinish(report, *round, *acc, tMs))
                return {std::move(*refused), {}, 0};
            // Closing the round in the transaction that credits it keeps a repeated request from
            // being paid twice: the second one finds no round open.
            tx.closeRound(userId);
            // The tutorial's reward is no round's earnings and spends no budget.
            credited = budgetedFinish(report, *acc, tMs, clipped);
        }
        // The balances and the level both follow from the credited gains, not the claimed ones. An
        // account with 950 exp that claims 100 but is credited 60 has its level worked out from
        // 1010.
        Balances d = finishDelta(credited);
        Progress after{levelAfter(acc->level, acc->balances.exp + d.exp), acc->bonusDueAt, false};
        tx.applyDeltaAndProgress(*acc, d, after, reason, c.requestId, t);
        return {std::nullopt, *acc, t};
    });
    HttpResponse answer = userAnswer(out, offset);
    // Done after the transaction, so the log line is written once and only for a result that was
    // really applied.
    if (clipped && !out.refused) noteBudgetClipped(answer, userId, report, credited);
    return answer;
}

}  // namespace server
