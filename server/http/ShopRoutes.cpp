// The shop and the store: coin-priced packs of power items and keys, and store purchases whose
// sandbox receipts are verified and credited once per purchase token, in the same transaction as
// the purchase row.
#include <algorithm>

#include "server/codec/Envelope.h"
#include "server/http/Answer.h"
#include "server/http/Call.h"
#include "server/http/Routes.h"
#include "server/http/TournamentAnswer.h"

namespace server {

HttpResponse Router::setBuyItems(Call& c) {
    return buyWithCoins(c, "buyItemsInfo", Product::Sale::PowerItems);
}

HttpResponse Router::setBuyKeys(Call& c) {
    return buyWithCoins(c, "buyKeysInfo", Product::Sale::Keys);
}

HttpResponse Router::buyWithCoins(Call& c, const char* key, Product::Sale sale) {
    if (auto bad = openFields(c.param(key), 2, settings_, c.fields)) return *bad;
    std::vector<int> n;
    if (auto bad = numbers(c.fields, 0, 1, n)) return *bad;
    int userId = n[0];
    c.userId = userId;
    const Product* product = catalogue_.find(c.fields[1]);
    if (!product || product->sale != sale)
        return refusal(ResultCode::BadRequest, "There is no such pack in the shop.", userId);
    int offset = settings_.tournamentOffsetSeconds;
    Outcome out = store_.transact([&](Tx& tx) -> Outcome {
        auto acc = tx.accountById(userId, true);
        if (!acc) return {refusal(ResultCode::UnknownUser, "Unknown player."), {}, 0};
        int64_t t = now(tx);
        if (acc->balances.coins < product->priceCoins)
            return {refusal(ResultCode::NotEnoughBalance, "You do not have enough Coins.", userId),
                    {},
                    0};
        Balances d = product->grant;
        d.coins -= product->priceCoins;
        tx.applyDelta(*acc, d, "shop", c.requestId, t);
        return {std::nullopt, *acc, t};
    });
    return userAnswer(out, offset);
}

HttpResponse Router::setPaylog(Call& c) {
    // The data part stands in clear: "google::USER::PACKAGE::VERSION".
    auto data = c.param("data");
    if (!data || data->size() > 512)
        return refusal(ResultCode::BadRequest, "The purchase log has no data.");
    std::vector<std::string> info = splitFields(*data);
    if (info.size() != 4 || info[0] != "google")
        return refusal(ResultCode::BadRequest, "The purchase log's data is malformed.");
    auto userId = parseInt32(info[1]);
    if (!userId || *userId < 0)
        return refusal(ResultCode::BadRequest, "The purchase log's user id must be a number.");
    c.userId = *userId;
    if (auto bad = openFields(c.param("receipt"), 2, settings_, c.fields)) return *bad;
    auto purchase = receipts_->verify(c.fields[0], c.fields[1]);
    if (!purchase)
        return refusal(ResultCode::PurchaseNotVerified, "The purchase could not be verified.",
                       *userId);
    if (purchase->packageName != settings_.storePackage || info[2] != settings_.storePackage)
        return refusal(ResultCode::PurchaseNotVerified, "The purchase is for another game.",
                       *userId);
    const Product* product = catalogue_.find(purchase->productId);
    if (!product || product->sale != Product::Sale::Store)
        return refusal(ResultCode::PurchaseNotVerified, "The purchase is of an unknown product.",
                       *userId);
    // A restore before sign-in carries no user: nothing is credited and the token stays unspent,
    // so the same purchase can be logged again once the player has signed in.
    if (*userId == 0) return refusal(ResultCode::UnknownUser, "Sign in to receive this purchase.");
    int offset = settings_.tournamentOffsetSeconds;
    TournamentCalendar calendar(offset, settings_.tournament.graceSeconds);
    struct Result {
        std::optional<HttpResponse> refused;
        Account account;
        int64_t now = 0;
        std::string tournament;  // the tournament_packet, for a purchase of rounds
    };
    Result out = store_.transact([&](Tx& tx) -> Result {
        auto acc = tx.accountById(*userId, true);
        if (!acc) return {refusal(ResultCode::UnknownUser, "Unknown player."), {}, 0, ""};
        int64_t t = now(tx);
        // The purchase row and the credit commit together: a token is credited once, and a
        // token seen before answers the current state (a restore).
        if (tx.recordPurchase(acc->id, purchase->purchaseToken, purchase->orderId,
                              purchase->productId, purchase->purchaseTime, t, c.requestId)) {
            tx.applyDelta(*acc, product->grant, "purchase", c.requestId, t);
            if (product->tournamentSets > 0)
                tx.addTournamentSets(acc->id, calendar.dayOf(t), product->tournamentSets);
        }
        std::string tournament;
        if (product->tournamentSets > 0)
            tournament = tournamentPacket(tx, *acc, t, calendar, settings_.tournament);
        return {std::nullopt, *acc, t, tournament};
    });
    if (out.refused) return *out.refused;
    Answer a(ResultCode::Ok, "");
    writeUserPacket(a, out.account, out.now, offset);
    if (!out.tournament.empty()) {
        a.w().Key("tournament_packet");
        a.w().RawValue(out.tournament.data(), out.tournament.size(), rapidjson::kObjectType);
    }
    return jsonResponse(a, ResultCode::Ok, out.account.id);
}

}  // namespace server
