// The fixture of the round-end and bonus popup tests: a running screen (a Common layer, as the
// round's scene is) on the headless backend, a fresh user record, no collections, fresh reward
// counters, a normal room, and the navigation calls the popups make, recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/Common.h"
#include "game/common/StaticVars.h"
#include "game/net/ResponsePacket.h"
#include "game/testing/ScreenTest.h"

namespace popuptest {

// A random service that replays a script of values, then repeats it, while alive.
class ScriptedRandomScope {
public:
    explicit ScriptedRandomScope(std::vector<uint32_t> values)
        : previous_(engine::Random::set(std::make_shared<Script>(std::move(values)))) {}
    ~ScriptedRandomScope() { engine::Random::set(previous_); }
    ScriptedRandomScope(const ScriptedRandomScope&) = delete;
    ScriptedRandomScope& operator=(const ScriptedRandomScope&) = delete;

private:
    class Script : public engine::Random {
    public:
        explicit Script(std::vector<uint32_t> values) : values_(std::move(values)) {}
        uint32_t next32() override { return values_.at(next_++ % values_.size()); }
        uint32_t deviceSeed() override { return next32(); }

    private:
        std::vector<uint32_t> values_;
        std::size_t next_ = 0;
    };
    std::shared_ptr<engine::Random> previous_;
};

// Sixteen flags with the first `owned` pieces owned.
inline CollectionFlags pieces(int owned) {
    CollectionFlags flags(UserData::kPieceCount, false);
    for (int i = 0; i < owned && i < UserData::kPieceCount; ++i) flags[i] = true;
    return flags;
}

class PopupTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        StaticVars::s_gameMode = kModeNormal;
        StaticVars::newTheme = 0;
        auto record = std::make_shared<UserPacket>();
        record->user_id = 7;
        record->level = 2;
        record->exp = 100;
        record->min_exp = 0;
        record->max_exp = 1000;
        record->keys = 5;
        record->chips = 50;
        record->coins = 1000;
        // Every table replaced by lists without pieces: nothing is owned.
        user()->closeRoundPayments();
        refresh(record, std::vector<CollectionFlags>(StaticVars::kThemeCount),
                std::vector<CollectionFlags>(1), std::vector<CollectionFlags>(2));
        user()->initRewardData();
        Navigation::setObserver([this](const NavigationRequest& r) { asked.push_back(r); });
        screen = show(Common::create());
        // What the round shows below its popups: a button in the corner no popup covers.
        below = engine::Button::create("images/CommonImages/btn_empty.png");
        below->setName("below");
        below->setPosition(engine::Vec2(40, 40));
        below->addClickEventListener([this](engine::Ref*) { ++belowTaps; });
        screen->addChild(below);
        tester.frame();
        audio->clearCalls();
    }

    void TearDown() override {
        Navigation::setObserver(nullptr);
        Navigation::screens() = {};
        StaticVars::s_gameMode = kModeNormal;
        StaticVars::newTheme = 0;
        ScreenTest::TearDown();
    }

    static UserData* user() { return UserData::getInstance(); }
    static UserPacket& record() { return *user()->getUserPacket(); }

    // An answer with the record and the three collection tables (an empty table keeps the old).
    static void refresh(std::shared_ptr<UserPacket> record, std::vector<CollectionFlags> themes,
                        std::vector<CollectionFlags> tournament,
                        std::vector<CollectionFlags> special) {
        engine::RefPtr<ResponsePacket> answer =
            ResponsePacket::create(R"({"result_packet":{"status":0}})");
        answer->user_packet = std::move(record);
        answer->collection_packet = std::move(themes);
        answer->tournament_collection_packet = std::move(tournament);
        answer->special_collection_packet = std::move(special);
        user()->refreshWithResponsePacket(answer.get());
    }
    // The owned flags of one collection id (0..11 themes, 10000 tournament, 20000/20001).
    static void setCollection(int id, CollectionFlags flags) {
        std::vector<CollectionFlags> themes(StaticVars::kThemeCount), tournament(1), special(2);
        if (id >= UserData::kSpecialCollectionBase)
            special.at(id - UserData::kSpecialCollectionBase) = std::move(flags);
        else if (id >= UserData::kTournamentCollectionBase)
            tournament.at(id - UserData::kTournamentCollectionBase) = std::move(flags);
        else
            themes.at(id) = std::move(flags);
        refresh(nullptr, std::move(themes), std::move(tournament), std::move(special));
    }

    std::string textOf(const std::string& name, engine::Node* root = nullptr) {
        engine::Node* node = tester.findByName(name, root);
        return node ? node->getString() : "<missing " + name + ">";
    }
    bool shown(const std::string& name) {
        return engine::SceneTester::isShown(tester.findByName(name));
    }
    int effectCount(const std::string& file) { return audio->effectPlayCount(file); }

    // True when a tap in the corner reached the screen below the popups.
    bool tapReachesBelow() {
        const int before = belowTaps;
        tester.tapAt({40, 40});
        return belowTaps > before;
    }

    Common* screen = nullptr;
    engine::Button* below = nullptr;
    int belowTaps = 0;
    std::vector<NavigationRequest> asked;
};

}  // namespace popuptest
