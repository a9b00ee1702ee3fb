// The daily tournament against the real ovantis-server on loopback, with the desktop host's
// sandbox store and the real HTTP client: a whole day of a player who plays the four rounds of a
// set (reported as the round reports them), sees each round's result, the ranking with another
// player's picture, buys a second set with RE-PLAY and plays into it; then midnight on the
// server's test clock, a new day, and yesterday's reward collected once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/service/Application.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "engine/service/HttpResponse.h"
#include "engine/service/Settings.h"
#include "engine/testing/SceneTester.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/Common.h"
#include "game/common/StaticVars.h"
#include "game/meta/TournamentLayer.h"
#include "game/meta/TournamentResultLayer.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/round/RoundRules.h"
#include "host/desktop/DesktopHost.h"
#include "server/storage/Connection.h"
#include "server/test/TestDatabase.h"
#include "tests/server/GameServer.h"

namespace {

using engine::Node;
using server::testing::readFile;
using server::testing::TestDatabase;

constexpr int kGrace = 60;  // seconds after midnight that a day's late rounds may still finish

class TournamentServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Sqlite);
        dir_ = db_->dir();
        std::filesystem::create_directories(dir_ / "images" / "profile");
        std::filesystem::copy_file(
            std::string(OVANTIS_ASSETS_DIR) + "/images/CommonImages/nopic.png",
            dir_ / "images" / "profile" / "p_9");
        server_.prepare(
            dir_.string() + "/",
            {{"server.test_mode", "true"}, {"tournament.grace_seconds", std::to_string(kGrace)}});
        server_.database = db_->url();
        server_.runFramesWith([this] { tester_.frame(); });
        ASSERT_NO_FATAL_FAILURE(server_.start());
        serverUrl_ = RequestEnvelope::baseUrl();
        engine::HttpClient::setInstance(nullptr);  // the real client
        engine::Application::setInstance(std::make_unique<engine::RecordingApplication>());
        auto* files = engine::FileUtils::getInstance();
        files->setSearchPaths({std::string(OVANTIS_ASSETS_DIR) + "/"});
        files->setWritablePath((dir_ / "player").string() + "/");
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            "images/Pack/loading.plist");

        host::DesktopHost::Options options;
        options.dataFolder = (dir_ / "player" / "host").string();
        options.machineId = "5e6f7a8b9c0d1e2f";
        options.user = "1000:tiye";
        NativeHelper::setHost(std::make_unique<host::DesktopHost>(options, &settings_));
        UserData::getInstance()->initRewardData();
        StaticVars::s_gameMode = kModeNormal;
        StaticVars::auth_exception = "";
        TournamentLayer::installNavigation();
        TournamentResultLayer::installNavigation();
        Navigation::setObserver([this](const NavigationRequest& r) { asked_.push_back(r); });
    }

    void TearDown() override {
        Navigation::setObserver(nullptr);
        Navigation::screens().tournament = nullptr;
        Navigation::screens().tournamentResult = nullptr;
        StaticVars::s_gameMode = kModeNormal;
        NativeHelper::setHost(nullptr);
        tester_.director()->reset();
        engine::HttpClient::destroyInstance();  // before the server goes
        engine::Application::setInstance(nullptr);
        RequestEnvelope::setBaseUrl("");
        server_.stop();
        engine::FileUtils::getInstance()->setWritablePath("");
        engine::TextureCache::getInstance()->removeAllTextures();
    }

    // Frames run (real time passes for the transfer) until `done`, at most 10 s.
    template <typename Done>
    bool runUntil(Done done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            tester_.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // One enveloped request, and its packet once an accepted answer has come.
    engine::RefPtr<ResponsePacket> call(const std::string& path, const std::string& key,
                                        const std::string& payload) {
        const ServerAnswer answer = server_.ask(path, key, payload);
        EXPECT_TRUE(answer.accepted()) << path << "\n" << server_.log();
        return answer.accepted() ? answer.packet() : nullptr;
    }

    // A guest sign-in of a device; the player of this test's desktop host becomes the
    // signed-in player, any other device's only answers its user id.
    int signIn(const std::string& device = "") {
        const ServerAnswer answer = server_.signIn(device);
        if (!answer.accepted() || !answer.packet()->user_packet) return 0;
        if (device.empty()) UserData::getInstance()->signIn(answer.packet());
        return answer.packet()->user_packet->user_id;
    }
    int userId() const { return UserData::getInstance()->getUserPacket()->user_id; }

    // A tournament round of one card, started as card selection starts it and reported as the
    // round reports it: `itemCoins` from coin cells, `bingoCoins` from the bingo.
    engine::RefPtr<ResponsePacket> playRound(int itemCoins, int bingoCoins) {
        engine::RefPtr<ResponsePacket> start =
            call("/user_new/getGameInfo", "?playInfo=",
                 RequestEnvelope::makePayload({userId(), 1, 1, 0, NativeHelper::kAppVersion}));
        if (!start) return nullptr;
        UserData* data = UserData::getInstance();
        data->initRewardData();
        data->setRewardChange(RewardDataType::Exp, 25);
        data->setRewardChange(RewardDataType::ItemCoins, itemCoins);
        data->setRewardChange(RewardDataType::BingoCoins, bingoCoins);
        data->setRewardChange(RewardDataType::CardChips,
                              -roundCardsCost(kModeTournament, kModeTournament, 1));
        engine::RefPtr<ResponsePacket> finish =
            call("/tournament/finishGame", "?finishInfo=", finishPayload(userId(), *data));
        if (finish) {
            data->refreshWithResponsePacket(finish.get());
            data->initRewardData();
        }
        return finish;
    }
    // The other player's round, in the plain payloads.
    void playRoundAs(int uid, int coins) {
        ASSERT_TRUE(call("/user_new/getGameInfo", "?playInfo=",
                         RequestEnvelope::makePayload({uid, 1, 1, 0, NativeHelper::kAppVersion})));
        ASSERT_TRUE(call("/tournament/finishGame", "?finishInfo=",
                         std::to_string(uid) + "::10::" + std::to_string(coins) +
                             "::0::0::0::0::0::0::0::0::-1"));
    }

    // The lobby's screen with the tournament popup opened over it, once its record is in.
    TournamentLayer* openPopup() {
        engine::Scene* scene = engine::Scene::create();
        lobby_ = Common::create();
        scene->addChild(lobby_);
        Common* panel = UserData::getInstance()->getStatusPan();
        engine::RefPtr<Common> held = panel;
        panel->removeFromParent();
        lobby_->addChild(panel, 100);
        tester_.run(scene);
        tester_.frame();
        auto* layer = dynamic_cast<TournamentLayer*>(
            Navigation::showTournament(lobby_, TournamentLayer::kZOrder));
        EXPECT_NE(layer, nullptr);
        if (!layer) return nullptr;
        EXPECT_TRUE(runUntil([&] { return !layer->isIndicatorShown(); })) << server_.log();
        tester_.advance(1.0);  // the buttons have popped in
        return layer;
    }

    std::string text(const std::string& name, Node* root = nullptr) {
        Node* node = tester_.findByName(name, root);
        return node ? node->getString() : "<no " + name + ">";
    }
    Node* find(const std::string& name, Node* root = nullptr) {
        return tester_.findByName(name, root);
    }
    // The score view's page texts: four rows and the total.
    std::vector<std::string> page(std::size_t index) {
        std::vector<std::string> texts;
        auto* pages = tester_.find<engine::PageView>("score_pages");
        if (!pages || index >= pages->getPageCount()) return texts;
        for (int row = 1; row <= 4; ++row)
            texts.push_back(text("score_row_" + std::to_string(row), pages->getItem(index)));
        texts.push_back(text("score_total", pages->getItem(index)));
        return texts;
    }
    std::size_t pageCount() {
        auto* pages = tester_.find<engine::PageView>("score_pages");
        return pages ? pages->getPageCount() : 0;
    }

    std::unique_ptr<server::Connection> database() const {
        return server::openSqlite(db_->url().substr(7), 1000);
    }
    int admin(const std::vector<std::string>& words) { return server_.admin(words, &adminSaid_); }
    bool askedFor(Destination destination, int roomCode = 0) {
        for (const NavigationRequest& r : asked_)
            if (r.destination == destination && r.roomCode == roomCode) return true;
        return false;
    }

    engine::SceneTester tester_{{1136, 640}};
    std::unique_ptr<TestDatabase> db_;
    std::filesystem::path dir_;  // the database, the server's files and the player's
    server::testing::GameServer server_;
    std::string adminSaid_;  // what the last admin command printed
    std::string serverUrl_;
    engine::Settings settings_;
    Common* lobby_ = nullptr;
    std::vector<NavigationRequest> asked_;
};

