// The collection detail against the real server: after a guest sign-in and the start of a round,
// the detail in grant mode reports its piece through the envelope and the real HTTP client on
// the path of its collection's kind; the server stores it, the answer's tables reach the player
// state, and a second grant in the same round is refused without changing anything.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/service/HttpClient.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/Common.h"
#include "game/meta/CollectionDetailLayer.h"
#include "game/net/RequestEnvelope.h"
#include "game/testing/ScreenTest.h"
#include "server/storage/Connection.h"
#include "tests/server/GameServer.h"

namespace {

class CollectionServerTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        server.prepare(folder.path() + "server/");
        server.runFramesWith([this] { tester.frame(); });
        ASSERT_NO_FATAL_FAILURE(server.start());
        engine::HttpClient::setInstance(nullptr);  // the real client from here on
        http = nullptr;
        CollectionDetailLayer::installNavigation();
        screen = show(Common::create());
    }
    void TearDown() override {
        Navigation::screens().collectionDetail = nullptr;
        RequestEnvelope::setBaseUrl("");
        ScreenTest::TearDown();  // shuts the client down before the server goes
        server.stop();
    }

    // Frames run (real time passes for the transfer) until `done`, at most 10 s.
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

    // An enveloped request as the screens send it; the accepted answer refreshes the player.
    ServerAnswer ask(const char* path, const char* key, const std::string& payload) {
        ServerAnswer answer;
        bool done = false;
        screen->sendRequest(
            path, key, payload, [&](engine::HttpClient*, engine::HttpResponse* response) {
                answer = ServerAnswer::accept(response);
                if (answer.accepted())
                    UserData::getInstance()->refreshWithResponsePacket(answer.packet());
                done = true;
            });
        EXPECT_TRUE(runUntil([&] { return done; })) << server.log();
        return answer;
    }
    void signIn() {
        const ServerAnswer answer = server.signIn("collector " + std::to_string(getpid()));
        ASSERT_TRUE(answer.accepted());
        UserData::getInstance()->signIn(answer.packet());
        ASSERT_GE(userId(), 1);
    }
    void openRound(int roomCode) {
        ServerAnswer answer = ask("/user_new/getGameInfo", "?playInfo=",
                                  RequestEnvelope::makePayload({userId(), 1, roomCode / 10000,
                                                                roomCode % 10000, "1.33.1.2"}));
        ASSERT_TRUE(answer.accepted()) << roomCode << ": " << answer.message();
    }
    int userId() const {
        const auto& user = UserData::getInstance()->getUserPacket();
        return user ? user->user_id : 0;
    }

    // The detail in grant mode, as the chest popup opens it, until its close button is there.
    struct Grant {
        int piece = -1;
        int closed = 0;
    };
    Grant grantThroughTheDetail(int collectionId) {
        Grant grant;
        engine::RefPtr<CollectionDetailLayer> detail =
            dynamic_cast<CollectionDetailLayer*>(Navigation::showCollectionDetail(
                screen, 2000, collectionId, true, [&grant] { ++grant.closed; }));
        EXPECT_NE(detail, nullptr);
        if (!detail) return grant;
        grant.piece = detail->getGrantedPiece();
        EXPECT_TRUE(runUntil([&] { return tester.findByName("close_button", detail.get()); }))
            << server.log();
        EXPECT_FALSE(detail->isIndicatorShown());
        tester.advance(3);  // the jump and any stamp
        EXPECT_TRUE(tester.tap(tester.findByName("close_button", detail.get())));
        EXPECT_EQ(detail->getParent(), nullptr);
        return grant;
    }

    // The pieces the server holds for the player: (collection id, piece) pairs.
    std::vector<std::pair<int, int>> storedPieces() const {
        auto connection = server::openSqlite(server.databaseUrl().substr(7), 1000);
        std::vector<std::pair<int, int>> pieces;
        for (const auto& row : connection->query(
                 "SELECT collection_id, piece FROM collection_pieces WHERE user_id = $1 "
                 "ORDER BY collection_id, piece",
                 {static_cast<int64_t>(userId())}))
            if (row[0] && row[1]) pieces.emplace_back(std::stoi(*row[0]), std::stoi(*row[1]));
        return pieces;
    }

    server::testing::GameServer server;
    Common* screen = nullptr;
};

TEST_F(CollectionServerTest, APieceGrantedInARoundIsStoredAndASecondOneIsRefused) {
    signIn();
    ASSERT_EQ(UserData::getInstance()->getCollectionCount(0), 0);

    // One round of each kind, one piece each, on the path of the collection's kind.
    std::vector<std::pair<int, int>> expected;
    for (int room : {0, 10000, 20001}) {
        SCOPED_TRACE(room);
        openRound(room);
        const Grant grant = grantThroughTheDetail(room);
        ASSERT_GE(grant.piece, 0);
        EXPECT_EQ(grant.closed, 1);
        CollectionFlags owned = UserData::getInstance()->getCollection(room);
        ASSERT_EQ(owned.size(), 16u) << "the answer's table reached the player state";
        EXPECT_TRUE(owned[static_cast<std::size_t>(grant.piece)]);
        EXPECT_EQ(UserData::getInstance()->getCollectionCount(room), 1);
        expected.emplace_back(room, grant.piece);
        EXPECT_EQ(storedPieces(), expected);
    }

    // The special room's round has given its piece: a second grant is refused, nothing changes,
    // and the player still gets the close button.
    const CollectionFlags before = UserData::getInstance()->getCollection(20001);
    const Grant again = grantThroughTheDetail(20001);
    EXPECT_EQ(again.closed, 1);
    EXPECT_EQ(UserData::getInstance()->getCollection(20001), before);
    EXPECT_EQ(storedPieces(), expected);

    // The server's log: each grant on its kind's path, the last one refused as "not now" (3).
    std::vector<std::string> grants;
    std::istringstream log(server.log());
    for (std::string line; std::getline(log, line);)
        if (line.find("CollectionInfo ") != std::string::npos)
            grants.push_back(line.substr(0, line.find("ms ")));
    ASSERT_EQ(grants.size(), 4u) << server.log();
    const char* paths[] = {
        "/user_new/setCollectionInfo 200 0 ", "/tournament/setCollectionInfo 200 0 ",
        "/user_new/setSpecialCollectionInfo 200 0 ", "/user_new/setSpecialCollectionInfo 200 3 "};
    for (std::size_t i = 0; i < grants.size(); ++i)
        EXPECT_NE(grants[i].find(paths[i]), std::string::npos) << grants[i];
}

}  // namespace
