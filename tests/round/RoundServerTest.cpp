// Whole rounds against the real server: a guest signs in and a round opens on the server; a
// seeded round is played by taps on the headless backend to its end, through the summary, the
// chests (one holding a collection piece, granted through the collection detail) and the level-up,
// and reported through the real HTTP client. The balances the server then reports are the
// balances before the round plus what the round booked, whatever the seed. An early leave
// reports its reduced payload once; a result the server refuses, or cannot hear, discards the
// round and restarts at the loading scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/base/Random.h"
#include "engine/scene/NodeSearch.h"
#include "engine/service/HttpClient.h"
#include "game/account/UserData.h"
#include "game/lobby/RewardLayer.h"
#include "game/meta/CollectionDetailLayer.h"
#include "game/net/RequestEnvelope.h"
#include "game/round/AutoPlayManager.h"
#include "game/round/RoundBot.h"
#include "game/round/RoundRules.h"
#include "game/round/test/RoundTestSupport.h"
#include "tests/server/GameServer.h"

namespace {

// Chance as the player meets it, except that the next draw is 0: the first chest opened holds
// the collection piece (its draw is below the piece chance), and the draws after it are the
// round's own.
class PieceInTheFirstChest : public engine::Random {
public:
    explicit PieceInTheFirstChest(std::shared_ptr<engine::Random> round)
        : round_(std::move(round)) {}
    uint32_t next32() override { return drawn_++ == 0 ? 0 : round_->next32(); }
    uint32_t deviceSeed() override { return round_->deviceSeed(); }

private:
    std::shared_ptr<engine::Random> round_;
    int drawn_ = 0;
};

std::vector<long> fields(const std::string& payload) {
    std::vector<long> values;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = payload.find("::", from);
        values.push_back(std::strtol(payload.substr(from, to - from).c_str(), nullptr, 10));
        if (to == std::string::npos) break;
        from = to + 2;
    }
    return values;
}

// The balances a report changes.
struct Balances {
    long exp = 0, coins = 0, chips = 0, keys = 0;
    long items[6] = {};  // Coins, Bingo Chip, Single, Double, Instant, Treasure Chest
    int level = 0;

    static Balances of(const UserPacket& u) {
        Balances b;
        b.exp = u.exp;
        b.coins = u.coins;
        b.chips = u.chips;
        b.keys = u.keys;
        const int items[6] = {u.item_coins,  u.item_chips,   u.item_single,
                              u.item_double, u.item_instant, u.item_chest};
        for (int i = 0; i < 6; ++i) b.items[i] = items[i];
        b.level = u.level;
        return b;
    }
    // These balances after a report of `payload`, with the server's level rule (level L needs
    // 50 L (L + 1) experience to go on).
    Balances after(const std::string& payload) const {
        const std::vector<long> f = fields(payload);
        Balances b = *this;
        if (f.size() != 12) return b;
        b.exp += f[1];
        b.coins += f[2];
        b.chips += f[3] + f[11];
        b.keys += f[4];
        for (int i = 0; i < 6; ++i) b.items[i] += f[5 + i];
        while (b.exp >= 50L * b.level * (b.level + 1)) ++b.level;
        return b;
    }
    bool operator==(const Balances& o) const {
        for (int i = 0; i < 6; ++i)
            if (items[i] != o.items[i]) return false;
        return exp == o.exp && coins == o.coins && chips == o.chips && keys == o.keys &&
               level == o.level;
    }
};

std::ostream& operator<<(std::ostream& out, const Balances& b) {
    out << "level " << b.level << ", exp " << b.exp << ", coins " << b.coins << ", chips "
        << b.chips << ", keys " << b.keys << ", items";
    for (long item : b.items) out << ' ' << item;
    return out;
}

class RoundServerTest : public roundtest::RoundTest {
protected:
    void SetUp() override {
        RoundTest::SetUp();
        // Every card of the crowd may win, so that the pool keeps a bingo for the player's cards
        // whatever the seed; a new account is one experience point short of level 2, so that any
        // round that pays experience levels it up.
        server.prepare(folder.path() + "server/",
                       {{"economy.percent", "100"}, {"economy.start_exp", "99"}});
        server.runFramesWith([this] { tester.frame(); });
        ASSERT_NO_FATAL_FAILURE(server.start());
        engine::HttpClient::setInstance(nullptr);  // the real client from here on
        http = nullptr;
        RewardLayer::installNavigation();
        CollectionDetailLayer::installNavigation();
    }
    void TearDown() override {
        Navigation::screens() = {};
        RequestEnvelope::setBaseUrl("");
        RoundTest::TearDown();  // shuts the client down before the server goes
        server.stop();
    }

