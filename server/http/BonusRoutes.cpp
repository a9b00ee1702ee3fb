// The daily bonus.
#include "server/http/Routes.h"

#include "server/http/Answer.h"
#include "server/http/Call.h"

namespace server {

HttpResponse Router::resetBonusTime(Call& c) {
    if (auto bad = openFields(c.param("resetInfo"), 1, settings_, c.fields)) return *bad;
    std::vector<int> n;
    if (auto bad = numbers(c.fields, 0, 1, n)) return *bad;
    int userId = n[0];
    c.userId = userId;
    const EconomySettings& e = settings_.economy;
    int offset = settings_.tournamentOffsetSeconds;
    // The due time is checked and moved on in one transaction, so of two claims sent together the
    // second finds the new due time and is refused.
    Outcome out = store_.transact([&](Tx& tx) -> Outcome {
        auto acc = tx.accountById(userId, true);
        if (!acc) return {refusal(ResultCode::UnknownUser, "Unknown player."), {}, 0};
        int64_t t = now(tx);
        if (t < acc->bonusDueAt)
            return {
                refusal(ResultCode::NotNow, "The daily bonus is not ready yet.", userId), {}, 0};
        Balances d;
        d.chips = dailyBonusChips(acc->level, tx.completedCollections(userId), e);
        // The next bonus counts from the claim, not from the old due time: due at 1000, claimed at
        // 1500 with an interval of 300, it is next due at 1800. Level and newGame pass through
        // unchanged.
        Progress after{acc->level, t + e.bonusIntervalSeconds, acc->newGame};
        tx.applyDeltaAndProgress(*acc, d, after, "daily_bonus", c.requestId, t);
        return {std::nullopt, *acc, t};
    });
    return userAnswer(out, offset);
}

}  // namespace server