TEST_F(TournamentServerTest, AWholeTournamentDayFromTheFirstRoundToYesterdaysReward) {
    const int me = signIn();
    ASSERT_GE(me, 1);
    // Another player who scores more, with a social picture the server serves, and one whose
    // social id would name a file outside the picture cache.
    const int rival = signIn("rival-device-0001");
    const int stranger = signIn("stranger-device-01");
    ASSERT_GE(rival, 1);
    ASSERT_GE(stranger, 1);
    database()->execute("UPDATE accounts SET social_id = $1, social_pic = $2 WHERE id = $3",
                        {"fb-777", serverUrl_ + "/images/profile/p_9", std::to_string(rival)});
    database()->execute("UPDATE accounts SET social_id = $1, social_pic = $2 WHERE id = $3",
                        {"../../x", serverUrl_ + "/images/profile/p_9", std::to_string(stranger)});

    // The first opening of the day: four rounds to play, nothing scored, no reward waiting.
    TournamentLayer* layer = openPopup();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(find("dialog"), nullptr) << server_.log();
    EXPECT_EQ(text("rounds_left"), "Rounds Left : 4");
    EXPECT_EQ(text("current_score"), "0");
    EXPECT_EQ(text("current_rank"), "-");
    EXPECT_EQ(find("tournament_reward"), nullptr);
    EXPECT_TRUE(std::regex_match(text("countdown"), std::regex(R"(\d{1,2}:\d\d:\d\d)")))
        << text("countdown");
    EXPECT_GT(layer->getRemainingSeconds(), 0);
    ASSERT_TRUE(tester_.tap("score_plus"));
    EXPECT_EQ(pageCount(), 1u);
    EXPECT_EQ(page(0), (std::vector<std::string>{"-", "-", "-", "-", "0"}));
    ASSERT_TRUE(tester_.tap("scores_close"));
    ASSERT_TRUE(tester_.tap("play_button"));
    EXPECT_TRUE(askedFor(Destination::CardSelect, 10000));
    EXPECT_EQ(StaticVars::s_gameMode, kModeTournament);

    // Four rounds, each scored by its coins and shown over the round.
    const int coins[4][2] = {{40, 180}, {60, 240}, {0, 150}, {30, 90}};
    std::vector<std::string> scores;
    int total = 0;
    for (int round = 0; round < 4; ++round) {
        engine::RefPtr<ResponsePacket> finish = playRound(coins[round][0], coins[round][1]);
        ASSERT_TRUE(finish) << "round " << round + 1;
        ASSERT_TRUE(finish->round_packet) << "round " << round + 1;
        const int score = coins[round][0] + coins[round][1];
        total += score;
        scores.push_back(std::to_string(score));
        EXPECT_EQ(finish->round_packet->round_count, round + 1);
        EXPECT_EQ(finish->round_packet->total_score, total);

        engine::Scene* scene = engine::Scene::create();
        Common* roundScreen = Common::create();
        scene->addChild(roundScreen);
        tester_.run(scene);
        tester_.frame();
        asked_.clear();
        ASSERT_NE(Navigation::showTournamentResult(roundScreen, TournamentResultLayer::kZOrder,
                                                   finish->round_packet),
                  nullptr);
        tester_.advance(0.5);
        for (int row = 1; row <= 4; ++row)
            EXPECT_EQ(text("result_row_" + std::to_string(row)),
                      row <= round + 1 ? scores[static_cast<std::size_t>(row - 1)]
                                       : "PLAY ROUND " + std::to_string(row))
                << "after round " << round + 1 << ", row " << row;
        EXPECT_EQ(text("result_total"), std::to_string(total));
        StaticVars::s_gameMode = kModeNormal;
        ASSERT_TRUE(tester_.tap("continue_button"));
        EXPECT_TRUE(askedFor(Destination::Lobby));
        EXPECT_EQ(StaticVars::s_gameMode, kModeTournament);
    }
    EXPECT_EQ(total, 790);

    // The rival does better; the stranger plays once.
    playRoundAs(rival, 300);
    playRoundAs(rival, 320);
    playRoundAs(rival, 310);
    playRoundAs(stranger, 50);

    // Back in the lobby in tournament mode: RE-PLAY, the set's scores, second place.
    layer = openPopup();
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(find("replay_button"), nullptr);
    EXPECT_EQ(find("play_button"), nullptr);
    EXPECT_EQ(text("current_score"), "790");
    EXPECT_EQ(text("current_rank"), "2");
    ASSERT_TRUE(tester_.tap("score_plus"));
    EXPECT_EQ(page(0), (std::vector<std::string>{"220", "300", "150", "120", "790"}));
    ASSERT_TRUE(tester_.tap("scores_close"));

    // The ranking: the player's own box, then everyone in order with the rival's picture
    // fetched into the cache and nothing written for the stranger's id.
    ASSERT_TRUE(tester_.tap("view_last_result"));
    ASSERT_TRUE(runUntil([&] { return find("my_rank_box") && !layer->isIndicatorShown(); }));
    Node* own = find("my_rank_box");
    EXPECT_EQ(text("score", own), "790");
    EXPECT_NE(find("trophy", own), nullptr) << "second place";
    auto* list = tester_.find<engine::ListView>("ranking_list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItems().size(), 3u);
    EXPECT_EQ(text("score", list->getItem(0)), "930");
    EXPECT_EQ(text("score", list->getItem(1)), "790");
    EXPECT_NE(find("trophy", list->getItem(2)), nullptr);
    EXPECT_EQ(text("score", list->getItem(2)), "50");
    const std::filesystem::path cache = dir_ / "player" / "images" / "profile";
    ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(cache / "fb-777"); }));
    EXPECT_EQ(readFile(cache / "fb-777"), readFile(dir_ / "images" / "profile" / "p_9"));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_))
        EXPECT_NE(entry.path().filename(), "x") << entry.path();
    // Built again, the ranking shows the cached picture.
    ASSERT_TRUE(tester_.tap("ranking_close"));
    tester_.advance(1.1);
    ASSERT_TRUE(tester_.tap("view_last_result"));
    ASSERT_TRUE(runUntil([&] { return find("ranking_list") && !layer->isIndicatorShown(); }));
    auto* picture = tester_.find<engine::Sprite>(
        "picture", tester_.find<engine::ListView>("ranking_list")->getItem(0));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->getContentSize(), engine::Size(50, 50));
    ASSERT_TRUE(tester_.tap("ranking_close"));
    tester_.advance(1.1);

    // RE-PLAY through the desktop store: the server adds a set and PLAY comes back.
    ASSERT_TRUE(tester_.tap("replay_button"));
    ASSERT_TRUE(runUntil([&] { return find("play_button") && !layer->isIndicatorShown(); }))
        << server_.log();
    tester_.advance(1.0);
    EXPECT_EQ(text("rounds_left"), "Rounds Left : 4");
    EXPECT_EQ(find("replay_button"), nullptr);

    // A round of the new set that scores less: the best set still counts.
    engine::RefPtr<ResponsePacket> fifth = playRound(20, 100);
    ASSERT_TRUE(fifth && fifth->round_packet);
    EXPECT_EQ(fifth->round_packet->round_count, 1);
    EXPECT_EQ(fifth->round_packet->round_score, (std::vector<int>{120}));
    layer = openPopup();
    EXPECT_EQ(text("rounds_left"), "Rounds Left : 3");
    EXPECT_EQ(text("current_score"), "790");
    ASSERT_TRUE(tester_.tap("score_plus"));
    ASSERT_EQ(pageCount(), 2u);
    EXPECT_EQ(page(0), (std::vector<std::string>{"220", "300", "150", "120", "790"}));
    EXPECT_EQ(page(1), (std::vector<std::string>{"120", "-", "-", "-", "120"}));
    EXPECT_EQ(tester_.find<engine::PageView>("score_pages")->getCurrentPageIndex(), 1u);
    ASSERT_TRUE(tester_.tap("scores_close"));

    // Midnight and the grace after it on the server's clock: a new day, yesterday ranked.
    const int rest = layer->getRemainingSeconds();
    ASSERT_EQ(admin({"clock", "advance", std::to_string(rest + kGrace + 5)}), 0)
        << server_.adminErrors();
    layer = openPopup();
    ASSERT_NE(layer, nullptr);
    EXPECT_GT(layer->getRemainingSeconds(), 86400 - kGrace - 60);
    EXPECT_EQ(text("rounds_left"), "Rounds Left : 4");
    EXPECT_EQ(text("current_score"), "0");
    EXPECT_EQ(text("current_rank"), "-");
    EXPECT_EQ(text("podium_coins_1"), "5,000") << "the rival won";
    EXPECT_EQ(text("podium_coins_2"), "3,000");
    EXPECT_EQ(text("podium_chips_2"), "60");
    EXPECT_EQ(text("podium_coins_3"), "2,000");

    // Yesterday's second place waits: 3,000 coins, 60 chips and 6 power items.
    ASSERT_NE(find("tournament_reward"), nullptr);
    EXPECT_EQ(text("reward_rank"), "2");
    EXPECT_EQ(text("reward_coins"), "3,000");
    EXPECT_EQ(text("reward_chips"), "60");
    EXPECT_EQ(text("reward_items"), "6");
    const UserPacket before = *UserData::getInstance()->getUserPacket();
    tester_.advance(0.6);
    ASSERT_TRUE(tester_.tap("collect_button"));
    ASSERT_TRUE(runUntil([&] { return !find("tournament_reward"); })) << server_.log();
    EXPECT_EQ(find("dialog"), nullptr);
    const UserPacket& after = *UserData::getInstance()->getUserPacket();
    EXPECT_EQ(after.coins, before.coins + 3000);
    EXPECT_EQ(after.chips, before.chips + 60);
    const int itemsBefore = before.item_coins + before.item_chips + before.item_single +
                            before.item_double + before.item_instant + before.item_chest;
    EXPECT_EQ(UserData::getInstance()->getPowerCount(), itemsBefore + 6);

    // Collected once: the next opening has no reward view, and the books balance.
    layer = openPopup();
    EXPECT_EQ(find("tournament_reward"), nullptr);
    EXPECT_EQ(admin({"audit"}), 0) << adminSaid_;
}

}  // namespace
