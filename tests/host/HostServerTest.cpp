// The host bridge against the real ovantis-server on loopback: the desktop host, NativeHelper,
// the real HTTP client and the player state, as the game runs them. A push-token registration
// changes the device's stored token; a sandbox purchase is credited once, also when its receipt
// arrives again, also when the screen that bought has gone, and a log that never reached the
// server is credited by the next restore.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/service/Application.h"
#include "engine/service/HttpClient.h"
#include "engine/service/HttpResponse.h"
#include "engine/service/Settings.h"
#include "engine/testing/SceneTester.h"
#include "game/account/UserData.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "host/desktop/DesktopHost.h"
#include "server/storage/Connection.h"
#include "server/test/TestDatabase.h"
#include "tests/server/GameServer.h"

namespace {

using server::testing::TestDatabase;

class HostServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Sqlite);
        dir_ = db_->dir();
        server_.prepare(dir_.string() + "/");
        server_.database = db_->url();
        server_.runFramesWith([this] { tester_.frame(); });
        ASSERT_NO_FATAL_FAILURE(server_.start());
        serverUrl_ = RequestEnvelope::baseUrl();
        engine::HttpClient::setInstance(nullptr);  // the real client
        engine::Application::setInstance(std::make_unique<engine::RecordingApplication>());

        host::DesktopHost::Options options;
        options.dataFolder = (dir_ / "player" / "host").string();
        options.machineId = "7d2f0c1e9a8b4c6d";
        options.user = "1000:hatshepsut";
        auto made = std::make_unique<host::DesktopHost>(options, &settings_);
        desktop_ = made.get();
        NativeHelper::setHost(std::move(made));
    }

    void TearDown() override {
        NativeHelper::setHost(nullptr);
        engine::HttpClient::destroyInstance();  // before the server goes
        engine::Application::setInstance(nullptr);
        RequestEnvelope::setBaseUrl("");
        server_.stop();
        tester_.director()->reset();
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

    // A guest sign-in with the desktop host's identifiers, applied to the player state.
    void signIn() {
        const ServerAnswer answer = server_.signIn();
        ASSERT_TRUE(answer.accepted());
        UserData::getInstance()->signIn(answer.packet());
        ASSERT_GE(userId(), 1);
    }
    int userId() const {
        const auto& user = UserData::getInstance()->getUserPacket();
        return user ? user->user_id : 0;
    }
    int coins() const {
        const auto& user = UserData::getInstance()->getUserPacket();
        return user ? user->coins : -1;
    }
    std::unique_ptr<server::Connection> database() const {
        return server::openSqlite(db_->url().substr(7), 1000);
    }
    std::string storedPushToken() const {
        auto rows = database()->query("SELECT push_token FROM devices WHERE device_id = $1",
                                      {NativeHelper::getDeviceID()});
        return rows.size() == 1 && rows[0][0] ? *rows[0][0] : "<no device>";
    }
    int64_t creditedPurchases() const {
        auto rows = database()->query("SELECT COUNT(*) FROM purchases", {});
        return rows.empty() || !rows[0][0] ? -1 : std::stoll(*rows[0][0]);
    }
    // The server's audit of its books: 0 when they balance.
    int audit() { return server_.admin({"audit"}, &auditSaid_); }

    engine::SceneTester tester_;
    std::unique_ptr<TestDatabase> db_;
    std::filesystem::path dir_;  // the database, the server's files and the player's
    server::testing::GameServer server_;
    std::string auditSaid_;
    std::string serverUrl_;
    engine::Settings settings_;
    host::DesktopHost* desktop_ = nullptr;
};

TEST_F(HostServerTest, APushTokenRegistrationStoresTheTokenAndAnEmptyOneClearsIt) {
    signIn();
    EXPECT_EQ(storedPushToken(), "");
    for (bool withToken : {true, false}) {
        bool done = false;
        engine::HttpRequest* request = NativeHelper::sendTokenToServer(
            withToken, [&](engine::HttpClient*, engine::HttpResponse* response) {
                EXPECT_TRUE(ServerAnswer::accept(response).accepted());
                done = true;
            });
        ASSERT_EQ(request->getRequestType(), engine::HttpRequest::Type::POST);
        ASSERT_TRUE(runUntil([&] { return done; })) << server_.log();
        EXPECT_EQ(storedPushToken(), withToken ? NativeHelper::getNotificationToken() : "")
            << "with token: " << withToken;
    }
    EXPECT_EQ(NativeHelper::getNotificationToken().rfind("sbx-push-", 0), 0u);
}

