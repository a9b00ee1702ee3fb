// Accounts: sign-in as a guest or with a social token, deletion, and the push token.
#include "server/http/Routes.h"

#include <openssl/rand.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/codec/Envelope.h"
#include "server/http/Answer.h"
#include "server/http/Call.h"
#include "server/rules/SocialToken.h"

namespace server {

namespace {

// How many support ids a new account draws before it gives up.
constexpr int kUserCodeDraws = 16;

// Who signs in: the device, and the identity it proves, if any: a social token (field 7) or the
// other login (field 9, form-encoded). Without either it is a guest.
struct SignIn {
    std::string deviceId;
    std::optional<SocialIdentity> social, apple;
    bool guest() const { return !social && !apple; }
};

// The sign-in's fields checked and its identity verified; the refusal when they are not usable.
std::optional<HttpResponse> readSignIn(const std::vector<std::string>& fields,
                                       const Settings& settings, SignIn& in) {
    in.deviceId = fields[0];
    if (in.deviceId.empty() || !printable(in.deviceId, 128))
        return refusal(ResultCode::BadRequest, "The device id is missing or malformed.");
    for (size_t i = 1; i < 9; ++i) {
        if (fields[i].size() > 1024)
            return refusal(ResultCode::BadRequest, "A sign-in field is too long.");
    }
    if (!fields[6].empty()) {
        if (settings.authException == "FB")
            return refusal(ResultCode::SignInFailed, "Social sign-in is switched off.");
        in.social = verifySocialToken(fields[6], settings.socialSecret);
        if (!in.social)
            return refusal(ResultCode::SignInFailed, "The social sign-in could not be verified.");
    } else if (!fields[8].empty()) {
        auto decoded = urlDecode(fields[8]);
        if (decoded) in.apple = verifySocialToken(*decoded, settings.socialSecret);
        if (!in.apple)
            return refusal(ResultCode::SignInFailed, "The sign-in could not be verified.");
    }
    return std::nullopt;
}

// A new account with the starting balances, not yet stored. 2^40 codes: a draw that is taken is
// rare, many in a row mean a broken random source. Either way the sign-in ends with an internal
// error instead of looping.
Account freshAccount(Tx& tx, const EconomySettings& e, int64_t t) {
    Account a;
    for (int draw = 0;; ++draw) {
        if (draw == kUserCodeDraws)
            throw std::runtime_error("no free support id after " + std::to_string(kUserCodeDraws) +
                                     " draws");
        uint64_t r = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1)
            throw std::runtime_error("the random source failed to draw a support id");
        a.userCode = makeUserCode(r);
        if (!tx.accountByCode(a.userCode)) break;
    }
    a.balances = startingBalances(e);
    a.level = levelAfter(e.startLevel, a.balances.exp);
    a.bonusDueAt = t;
    a.newGame = true;
    a.createdAt = t;
    return a;
}

// The account an identified sign-in reaches, stored with the identity: the one that has it,
// else the device's guest account when that has none of its kind yet, else a new one.
Account identifiedAccount(Tx& tx, const SignIn& in, std::optional<int64_t> owner,
                          const EconomySettings& e, int64_t t) {
    const bool social = in.social.has_value();
    const SocialIdentity& who = social ? *in.social : *in.apple;
    std::optional<Account> acc =
        social ? tx.accountBySocial(who.id, true) : tx.accountByApple(who.id, true);
    if (!acc && owner) {
        auto guest = tx.accountById(*owner, true);
        if (guest && (social ? guest->socialId.empty() : guest->appleUser.empty())) acc = guest;
    }
    bool created = !acc;
    if (created) acc = freshAccount(tx, e, t);
    if (social) {
        acc->socialId = who.id;
        acc->socialName = who.name;
        acc->authType = "FB";
    } else {
        acc->appleUser = who.id;
        acc->appleName = who.name;
        acc->authType = "A";
    }
    if (created) {
        tx.createAccount(*acc);
    } else {
        tx.updateProfile(*acc);
    }
    return *acc;
}

}  // namespace

