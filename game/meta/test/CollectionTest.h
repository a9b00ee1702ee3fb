// The fixture of the collection popups' scene tests: the player holder filled with a record and
// the three collection tables as an answer would, a scripted random source, and flag lists and
// grant answers written the way the server writes them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/scene/Node.h"
#include "game/account/UserData.h"
#include "game/net/ResponsePacket.h"
#include "game/testing/ScreenTest.h"

namespace collectiontest {

// Hands out the values it was given in turn, starting again after the last.
class ScriptedRandom : public engine::Random {
public:
    explicit ScriptedRandom(std::vector<uint32_t> values) : values_(std::move(values)) {}
    uint32_t next32() override {
        ++draws;
        uint32_t value = values_[next_];
        next_ = (next_ + 1) % values_.size();
        return value;
    }
    uint32_t deviceSeed() override { return next32(); }
    int draws = 0;

private:
    std::vector<uint32_t> values_;
    std::size_t next_ = 0;
};

// Pieces 0 .. owned-1 owned, of a list of `length` flags.
inline CollectionFlags firstPieces(int owned, int length = 16) {
    CollectionFlags flags(static_cast<std::size_t>(length), false);
    for (int i = 0; i < owned && i < length; ++i) flags[static_cast<std::size_t>(i)] = true;
    return flags;
}
// Every piece but `missing`.
inline CollectionFlags allBut(int missing) {
    CollectionFlags flags(16, true);
    flags[static_cast<std::size_t>(missing)] = false;
    return flags;
}

// A flag table as the server writes it: "[[1,0,...],[...]]".
inline std::string tableJson(const std::vector<CollectionFlags>& table) {
    std::string text = "[";
    for (std::size_t i = 0; i < table.size(); ++i) {
        text += i ? ",[" : "[";
        for (std::size_t p = 0; p < table[i].size(); ++p)
            text += std::string(p ? "," : "") + (table[i][p] ? "1" : "0");
        text += "]";
    }
    return text + "]";
}

class CollectionTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        previousRandom_ = engine::Random::set(std::make_shared<engine::SeededRandom>(7));
        // The held tables are replaced only by non-empty ones: every test starts from the
        // same empty collections and a level-5 player with user id 17.
        setPlayer(5, 50);
        setCollections(std::vector<CollectionFlags>(12, firstPieces(0)), {firstPieces(0)},
                       {firstPieces(0), firstPieces(0)});
    }
    void TearDown() override {
        engine::Random::set(previousRandom_);
        ScreenTest::TearDown();
    }

    void useRandom(std::vector<uint32_t> values) {
        random = std::make_shared<ScriptedRandom>(std::move(values));
        engine::Random::set(random);
    }

    // The signed-in player: user id 17 at `level`, the configuration's no-duplicate percentage.
    void setPlayer(int level, int notDuplicatePercent) {
        engine::RefPtr<ResponsePacket> packet =
            ResponsePacket::create(R"({"result_packet":{"status":0}})");
        auto user = std::make_shared<UserPacket>();
        user->user_id = 17;
        user->level = level;
        user->max_exp = 100;
        packet->user_packet = user;
        auto config = std::make_shared<ConfigData>();
        config->collection_not_duplicate = notDuplicatePercent;
        packet->config_packet = config;
        UserData::getInstance()->refreshWithResponsePacket(packet.get());
    }
    void setCollections(std::vector<CollectionFlags> normal,
                        std::vector<CollectionFlags> tournament,
                        std::vector<CollectionFlags> special) {
        engine::RefPtr<ResponsePacket> packet =
            ResponsePacket::create(R"({"result_packet":{"status":0}})");
        packet->collection_packet = std::move(normal);
        packet->tournament_collection_packet = std::move(tournament);
        packet->special_collection_packet = std::move(special);
        UserData::getInstance()->refreshWithResponsePacket(packet.get());
    }
    // Only the one collection `id` holds `flags`; every other one is empty.
    void setCollection(int id, const CollectionFlags& flags) {
        std::vector<CollectionFlags> normal(12, firstPieces(0)), tournament{firstPieces(0)},
            special{firstPieces(0), firstPieces(0)};
        if (id >= UserData::kSpecialCollectionBase)
            special[static_cast<std::size_t>(id - UserData::kSpecialCollectionBase)] = flags;
        else if (id >= UserData::kTournamentCollectionBase)
            tournament[static_cast<std::size_t>(id - UserData::kTournamentCollectionBase)] = flags;
        else
            normal[static_cast<std::size_t>(id)] = flags;
        setCollections(normal, tournament, special);
    }

    // A scene with a plain root node to add popups to.
    engine::Node* showRoot() {
        engine::Scene* scene = engine::Scene::create();
        engine::Node* root = engine::Node::create();
        root->setName("screen");
        scene->addChild(root);
        tester.run(scene);
        tester.frame();
        return root;
    }

    std::string text(const std::string& name, engine::Node* root = nullptr) {
        engine::Node* node = tester.findByName(name, root);
        return node ? node->getString() : "<missing " + name + ">";
    }

    std::shared_ptr<ScriptedRandom> random;

private:
    std::shared_ptr<engine::Random> previousRandom_;
};

}  // namespace collectiontest
