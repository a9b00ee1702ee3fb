// The fixture of the round's scene tests: the game's generated assets on the headless backend
// (ScreenTest), the sheets the start-up code loads, a seeded random service, a scripted host for
// the connection check, the server's default configuration, a signed-in player with power items,
// and the navigation requests the round makes.
#pragma once

#include <memory>
#include <vector>

#include "engine/base/Random.h"
#include "engine/draw/SpriteFrameCache.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/StaticVars.h"
#include "game/net/NativeHelper.h"
#include "game/net/ResponsePacket.h"
#include "game/round/GameScene.h"
#include "game/testing/ScreenTest.h"
#include "game/testing/ServerDefaults.h"
#include "host/testing/ScriptedHost.h"

namespace roundtest {

// A new account's record: 50 chips and one or two of every power item.
inline UserPacket newPlayer() {
    UserPacket u;
    u.user_id = 42;
    u.level = 1;
    u.coins = 5000;
    u.chips = 50;
    u.keys = 20;
    u.item_coins = 1;
    u.item_chips = 1;
    u.item_single = 2;
    u.item_double = 1;
    u.item_instant = 1;
    u.item_chest = 1;
    return u;
}

// Hands a user record and a configuration to UserData as a sign-in answer would.
inline void signIn(const UserPacket& user, const ConfigData& config) {
    auto* packet = new ResponsePacket();
    packet->status = 0;
    packet->user_packet = std::make_shared<UserPacket>(user);
    packet->config_packet = std::make_shared<ConfigData>(config);
    UserData::getInstance()->signIn(packet);
    packet->release();
}

class RoundTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        gametest::ScreenTest::SetUp();
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            "images/Pack/numbers.plist");
        previousRandom = engine::Random::set(std::make_shared<engine::SeededRandom>(seed));
        auto scripted = std::make_unique<host::ScriptedHost>();
        host = scripted.get();
        NativeHelper::setHost(std::move(scripted));
        Navigation::setObserver([this](const NavigationRequest& r) { navigation.push_back(r); });
        StaticVars::s_gameMode = kModeNormal;
        StaticVars::s_bgmVolume = 0.7f;
        signIn(newPlayer(), gametest::serverDefaults());
    }

    void TearDown() override {
        gametest::ScreenTest::TearDown();
        Navigation::setObserver({});
        Navigation::screens().shop = nullptr;
        NativeHelper::setHost(nullptr);
        engine::Random::set(previousRandom);
        StaticVars::s_gameMode = kModeNormal;
        UserData::getInstance()->initRewardData();
    }

    // A round in `mode`, entered and one frame old.
    GameScene* startRound(int mode, int roomCode, int cardCount) {
        StaticVars::s_gameMode = mode;
        GameScene* round = GameScene::create(roomCode, cardCount);
        if (!round) return nullptr;
        return show(round);
    }

    // The requests made for one destination.
    std::vector<NavigationRequest> asked(Destination destination) const {
        std::vector<NavigationRequest> found;
        for (const auto& r : navigation)
            if (r.destination == destination) found.push_back(r);
        return found;
    }

    int reward(RewardDataType type) const { return UserData::getInstance()->getRewardData(type); }

    uint64_t seed = 12;
    std::shared_ptr<engine::Random> previousRandom;
    host::ScriptedHost* host = nullptr;
    std::vector<NavigationRequest> navigation;
};

}  // namespace roundtest
