// Writes a ResponsePacket back out as JSON, field by field under the keys they are read from.
#include "tools/proto/PacketPrinter.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "game/net/ResponsePacket.h"

namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Turns a ResponsePacket into indented JSON. printPacket opens the root object and hands each
// member to a Printer helper, together with a function that knows the fields of that record type.
// The helper writes the key and the brackets, then calls the function, which writes its fields
// through the same Printer. All levels thus share one RapidJSON writer, and the order of the calls
// is the order of the output. Inside an object the writer expects a key and then exactly one
// value, so a bare key() must be followed at once by its value.
class Printer {
public:
    explicit Printer(Writer& w) : w_(w) {}

    void key(const char* k) { w_.Key(k); }
    // The length is passed along, so a zero byte inside the value does not cut it short. The key
    // has no length and must be a zero-terminated string.
    void text(const char* k, const std::string& v) {
        key(k);
        w_.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
    }
    void number(const char* k, int v) {
        key(k);
        w_.Int(v);
    }
    // RapidJSON writes a whole double with a decimal part, 5 as 5.0, so these members stay
    // distinguishable from those written by number().
    void real(const char* k, double v) {
        key(k);
        w_.Double(v);
    }
    void flag(const char* k, bool v) {
        key(k);
        w_.Bool(v);
    }
    // Writes the array without a key, for rows nested in another array, where a key would be
    // invalid. The overload below adds the key for use inside an object.
    void ints(const std::vector<int>& list) {
        w_.StartArray();
        for (int v : list) w_.Int(v);
        w_.EndArray();
    }
    void ints(const char* k, const std::vector<int>& list) {
        key(k);
        ints(list);
    }
    void texts(const char* k, const std::vector<std::string>& list) {
        key(k);
        w_.StartArray();
        for (const std::string& v : list)
            w_.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
        w_.EndArray();
    }
    // Keeps one inner array per row, even for an empty one: {{true, false}, {}} becomes [[true,
    // false], []], so row positions survive.
    void flags(const char* k, const std::vector<std::vector<bool>>& table) {
        key(k);
        w_.StartArray();
        for (const auto& row : table) {
            w_.StartArray();
            for (bool f : row) w_.Bool(f);
            w_.EndArray();
        }
        w_.EndArray();
    }
    // A record by pointer: null when absent, else the object the function writes.
    template <typename Record, typename Fields>
    void record(const char* k, const std::shared_ptr<Record>& r, Fields fields) {
        // Written before the null test, so an absent record still shows up under its key.
        key(k);
        if (!r) {
            w_.Null();
            return;
        }
        object(*r, fields);
    }
    // Owns the braces, so a fields function writes members only. It writes no key: the caller must
    // be inside an array or have just called key().
    template <typename Record, typename Fields>
    void object(const Record& r, Fields fields) {
        w_.StartObject();
        fields(*this, r);
        w_.EndObject();
    }
    // An empty vector prints as [], unlike an absent record, which prints as null. The elements
    // carry no keys of their own.
    template <typename Record, typename Fields>
    void list(const char* k, const std::vector<Record>& records, Fields fields) {
        key(k);
        w_.StartArray();
        for (const Record& r : records) object(r, fields);
        w_.EndArray();
    }
    // Gives the fields functions the raw writer for shapes the helpers do not cover. Whoever
    // starts an array or object through it must also end it, or everything written afterwards
    // lands at the wrong depth.
    Writer& writer() { return w_; }

private:
    // Not owned: the writer must outlive the Printer, as it does in printPacket, where it is
    // declared first.
    Writer& w_;
};

