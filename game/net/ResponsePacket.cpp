// Reading a server answer. Every access to the document is guarded by a type test, so no JSON a
// server sends can trip rapidjson's assertions, and deep nesting cannot exhaust the stack.
#include "game/net/ResponsePacket.h"

#include "game/net/TextNumber.h"

#include <rapidjson/document.h>

#include <cfloat>
#include <cstring>
#include <vector>

namespace {

using Json = rapidjson::Value;

// Turns the JSON body of a server answer into the records and lists of a ResponsePacket. init
// parses the body into a document that lives only for that call, so the readers copy what they
// keep. They reach object members through member(), which answers null for a missing key or a
// value that is no object, and a field whose value has an unexpected type mostly keeps what it
// held. Numbers come in two forms that are not interchangeable: textToInt takes numbers written as
// JSON strings, readInt takes plain JSON integers. The records are read only after a result_packet
// has been found.
constexpr long kMaxRecursiveBrackets = 256;

// How often c stands in text, counting no further than limit.
long countUpTo(const std::string& text, char c, long limit) {
    // The loop step moves p past the match just counted, so the next search starts behind it.
    // Stopping at the limit spares a long body a full scan once the answer is settled.
    long count = 0;
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); count < limit; ++p, ++count) {
        p = static_cast<const char*>(std::memchr(p, c, end - p));
        if (!p) break;
    }
    return count;
}

