// The routes: payload checks, the account, round and bonus rules applied in one transaction each,
// and the answers in the JSON types the game's reader expects.
#include "server/http/Routes.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "server/http/Envelope.h"
#include "server/rules/SocialToken.h"

namespace server {

namespace {

// An answer's JSON: result_packet first, then whatever the route adds.
class Answer {
public:
    // The root object and result_packet are opened here, and only result_packet is closed. The
    // root stays open so a route can add its own keys next to it, until finish() closes it.
    Answer(ResultCode code, const std::string& message) : w_(buf_) {
        w_.StartObject();
        w_.Key("result_packet");
        w_.StartObject();
        w_.Key("status");
        w_.Int(static_cast<int>(code));
        w_.Key("message");
        w_.String(message.c_str(), static_cast<rapidjson::SizeType>(message.size()));
        w_.EndObject();
    }
    JsonWriter& w() { return w_; }
    // The length is passed along with the pointer, so text holding a zero byte is written whole
    // instead of being cut at that byte.
    void str(const char* key, const std::string& v) {
        w_.Key(key);
        w_.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
    }
    // Writes a number as a JSON string: num("coins", 250) gives "coins":"250", while
    // integer("coins", 250) would give a bare 250. The user packet uses the string form, so
    // swapping the two changes the type the game reads.
    void num(const char* key, int64_t v) { str(key, std::to_string(v)); }
    void integer(const char* key, int v) {
        w_.Key(key);
        w_.Int(v);
    }
    void intArray(const char* key, const std::vector<int>& v) {
        w_.Key(key);
        w_.StartArray();
        for (int x : v) w_.Int(x);
        w_.EndArray();
    }
    // Closes the root object, so it has to be the last call on an Answer and may run only once;
    // jsonResponse() makes it for the routes.
    std::string finish() {
        w_.EndObject();
        return std::string(buf_.GetString(), buf_.GetSize());
    }

private:
    // The buffer must stay declared before the writer: members are built in declaration order, and
    // w_ is constructed on buf_.
    rapidjson::StringBuffer buf_;
    JsonWriter w_;
};

// Finishes the answer, so nothing can be added to `a` afterwards. The code passed here fills only
// the response's resultCode and must match the one given to the Answer constructor, which is what
// the client sees. A userId of 0 means no player is attached to the response.
HttpResponse jsonResponse(Answer& a, ResultCode code, int64_t userId = 0) {
    HttpResponse r;
    r.body = a.finish();
    r.resultCode = static_cast<int>(code);
    r.userId = userId;
    return r;
}

// A refusal is an ordinary JSON answer holding nothing but result_packet. It leaves the HTTP
// status at its default, so the client learns of the refusal from the code in the body and not
// from the status line.
HttpResponse refusal(ResultCode code, const std::string& message, int64_t userId = 0) {
    Answer a(code, message);
    return jsonResponse(a, code, userId);
}

HttpResponse plain(int status, const std::string& text) {
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain";
    r.body = text + "\n";
    return r;
}

// Accepts an empty string, so callers that need a value test empty() as well. The limit counts
// bytes, not characters. The loop variable is unsigned so that UTF-8 bytes from 0x80 up pass; as a
// signed char they would be negative and fail the 0x21 test.
bool printable(const std::string& s, size_t maxLength) {
    if (s.size() > maxLength) return false;
    for (unsigned char c : s)
        if (c < 0x21 || c == 0x7F) return false;  // spaces never survive the envelope
    return true;
}

// Checks one path segment, not a whole path: slashes and backslashes fail the character test. Dots
// are allowed inside a name, as in "b.png", which is why "." and ".." have to be refused by name.
bool safeName(const std::string& s) {
    if (s.empty() || s == "." || s == ".." || s.size() > 128) return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The match is case-sensitive, so "a.PNG" gets the generic type, as does a file with no extension.
std::string contentTypeFor(const std::string& path) {
    auto ext = std::filesystem::path(path).extension().string();
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    if (ext == ".html") return "text/html; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace

// One request on its way through a route: the request, its id and the decoded fields.
struct Router::Call {
    const HttpRequest& request;
    std::string requestId;
    std::vector<std::string> fields;

    // The single value of a query parameter, or nothing when absent or repeated.
    std::optional<std::string> param(const std::string& key) const {
        // Two or more entries for a key count as none, so a handler does not have to choose
        // between conflicting values and answers as if the parameter had not been sent.
        auto range = request.query.equal_range(key);
        if (range.first == range.second || std::next(range.first) != range.second)
            return std::nullopt;
        return range.first->second;
    }
};

// The parameter is moved into settings_, so the later initialisers read settings_ and not
// `settings`, which has been emptied by then. This relies on settings_ being declared before
// events_ and configJson_ in the class, since members initialise in declaration order.
Router::Router(Settings settings, Store& store, std::function<int64_t()> wallClock,
               std::string publicUrl)
    : settings_(std::move(settings)),
      store_(store),
      wallClock_(std::move(wallClock)),
      publicUrl_(std::move(publicUrl)),
      events_(settings_.effectiveEventsFile()),
      configJson_(renderConfig(settings_.economy)) {
    // Four random bytes become eight hex digits that start every request id of this Router, so
    // that ids from different runs can be told apart in a log.
    unsigned char rnd[4] = {};
    RAND_bytes(rnd, sizeof rnd);
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02x%02x%02x%02x", rnd[0], rnd[1], rnd[2], rnd[3]);
    requestPrefix_ = prefix;
    // Keys are paths with kPrefix already removed. Each path accepts a single method, and handle()
    // answers 405 to others. Pictures are not listed because handle() matches them by their
    // leading "/images/".
    routes_ = {
        {"/notice/checkMaintainanceData", {"GET", &Router::checkMaintenance}},
        {"/notice/checkEvent", {"GET", &Router::checkEvent}},
        {"/user_new/loginUser", {"GET", &Router::loginUser}},
        {"/user_new/getGameInfo", {"GET", &Router::getGameInfo}},
        {"/user_new/finishGame", {"GET", &Router::finishGame}},
        {"/user_new/resetBonusTime", {"GET", &Router::resetBonusTime}},
        {"/user_new/deleteUserData", {"GET", &Router::deleteUserData}},
        {"/user_new/setNotificationToken", {"POST", &Router::setNotificationToken}},
        {"/health", {"GET", &Router::health}},
        {"/privacy", {"GET", &Router::privacy}},
    };
}

std::string Router::nextRequestId() {
    // The buffer fits the longest id: 8 hex digits, a dash, up to 20 digits of a 64-bit counter
    // and the final zero make 30 bytes.
    char id[32];
    std::snprintf(id, sizeof id, "%s-%llu", requestPrefix_.c_str(),
                  static_cast<unsigned long long>(++requestCounter_));
    return id;
}

// Handlers take the time from here and not from wallClock_, so that a stored offset moves all
// their time rules together in test mode. An offset that is not a number makes std::stoll throw,
// which handle() turns into an Internal refusal.
int64_t Router::now(Tx& tx) {
    int64_t t = wallClock_();
    if (settings_.testMode) {
        if (auto offset = tx.recentState("clock_offset")) t += std::stoll(*offset);
    }
    return t;
}

// A stored value wins even when it is empty, because only its presence is tested. Storing an empty
// "maintenance" therefore lifts a notice that is set in the settings.
std::string Router::effective(Tx& tx, const std::string& key, const std::string& fallback) {
    auto v = tx.recentState(key);
    return v ? *v : fallback;
}

// Matches the prefix, then the path, then the method, so an unknown path gives 404 whatever its
// method and a known path with the wrong method gives 405. Failures before a handler runs are
// plain text; those of the game's rules are JSON.
HttpResponse Router::handle(const HttpRequest& request) {
    std::string prefix = kPrefix;
    if (request.path.compare(0, prefix.size(), prefix) != 0) return plain(404, "Not Found");
    std::string rest = request.path.substr(prefix.size());
    // The id is drawn before the route lookup, so a prefixed request that ends in 404 or 405 uses
    // up a number too, and gaps between the ids seen in the error log are normal.
    Call call{request, nextRequestId(), {}};
    Handler handler = nullptr;
    std::string method;
    if (rest.rfind("/images/", 0) == 0) {
        handler = &Router::picture;
        method = "GET";
    } else {
        auto it = routes_.find(rest);
        if (it == routes_.end()) return plain(404, "Not Found");
        handler = it->second.handler;
        method = it->second.method;
    }
    if (request.method != method) {
        HttpResponse r = plain(405, "Method Not Allowed");
        return r;
    }
    // The one place where exceptions from handlers and the store are caught. The details go to the
    // error log only; the player gets the request id, which leads back to that log line.
    try {
        return (this->*handler)(call);
    } catch (const std::exception& e) {
        std::cerr << "request " << call.requestId << " " << rest << " failed: " << e.what() << "\n";
        return refusal(ResultCode::Internal,
                       "Something went wrong on our side (request " + call.requestId + ").");
    }
}

namespace {

// Opens the enveloped value of `key` and splits it into exactly `count` fields.
std::optional<HttpResponse> openFields(const std::optional<std::string>& hex, size_t count,
                                       const Settings& s, std::vector<std::string>& fields) {
    // The returned optional is reversed from the usual sense: a value is the refusal to send back,
    // and nothing means success. The handlers depend on the exact count checked here, since they
    // index c.fields without testing its size again.
    if (!hex) return refusal(ResultCode::BadRequest, "The request has no payload.");
    auto text = openEnvelope(*hex, CipherKeys{s.cipherKey, s.chainBlock});
    if (!text) return refusal(ResultCode::BadRequest, "The payload cannot be read.");
    fields = splitFields(*text);
    if (fields.size() != count)
        return refusal(ResultCode::BadRequest,
                       "The payload must have " + std::to_string(count) + " fields.");
    return std::nullopt;
}

// Reads fields [first, first + n) as numbers; the first one that is not refuses.
std::optional<HttpResponse> numbers(const std::vector<std::string>& fields, size_t first, size_t n,
                                    std::vector<int>& out) {
    // The caller must have checked that the fields exist, which openFields() does. Values are
    // appended to `out`, so it should start empty for its indexes to match the field positions.
    // The message counts from 1: a bad fields[2] is reported as field 3.
    for (size_t i = first; i < first + n; ++i) {
        auto v = parseInt32(fields[i]);
        if (!v)
            return refusal(ResultCode::BadRequest,
                           "Field " + std::to_string(i + 1) + " must be a number.");
        out.push_back(*v);
    }
    return std::nullopt;
}

// Adds user_packet to an Answer whose root is still open. Amounts go through num() and so arrive
// as strings. `now` should be the time used by the transaction, so that the countdowns agree with
// the rule that was just applied.
void writeUserPacket(Answer& a, const Account& acc, int64_t now, int tournamentOffset) {
    auto& w = a.w();
    w.Key("user_packet");
    w.StartObject();
    a.num("user_id", acc.id);
    a.str("user_code", acc.userCode);
    a.str("facebook_id", acc.socialId);
    a.str("facebook_name", acc.socialName);
    a.str("facebook_pic", acc.socialPic);
    a.str("apple_user", acc.appleUser);
    a.str("apple_name", acc.appleName);
    a.str("auth_type", acc.authType);
    a.num("level", acc.level);
    a.num("exp", acc.balances.exp);
    a.num("min_exp", minExpForLevel(acc.level));
    a.num("max_exp", maxExpForLevel(acc.level));
    a.num("coins", acc.balances.coins);
    a.num("chips", acc.balances.chips);
    a.num("keys", acc.balances.keys);
    // The order is a contract with the balances: kItems[i] names acc.balances.items[i], so
    // reordering either one shows a player's items under the wrong names.
    static const char* kItems[6] = {"item_coins",  "item_chips",   "item_single",
                                    "item_double", "item_instant", "item_chest"};
    for (size_t i = 0; i < 6; ++i) a.num(kItems[i], acc.balances.items[i]);
    a.num("msg_count", 0);
    // Sent as seconds left, not as a date, and held at 0 once the bonus is due: due at 5000 with
    // now 4400 gives 600, and with now 6000 gives 0.
    a.num("bonus_date", std::max<int64_t>(0, acc.bonusDueAt - now));
    // Seconds to the next midnight of the tournament's time zone.
    int64_t local = now + tournamentOffset;
    // The double remainder keeps the result right when local is negative, where % in C++ gives a
    // negative value. Local 103600 is 17200 seconds into its day, leaving 69200; local -3600
    // becomes 82800, leaving 3600. Exactly at midnight the answer is 86400, so the range is 1 to
    // 86400.
    a.num("tournament_rest_time", 86400 - ((local % 86400) + 86400) % 86400);
    a.str("new_game", acc.newGame ? "ON" : "OFF");
    a.num("new_flag", 0);
    w.EndObject();
}

}  // namespace

// The configuration is the same in every sign-in answer: it is written once, as text.
std::string Router::renderConfig(const EconomySettings& e) {
    rapidjson::StringBuffer buf;
    JsonWriter w(buf);
    // These helpers repeat Answer's because an Answer opens with result_packet, while this text
    // has to be a bare object that loginUser() can insert as the value of config_packet. Numbers
    // here are real JSON numbers, unlike those in the user packet.
    auto integer = [&](const char* key, int v) {
        w.Key(key);
        w.Int(v);
    };
    auto intArray = [&](const char* key, const std::vector<int>& v) {
        w.Key(key);
        w.StartArray();
        for (int x : v) w.Int(x);
        w.EndArray();
    };
    w.StartObject();
    integer("player_count", e.playerCount);
    integer("percent", e.percent);
    integer("item_cool", e.itemCool);
    integer("item_cool_tournament", e.itemCoolTournament);
    integer("collection_not_duplicate", e.collectionNotDuplicate);
    intArray("chest_xp", e.chestXp);
    intArray("chest_chip", e.chestChip);
    intArray("chest_coin", e.chestCoin);
    intArray("chest_key", e.chestKey);
    intArray("item_xp", e.itemXp);
    intArray("item_chip", e.itemChip);
    intArray("item_coin", e.itemCoin);
    intArray("item_key", e.itemKey);
    intArray("reward_xp", e.rewardXp);
    intArray("reward_chip", e.rewardChip);
    intArray("reward_coin", e.rewardCoin);
    integer("daub_xp", e.daubXp);
    intArray("item_p", e.itemP);
    intArray("item_a", e.itemA);
    w.EndObject();
    return std::string(buf.GetString(), buf.GetSize());
}

namespace {

// Writes a table as an array of rows, one number per piece. The ready-made text is used only for a
// row of exactly kPiecesPerCollection zeros; a row of another length goes through the loop, so its
// length is kept.
void writeTable(Answer& a, const char* key, const std::vector<std::vector<int>>& table) {
    // Most collections have no piece yet: their row is the same text every time.
    static const std::string kEmptyRow = [] {
        std::string row = "[";
        for (int i = 0; i < kPiecesPerCollection; ++i) row += i ? ",0" : "0";
        return row + "]";
    }();
    auto& w = a.w();
    w.Key(key);
    w.StartArray();
    for (const auto& row : table) {
        if (row.size() == size_t(kPiecesPerCollection) &&
            std::all_of(row.begin(), row.end(), [](int f) { return f == 0; })) {
            // RawValue copies the text without checking it, so kEmptyRow must be complete JSON.
            // With three pieces per collection it would be "[0,0,0]".
            w.RawValue(kEmptyRow.data(), kEmptyRow.size(), rapidjson::kArrayType);
            continue;
        }
        w.StartArray();
        for (int f : row) w.Int(f);
        w.EndArray();
    }
    w.EndArray();
}

// The position in the result decides the key, so the order in which collectionTables() returns its
// tables must stay in step with these three lines. It reads through tx and has to run inside a
// store callback.
void writeCollections(Answer& a, Tx& tx, int64_t userId) {
    auto tables = tx.collectionTables(userId);
    writeTable(a, "collection_packet", tables[0]);
    writeTable(a, "tournament_collection_packet", tables[1]);
    writeTable(a, "special_collection_packet", tables[2]);
}

// What a write transaction decided. The answer is written after the commit, so that SQLite's
// write lock is not held while JSON is built.
struct Outcome {
    // When this is set, account and now are only placeholders. userAnswer() therefore tests it
    // first and returns the refusal untouched.
    std::optional<HttpResponse> refused;
    Account account;
    int64_t now = 0;
};

HttpResponse userAnswer(const Outcome& o, int tournamentOffset) {
    if (o.refused) return *o.refused;
    Answer a(ResultCode::Ok, "");
    writeUserPacket(a, o.account, o.now, tournamentOffset);
    return jsonResponse(a, ResultCode::Ok, o.account.id);
}

// The sizes must be compared first, since CRYPTO_memcmp reads a.size() bytes from both sides. For
// equal sizes its running time does not depend on where the texts differ, unlike a plain ==.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

HttpResponse Router::checkMaintenance(Call& c) {
    // These parameters only have to be present exactly once; their values are not used here.
    for (const char* key : {"lang", "platform", "bundle_id"}) {
        if (!c.param(key))
            return refusal(ResultCode::BadRequest, std::string("The request has no ") + key + ".");
    }
    if (auto bad = openFields(c.param("device"), 4, settings_, c.fields)) return *bad;
    // Of the four device fields, the second must be empty and the fourth must not be. The first
    // may be empty, because printable() accepts that.
    if (!printable(c.fields[0], 128) || !c.fields[1].empty() || c.fields[3].empty())
        return refusal(ResultCode::BadRequest, "The device text is malformed.");
    if (!sameText(c.fields[2], settings_.deviceCheckWord))
        return refusal(ResultCode::UnknownUser, "This device is not recognised.");
    struct Notices {
        std::string maintenance, version, url, force;
    };
    // The four texts are fetched in one read and copied out, so the JSON is built after the read
    // has ended. Each one can be overridden by stored state, with the settings as fallback.
    Notices n = store_.read([&](Tx& tx) {
        return Notices{effective(tx, "maintenance", settings_.maintenanceNotice),
                       effective(tx, "latest_version", settings_.latestVersion),
                       effective(tx, "latest_version_url", settings_.latestVersionUrl),
                       effective(tx, "force_upgrade", settings_.forceUpgrade ? "1" : "0")};
    });
    Answer a(ResultCode::Ok, "OK:" + settings_.authException);
    // Both notices are optional, and their keys are left out entirely when there is nothing to
    // say. An empty latest version also hides the url and the force flag.
    if (!n.maintenance.empty()) {
        a.w().Key("maintain_notice");
        a.w().StartObject();
        a.str("notice", n.maintenance);
        a.w().EndObject();
    }
    if (!n.version.empty()) {
        a.w().Key("update_notice");
        a.w().StartObject();
        a.str("notice", settings_.updateNotice);
        a.str("url", n.url);
        a.str("version", n.version);
        // Stored state can hold any text, so whatever is not exactly "1" is sent as "0".
        a.str("force_upgrade", n.force == "1" ? "1" : "0");
        a.w().EndObject();
    }
    return jsonResponse(a, ResultCode::Ok);
}

// Needs no payload and touches no account. The events are written straight into the open root
// object, as loginUser() also does.
HttpResponse Router::checkEvent(Call& c) {
    Answer a(ResultCode::Ok, "");
    writeEvents(a.w(), *events_.current(), publicUrl_);
    return jsonResponse(a, ResultCode::Ok);
}

// Works in three stages: check the fields and any sign-in token without the store, try a read-only
// sign-in for a guest, then fall back to a write transaction that finds, links or creates the
// account.
HttpResponse Router::loginUser(Call& c) {
    if (auto bad = openFields(c.param("loginInfo"), 9, settings_, c.fields)) return *bad;
    const std::string& deviceId = c.fields[0];
    if (deviceId.empty() || !printable(deviceId, 128))
        return refusal(ResultCode::BadRequest, "The device id is missing or malformed.");
    for (size_t i = 1; i < 9; ++i) {
        if (c.fields[i].size() > 1024)
            return refusal(ResultCode::BadRequest, "A sign-in field is too long.");
    }
    // Social sign-in (field 7) or the other login (field 9, form-encoded); neither is a guest.
    std::optional<SocialIdentity> social, apple;
    // The social token wins when both are sent, and the other field is then not looked at. The
    // "FB" exception closes this branch only. A token that fails verification ends the request; it
    // does not fall back to a guest sign-in.
    if (!c.fields[6].empty()) {
        if (settings_.authException == "FB")
            return refusal(ResultCode::SignInFailed, "Social sign-in is switched off.");
        social = verifySocialToken(c.fields[6], settings_.socialSecret);
        if (!social)
            return refusal(ResultCode::SignInFailed, "The social sign-in could not be verified.");
    } else if (!c.fields[8].empty()) {
        auto decoded = urlDecode(c.fields[8]);
        // A field that cannot be decoded leaves `apple` empty and gets the same refusal as a token
        // that fails verification.
        if (decoded) apple = verifySocialToken(*decoded, settings_.socialSecret);
        if (!apple) return refusal(ResultCode::SignInFailed, "The sign-in could not be verified.");
    }
    const EconomySettings& e = settings_.economy;
    int offset = *settings_.tournamentOffsetSeconds();
    // Reads the collections through tx, so it has to be called inside a store callback; the read
    // path and the write path share it to give the same answer. The configuration is inserted as
    // ready text, without being rendered again.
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
    if (!social && !apple) {
        // The everyday case, a known device signing in as a guest, only reads.
        auto known = store_.read([&](Tx& tx) -> std::optional<HttpResponse> {
            int64_t t = now(tx);
            if (!effective(tx, "maintenance", settings_.maintenanceNotice).empty())
                return kMaintenance;
            auto owner = tx.deviceOwner(deviceId);
            // An empty result here means "go on to the write transaction", not failure: the device
            // is new, or its link leads to no account. The maintenance refusal is a value, so it
            // is returned at once.
            if (!owner) return std::nullopt;
            auto acc = tx.accountById(*owner);
            if (!acc) return std::nullopt;
            return answer(tx, *acc, t);
        });
        if (known) return *known;
    }
    return store_.transact([&](Tx& tx) -> HttpResponse {
        int64_t t = now(tx);
        // Checked again because social sign-ins skip the read above, and because the state may
        // have changed between the two callbacks. The device's owner is looked up again for the
        // same reason.
        if (!effective(tx, "maintenance", settings_.maintenanceNotice).empty()) return kMaintenance;
        // Prepares a new account without storing it. Codes are drawn until one is unused. Setting
        // bonusDueAt to t makes the first daily bonus available at once, and newGame lets
        // finishGame() accept the tutorial without an open round.
        auto fresh = [&]() {
            Account a;
            do {
                uint64_t r = 0;
                RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r);
                a.userCode = makeUserCode(r);
            } while (tx.accountByCode(a.userCode));
            a.balances = startingBalances(e);
            a.level = levelAfter(e.startLevel, a.balances.exp);
            a.bonusDueAt = t;
            a.newGame = true;
            a.createdAt = t;
            return a;
        };
        std::optional<Account> acc;
        auto owner = tx.deviceOwner(deviceId);
        if (social || apple) {
            const SocialIdentity& who = social ? *social : *apple;
            // An account that already holds this identity comes first, even when the device is
            // linked to another one; the device is then relinked below.
            acc = social ? tx.accountBySocial(who.id, true) : tx.accountByApple(who.id, true);
            if (!acc && owner) {
                // The device's guest account takes the social id when it has none yet.
                auto guest = tx.accountById(*owner, true);
                // Only the slot of the login in use has to be free. An account with an Apple user
                // but no social id can take a social id and then has both. If the slot already
                // holds a different id, the account is left alone and a new one is created.
                if (guest && (social ? guest->socialId.empty() : guest->appleUser.empty()))
                    acc = guest;
            }
            bool created = !acc;
            if (created) acc = fresh();
            // Runs for found accounts as well as new ones, so each such sign-in refreshes the
            // stored name and sets authType to the login used last.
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
        } else {
            if (owner) acc = tx.accountById(*owner, true);
            if (!acc) {
                acc = fresh();
                tx.createAccount(*acc);
            }
        }
        // Runs after the account is stored, because the link needs its id. It covers a new device,
        // a link that led to no account and a device that moves to another account; an unchanged
        // link causes no write.
        if (!owner || *owner != acc->id) tx.linkDevice(deviceId, acc->id, t);
        return answer(tx, *acc, t);
    });
}

// Opens a round. The new cards are not charged here: their cost is stored with the round, for
// finishGame() to check against or for the next getGameInfo() to charge if no result arrives.
HttpResponse Router::getGameInfo(Call& c) {
    if (auto bad = openFields(c.param("playInfo"), 5, settings_, c.fields)) return *bad;
    std::vector<int> n;
    if (auto bad = numbers(c.fields, 0, 4, n)) return *bad;
    int userId = n[0], cards = n[1], roomClass = n[2], theme = n[3];
    if (cards < 1 || cards > 4) return refusal(ResultCode::BadRequest, "A round has 1 to 4 cards.");
    // The price comes from the server's own table by room and theme, not from the client, and a
    // pair without a price is refused as no such room.
    auto price = cardPrice(roomClass, theme);
    if (!price) return refusal(ResultCode::BadRequest, "There is no such room.");
    if (c.fields[4].empty() || c.fields[4].size() > 32)
        return refusal(ResultCode::BadRequest, "The version field is malformed.");
    if (roomClass == kRoomTournament)
        return refusal(ResultCode::NotNow, "The tournament is not open yet.", userId);
    int offset = *settings_.tournamentOffsetSeconds();
    Outcome out = store_.transact([&](Tx& tx) -> Outcome {
        auto acc = tx.accountById(userId, true);
        if (!acc) return {refusal(ResultCode::UnknownUser, "Unknown player."), {}, 0};
        if (!themeUnlocked(roomClass, theme, acc->level))
            return {
                refusal(ResultCode::NotNow, "This room opens at a higher level.", userId), {}, 0};
        int64_t t = now(tx);
        auto previous = tx.openRound(userId);
        int64_t cost = int64_t(*price) * cards;
        int64_t owed = previous ? previous->info.cost : 0;
        // Both debts must fit the balance. With 280 chips, 100 owed for an unfinished round and 4
        // cards at 50, 180 is left against 200, so the request is refused. The test comes before
        // the charge below, so a refusal leaves the old round open and unpaid.
        if (acc->balances.chips - owed < cost)
            return {refusal(ResultCode::NotEnoughBalance, "You do not have enough Bingo Chips.",
                            userId),
                    {},
                    0};
        if (previous) {
            // A round left without a result still pays for its cards.
            Balances d;
            d.chips = -owed;
            tx.applyDelta(*acc, d, "round_unfinished", c.requestId, t);
        }
        OpenRound r;
        r.info = OpenRoundInfo{roomClass, theme, cards, static_cast<int>(cost)};
        r.openedAt = t;
        tx.putOpenRound(userId, r);
        return {std::nullopt, *acc, t};
    });
    return userAnswer(out, offset);
}

// Settles a round from the client's report. All twelve fields must be numbers, and the totals are
// applied only after checkFinish() or the tutorial test has accepted them.
HttpResponse Router::finishGame(Call& c) {
    if (auto bad = openFields(c.param("finishInfo"), 12, settings_, c.fields)) return *bad;
    std::vector<int> n;
    if (auto bad = numbers(c.fields, 0, 12, n)) return *bad;
    int userId = n[0];
    FinishReport report;
    report.exp = n[1];
    report.coins = n[2];
    report.chips = n[3];
    report.keys = n[4];
    // Items take n[5] to n[10], in the same order as the balances, which leaves n[11] for the cost
    // of the cards.
    for (size_t i = 0; i < 6; ++i) report.usedItems[i] = n[5 + i];
    report.cardsCost = n[11];
    const EconomySettings& e = settings_.economy;
    int offset = *settings_.tournamentOffsetSeconds();
    Outcome out = store_.transact([&](Tx& tx) -> Outcome {
        auto acc = tx.accountById(userId, true);
        if (!acc) return {refusal(ResultCode::UnknownUser, "Unknown player."), {}, 0};
        int64_t t = now(tx);
        auto round = tx.openRound(userId);
        const char* reason = "round";
        if (!round) {
            // Without a round, only a new account whose report passes the tutorial test may go on.
            // The update below clears newGame, so this exception works once per account.
            if (!(acc->newGame && isTutorialFinish(report, e)))
                return {refusal(ResultCode::NotNow, "No round is open.", userId), {}, 0};
            reason = "tutorial";
        } else {
            if (round->info.roomClass == kRoomTournament)
                return {refusal(ResultCode::NotNow, "Tournament rounds finish at the tournament.",
                                userId),
                        {},
                        0};
            // Refusals come before closeRound(), so the round stays open and the client can report
            // again.
            if (auto refused = checkFinish(report, round->info, acc->balances, acc->level, e))
                return {refusal(refused->code, refused->message, userId), {}, 0};
            // Closing the round in the same transaction as the payout means a repeated report
            // finds no round and is not paid twice.
            tx.closeRound(userId);
        }
        Balances d = finishDelta(report);
        // The new level is worked out from the old experience plus the gain, so this must come
        // before the delta is applied; afterwards the gain could be counted twice. The bonus time
        // is carried over unchanged.
        Progress after{levelAfter(acc->level, acc->balances.exp + d.exp), acc->bonusDueAt, false};
        tx.applyDeltaAndProgress(*acc, d, after, reason, c.requestId, t);
        return {std::nullopt, *acc, t};
    });
    return userAnswer(out, offset);
}

HttpResponse Router::resetBonusTime(Call& c) {
    if (auto bad = openFields(c.param("resetInfo"), 1, settings_, c.fields)) return *bad;
    std::vector<int> n;
    if (auto bad = numbers(c.fields, 0, 1, n)) return *bad;
    int userId = n[0];
    const EconomySettings& e = settings_.economy;
    int offset = *settings_.tournamentOffsetSeconds();
    Outcome out = store_.transact([&](Tx& tx) -> Outcome {
        auto acc = tx.accountById(userId, true);
        if (!acc) return {refusal(ResultCode::UnknownUser, "Unknown player."), {}, 0};
        int64_t t = now(tx);
        // The bonus may be claimed from the very second it is due, since only an earlier time is
        // refused.
        if (t < acc->bonusDueAt)
            return {
                refusal(ResultCode::NotNow, "The daily bonus is not ready yet.", userId), {}, 0};
        Balances d;
        d.chips = dailyBonusChips(acc->level, tx.completedCollections(userId), e);
        // The next bonus counts from the claim, not from the old due time, so missed bonuses do
        // not pile up: due at 1000, claimed at 5000 with an interval of 86400, the next is due at
        // 91400. Level and newGame keep their values.
        Progress after{acc->level, t + e.bonusIntervalSeconds, acc->newGame};
        tx.applyDeltaAndProgress(*acc, d, after, "daily_bonus", c.requestId, t);
        return {std::nullopt, *acc, t};
    });
    return userAnswer(out, offset);
}

// Deletes an account only when the support code and the device point to the same one. An unknown
// code, an unlinked device and a mismatch share one message, so the answer does not tell which of
// them failed.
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
        // acc is a local copy, so its id can still be reported after the account has been deleted.
        return jsonResponse(a, ResultCode::Ok, acc->id);
    });
}

HttpResponse Router::setNotificationToken(Call& c) {
    const std::string& body = c.request.body;
    const std::string key = "tokenInfo=";
    std::optional<std::string> hex;
    // The key must be the first thing in the body, and everything after it is taken as the
    // payload. Otherwise hex stays empty and openFields() answers that there is no payload.
    if (body.compare(0, key.size(), key) == 0) hex = body.substr(key.size());
    if (auto bad = openFields(hex, 5, settings_, c.fields)) return *bad;
    const std::string& deviceId = c.fields[0];
    const std::string& token = c.fields[2];
    if (deviceId.empty() || !printable(deviceId, 128))
        return refusal(ResultCode::BadRequest, "The device id is missing or malformed.");
    // An empty token passes this check and is stored as it is.
    if (!printable(token, 4096))
        return refusal(ResultCode::BadRequest, "The push token is malformed.");
    return store_.transact([&](Tx& tx) -> HttpResponse {
        auto owner = tx.deviceOwner(deviceId);
        // Only a device already linked by loginUser() can store a token.
        if (!owner) return refusal(ResultCode::UnknownUser, "This device has not signed in.");
        tx.setPushToken(deviceId, token, now(tx));
        Answer a(ResultCode::Ok, "");
        return jsonResponse(a, ResultCode::Ok, *owner);
    });
}

// Reports the database state twice, as a 200 or 503 status for monitors and as JSON for readers.
// The body is joined by hand because it is made only of fixed words that need no escaping.
HttpResponse Router::health(Call&) {
    bool up = store_.ping();
    HttpResponse r;
    r.status = up ? 200 : 503;
    r.body = std::string("{\"status\":\"") + (up ? "ok" : "unavailable") + "\",\"database\":\"" +
             (store_.dialect() == Dialect::Sqlite ? "sqlite" : "postgresql") +
             "\",\"database_up\":" + (up ? "true" : "false") + "}";
    return r;
}

HttpResponse Router::privacy(Call& c) {
    auto p = c.param("p");
    std::string name = p ? *p : "google";
    // Dots are refused on top of safeName(), so the name cannot bring its own extension: "terms"
    // becomes privacy/terms.html, while "terms.txt" gives 404. A missing or repeated parameter
    // uses the default page.
    if (!safeName(name) || name.find('.') != std::string::npos) return plain(404, "Not Found");
    auto path = std::filesystem::path(settings_.dataDir) / "privacy" / (name + ".html");
    std::error_code ec;
    // The error_code form does not throw, so a file that is absent or cannot be examined becomes a
    // 404 and not an Internal refusal.
    if (!std::filesystem::is_regular_file(path, ec)) return plain(404, "Not Found");
    HttpResponse r;
    r.contentType = contentTypeFor(path.string());
    // Only the path is handed over and the body stays empty; this function does not open the file.
    r.filePath = path.string();
    return r;
}

HttpResponse Router::picture(Call& c) {
    // "/Ovantis/images/a/b.png": every segment a plain name, so nothing leaves the folder.
    std::string rest = c.request.path.substr(std::string(kPrefix).size() + 1);
    std::filesystem::path path = settings_.dataDir;
    size_t start = 0;
    // The test is <= so that a path ending in a slash still gets a last, empty segment, which
    // safeName() refuses. For "images/a/b.png" the segments are "images", "a" and "b.png"; the
    // first is fixed by handle(), so the lookup starts in the images folder under dataDir.
    while (start <= rest.size()) {
        size_t slash = rest.find('/', start);
        std::string segment =
            rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!safeName(segment)) return plain(404, "Not Found");
        path /= segment;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return plain(404, "Not Found");
    HttpResponse r;
    r.contentType = contentTypeFor(path.string());
    r.filePath = path.string();
    return r;
}

}  // namespace server
