// One server answer, read once from its JSON into typed members. Every key is optional and a
// value of the wrong JSON type leaves its field at the default; only a body that is not JSON
// fails. Records reached by pointer may be kept by their consumers after the packet is gone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "game/net/ConfigData.h"
#include "game/net/PacketRecords.h"

class ResponsePacket : public engine::Ref {
public:
    // The packet with one pending release, or null when the body is not JSON.
    static ResponsePacket* create(const std::string& body);

    ResponsePacket() = default;
    // Reads the body; false only when it is not valid JSON.
    bool init(const std::string& body);

    int status = -1;  // 0 is success; anything else is a refusal
    std::string message;
    std::shared_ptr<UserPacket> user_packet;
    std::shared_ptr<ConfigData> config_packet;
    std::vector<InboxData> inbox_packet;
    std::vector<FriendData> friend_packet;
    // One list per collection, one flag per piece (true when owned).
    std::vector<std::vector<bool>> collection_packet;
    std::vector<std::vector<bool>> tournament_collection_packet;
    std::vector<std::vector<bool>> special_collection_packet;
    std::shared_ptr<EventData> event_notice;
    // "promotion_packet", "promotion_packet2" and "promotion_packet3", in this order.
    std::vector<EventData> promotion_packet;
    std::shared_ptr<RewardPacket> reward_packet;
    std::shared_ptr<std::string> maintain_notice;
    std::shared_ptr<UpdateNotice> update_notice;
    std::shared_ptr<NewsData> news_packet;
    std::shared_ptr<TournamentData> tournament_packet;
    std::vector<TournamentPlayerData> rank_packet;
    std::shared_ptr<RoundData> round_packet;

protected:
    ~ResponsePacket() override = default;
};