    // Frames run, real time passing for the transfers, until `done`; at most 10 s.
    template <typename Done>
    bool runUntil(Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            tester.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // An enveloped request outside any screen; an accepted answer refreshes the player.
    ServerAnswer ask(const char* path, const char* key, const std::string& payload) {
        ServerAnswer answer = server.ask(path, key, payload);
        if (answer.accepted()) UserData::getInstance()->refreshWithResponsePacket(answer.packet());
        return answer;
    }
    void signIn() {
        const ServerAnswer answer = server.signIn("round player " + std::to_string(getpid()));
        ASSERT_TRUE(answer.accepted());
        UserData::getInstance()->signIn(answer.packet());
        ASSERT_GE(userId(), 1);
    }
    // What card selection asks before a round: the server opens it.
    void openRound(int roomCode, int cards) {
        const ServerAnswer answer =
            ask("/user_new/getGameInfo", "?playInfo=",
                RequestEnvelope::makePayload(
                    {userId(), cards, roomCode / 10000, roomCode % 10000, "1.33.1.2"}));
        ASSERT_TRUE(answer.accepted()) << answer.message();
    }
    static int userId() {
        const auto& user = UserData::getInstance()->getUserPacket();
        return user ? user->user_id : 0;
    }
    static Balances balances() { return Balances::of(*UserData::getInstance()->getUserPacket()); }
    // The balances as the server keeps them: a second sign-in of the same device.
    Balances storedBalances() {
        signIn();
        return balances();
    }
    int reportsLogged() const {
        std::istringstream log(server.log());
        int n = 0;
        for (std::string line; std::getline(log, line);)
            if (line.find("/finishGame ") != std::string::npos) ++n;
        return n;
    }

    // A seeded round played by taps until it is over.
    GameScene* playRound(int roomCode, int cards, uint64_t seed, double seconds = 600) {
        engine::Random::set(std::make_shared<engine::SeededRandom>(seed));
        GameScene* round = startRound(kModeNormal, roomCode, cards);
        bot = std::make_unique<RoundBot>(round, &tester.backend());
        play(round, seconds);
        return round;
    }
    void play(GameScene* round, double seconds) {
        const double until = tester.clock().monotonicSeconds() + seconds;
        while (tester.clock().monotonicSeconds() < until && !round->isRoundOver()) {
            tester.frame();
            bot->step(tester.clock().monotonicSeconds());
        }
    }
    // The collection detail the chest popup opened for a piece, if any.
    CollectionDetailLayer* detailOf(engine::Node* chests) {
        if (!chests) return nullptr;
        for (engine::Node* child : chests->getChildren())
            if (auto* detail = dynamic_cast<CollectionDetailLayer*>(child)) return detail;
        return nullptr;
    }
    bool tapWhenShown(const std::string& name, engine::Node* root = nullptr) {
        if (!runUntil([&] { return tester.isShown(tester.findByName(name, root)); })) return false;
        tester.advance(0.5);  // its pop-in is over
        return tester.tap(tester.findByName(name, root));
    }

    server::testing::GameServer server;
    std::unique_ptr<RoundBot> bot;
};

// The same round's end with the draws of several seeds: what it checks holds for every one.
class RoundServerSeedTest : public RoundServerTest,
                            public ::testing::WithParamInterface<uint64_t> {};

TEST_P(RoundServerSeedTest, ARoundWithChestsAPieceAndALevelUpEndsWithTheBalancesItBooked) {
    signIn();
    openRound(0, 4);
    const Balances before = balances();
    ASSERT_EQ(before.level, 1);
    ASSERT_EQ(before.keys, 20);

    GameScene* round = playRound(0, 4, GetParam());
    ASSERT_TRUE(round->isRoundOver());
    int bingos = 0;
    for (const auto& card : round->getCards())
        if (card->didBingo()) ++bingos;
    ASSERT_GT(bingos, 0);

    // The summary, then the chests: at least one, and no more than the keys open.
    tester.advance(2.45);
    ASSERT_TRUE(tapWhenShown("continue_button", tester.findByName("summary_layer")));
    auto* chests = dynamic_cast<RewardLayer*>(tester.findByName("reward_layer"));
    ASSERT_NE(chests, nullptr);
    const int chestCount = UserData::getInstance()->getRewardData(RewardDataType::Chests);
    EXPECT_GE(chestCount, 1);
    ASSERT_LE(chestCount, before.keys);
    ASSERT_TRUE(runUntil([&] { return tester.isShown(tester.findByName("open_all")); }));
    tester.advance(0.5);  // its pop-in is over
    engine::Random::set(std::make_shared<PieceInTheFirstChest>(engine::Random::set(nullptr)));
    ASSERT_TRUE(tester.tap(tester.findByName("open_all")));
    EXPECT_EQ(chests->getOpenedChests(), chestCount);
    ASSERT_TRUE(chests->hasCollectionPiece());

    // The piece: the detail grants it on the server, then lets the player close it.
    tester.advance(chestCount * 0.2 + 1.7);
    CollectionDetailLayer* detail = detailOf(chests);
    ASSERT_NE(detail, nullptr) << tester.dumpTree();
    const int piece = detail->getGrantedPiece();
    ASSERT_GE(piece, 0);
    ASSERT_TRUE(tapWhenShown("close_button", detail)) << server.log();
    EXPECT_TRUE(UserData::getInstance()->getCollection(0).at(static_cast<std::size_t>(piece)));

    // CONTINUE, the level-up, and the report.
    ASSERT_TRUE(tapWhenShown("continue_button", chests));
    engine::Node* levelup = tester.findByName("levelup_layer");
    ASSERT_NE(levelup, nullptr);
    EXPECT_FALSE(round->isResultSent());
    ASSERT_TRUE(tapWhenShown("continue_button", levelup));
    ASSERT_TRUE(round->isResultSent());
    const std::string payload = finishPayload(userId(), *UserData::getInstance());
    const Balances booked = before.after(payload);
    EXPECT_GE(booked.level, 2) << payload;

    ASSERT_TRUE(runUntil([&] { return !asked(Destination::CardSelect).empty(); })) << server.log();
    EXPECT_EQ(asked(Destination::CardSelect)[0].roomCode, 0);
    EXPECT_EQ(balances(), booked) << payload;
    EXPECT_EQ(store().getIntegerForKey("playcount"), 1);
    EXPECT_EQ(reward(RewardDataType::Exp), 0);
    EXPECT_EQ(storedBalances(), booked);
    EXPECT_TRUE(UserData::getInstance()->getCollection(0).at(static_cast<std::size_t>(piece)));
    EXPECT_EQ(reportsLogged(), 1);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RoundServerSeedTest, ::testing::Values(1, 2, 24, 1009));

TEST_F(RoundServerTest, AnEarlyLeaveReportsItsReducedPayloadOnce) {
    signIn();
    openRound(0, 2);
    const Balances before = balances();

    GameScene* round = playRound(0, 2, 5, 15);
    ASSERT_FALSE(round->isRoundOver());
    ASSERT_GT(reward(RewardDataType::Exp), 0) << "the round had won something";
    ASSERT_TRUE(tester.tap("lobby_button"));
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap(tester.findByText("Lobby")));
    ASSERT_TRUE(round->isResultSent());
    const std::string payload = leavePayload(userId(), *UserData::getInstance());
    EXPECT_EQ(payload, std::to_string(userId()) + "::0::0::0::0::0::0::0::0::0::0::-2");
    // The crowd's bingos still on their way take the rest of the pool meanwhile.
    while (round->getBingosLeft() > 0) round->autoPlayCallback();

