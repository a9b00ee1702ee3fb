// Reading server answers: status and refusals, every conversion rule, records and lists of
// every shape a server might send, and the lifetime of the records a consumer keeps.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "game/net/ResponsePacket.h"

namespace {

using namespace std::string_literals;

// Each test reads its packets and then drops them, as the end of a frame does.
class ResponsePacketTest : public ::testing::Test {
protected:
    // create() hands its packets to the autorelease pool, which owns them until this clear. A test
    // can therefore hold plain pointers to them and does not release them itself.
    void TearDown() override { engine::AutoreleasePool::current().clear(); }

    // ASSERT_NE needs a function that returns void, so a null packet is recorded with EXPECT_NE
    // and still returned; a caller that reads the packet has to reckon with that.
    static ResponsePacket* read(const std::string& body) {
        ResponsePacket* packet = ResponsePacket::create(body);
        EXPECT_NE(packet, nullptr) << body;
        return packet;
    }
    // An answer with status 0 and the given top-level members.
    static ResponsePacket* answer(const std::string& members) {
        // The members are spliced in as raw text, so "other":1 becomes
        // {"result_packet":{"status":0},"other":1}. The text must not be empty: the comma before
        // it would then stand in front of the closing brace, which is no JSON.
        return read(R"({"result_packet":{"status":0},)" + members + "}");
    }
};

TEST_F(ResponsePacketTest, StatusAndMessage) {
    // status is taken from a JSON integer that fits 32 bits. The string "0", the double 0.0 and
    // 3000000000 give -1, while -2147483648 still fits. Without a result_packet, or with null
    // there, the other records are not read either, so hasUser is false even though a user_packet
    // is present. A top-level value that is no object gives a packet of defaults, not a null
    // pointer.
    struct Case {
        const char* body;
        int status;
        const char* message;
        bool hasUser;
    } cases[] = {
        {R"({"result_packet":{"status":0}})", 0, "", false},
        {R"({"result_packet":{"status":2,"message":"Not enough chips"}})", 2, "Not enough chips",
         false},
        {R"({"result_packet":{"status":"0","message":5}})", -1, "", false},
        {R"({"result_packet":{"status":3000000000}})", -1, "", false},
        {R"({"result_packet":{"status":0.0}})", -1, "", false},
        {R"({"result_packet":{"status":-2147483648}})", INT_MIN, "", false},
        {R"({"user_packet":{"coins":"5"}})", -1, "", false},
        {R"({"result_packet":null,"user_packet":{}})", -1, "", false},
        // A result packet that is no object still lets the rest be read.
        {R"({"result_packet":7,"user_packet":{}})", -1, "", true},
        {R"([{"result_packet":{"status":0}}])", -1, "", false},
        {R"("text")", -1, "", false},
        {"null", -1, "", false},
    };
    for (const Case& c : cases) {
        ResponsePacket* packet = read(c.body);
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(packet->status, c.status) << c.body;
        EXPECT_EQ(packet->message, c.message) << c.body;
        EXPECT_EQ(packet->user_packet != nullptr, c.hasUser) << c.body;
        EXPECT_EQ(packet->config_packet, nullptr);
        EXPECT_TRUE(packet->promotion_packet.empty());
    }
}

TEST_F(ResponsePacketTest, BodiesThatAreNotJsonGiveNoPacket) {
    // The last body needs the s suffix: it keeps the NUL byte and the x after it, whereas a plain
    // literal would end at the NUL and leave valid JSON. Among the others are text after a
    // complete value, a comma before the closing bracket, and 100000 brackets that are not closed.
    const std::string bodies[] = {"",
                                  "<html><body>502 Bad Gateway</body></html>",
                                  "{",
                                  R"({"result_packet":{"status":0}} trailing)",
                                  "nul",
                                  R"({"a":"unterminated)",
                                  "{'a':1}",
                                  "[1,]",
                                  "NaN",
                                  std::string(100000, '['),
                                  "{\"a\":1}\0x"s};
    const size_t pending = engine::AutoreleasePool::current().size();
    for (const std::string& body : bodies)
        EXPECT_EQ(ResponsePacket::create(body), nullptr) << body.substr(0, 40);
    EXPECT_EQ(engine::AutoreleasePool::current().size(), pending);
}