HttpResponse Router::loginUser(Call& c) {
    if (auto bad = openFields(c.param("loginInfo"), 9, settings_, c.fields)) return *bad;
    SignIn in;
    if (auto bad = readSignIn(c.fields, settings_, in)) return *bad;
    int offset = settings_.tournamentOffsetSeconds;
    auto answer = [&](Tx& tx, const Account& acc, int64_t t) {
        Answer a(ResultCode::Ok, "");
        writeUserPacket(a, acc, t, offset);
        a.w().Key("config_packet");
        a.w().RawValue(configJson_.data(), configJson_.size(), rapidjson::kObjectType);
        writeCollections(a, tx, acc.id);
        writeEvents(a.w(), *events_.current(), publicUrl_);
        return jsonResponse(a, ResultCode::Ok, acc.id);
    };
    const HttpResponse kMaintenance =
        refusal(ResultCode::NotNow, "The game is down for maintenance.");
    if (in.guest()) {
        // The everyday case, a known device signing in as a guest, only reads.
        auto known = store_.read([&](Tx& tx) -> std::optional<HttpResponse> {
            int64_t t = now(tx);
            if (!effective(tx, "maintenance", settings_.maintenanceNotice).empty())
                return kMaintenance;
            auto owner = tx.deviceOwner(in.deviceId);
            if (!owner) return std::nullopt;
            auto acc = tx.accountById(*owner);
            if (!acc) return std::nullopt;
            return answer(tx, *acc, t);
        });
        if (known) return *known;
    }
    return store_.transact([&](Tx& tx) -> HttpResponse {
        int64_t t = now(tx);
        if (!effective(tx, "maintenance", settings_.maintenanceNotice).empty()) return kMaintenance;
        std::optional<Account> acc;
        auto owner = tx.deviceOwner(in.deviceId);
        if (!in.guest()) {
            acc = identifiedAccount(tx, in, owner, settings_.economy, t);
        } else {
            if (owner) acc = tx.accountById(*owner, true);
            if (!acc) {
                if (!takeGuestAccount(c.request)) return rateLimited(0);
                acc = freshAccount(tx, settings_.economy, t);
                tx.createAccount(*acc);
            }
        }
        if (!owner) {
            tx.claimDevice(in.deviceId, acc->id, t);
        } else if (*owner != acc->id) {
            tx.linkDevice(in.deviceId, acc->id, t);
        }
        return answer(tx, *acc, t);
    });
}

HttpResponse Router::deleteUserData(Call& c) {
    if (auto bad = openFields(c.param("user_info"), 3, settings_, c.fields)) return *bad;
    const std::string& code = c.fields[0];
    const std::string& deviceId = c.fields[1];
    if (!isUserCode(code))
        return refusal(ResultCode::UnknownUser, "This support id does not exist.");
    if (deviceId.empty() || !printable(deviceId, 128))
        return refusal(ResultCode::BadRequest, "The device id is missing or malformed.");
    return store_.transact([&](Tx& tx) -> HttpResponse {
        auto acc = tx.accountByCode(code, true);
        auto owner = tx.deviceOwner(deviceId);
        if (!acc || !owner || *owner != acc->id)
            return refusal(ResultCode::UnknownUser,
                           "This support id does not belong to this device.");
        tx.deleteAccount(acc->id);
        Answer a(ResultCode::Ok, "Your data has been removed.");
        return jsonResponse(a, ResultCode::Ok, acc->id);
    });
}

HttpResponse Router::setNotificationToken(Call& c) {
    const std::string& body = c.request.body;
    const std::string key = "tokenInfo=";
    std::optional<std::string> hex;
    if (body.compare(0, key.size(), key) == 0) hex = body.substr(key.size());
    if (auto bad = openFields(hex, 5, settings_, c.fields)) return *bad;
    const std::string& deviceId = c.fields[0];
    const std::string& token = c.fields[2];
    if (deviceId.empty() || !printable(deviceId, 128))
        return refusal(ResultCode::BadRequest, "The device id is missing or malformed.");
    if (!printable(token, 4096))
        return refusal(ResultCode::BadRequest, "The push token is malformed.");
    return store_.transact([&](Tx& tx) -> HttpResponse {
        auto owner = tx.deviceOwner(deviceId);
        if (!owner) return refusal(ResultCode::UnknownUser, "This device has not signed in.");
        tx.setPushToken(deviceId, token, now(tx));
        Answer a(ResultCode::Ok, "");
        return jsonResponse(a, ResultCode::Ok, *owner);
    });
}

}  // namespace server