// The IsObject test has to come first, because FindMember asserts on other types. The pointer
// leads into the document and is valid only as long as that is.
const Json* member(const Json& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

bool presentNotNull(const Json* value) {
    return value && !value->IsNull();
}

// Has to stand above the three-argument textToInt: from below it, the unqualified call would find
// that function first and no longer see the one from TextNumber.h.
int atoiText(const char* text, size_t length) {
    return textToInt(std::string_view(text, length));
}

// The conversions: each leaves its field alone unless the value has the expected JSON type.
void textToInt(const Json& object, const char* key, int& field) {
    // The string "250" sets the field to 250; the plain number 250 leaves it alone.
    const Json* v = member(object, key);
    if (v && v->IsString()) field = atoiText(v->GetString(), v->GetStringLength());
}

void readInt(const Json& object, const char* key, int& field) {
    const Json* v = member(object, key);
    // IsInt holds only for integers that fit 32 bits, so 3000000000, 3.0 and the string "3" all
    // leave the field unchanged.
    if (v && v->IsInt()) field = v->GetInt();
}

void readText(const Json& object, const char* key, std::string& field) {
    const Json* v = member(object, key);
    // Assigned with its length, so a zero character written as an escape in the JSON does not cut
    // the text.
    if (v && v->IsString()) field.assign(v->GetString(), v->GetStringLength());
}

// Elements that are not 32-bit JSON integers are skipped.
std::vector<int> intsOf(const Json& array) {
    std::vector<int> out;
    for (const Json& e : array.GetArray())
        if (e.IsInt()) out.push_back(e.GetInt());
    return out;
}

// The array replaces the field as a whole, including a default pair such as {0, 0}: [5] leaves one
// entry and [] leaves none.
void readIntArray(const Json& object, const char* key, std::vector<int>& field) {
    const Json* v = member(object, key);
    if (v && v->IsArray()) field = intsOf(*v);
}

void readTextArray(const Json& object, const char* key, std::vector<std::string>& field) {
    const Json* v = member(object, key);
    if (!v || !v->IsArray()) return;
    // Cleared only after the type test, so a value of the wrong type keeps the old list. Elements
    // that are not strings are dropped and later ones move up: ["a", 1, "b"] gives "a", "b".
    field.clear();
    for (const Json& e : v->GetArray())
        if (e.IsString()) field.emplace_back(e.GetString(), e.GetStringLength());
}

void readFlagTable(const Json& root, const char* key, std::vector<std::vector<bool>>& field) {
    const Json* v = member(root, key);
    if (!v || !v->IsArray()) return;
    field.clear();
    field.reserve(v->Size());
    for (const Json& e : v->GetArray()) {
        std::vector<bool>& flags = field.emplace_back();
        if (!e.IsArray()) continue;
        flags.reserve(e.Size());
        // Every integer is a piece, whatever its size, so the pieces after it keep their
        // positions; only 1 is owned. Other elements are skipped.
        for (const Json& f : e.GetArray())
            if (f.IsInt64() || f.IsUint64()) flags.push_back(f.IsInt() && f.GetInt() == 1);
    }
}

// A point that is no object, or lacks a numeric coordinate, gives 0. The limits are applied before
// the cast because converting a double outside the range of float is undefined: 1e300 becomes
// FLT_MAX.
float coordinate(const Json& point, const char* key) {
    const Json* v = member(point, key);
    if (!v || !v->IsNumber()) return 0;
    double d = v->GetDouble();
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(d);
}

// The numbers of this record arrive as JSON strings, hence textToInt throughout; readInt would
// ignore them.
void readUser(const Json& v, UserPacket& u) {
    textToInt(v, "user_id", u.user_id);
    readText(v, "user_code", u.user_code);
    readText(v, "facebook_id", u.facebook_id);
    readText(v, "facebook_name", u.facebook_name);
    readText(v, "facebook_pic", u.facebook_pic);
    readText(v, "apple_user", u.apple_user);
    readText(v, "apple_name", u.apple_name);
    readText(v, "auth_type", u.auth_type);
    textToInt(v, "level", u.level);
    textToInt(v, "exp", u.exp);
    textToInt(v, "min_exp", u.min_exp);
    textToInt(v, "max_exp", u.max_exp);
    textToInt(v, "coins", u.coins);
    textToInt(v, "chips", u.chips);
    textToInt(v, "keys", u.keys);
    textToInt(v, "item_coins", u.item_coins);
    textToInt(v, "item_chips", u.item_chips);
    textToInt(v, "item_single", u.item_single);
    textToInt(v, "item_double", u.item_double);
    textToInt(v, "item_instant", u.item_instant);
    textToInt(v, "item_chest", u.item_chest);
    textToInt(v, "msg_count", u.msg_count);
    // The two times are float fields while textToInt fills an int, so they pass through this
    // local. It is set back to 0 in between, or a missing tournament_rest_time would take over the
    // value of bonus_date.
    int seconds = 0;
    textToInt(v, "bonus_date", seconds);
    u.bonus_date = static_cast<float>(seconds);
    seconds = 0;
    textToInt(v, "tournament_rest_time", seconds);
    u.tournament_rest_time = static_cast<float>(seconds);
    // Only the exact text "ON" gives true; "on" or another string gives false.
    if (const Json* g = member(v, "new_game"); g && g->IsString())
        u.new_game = std::string(g->GetString(), g->GetStringLength()) == "ON";
    textToInt(v, "new_flag", u.new_flag);
}

// Unlike the player record, the tuning values are plain JSON integers and arrays of them. A key
// the server leaves out keeps its default from ConfigData.
void readConfig(const Json& v, ConfigData& c) {
    readInt(v, "player_count", c.player_count);
    readInt(v, "percent", c.percent);
    readInt(v, "item_cool", c.item_cool);
    readInt(v, "item_cool_tournament", c.item_cool_tournament);
    readInt(v, "collection_not_duplicate", c.collection_not_duplicate);
    readIntArray(v, "chest_xp", c.chest_xp);
    readIntArray(v, "chest_chip", c.chest_chip);
    readIntArray(v, "chest_coin", c.chest_coin);
    readIntArray(v, "chest_key", c.chest_key);
    readIntArray(v, "item_xp", c.item_xp);
    readIntArray(v, "item_chip", c.item_chip);
    readIntArray(v, "item_coin", c.item_coin);
    readIntArray(v, "item_key", c.item_key);
    readIntArray(v, "reward_xp", c.reward_xp);
    readIntArray(v, "reward_chip", c.reward_chip);
    readIntArray(v, "reward_coin", c.reward_coin);
    readInt(v, "daub_xp", c.daub_xp);
    readIntArray(v, "item_p", c.item_p);
    readIntArray(v, "item_a", c.item_a);
}

void readUpdate(const Json& v, UpdateNotice& n) {
    readText(v, "notice", n.notice);
    readText(v, "url", n.url);
    readText(v, "version", n.version);
    // "1" forces the upgrade; "0", a missing key or a plain number 1 does not.
    int force = 0;
    textToInt(v, "force_upgrade", force);
    n.force_upgrade = force != 0;
}

void readReward(const Json& v, RewardPacket& r) {
    textToInt(v, "has_reward", r.has_reward);
    readText(v, "description", r.description);
}

// Shared by the event notice and the three promotions, which have the same layout.
void readEvent(const Json& v, EventData& e) {
    textToInt(v, "id", e.id);
    readText(v, "picture", e.picture);
    readText(v, "picture_pop", e.picture_pop);
    readTextArray(v, "product_id", e.product_id);
    if (const Json* p = member(v, "button_position"); p && p->IsArray()) {
        // Each element adds one position, with (0, 0) standing for one that is no object, so
        // positions keep the index they have in the JSON.
        e.button_position.clear();
        for (const Json& point : p->GetArray())
            e.button_position.emplace_back(coordinate(point, "x"), coordinate(point, "y"));
    }
    readTextArray(v, "button_name", e.button_name);
    readText(v, "url", e.url);
    if (const Json* g = member(v, "promotion_game_id"); g && g->IsString()) {
        // Keeps the low 8 bits as a single character: "321" gives 321 - 256 = 65, the
        // one-character text "A". The length is 1 even when those bits are zero.
        int game = atoiText(g->GetString(), g->GetStringLength());
        e.promotion_game_id = std::string(1, static_cast<char>(game & 0xff));
    }
    textToInt(v, "open_probability", e.open_probability);
    textToInt(v, "status", e.status);
}

void readNews(const Json& v, NewsData& n) {
    textToInt(v, "id", n.id);
    readText(v, "picture", n.picture);
    textToInt(v, "target", n.target);
    textToInt(v, "popup_percent", n.popup_percent);
}

void readInbox(const Json& v, InboxData& m) {
    textToInt(v, "id", m.id);
    readText(v, "from", m.from);
    readText(v, "type", m.type);
    readText(v, "facebook_name", m.facebook_name);
    readText(v, "facebook_pic", m.facebook_pic);
}

void readFriend(const Json& v, FriendData& f) {
    readText(v, "uid", f.uid);
    readText(v, "first_name", f.first_name);
    readText(v, "last_name", f.last_name);
    readText(v, "pic_square", f.pic_square);
    const Json* app = member(v, "is_app_user");
    // The type alone decides here: a string of whatever content gives true, while a missing key,
    // null, a number or a boolean gives false.
    f.is_app_user = app && app->IsString();
    int sent = 0;
    textToInt(v, "is_sent_request", sent);
    f.is_sent_request = sent > 0;
    // Reset so that a friend without is_sent_gift does not inherit the result of is_sent_request.
    sent = 0;
    textToInt(v, "is_sent_gift", sent);
    f.is_sent_gift = sent > 0;
    textToInt(v, "level", f.level);
}

// A ranking row (rank_packet, tournament_rank): round scores are not read here.
void readRankRow(const Json& v, TournamentPlayerData& p) {
    textToInt(v, "rank", p.rank);
    readText(v, "facebook_id", p.facebook_id);
    readText(v, "facebook_pic", p.facebook_pic);
    readText(v, "facebook_name", p.facebook_name);
    readText(v, "user_name", p.user_name);
    textToInt(v, "total_score", p.total_score);
    textToInt(v, "reward_chip", p.reward_chip);
    textToInt(v, "reward_coin", p.reward_coin);
    textToInt(v, "reward_item", p.reward_item);
    textToInt(v, "left_round_count", p.left_round_count);
}

// Elements that are not objects give rows with all defaults.
template <typename Record, typename Reader>
void readList(const Json& parent, const char* key, std::vector<Record>& field, Reader read) {
    // A missing key or a value that is no array leaves the list as it was, while an empty array
    // empties it. Each reader gets a freshly added record, so members it does not find stay at
    // their defaults.
    const Json* v = member(parent, key);
    if (!v || !v->IsArray()) return;
    field.clear();
    for (const Json& e : v->GetArray()) read(e, field.emplace_back());
}

// The player's own row carries no names or pictures but does hold the round scores that
// readRankRow leaves out.
void readOwnRow(const Json& v, TournamentPlayerData& p) {
    textToInt(v, "rank", p.rank);
    textToInt(v, "total_score", p.total_score);
    textToInt(v, "left_round_count", p.left_round_count);
    textToInt(v, "reward_chip", p.reward_chip);
    textToInt(v, "reward_coin", p.reward_coin);
    textToInt(v, "reward_item", p.reward_item);
    if (const Json* s = member(v, "round_score"); s && s->IsArray()) {
        p.round_score.clear();
        // A round that is no array still adds an empty entry, so the index continues to match the
        // round: [[3, 4], null, [5]] gives three entries.
        for (const Json& round : s->GetArray())
            p.round_score.push_back(round.IsArray() ? intsOf(round) : std::vector<int>{});
    }
}

// Mixes both number forms: rest_time is a JSON string, the other numbers read here are plain
// integers. The rewards of the ranking rows and of user_data are strings again, so the same key
// needs a different reader at each level.
void readTournament(const Json& v, TournamentData& t) {
    readList(v, "tournament_rank", t.tournament_rank, readRankRow);
    if (const Json* own = member(v, "user_data")) readOwnRow(*own, t.user_data);
    readInt(v, "is_getReward", t.is_getReward);
    textToInt(v, "rest_time", t.rest_time);
    readInt(v, "reward_chip", t.reward_chip);
    readInt(v, "reward_coin", t.reward_coin);
    readInt(v, "reward_item", t.reward_item);
    readInt(v, "prev_score", t.prev_score);
    readInt(v, "prev_rank", t.prev_rank);
}

void readRound(const Json& v, RoundData& r) {
    readInt(v, "round_count", r.round_count);
    readIntArray(v, "round_score", r.round_score);
    readInt(v, "total_score", r.total_score);
}

// An object record exists whenever its key is present and not null; a value that is not an
// object gives a record with all defaults.
template <typename Record, typename Reader>
std::shared_ptr<Record> readRecord(const Json& root, const char* key, Reader read) {
    // A null result tells the caller to leave its own field untouched.
    const Json* v = member(root, key);
    if (!presentNotNull(v)) return nullptr;
    auto record = std::make_shared<Record>();
    read(*v, *record);  // every reader looks members up through member(), which tests IsObject
    return record;
}

}  // namespace