    ASSERT_TRUE(runUntil([&] { return !asked(Destination::CardSelect).empty(); })) << server.log();
    tester.advance(10);
    EXPECT_TRUE(asked(Destination::Reward).empty());
    EXPECT_EQ(reportsLogged(), 1);
    Balances left = before;
    left.chips -= 2;  // the cards stay paid; everything the round won is forfeited
    EXPECT_EQ(balances(), left);
    EXPECT_EQ(storedBalances(), left);
}

TEST_F(RoundServerTest, AResultTheServerRefusesOrCannotHearDiscardsTheRound) {
    signIn();
    const Balances before = balances();
    for (bool serverDown : {false, true}) {
        SCOPED_TRACE(serverDown ? "the server is down" : "no round is open on the server");
        navigation.clear();
        GameScene* round = playRound(0, 1, 7, 30);
        if (serverDown) server.stop();
        round->finishGame();
        tester.advance(2.45);
        if (engine::Node* summary = tester.findByName("summary_layer")) {
            ASSERT_TRUE(tapWhenShown("continue_button", summary));
        }
        ASSERT_TRUE(tapWhenShown("open_all"));
        tester.advance(3);
        engine::Node* chests = tester.findByName("reward_layer");
        if (CollectionDetailLayer* detail = detailOf(chests)) {
            ASSERT_TRUE(tapWhenShown("close_button", detail));
        }
        ASSERT_TRUE(tapWhenShown("continue_button", chests));
        if (engine::Node* levelup = tester.findByName("levelup_layer")) {
            ASSERT_TRUE(tapWhenShown("continue_button", levelup));
        }
        ASSERT_TRUE(round->isResultSent());

        ASSERT_TRUE(runUntil([&] { return tester.findByText("Connection Error!") != nullptr; }));
        EXPECT_FALSE(round->isIndicatorShown());
        EXPECT_NE(reward(RewardDataType::CardChips), 0);
        ASSERT_TRUE(tester.tap("dialog_button"));
        EXPECT_EQ(reward(RewardDataType::CardChips), 0) << "the round is discarded";
        EXPECT_EQ(reward(RewardDataType::Exp), 0);
        EXPECT_EQ(asked(Destination::LoadingScene).size(), 1u);
        EXPECT_TRUE(asked(Destination::CardSelect).empty());
        EXPECT_EQ(store().getIntegerForKey("playcount"), 0);
        if (!serverDown) {
            EXPECT_EQ(storedBalances(), before) << "the server changed nothing";
            EXPECT_EQ(reportsLogged(), 1);
        }
    }
}

}  // namespace