TEST_F(HostServerTest, ASandboxPurchaseIsCreditedOnceWhateverBecomesOfItsAnswer) {
    signIn();
    const int start = coins();
    const std::string product = "com.corvane.ovantis.iap.coins5000";

    // Bought from a screen that waits for the answer.
    int owner = 0;
    struct Answer {
        bool accepted;
        int code;
    };
    std::vector<Answer> answers;
    NativeHelper::purchaseProduct(
        product, userId(),
        [&](engine::HttpClient*, engine::HttpResponse* response, int code) {
            ServerAnswer answer = ServerAnswer::accept(response);
            answers.push_back({answer.accepted(), code});
            if (answer.accepted())
                UserData::getInstance()->refreshWithResponsePacket(answer.packet());
        },
        &owner);
    // The store has made and signed it: it waits in the host's file until the server takes it.
    const auto bought = desktop_->pendingPurchases().load();
    ASSERT_EQ(bought.size(), 1u);
    ASSERT_TRUE(runUntil([&] { return !answers.empty(); })) << server_.log();
    EXPECT_TRUE(answers[0].accepted);
    EXPECT_EQ(answers[0].code, NativeHelper::kPurchaseLogged);
    EXPECT_EQ(coins(), start + 5000);
    EXPECT_EQ(creditedPurchases(), 1);
    EXPECT_TRUE(desktop_->pendingPurchases().load().empty()) << "acknowledged, so not kept";

    // The same receipt again (a restore of a purchase the host still held) credits nothing and
    // answers the current state.
    NativeHelper::onPurchaseProduct(bought[0].data, bought[0].signature, 0);
    ASSERT_TRUE(runUntil([&] { return answers.size() == 2; }));
    EXPECT_TRUE(answers[1].accepted);
    EXPECT_EQ(coins(), start + 5000);
    EXPECT_EQ(creditedPurchases(), 1);
    EXPECT_EQ(server_.log().find(bought[0].signature.substr(0, 24)), std::string::npos)
        << "the server logs no receipt";

    // Bought from a screen that is gone before the answer: the credit still reaches the player.
    NativeHelper::purchaseProduct(
        product, userId(), [&](auto...) { ADD_FAILURE(); }, &owner);
    NativeHelper::clearCallbacks(&owner);
    ASSERT_TRUE(runUntil([&] { return coins() == start + 10000; })) << server_.log();
    EXPECT_EQ(creditedPurchases(), 2);

    // The log of a third purchase never reaches the server; a restore credits it, once.
    RequestEnvelope::setBaseUrl("http://127.0.0.1:1/Ovantis");
    bool failed = false;
    NativeHelper::purchaseProduct(
        product, userId(),
        [&](engine::HttpClient*, engine::HttpResponse* response, int code) {
            EXPECT_EQ(ServerAnswer::accept(response).outcome(), ServerAnswer::Outcome::Failed);
            EXPECT_EQ(code, NativeHelper::kPurchaseLogged);
            failed = true;  // the screen's "Connection Error!" branch
        },
        &owner);
    ASSERT_TRUE(runUntil([&] { return failed; }));
    ASSERT_EQ(desktop_->pendingPurchases().load().size(), 1u);
    RequestEnvelope::setBaseUrl(serverUrl_);
    NativeHelper::clearCallbacks(&owner);
    for (int restore = 0; restore < 2; ++restore) {
        bool restored = false;
        NativeHelper::restoreProduct([&](engine::HttpClient*, engine::HttpResponse* response, int) {
            ServerAnswer answer = ServerAnswer::accept(response);
            EXPECT_TRUE(answer.accepted()) << answer.message();
            if (answer.accepted())
                UserData::getInstance()->refreshWithResponsePacket(answer.packet());
            restored = true;
        });
        if (restore == 0) {
            ASSERT_TRUE(runUntil([&] { return restored; })) << server_.log();
        } else {
            // Nothing is left to restore: no log goes out.
            tester_.frame();
            EXPECT_FALSE(restored);
        }
    }
    EXPECT_EQ(coins(), start + 15000);
    EXPECT_EQ(creditedPurchases(), 3);
    EXPECT_TRUE(desktop_->pendingPurchases().load().empty());

    EXPECT_EQ(audit(), 0) << auditSaid_ << server_.adminErrors();
}

}  // namespace
