// The fixture of the card scene tests: a running scene on the headless backend at 1136 x 640,
// the built resources, a recording audio engine, fresh reward counters, a known configuration
// and a test round. Nothing may outlive a test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "engine/draw/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/service/AudioEngine.h"
#include "engine/service/FileUtils.h"
#include "engine/service/RecordingAudioEngine.h"
#include "engine/testing/SceneTester.h"
#include "game/account/UserData.h"
#include "game/card/CardObject.h"
#include "game/card/test/CardTestSupport.h"
#include "game/card/test/TestRound.h"
#include "game/net/ConfigData.h"
#include "game/net/ResponsePacket.h"

class CardSceneTest : public ::testing::Test {
protected:
    static constexpr int kDaubXp = 10;
    static constexpr int kItemXp = 5;
    static constexpr int kItemKeys = 2;
    static constexpr int kItemCoins = 100;
    static constexpr int kItemChips = 3;

    // The player holder lives for the process; it gets a user record once, before any test
    // counts live objects.
    static void SetUpTestSuite() {
        UserData* user = UserData::getInstance();
        if (!user->getUserPacket()) {
            engine::RefPtr<ResponsePacket> answer =
                ResponsePacket::create(R"({"result_packet":{"status":0}})");
            answer->user_packet = std::make_shared<UserPacket>();
            user->refreshWithResponsePacket(answer.get());
        }
        engine::AutoreleasePool::current().clear();
    }
    static void setChips(int chips) { UserData::getInstance()->getUserPacket()->chips = chips; }
    static int chips() { return UserData::getInstance()->getUserPacket()->chips; }

    void SetUp() override {
        liveAtStart_ = engine::Ref::liveCount();
        tester_.emplace(engine::Size(1136, 640));
        if (std::filesystem::is_directory(OVANTIS_ASSETS_DIR))
            engine::FileUtils::getInstance()->setSearchPaths({OVANTIS_ASSETS_DIR});
        scene_ = engine::Scene::create();
        tester_->run(scene_.get());
        tester_->frame();
        audio()->clearCalls();
        auto config = std::make_shared<ConfigData>();
        config->daub_xp = kDaubXp;
        config->item_xp = {kItemXp, kItemXp};
        config->item_key = {kItemKeys, kItemKeys};
        config->item_coin = {kItemCoins, kItemCoins};
        config->item_chip = {kItemChips, kItemChips};
        UserData::getInstance()->setConfigData(config);
        UserData::getInstance()->initRewardData();
    }

    void TearDown() override {
        scene_ = nullptr;
        tester_.reset();
        engine::AutoreleasePool::current().clear();
        engine::TextureCache::getInstance()->removeAllTextures();  // pictures stay cached
        UserData::getInstance()->setConfigData(nullptr);
        EXPECT_EQ(engine::Ref::liveCount(), liveAtStart_) << "engine objects outlived the test";
    }

    engine::SceneTester& tester() { return *tester_; }
    engine::Scene* scene() { return scene_.get(); }

    // A playable card of the current mode in the scene, at `position`.
    CardObject* addCard(const engine::Vec2& position = {10, 10}) {
        auto* card = CardObject::create(engine::Rect(position, CardObject::getCardSize()), &round_);
        scene_->addChild(card);
        return card;
    }

    engine::RecordingAudioEngine* audio() {
        return dynamic_cast<engine::RecordingAudioEngine*>(engine::AudioEngine::getInstance());
    }
    int played(const std::string& file) { return audio()->effectPlayCount(file); }
    static int reward(RewardDataType type) { return UserData::getInstance()->getRewardData(type); }

    TestRound round_;

private:
    long liveAtStart_ = 0;
    std::optional<engine::SceneTester> tester_;
    engine::RefPtr<engine::Scene> scene_;
};
