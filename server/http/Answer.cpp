// The answers' JSON: the result packet, the user record, the configuration and the collection
// tables.
#include "server/http/Answer.h"

#include <algorithm>

namespace server {

// Opens the root object and leaves it open: members written later land beside result_packet until
// finish() closes the root.
Answer::Answer(ResultCode code, const std::string& message) : w_(buf_) {
    w_.StartObject();
    w_.Key("result_packet");
    w_.StartObject();
    w_.Key("status");
    w_.Int(static_cast<int>(code));
    w_.Key("message");
    // The length is passed along, so a message that contains a zero byte is written whole instead
    // of being cut there.
    w_.String(message.c_str(), static_cast<rapidjson::SizeType>(message.size()));
    w_.EndObject();
}

void Answer::str(const char* key, const std::string& v) {
    w_.Key(key);
    w_.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
}

void Answer::integer(const char* key, int v) {
    w_.Key(key);
    w_.Int(v);
}

void Answer::intArray(const char* key, const std::vector<int>& v) {
    w_.Key(key);
    w_.StartArray();
    for (int x : v) w_.Int(x);
    w_.EndArray();
}

// Closes the root object the constructor opened. Call it once, after every object or array the
// route opened has been ended; nothing can be added to the answer afterwards.
std::string Answer::finish() {
    w_.EndObject();
    return std::string(buf_.GetString(), buf_.GetSize());
}

// Ends the answer, so the caller must have written all its members first. The code and the
// player's id are also set beside the body, where the HTTP server takes them for its log without
// reading the JSON. Nothing compares this code with the one the Answer was built with: callers
// pass the same one to both.
HttpResponse jsonResponse(Answer& a, ResultCode code, int64_t userId) {
    HttpResponse r;
    r.body = a.finish();
    r.resultCode = static_cast<int>(code);
    r.userId = userId;
    return r;
}

HttpResponse refusal(ResultCode code, const std::string& message, int64_t userId) {
    Answer a(code, message);
    return jsonResponse(a, code, userId);
}

HttpResponse refusalWithRecord(ResultCode code, const std::string& message, const Account& acc,
                               int64_t now, int tournamentOffset) {
    Answer a(code, message);
    writeUserPacket(a, acc, now, tournamentOffset);
    return jsonResponse(a, code, acc.id);
}

HttpResponse plain(int status, const std::string& text) {
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain";
    r.body = text + "\n";
    return r;
}

// Needs the root object open and leaves it open again, so other members can follow. Counts, ids
// and times all go through num() and reach the game as strings, even the constant zeros.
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
    static const char* kItems[6] = {"item_coins",  "item_chips",   "item_single",
                                    "item_double", "item_instant", "item_chest"};
    // The names and the balances are paired by position: items[0] is written as item_coins and
    // items[5] as item_chest. A change of order in one place must be made in the other, or counts
    // appear under the wrong name.
    for (size_t i = 0; i < 6; ++i) a.num(kItems[i], acc.balances.items[i]);
    a.num("msg_count", 0);
    // This is a remaining time in seconds, not a date: a bonus due at 1000 gives 600 when now is
    // 400, and 0 from 1000 on.
    a.num("bonus_date", std::max<int64_t>(0, acc.bonusDueAt - now));
    // Seconds to the next midnight of the tournament's time zone.
    int64_t local = now + tournamentOffset;
    // The inner remainder takes the sign of local, so a day is added and the remainder taken again
    // to bring it into 0 to 86399. A local time of 90000 is 3600 seconds into its day and gives
    // 82800; -3600 becomes 82800 and gives 3600. At midnight exactly the result is a full 86400,
    // not 0.
    a.num("tournament_rest_time", 86400 - ((local % 86400) + 86400) % 86400);
    a.str("new_game", acc.newGame ? "ON" : "OFF");
    a.num("new_flag", 0);
    w.EndObject();
}

// Uses a writer of its own because an Answer starts with a result_packet, and this text must be
// the bare object. The values are JSON integers here, unlike the strings of the user record.
std::string renderConfig(const EconomySettings& e) {
    rapidjson::StringBuffer buf;
    JsonWriter w(buf);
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

void writeTable(Answer& a, const char* key, const std::vector<std::vector<int>>& table) {
    // Most collections have no piece yet: their row is the same text every time.
    static const std::string kEmptyRow = [] {
        std::string row = "[";
        // Only the first cell goes without a comma: a row of three would be [0,0,0].
        for (int i = 0; i < kPiecesPerCollection; ++i) row += i ? ",0" : "0";
        return row + "]";
    }();
    auto& w = a.w();
    w.Key(key);
    w.StartArray();
    for (const auto& row : table) {
        // The length is tested too, because all_of also holds for an empty row: a row of another
        // length must keep its own length and goes through the loop below.
        if (row.size() == size_t(kPiecesPerCollection) &&
            std::all_of(row.begin(), row.end(), [](int f) { return f == 0; })) {
            // The writer copies this text without checking it, so it must be a complete JSON
            // array. It still puts the comma between rows itself.
            w.RawValue(kEmptyRow.data(), kEmptyRow.size(), rapidjson::kArrayType);
            continue;
        }
        w.StartArray();
        for (int f : row) w.Int(f);
        w.EndArray();
    }
    w.EndArray();
}

}  // namespace

// The position in tables decides the name: 0 is the normal rooms' table, 1 the tournament's, 2 the
// special one. Reads through the caller's transaction, so it has to be called while that is open.
void writeCollections(Answer& a, Tx& tx, int64_t userId) {
    auto tables = tx.collectionTables(userId);
    writeTable(a, "collection_packet", tables[0]);
    writeTable(a, "tournament_collection_packet", tables[1]);
    writeTable(a, "special_collection_packet", tables[2]);
}

HttpResponse userAnswer(const Outcome& o, int tournamentOffset) {
    // Comes first because a refused Outcome may hold an empty account and a time of 0, which must
    // not be written as a record.
    if (o.refused) return *o.refused;
    Answer a(ResultCode::Ok, "");
    writeUserPacket(a, o.account, o.now, tournamentOffset);
    return jsonResponse(a, ResultCode::Ok, o.account.id);
}

}  // namespace server