TEST_F(ResponsePacketTest, DeepNestingIsReadWithoutRecursion) {
    // A reader that calls itself for each bracket would need 200000 nested calls here and could
    // run out of stack.
    std::string deep = std::string(200000, '[') + std::string(200000, ']');
    ResponsePacket* packet = answer(R"("collection_packet":[[1]],"friend_packet":)" + deep);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->collection_packet, (std::vector<std::vector<bool>>{{true}}));
    // The outermost bracket is the list and holds one element, itself an array. As that is no
    // object, it becomes one friend with default fields, however deep it goes.
    ASSERT_EQ(packet->friend_packet.size(), 1u);
    EXPECT_EQ(packet->friend_packet[0].level, 0);

    // Many brackets without depth read the same.
    std::string wide = "[1]";
    // Row 0 holds 1 and row i after it holds i % 2, which makes 1000 rows: 998 % 2 is 0, read as
    // false, and 999 % 2 is 1, read as true.
    for (int i = 1; i < 1000; ++i) wide += ",[" + std::to_string(i % 2) + "]";
    packet = answer(R"("collection_packet":[)" + wide + "]");
    ASSERT_EQ(packet->collection_packet.size(), 1000u);
    EXPECT_EQ(packet->collection_packet[998], std::vector<bool>{false});
    EXPECT_EQ(packet->collection_packet[999], std::vector<bool>{true});
}

TEST_F(ResponsePacketTest, TextToIntReadsLikeAtoi) {
    const std::pair<std::string, int> cases[] = {{R"("500")", 500},
                                                 {"500", 0},  // a JSON number is not read
                                                 {R"("12abc")", 12},
                                                 {R"("  -7")", -7},
                                                 {R"("+5")", 5},
                                                 {R"("\t\n 3")", 3},
                                                 {R"("- 3")", 0},
                                                 {R"("abc")", 0},
                                                 {R"("")", 0},
                                                 {R"("0x1F")", 0},
                                                 {R"("1e3")", 1},
                                                 {R"("99999999999")", INT_MAX},
                                                 {R"("-99999999999")", INT_MIN},
                                                 {R"("2147483647")", INT_MAX},
                                                 {R"("-2147483648")", INT_MIN},
                                                 {R"("4\u00002")", 4},
                                                 {"true", 0},
                                                 {"null", 0},
                                                 {"[\"5\"]", 0},
                                                 {R"({"v":"5"})", 0}};
    for (const auto& [value, expected] : cases) {
        ResponsePacket* packet = answer(R"("user_packet":{"coins":)" + value + "}");
        ASSERT_NE(packet->user_packet, nullptr);
        EXPECT_EQ(packet->user_packet->coins, expected) << value;
    }
}

TEST_F(ResponsePacketTest, UserRecordFields) {
    ResponsePacket* packet = answer(R"("user_packet":{
        "user_id":"42","user_code":"AB-12","facebook_id":"fb1","facebook_name":"Nefer Tari",
        "facebook_pic":"http://pic","apple_user":"ap1","apple_name":"Ap","auth_type":"FB",
        "level":"7","exp":"1200","min_exp":"1000","max_exp":"2000","coins":"350","chips":"90",
        "keys":"4","item_coins":"1","item_chips":"2","item_single":"3","item_double":"4",
        "item_instant":"5","item_chest":"6","msg_count":"8","bonus_date":"3600",
        "tournament_rest_time":"-5","new_game":"ON","new_flag":"1"})");
    ASSERT_NE(packet->user_packet, nullptr);
    const UserPacket& u = *packet->user_packet;
    EXPECT_EQ(u.user_id, 42);
    EXPECT_EQ(u.user_code, "AB-12");
    EXPECT_EQ(u.facebook_name, "Nefer Tari");
    EXPECT_EQ(u.apple_user, "ap1");
    EXPECT_EQ(u.auth_type, "FB");
    EXPECT_EQ(std::vector<int>({u.level, u.exp, u.min_exp, u.max_exp, u.coins, u.chips, u.keys}),
              std::vector<int>({7, 1200, 1000, 2000, 350, 90, 4}));
    EXPECT_EQ(std::vector<int>({u.item_coins, u.item_chips, u.item_single, u.item_double,
                                u.item_instant, u.item_chest, u.msg_count, u.new_flag}),
              std::vector<int>({1, 2, 3, 4, 5, 6, 8, 1}));
    EXPECT_FLOAT_EQ(u.bonus_date, 3600.f);
    EXPECT_FLOAT_EQ(u.tournament_rest_time, -5.f);
    EXPECT_TRUE(u.new_game);
}