ResponsePacket* ResponsePacket::create(const std::string& body) {
    return engine::makeAutoreleased<ResponsePacket>(body);
}

// Returns false only for a raw zero byte or a JSON syntax error, and then before a member is
// changed. Well-formed JSON of another shape than expected still gives true.
bool ResponsePacket::init(const std::string& body) {
    // No JSON text holds a raw zero byte, and rapidjson would take one for the end of the text.
    if (body.find('\0') != std::string::npos) return false;
    // Parsed in place from a copy (string values are read where they stand), with the first
    // values allocated on the stack. rapidjson's recursive parser is the faster one, but its depth
    // follows the nesting of the input, so it takes only bodies with too few brackets to nest
    // deeply; the others go to the iterative parser, which gives the same result.
    std::vector<char> text(body.begin(), body.end());
    // In-place parsing finds the end of the text by this zero. The vector, the pool and the
    // allocator are declared before the document and so outlive it, which they must, since its
    // values point into them.
    text.push_back('\0');
    char pool[32768];
    rapidjson::MemoryPoolAllocator<> allocator(pool, sizeof pool);
    rapidjson::Document document(&allocator);
    // Nesting can be no deeper than the number of opening brackets, so the sum is an upper bound.
    // Each count may reach 257, enough to pass the threshold alone; 200 '[' and 57 '{' also make
    // 257 and choose the iterative parser. Brackets inside strings are counted too, which can only
    // make that choice more frequent.
    const long brackets = countUpTo(body, '[', kMaxRecursiveBrackets + 1) +
                          countUpTo(body, '{', kMaxRecursiveBrackets + 1);
    if (brackets <= kMaxRecursiveBrackets)
        document.ParseInsitu(text.data());
    else
        document.ParseInsitu<rapidjson::kParseIterativeFlag>(text.data());
    if (document.HasParseError()) return false;

    // -1 remains when the answer has no result_packet or its status is not a plain integer, so a
    // caller can tell that from a status the server sent.
    status = -1;
    message.clear();
    const Json* result = member(document, "result_packet");
    // Still a success, but the records below are not read.
    if (!presentNotNull(result)) return true;
    readInt(*result, "status", status);
    readText(*result, "message", message);

    const Json& root = document;
    if (const Json* m = member(root, "maintain_notice"); presentNotNull(m)) {
        // Created even if the notice text is missing: the presence of the object is itself
        // recorded, with an empty text.
        maintain_notice = std::make_shared<std::string>();
        readText(*m, "notice", *maintain_notice);
    }
    // Assigned only when the key gave a record, so an absent key does not reset the member.
    if (auto r = readRecord<UpdateNotice>(root, "update_notice", readUpdate)) update_notice = r;
    if (auto r = readRecord<UserPacket>(root, "user_packet", readUser)) user_packet = r;
    if (auto r = readRecord<ConfigData>(root, "config_packet", readConfig)) config_packet = r;
    if (auto r = readRecord<RewardPacket>(root, "reward_packet", readReward)) reward_packet = r;
    // Appended in this order without gaps: if only the first and third are present, the third
    // stands at index 1.
    for (const char* key : {"promotion_packet", "promotion_packet2", "promotion_packet3"})
        if (auto r = readRecord<EventData>(root, key, readEvent)) promotion_packet.push_back(*r);
    if (auto r = readRecord<EventData>(root, "event_notice", readEvent)) event_notice = r;
    if (auto r = readRecord<NewsData>(root, "news_packet", readNews)) news_packet = r;
    readList(root, "inbox_packet", inbox_packet, readInbox);
    readList(root, "friend_packet", friend_packet, readFriend);
    // The three tables share one layout, rows of flags in which the integer 1 means true.
    readFlagTable(root, "collection_packet", collection_packet);
    readFlagTable(root, "special_collection_packet", special_collection_packet);
    readFlagTable(root, "tournament_collection_packet", tournament_collection_packet);
    if (auto r = readRecord<RoundData>(root, "round_packet", readRound)) round_packet = r;
    if (auto r = readRecord<TournamentData>(root, "tournament_packet", readTournament))
        tournament_packet = r;
    readList(root, "rank_packet", rank_packet, readRankRow);
    return true;
}