void userFields(Printer& p, const UserPacket& u) {
    p.number("user_id", u.user_id);
    p.text("user_code", u.user_code);
    p.text("facebook_id", u.facebook_id);
    p.text("facebook_name", u.facebook_name);
    p.text("facebook_pic", u.facebook_pic);
    p.text("apple_user", u.apple_user);
    p.text("apple_name", u.apple_name);
    p.text("auth_type", u.auth_type);
    p.number("level", u.level);
    p.number("exp", u.exp);
    p.number("min_exp", u.min_exp);
    p.number("max_exp", u.max_exp);
    p.number("coins", u.coins);
    p.number("chips", u.chips);
    p.number("keys", u.keys);
    p.number("item_coins", u.item_coins);
    p.number("item_chips", u.item_chips);
    p.number("item_single", u.item_single);
    p.number("item_double", u.item_double);
    p.number("item_instant", u.item_instant);
    p.number("item_chest", u.item_chest);
    p.number("msg_count", u.msg_count);
    // This value and the next go through real() so that a fraction survives; number() would
    // convert them to int.
    p.real("bonus_date", u.bonus_date);
    p.real("tournament_rest_time", u.tournament_rest_time);
    p.flag("new_game", u.new_game);
    p.number("new_flag", u.new_flag);
}

void configFields(Printer& p, const ConfigData& c) {
    p.number("player_count", c.player_count);
    p.number("percent", c.percent);
    p.number("item_cool", c.item_cool);
    p.number("item_cool_tournament", c.item_cool_tournament);
    p.number("collection_not_duplicate", c.collection_not_duplicate);
    p.ints("chest_xp", c.chest_xp);
    p.ints("chest_chip", c.chest_chip);
    p.ints("chest_coin", c.chest_coin);
    p.ints("chest_key", c.chest_key);
    p.ints("item_xp", c.item_xp);
    p.ints("item_chip", c.item_chip);
    p.ints("item_coin", c.item_coin);
    p.ints("item_key", c.item_key);
    p.ints("reward_xp", c.reward_xp);
    p.ints("reward_chip", c.reward_chip);
    p.ints("reward_coin", c.reward_coin);
    p.number("daub_xp", c.daub_xp);
    p.ints("item_p", c.item_p);
    p.ints("item_a", c.item_a);
}

void inboxFields(Printer& p, const InboxData& m) {
    p.number("id", m.id);
    p.text("from", m.from);
    p.text("type", m.type);
    p.text("facebook_name", m.facebook_name);
    p.text("facebook_pic", m.facebook_pic);
}

void friendFields(Printer& p, const FriendData& f) {
    p.text("uid", f.uid);
    p.text("first_name", f.first_name);
    p.text("last_name", f.last_name);
    p.text("pic_square", f.pic_square);
    p.flag("is_app_user", f.is_app_user);
    p.flag("is_sent_request", f.is_sent_request);
    p.flag("is_sent_gift", f.is_sent_gift);
    p.number("level", f.level);
}

// Serves both the single event_notice and each entry of promotion_packet, so a key changed here
// changes in both places.
void eventFields(Printer& p, const EventData& e) {
    p.number("id", e.id);
    p.text("picture", e.picture);
    p.text("picture_pop", e.picture_pop);
    p.texts("product_id", e.product_id);
    // Built by hand because a point has no fields function: a point (10, 20.5) becomes an object
    // with x 10.0 and y 20.5. The array is written even when there are no points.
    p.key("button_position");
    p.writer().StartArray();
    for (const engine::Vec2& point : e.button_position) {
        p.writer().StartObject();
        p.real("x", point.x);
        p.real("y", point.y);
        p.writer().EndObject();
    }
    p.writer().EndArray();
    p.texts("button_name", e.button_name);
    p.text("url", e.url);
    p.text("promotion_game_id", e.promotion_game_id);
    p.number("open_probability", e.open_probability);
    p.number("status", e.status);
}

void rewardFields(Printer& p, const RewardPacket& r) {
    p.number("has_reward", r.has_reward);
    p.text("description", r.description);
}

void updateFields(Printer& p, const UpdateNotice& n) {
    p.text("notice", n.notice);
    p.text("url", n.url);
    p.text("version", n.version);
    p.flag("force_upgrade", n.force_upgrade);
}

