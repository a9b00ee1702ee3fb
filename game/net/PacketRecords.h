// The records of a server answer, read by ResponsePacket. Every field is named after the JSON
// key it comes from and starts at its default (0, false, empty).
#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"

// The signed-in player ("user_packet").
struct UserPacket {
    int user_id = 0;
    std::string user_code;  // support id shown in the settings
    std::string facebook_id;
    std::string facebook_name;
    std::string facebook_pic;
    std::string apple_user;
    std::string apple_name;
    std::string auth_type;  // "A" other login, "FB" social login, anything else guest
    int level = 0;
    int exp = 0;
    int min_exp = 0;
    int max_exp = 0;
    int coins = 0;
    int chips = 0;
    int keys = 0;
    // Power items owned.
    int item_coins = 0;
    int item_chips = 0;
    int item_single = 0;
    int item_double = 0;
    int item_instant = 0;
    int item_chest = 0;
    int msg_count = 0;
    float bonus_date = 0;            // seconds until the daily bonus
    float tournament_rest_time = 0;  // seconds left in the daily tournament
    bool new_game = false;           // the text "ON"
    int new_flag = 0;
};

struct UpdateNotice {
    std::string notice;
    std::string url;  // store page
    std::string version;
    bool force_upgrade = false;
};

struct RewardPacket {
    int has_reward = 0;
    std::string description;
};

// The current event ("event_notice") or one promotion.
struct EventData {
    int id = 0;
    std::string picture;
    std::string picture_pop;
    std::vector<std::string> product_id;        // store products of the event's buttons
    std::vector<engine::Vec2> button_position;  // one per button
    std::vector<std::string> button_name;       // button image names
    std::string url;
    std::string promotion_game_id;  // one character: the number's low 8 bits
    int open_probability = 0;
    int status = 0;  // 1 listed only, 2 pop-up only, 3 both
};

struct NewsData {
    int id = 0;
    std::string picture;
    int target = 0;
    int popup_percent = 0;
};

struct InboxData {
    int id = 0;
    std::string from;
    std::string type;
    std::string facebook_name;
    std::string facebook_pic;
};

struct FriendData {
    std::string uid;
    std::string first_name;
    std::string last_name;
    std::string pic_square;
    bool is_app_user = false;
    bool is_sent_request = false;
    bool is_sent_gift = false;
    int level = 0;
};

// One row of a tournament ranking.
struct TournamentPlayerData {
    int rank = 0;
    std::string facebook_id;
    std::string facebook_pic;
    std::string facebook_name;
    std::string user_name;
    int total_score = 0;
    int reward_chip = 0;
    int reward_coin = 0;
    int reward_item = 0;
    int left_round_count = 0;
    std::vector<std::vector<int>> round_score;
};

struct TournamentData {
    std::vector<TournamentPlayerData> tournament_rank;  // last tournament's winners
    TournamentPlayerData user_data;                     // the player's own row
    int is_getReward = 0;
    int rest_time = 0;  // seconds
    int reward_chip = 0;
    int reward_coin = 0;
    int reward_item = 0;
    int prev_score = 0;
    int prev_rank = 0;
};

struct RoundData {
    int round_count = 0;
    std::vector<int> round_score;
    int total_score = 0;
};