TEST_F(ResponsePacketTest, NewGameIsTrueOnlyForTheExactTextOn) {
    const std::pair<std::string, bool> cases[] = {
        {R"("ON")", true}, {R"("on")", false}, {R"("ON ")", false}, {R"("ONE")", false},
        {"true", false},   {"1", false},       {R"("O")", false}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(answer(R"("user_packet":{"new_game":)" + value + "}")->user_packet->new_game,
                  expected)
            << value;
}

TEST_F(ResponsePacketTest, ObjectRecordsExistWhenPresentAndNotNull) {
    auto has = [](ResponsePacket* p, const std::string& key) {
        if (key == "user_packet") return p->user_packet != nullptr;
        if (key == "config_packet") return p->config_packet != nullptr;
        if (key == "reward_packet") return p->reward_packet != nullptr;
        if (key == "maintain_notice") return p->maintain_notice != nullptr;
        if (key == "update_notice") return p->update_notice != nullptr;
        if (key == "news_packet") return p->news_packet != nullptr;
        if (key == "event_notice") return p->event_notice != nullptr;
        if (key == "round_packet") return p->round_packet != nullptr;
        if (key == "tournament_packet") return p->tournament_packet != nullptr;
        // The three promotion keys fill one list, so one check answers for them. Each call reads a
        // packet with at most one such key, which makes a non-empty list mean that this key was
        // used.
        return !p->promotion_packet.empty();
    };
    const char* keys[] = {"user_packet",      "config_packet",     "reward_packet",
                          "maintain_notice",  "update_notice",     "news_packet",
                          "event_notice",     "round_packet",      "tournament_packet",
                          "promotion_packet", "promotion_packet2", "promotion_packet3"};
    // null is the one value treated like an absent key. Even false, 5 or [] creates the record, so
    // a non-null pointer tells that the server sent something there, not that its fields were
    // filled.
    const std::pair<std::string, bool> values[] = {{"null", false},  {"{}", true}, {"5", true},
                                                   {R"("x")", true}, {"[]", true}, {"false", true}};
    for (const char* key : keys) {
        EXPECT_FALSE(has(answer(R"("other":1)"), key)) << key;
        for (const auto& [value, expected] : values)
            EXPECT_EQ(has(answer("\""s + key + "\":" + value), key), expected)
                << key << "=" << value;
    }
    // A record made from a value that is no object holds the defaults.
    ResponsePacket* packet = answer(R"("user_packet":"x","config_packet":[1],"maintain_notice":3)");
    EXPECT_EQ(packet->user_packet->coins, 0);
    EXPECT_EQ(packet->config_packet->chest_xp, (std::vector<int>{0, 0}));
    EXPECT_EQ(*packet->maintain_notice, "");
}

TEST_F(ResponsePacketTest, ConfigurationTypesAndDefaults) {
    // The plain numbers here must be JSON integers, the reverse of user_packet, where a number has
    // to be text. "percent":"30" therefore stays 0.
    ResponsePacket* packet = answer(R"("config_packet":{
        "player_count":40,"percent":"30","item_cool":2.5,"item_cool_tournament":8,
        "collection_not_duplicate":3000000000,"chest_chip":[2,9],"chest_coin":"1,2",
        "chest_key":[],"item_xp":[1,"2",3.5,4,5000000000,null,-6],"reward_xp":[5],
        "daub_xp":10,"item_p":[10,20,30,40,50,60],"item_a":{"0":1}})");
    ASSERT_NE(packet->config_packet, nullptr);
    const ConfigData& c = *packet->config_packet;
    EXPECT_EQ(c.player_count, 40);
    EXPECT_EQ(c.percent, 0) << "a JSON string is not an integer";
    EXPECT_EQ(c.item_cool, 0) << "a JSON double is not an integer";
    EXPECT_EQ(c.item_cool_tournament, 8);
    EXPECT_EQ(c.collection_not_duplicate, 0) << "beyond 32 bits";
    EXPECT_EQ(c.chest_xp, (std::vector<int>{0, 0})) << "absent keeps the default range";
    EXPECT_EQ(c.chest_chip, (std::vector<int>{2, 9}));
    EXPECT_EQ(c.chest_coin, (std::vector<int>{0, 0})) << "not an array";
    // An absent or non-array value leaves {0, 0} in place, but an array replaces it even when it
    // is empty. Code that uses a range cannot count on two elements: chest_key has none here and
    // reward_xp has one.
    EXPECT_TRUE(c.chest_key.empty()) << "an array replaces the range whole";
    // Skipped elements leave no gap, so later ones move forward: 4 was sent at index 3 and is read
    // at index 1.
    EXPECT_EQ(c.item_xp, (std::vector<int>{1, 4, -6})) << "non-integers are skipped";
    EXPECT_EQ(c.reward_xp, (std::vector<int>{5}));
    EXPECT_EQ(c.reward_coin, (std::vector<int>{0, 0}));
    EXPECT_EQ(c.daub_xp, 10);
    EXPECT_EQ(c.item_p, (std::vector<int>{10, 20, 30, 40, 50, 60}));
    EXPECT_TRUE(c.item_a.empty());
}