void newsFields(Printer& p, const NewsData& n) {
    p.number("id", n.id);
    p.text("picture", n.picture);
    p.number("target", n.target);
    p.number("popup_percent", n.popup_percent);
}

// Used for the tournament ranking, for the user's own entry in it and for rank_packet, so these
// three keep the same shape.
void playerFields(Printer& p, const TournamentPlayerData& r) {
    p.number("rank", r.rank);
    p.text("facebook_id", r.facebook_id);
    p.text("facebook_pic", r.facebook_pic);
    p.text("facebook_name", r.facebook_name);
    p.text("user_name", r.user_name);
    p.number("total_score", r.total_score);
    p.number("reward_chip", r.reward_chip);
    p.number("reward_coin", r.reward_coin);
    p.number("reward_item", r.reward_item);
    p.number("left_round_count", r.left_round_count);
    // An array of arrays, one per round: {{1, 2}, {3}} becomes [[1, 2], [3]]. The loop needs the
    // ints() overload without a key.
    p.key("round_score");
    p.writer().StartArray();
    for (const auto& round : r.round_score) p.ints(round);
    p.writer().EndArray();
}

void tournamentFields(Printer& p, const TournamentData& t) {
    p.list("tournament_rank", t.tournament_rank, playerFields);
    // The user's entry is held by value, not by pointer, so it prints as an object in every case
    // and has no null form. The key is written separately because object() does not write one.
    p.key("user_data");
    p.object(t.user_data, playerFields);
    p.number("is_getReward", t.is_getReward);
    p.number("rest_time", t.rest_time);
    p.number("reward_chip", t.reward_chip);
    p.number("reward_coin", t.reward_coin);
    p.number("reward_item", t.reward_item);
    p.number("prev_score", t.prev_score);
    p.number("prev_rank", t.prev_rank);
}

void roundFields(Printer& p, const RoundData& r) {
    p.number("round_count", r.round_count);
    // A flat array here, while the member of the same name in playerFields is nested by round.
    p.ints("round_score", r.round_score);
    p.number("total_score", r.total_score);
}

}  // namespace

std::string printPacket(const ResponsePacket& packet) {
    // Buffer, writer and Printer each refer to the one before, so they must be declared in this
    // order.
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.SetIndent(' ', 2);
    Printer p(writer);
    writer.StartObject();
    p.number("status", packet.status);
    p.text("message", packet.message);
    p.record("user_packet", packet.user_packet, userFields);
    p.record("config_packet", packet.config_packet, configFields);
    p.list("inbox_packet", packet.inbox_packet, inboxFields);
    p.list("friend_packet", packet.friend_packet, friendFields);
    p.flags("collection_packet", packet.collection_packet);
    p.flags("tournament_collection_packet", packet.tournament_collection_packet);
    p.flags("special_collection_packet", packet.special_collection_packet);
    p.record("event_notice", packet.event_notice, eventFields);
    p.list("promotion_packet", packet.promotion_packet, eventFields);
    p.record("reward_packet", packet.reward_packet, rewardFields);
    p.key("maintain_notice");
    // The notice is a bare string rather than a record, so the choice between value and null is
    // repeated here instead of going through record(). An empty notice prints as "" and stays
    // distinct from an absent one.
    if (packet.maintain_notice)
        writer.String(packet.maintain_notice->data(),
                      static_cast<rapidjson::SizeType>(packet.maintain_notice->size()));
    else
        writer.Null();
    p.record("update_notice", packet.update_notice, updateFields);
    p.record("news_packet", packet.news_packet, newsFields);
    p.record("tournament_packet", packet.tournament_packet, tournamentFields);
    p.list("rank_packet", packet.rank_packet, playerFields);
    p.record("round_packet", packet.round_packet, roundFields);
    writer.EndObject();
    // Copies the text out before the buffer is destroyed. There is no final line break; runProto
    // adds it.
    return std::string(buffer.GetString(), buffer.GetSize());
}
