// The tournament's answer JSON.
#include "server/http/TournamentAnswer.h"

namespace server {
namespace {

// The length goes along with the pointer, so a value that holds a NUL byte is written whole and
// not cut there.
void text(JsonWriter& w, const char* key, const std::string& v) {
    w.Key(key);
    w.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
}
// Writes the number in quotes, for the fields the reader takes as text: 250 becomes "250". Use
// integer() for the bare form.
void number(JsonWriter& w, const char* key, int64_t v) {
    text(w, key, std::to_string(v));
}
void integer(JsonWriter& w, const char* key, int64_t v) {
    w.Key(key);
    w.Int64(v);
}

}  // namespace

// The first non-empty name wins. A code of fewer than four characters is used whole: "AB" gives
// "Player AB".
std::string displayName(const RankRow& row) {
    if (!row.socialName.empty()) return row.socialName;
    if (!row.appleName.empty()) return row.appleName;
    return "Player " + row.userCode.substr(0, 4);
}

void writeRankRow(JsonWriter& w, const RankRow& row, int roundsLeft) {
    w.StartObject();
    number(w, "rank", row.rank);
    text(w, "facebook_id", row.socialId);
    text(w, "facebook_pic", row.socialPic);
    text(w, "facebook_name", row.socialName.empty() ? displayName(row) : row.socialName);
    text(w, "user_name", displayName(row));
    number(w, "total_score", row.total);
    number(w, "reward_chip", row.reward.chips);
    number(w, "reward_coin", row.reward.coins);
    number(w, "reward_item", row.reward.items);
    number(w, "left_round_count", roundsLeft);
    w.EndObject();
}

// Reads everything through the caller's transaction, so changes made earlier in it show up in the
// packet.
std::string tournamentPacket(Tx& tx, const Account& acc, int64_t now,
                             const TournamentCalendar& calendar, const TournamentSettings& t) {
    rapidjson::StringBuffer buf;
    JsonWriter w(buf);
    w.StartObject();
    // The last settled tournament's top three.
    w.Key("tournament_rank");
    w.StartArray();
    if (auto last = tx.lastSettledTournamentDay()) {
        // A settled day has no rounds left to play, hence the 0.
        for (const RankRow& row : tx.tournamentPodium(*last, 3)) writeRankRow(w, row, 0);
    }
    w.EndArray();

    // Today's own row: rank, best set, rounds left and the score of every set.
    int64_t today = calendar.dayOf(now);
    TournamentDay day = tx.tournamentDay(acc.id, today);
    auto standing = tx.tournamentStanding(acc.id, today);
    w.Key("user_data");
    w.StartObject();
    // Without a standing for today, rank and total are both sent as "0".
    number(w, "rank", standing ? standing->rank : 0);
    number(w, "total_score", standing ? standing->total : 0);
    number(w, "left_round_count", roundsLeft(day, t.roundsPerSet));
    // Rewards are worked out only when a day is settled, so today's row carries zeros.
    number(w, "reward_chip", 0);
    number(w, "reward_coin", 0);
    number(w, "reward_item", 0);
    w.Key("round_score");
    w.StartArray();
    for (const auto& set :
         scoreSets(tx.tournamentScores(acc.id, today, t.roundsPerSet), day, t.roundsPerSet)) {
        w.StartArray();
        for (int s : set) w.Int(s);
        w.EndArray();
    }
    w.EndArray();
    w.EndObject();

    // The reward of the player's last tournament, waiting until it is collected.
    auto result = tx.latestTournamentResult(acc.id);
    bool waiting = result && !result->collected;
    // The flag runs against its name: 0 while a reward waits, 1 once it is collected or when there
    // is no result at all.
    integer(w, "is_getReward", waiting ? 0 : 1);
    number(w, "rest_time", calendar.restTime(now));
    // These fields keep the last result's values after collection too; only is_getReward tells
    // whether the reward still waits.
    integer(w, "reward_chip", result ? result->reward.chips : 0);
    integer(w, "reward_coin", result ? result->reward.coins : 0);
    integer(w, "reward_item", result ? result->reward.items : 0);
    integer(w, "prev_score", result ? result->total : 0);
    integer(w, "prev_rank", result ? result->rank : 0);
    w.EndObject();
    return std::string(buf.GetString(), buf.GetSize());
}

}  // namespace server