TEST_F(ResponsePacketTest, FlagTables) {
    ResponsePacket* packet = answer(R"("collection_packet":[[1,0,2,"1"],5],
        "special_collection_packet":[[],[1,1,true,null,{"a":1},[1]]],
        "tournament_collection_packet":{"0":[1]})");
    // An integer gives one flag, true only for 1, so 2 is false; the text "1" gives none, and four
    // elements become three flags. The element 5 still yields an empty row, so rows are not
    // dropped the way flags are.
    EXPECT_EQ(packet->collection_packet,
              (std::vector<std::vector<bool>>{{true, false, false}, {}}));
    EXPECT_EQ(packet->special_collection_packet,
              (std::vector<std::vector<bool>>{{}, {true, true}}));
    EXPECT_TRUE(packet->tournament_collection_packet.empty()) << "read only from arrays";

    // Integers beyond 32 bits are flags too (false: none of them is 1), so the pieces after them
    // keep their positions; 2^32 + 1 is not taken for 1.
    packet = answer(R"("collection_packet":[[1,4294967297,1,-3000000000,18446744073709551615,1]])");
    EXPECT_EQ(packet->collection_packet,
              (std::vector<std::vector<bool>>{{true, false, true, false, false, true}}));
}

TEST_F(ResponsePacketTest, ListsOfRecords) {
    // An element that is no object becomes a record of defaults, so a list is as long as the array
    // that was sent and the indices match. An inbox sent as an object stays empty.
    ResponsePacket* packet = answer(R"(
        "inbox_packet":[{"id":"3","from":"Ra","type":"gift","facebook_name":"R","facebook_pic":"p"},7],
        "friend_packet":[{"uid":"u1","first_name":"Ka","last_name":"Ra","pic_square":"s",
                          "is_app_user":"","is_sent_request":"2","is_sent_gift":"0","level":"9"},
                         {"is_app_user":1,"is_sent_request":"-1","is_sent_gift":"x1"}],
        "rank_packet":[{"rank":"1","facebook_id":"f","facebook_pic":"p","facebook_name":"n",
                        "user_name":"Hori","total_score":"9000","reward_chip":"50",
                        "reward_coin":"60","reward_item":"2","left_round_count":"3",
                        "round_score":[[1,2]]},null])");
    ASSERT_EQ(packet->inbox_packet.size(), 2u);
    EXPECT_EQ(packet->inbox_packet[0].id, 3);
    EXPECT_EQ(packet->inbox_packet[0].from, "Ra");
    EXPECT_EQ(packet->inbox_packet[0].type, "gift");
    EXPECT_EQ(packet->inbox_packet[1].from, "") << "a non-object element gives defaults";

    ASSERT_EQ(packet->friend_packet.size(), 2u);
    const FriendData& f = packet->friend_packet[0];
    EXPECT_EQ(f.uid + f.first_name + f.last_name + f.pic_square, "u1KaRas");
    EXPECT_TRUE(f.is_app_user) << "any JSON string";
    // This flag reads its text as an int and is true above zero: "2" is, "-1" is not. is_sent_gift
    // is false for "0" and for "x1", which reads as 0. is_app_user asks instead whether a string
    // is there, so "" counts and the number 1 does not.
    EXPECT_TRUE(f.is_sent_request);
    EXPECT_FALSE(f.is_sent_gift);
    EXPECT_EQ(f.level, 9);
    EXPECT_FALSE(packet->friend_packet[1].is_app_user);
    EXPECT_FALSE(packet->friend_packet[1].is_sent_request);
    EXPECT_FALSE(packet->friend_packet[1].is_sent_gift);

    ASSERT_EQ(packet->rank_packet.size(), 2u);
    const TournamentPlayerData& r = packet->rank_packet[0];
    EXPECT_EQ(r.rank, 1);
    EXPECT_EQ(r.user_name, "Hori");
    EXPECT_EQ(std::vector<int>(
                  {r.total_score, r.reward_chip, r.reward_coin, r.reward_item, r.left_round_count}),
              std::vector<int>({9000, 50, 60, 2, 3}));
    EXPECT_TRUE(r.round_score.empty()) << "ranking rows carry no round scores";
    EXPECT_EQ(packet->rank_packet[1].rank, 0);

    EXPECT_TRUE(answer(R"("inbox_packet":{"id":"3"},"rank_packet":"x")")->inbox_packet.empty());
}

