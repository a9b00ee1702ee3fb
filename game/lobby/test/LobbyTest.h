// The fixture of the lobby and card-selection tests: the headless backend with the generated
// assets, a signed-in player (user id 7, level 1, 100 chips), a scripted host and HTTP client,
// draws the test decides, and every navigation call recorded (no destination is built unless a
// test installs one).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/StaticVars.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/net/ResponsePacket.h"
#include "game/testing/ScreenTest.h"
#include "host/testing/ScriptedHost.h"

namespace lobbytest {

// Draws in the order the test queued them; 0 once the queue is empty.
class ScriptedRandom : public engine::Random {
public:
    uint32_t next32() override {
        if (draws.empty()) return 0;
        uint32_t value = draws.front();
        draws.pop_front();
        return value;
    }
    uint32_t deviceSeed() override { return next32(); }
    std::deque<uint32_t> draws;
};

// Sixteen flags with the first `owned` pieces owned.
inline CollectionFlags pieces(int owned) {
    CollectionFlags flags(UserData::kPieceCount, false);
    for (int i = 0; i < owned && i < UserData::kPieceCount; ++i) flags[i] = true;
    return flags;
}

class LobbyTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        auto scripted = std::make_unique<host::ScriptedHost>();
        host = scripted.get();
        NativeHelper::setHost(std::move(scripted));
        random = std::make_shared<ScriptedRandom>();
        previousRandom = engine::Random::set(random);
        StaticVars::s_gameMode = kModeNormal;
        StaticVars::newTheme = 0;
        StaticVars::tutorialState = 0;
        StaticVars::s_eventPacket = nullptr;
        UserData::getInstance()->closeRoundPayments();  // no round of an earlier test is owed
        StaticVars::s_promotionPacketList.clear();
        auto fresh = std::make_shared<UserPacket>();
        fresh->user_id = 7;
        fresh->level = 1;
        fresh->exp = 0;
        fresh->max_exp = 100;
        fresh->coins = 5000;
        fresh->chips = 100;
        fresh->keys = 5;
        fresh->item_single = 2;
        fresh->item_double = 1;
        fresh->bonus_date = 3600;
        fresh->tournament_rest_time = 7200;
        refresh(fresh, std::vector<CollectionFlags>(StaticVars::kThemeCount),
                std::vector<CollectionFlags>(1), std::vector<CollectionFlags>(2));
        Navigation::setObserver([this](const NavigationRequest& r) { asked.push_back(r); });
    }

    void TearDown() override {
        Navigation::setObserver(nullptr);
        Navigation::screens() = {};
        StaticVars::s_gameMode = kModeNormal;
        StaticVars::newTheme = 0;
        StaticVars::tutorialState = 0;
        StaticVars::s_eventPacket = nullptr;
        StaticVars::s_promotionPacketList.clear();
        ScreenTest::TearDown();
        NativeHelper::setHost(nullptr);
        engine::Random::set(previousRandom);
    }

    static UserData* user() { return UserData::getInstance(); }
    static UserPacket& record() { return *user()->getUserPacket(); }

    // An answer with the record and the collection tables (an empty table keeps the old).
    static void refresh(std::shared_ptr<UserPacket> fresh, std::vector<CollectionFlags> themes,
                        std::vector<CollectionFlags> tournament,
                        std::vector<CollectionFlags> special) {
        engine::RefPtr<ResponsePacket> answer =
            ResponsePacket::create(R"({"result_packet":{"status":0}})");
        answer->user_packet = std::move(fresh);
        answer->collection_packet = std::move(themes);
        answer->tournament_collection_packet = std::move(tournament);
        answer->special_collection_packet = std::move(special);
        user()->refreshWithResponsePacket(answer.get());
    }
    // A fresh record like the current one with a few fields changed.
    static std::shared_ptr<UserPacket> recordCopy() {
        return std::make_shared<UserPacket>(record());
    }

    // Runs a scene and lets its first frame pass.
    void runScene(engine::Scene* scene) {
        tester.run(scene);
        tester.frame();
    }

    std::string textOf(const std::string& name, engine::Node* root = nullptr) {
        engine::Node* node = tester.findByName(name, root);
        return node ? node->getString() : "<missing " + name + ">";
    }
    bool shown(const std::string& name, engine::Node* root = nullptr) {
        return engine::SceneTester::isShown(tester.findByName(name, root));
    }

    // The navigation calls to one destination.
    std::vector<NavigationRequest> askedFor(Destination destination) const {
        std::vector<NavigationRequest> found;
        for (const NavigationRequest& r : asked)
            if (r.destination == destination) found.push_back(r);
        return found;
    }

    // The URLs sent that contain `part`.
    std::vector<std::string> sentTo(const std::string& part) const {
        std::vector<std::string> found;
        for (const std::string& url : http->getSentUrls())
            if (url.find(part) != std::string::npos) found.push_back(url);
        return found;
    }

    // A JSON answer of status 0 carrying a user record with these chips (and the rest of the
    // current record's numbers as decimal texts).
    static std::string answerWithChips(int chips, float bonusDate = 3600) {
        const UserPacket& r = record();
        return R"({"result_packet":{"status":0,"message":""},"user_packet":{"user_id":")" +
               std::to_string(r.user_id) + R"(","level":")" + std::to_string(r.level) +
               R"(","exp":")" + std::to_string(r.exp) + R"(","max_exp":")" +
               std::to_string(r.max_exp) + R"(","coins":")" + std::to_string(r.coins) +
               R"(","chips":")" + std::to_string(chips) + R"(","keys":")" + std::to_string(r.keys) +
               R"(","item_single":")" + std::to_string(r.item_single) + R"(","item_double":")" +
               std::to_string(r.item_double) + R"(","bonus_date":")" +
               std::to_string(static_cast<int>(bonusDate)) + R"(","tournament_rest_time":")" +
               std::to_string(static_cast<int>(r.tournament_rest_time)) + R"("}})";
    }

    host::ScriptedHost* host = nullptr;
    std::shared_ptr<ScriptedRandom> random;
    std::shared_ptr<engine::Random> previousRandom;
    std::vector<NavigationRequest> asked;
};

}  // namespace lobbytest