TEST_F(ResponsePacketTest, EventAndPromotions) {
    // The promotions are appended in the order promotion_packet, promotion_packet2,
    // promotion_packet3, whatever their order in the text. The null one leaves no gap, so
    // promotion_packet3 is found at index 1 and the index does not tell which key a promotion came
    // from.
    ResponsePacket* packet = answer(R"(
        "promotion_packet3":{"picture":"p3","promotion_game_id":"321","status":"3"},
        "promotion_packet":{"picture":"p1","picture_pop":"pop1","url":"http://u",
                            "promotion_game_id":"65","open_probability":"40","status":"2"},
        "promotion_packet2":null,
        "event_notice":{"id":"12","picture":"ev","product_id":["chips_1",3,"chips_2"],
                        "button_position":[{"x":1.5,"y":2},{"y":"3"},7,{"x":-4,"y":1e300}],
                        "button_name":["b1","b2"]})");
    ASSERT_EQ(packet->promotion_packet.size(), 2u);
    const EventData& first = packet->promotion_packet[0];
    EXPECT_EQ(first.picture, "p1");
    EXPECT_EQ(first.picture_pop, "pop1");
    EXPECT_EQ(first.url, "http://u");
    // The text is read as an int and cut to one byte, which becomes a string of one character:
    // "65" gives the character 65, an A. Below, 321 - 256 = 65 gives the same.
    EXPECT_EQ(first.promotion_game_id, "A");
    EXPECT_EQ(first.open_probability, 40);
    EXPECT_EQ(first.status, 2);
    EXPECT_EQ(packet->promotion_packet[1].picture, "p3");
    EXPECT_EQ(packet->promotion_packet[1].promotion_game_id, "A") << "321 keeps its low 8 bits";

    ASSERT_NE(packet->event_notice, nullptr);
    const EventData& e = *packet->event_notice;
    EXPECT_EQ(e.id, 12);
    EXPECT_EQ(e.product_id, (std::vector<std::string>{"chips_1", "chips_2"}));
    EXPECT_EQ(e.button_name, (std::vector<std::string>{"b1", "b2"}));
    // Positions keep one entry for each element, with (0, 0) for the 7 that is no object, so the
    // later ones stay at their index. product_id works differently: it drops the 3, and chips_2
    // moves up to index 1.
    ASSERT_EQ(e.button_position.size(), 4u);
    EXPECT_EQ(e.button_position[0], engine::Vec2(1.5f, 2.f));
    EXPECT_EQ(e.button_position[1], engine::Vec2(0.f, 0.f)) << "a coordinate that is no number";
    EXPECT_EQ(e.button_position[2], engine::Vec2(0.f, 0.f));
    EXPECT_EQ(e.button_position[3].x, -4.f);
    // 1e300 does not fit a float, whose largest value is about 3.4e38, and C++ leaves such a
    // conversion undefined, so the value has to be limited first.
    EXPECT_GT(e.button_position[3].y, 1e38f) << "huge numbers stop at the float range";

    // "0" and "x" both read as 0 and give a string of one NUL character; the s suffix is needed,
    // as a plain "\0" would make an empty std::string. "-1" keeps its low byte, 0xff. The JSON
    // number 66 is no text, so the id stays empty.
    const std::pair<std::string, std::string> gameIds[] = {
        {R"("0")", "\0"s}, {R"("x")", "\0"s}, {R"("-1")", "\xff"}, {R"("66")", "B"}, {"66", ""}};
    for (const auto& [value, expected] : gameIds)
        EXPECT_EQ(answer(R"("promotion_packet":{"promotion_game_id":)" + value + "}")
                      ->promotion_packet[0]
                      .promotion_game_id,
                  expected)
            << value;
}

TEST_F(ResponsePacketTest, SmallRecords) {
    ResponsePacket* packet = answer(R"(
        "maintain_notice":{"notice":"Back at noon"},
        "update_notice":{"notice":"New","url":"market://x","version":"1.34.0","force_upgrade":"1"},
        "reward_packet":{"has_reward":"1","description":"Welcome back"},
        "news_packet":{"id":"5","picture":"n.png","target":"2","popup_percent":"50"},
        "round_packet":{"round_count":3,"round_score":[10,"20",30,2.5],"total_score":"40"})");
    EXPECT_EQ(*packet->maintain_notice, "Back at noon");
    EXPECT_EQ(packet->update_notice->notice, "New");
    EXPECT_EQ(packet->update_notice->url, "market://x");
    EXPECT_EQ(packet->update_notice->version, "1.34.0");
    EXPECT_TRUE(packet->update_notice->force_upgrade);
    EXPECT_EQ(packet->reward_packet->has_reward, 1);
    EXPECT_EQ(packet->reward_packet->description, "Welcome back");
    EXPECT_EQ(packet->news_packet->id, 5);
    EXPECT_EQ(packet->news_packet->picture, "n.png");
    EXPECT_EQ(packet->news_packet->target, 2);
    EXPECT_EQ(packet->news_packet->popup_percent, 50);
    EXPECT_EQ(packet->round_packet->round_count, 3);
    EXPECT_EQ(packet->round_packet->round_score, (std::vector<int>{10, 30}));
    EXPECT_EQ(packet->round_packet->total_score, 0) << "int, not text";

    // The first element names std::pair so that the type of the list can be deduced; the others
    // convert to it. "-3" gives true, so the test is for non-zero, whereas is_sent_request needs a
    // value above zero. The number 1 is not text and gives false.
    for (auto [value, expected] : {std::pair{R"("0")", false}, {R"("-3")", true}, {"1", false}})
        EXPECT_EQ(answer(R"("update_notice":{"force_upgrade":)"s + value + "}")
                      ->update_notice->force_upgrade,
                  expected)
            << value;
}

TEST_F(ResponsePacketTest, Tournament) {
    // Two kinds of number are mixed in this record. rest_time and the single numbers inside
    // user_data and tournament_rank are read from text, while is_getReward, the rewards and the
    // previous score and rank beside them must be JSON integers. reward_chip is thus 10 from text
    // in user_data, but 0 from text one level up.
    ResponsePacket* packet = answer(R"("tournament_packet":{
        "tournament_rank":[{"rank":"1","user_name":"Ahmose","total_score":"700"},[]],
        "user_data":{"rank":"4","total_score":"300","left_round_count":"2","reward_chip":"10",
                     "reward_coin":"20","reward_item":"1","user_name":"me",
                     "round_score":[[100,"50",200],5,[],[7]]},
        "is_getReward":1,"rest_time":"3600","reward_chip":"5","reward_coin":30,
        "reward_item":2,"prev_score":900,"prev_rank":3})");
    ASSERT_NE(packet->tournament_packet, nullptr);
    const TournamentData& t = *packet->tournament_packet;
    ASSERT_EQ(t.tournament_rank.size(), 2u);
    EXPECT_EQ(t.tournament_rank[0].user_name, "Ahmose");
    EXPECT_EQ(t.tournament_rank[0].total_score, 700);
    EXPECT_EQ(t.tournament_rank[1].rank, 0);
    EXPECT_EQ(t.user_data.rank, 4);
    EXPECT_EQ(t.user_data.total_score, 300);
    EXPECT_EQ(t.user_data.left_round_count, 2);
    EXPECT_EQ(t.user_data.reward_chip + t.user_data.reward_coin + t.user_data.reward_item, 31);
    EXPECT_EQ(t.user_data.user_name, "") << "the own row carries no texts";
    // A round that is no array, the 5, becomes an empty one, so the rounds after it keep their
    // index; within a round the text "50" is dropped and 200 moves to index 1.
    EXPECT_EQ(t.user_data.round_score, (std::vector<std::vector<int>>{{100, 200}, {}, {}, {7}}));
    EXPECT_EQ(t.is_getReward, 1);
    EXPECT_EQ(t.rest_time, 3600);
    EXPECT_EQ(t.reward_chip, 0) << "int, not text";
    EXPECT_EQ(t.reward_coin, 30);
    EXPECT_EQ(t.reward_item, 2);
    EXPECT_EQ(t.prev_score, 900);
    EXPECT_EQ(t.prev_rank, 3);
}

TEST_F(ResponsePacketTest, KeptRecordsOutliveThePacket) {
    const long live = engine::Ref::liveCount();
    std::shared_ptr<UserPacket> user;
    std::shared_ptr<ConfigData> config;
    {
        ResponsePacket* packet =
            answer(R"("user_packet":{"coins":"77"},"config_packet":{"daub_xp":5})");
        // The packet adds one to the count and its records add none, since they are held by
        // shared_ptr and not counted as Ref objects.
        EXPECT_EQ(engine::Ref::liveCount(), live + 1);
        // Copying the shared_ptr makes the test a co-owner, so clearing the pool destroys the
        // packet but not the records. The plain packet pointer is invalid after that, which is why
        // it stays inside this block.
        user = packet->user_packet;
        config = packet->config_packet;
    }
    engine::AutoreleasePool::current().clear();
    EXPECT_EQ(engine::Ref::liveCount(), live) << "the packet goes at the end of the frame";
    EXPECT_EQ(user->coins, 77);
    EXPECT_EQ(config->daub_xp, 5);
}

}  // namespace
