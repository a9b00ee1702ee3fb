// The settings popup against the real server on loopback (SQLite in a temporary folder), with the
// real HTTP client, the desktop host and the program's own start-up: a guest signs in, deletes
// the account from the settings, and the game signs in afresh through the loading scene as a new
// guest on the same device, while the old account is gone from the server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/Application.h"
#include "engine/service/HttpClient.h"
#include "engine/ui/EditBox.h"
#include "game/account/UserData.h"
#include "game/app/AppDelegate.h"
#include "game/app/Navigation.h"
#include "game/common/StaticVars.h"
#include "game/meta/SettingsLayer.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/testing/ScreenTest.h"
#include "host/desktop/DesktopHost.h"
#include "tests/server/GameServer.h"

namespace {

using engine::Node;

class SettingsServerTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        engine::HttpClient::setInstance(nullptr);  // the real client from here on
        http = nullptr;
        engine::Application::setInstance(std::make_unique<engine::RecordingApplication>());
        server.prepare(folder.path() + "server/");
        Navigation::setObserver([this](const NavigationRequest& r) {
            if (r.destination == Destination::Lobby) ++lobbies;
            if (r.destination == Destination::LoadingScene) ++restarts;
        });
        StaticVars::auth_exception.clear();

        host::DesktopHost::Options options;
        options.dataFolder = folder.path() + "host/";
        options.machineId = "0123456789abcdef0123456789abcdef";
        options.user = "player";
        NativeHelper::setHost(std::make_unique<host::DesktopHost>(options, &hostSettings));
        server.start();
    }
    void TearDown() override {
        Navigation::setObserver(nullptr);
        Navigation::screens() = {};
        RequestEnvelope::setBaseUrl("");
        NativeHelper::setHost(nullptr);
        ScreenTest::TearDown();  // shuts the client down before the server goes
        engine::Application::setInstance(nullptr);
        server.stop();
    }

    // The server's own view of a user: its admin command's exit code (0: the user exists).
    int adminShowUser(int userId) { return server.admin({"user", "show", std::to_string(userId)}); }

    // Frames (real time passes for the transfers) until `done`, at most 15 s.
    template <typename Done>
    bool runUntil(Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until || tester.backend().hasEnded())
                return false;
            tester.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool shows(const std::string& name) {
        engine::Node* node = tester.findByName(name);
        return node && tester.isShown(node);
    }
    // Through the loading scene's guest button into the lobby.
    void signInAsGuest() {
        const int before = lobbies;
        ASSERT_TRUE(runUntil([&] { return shows("guest_login"); })) << tester.dumpTree() << log();
        ASSERT_TRUE(tester.tap("guest_login"));
        ASSERT_TRUE(runUntil([&] { return lobbies > before; })) << tester.dumpTree() << log();
        // The lobby replaces the loading scene (and whatever was put on it) at the next frame.
        ASSERT_TRUE(runUntil([&] { return shows("lobby"); })) << tester.dumpTree();
    }
    std::string log() { return server.log(); }

    server::testing::GameServer server;
    AppDelegate app;
    engine::Settings hostSettings;
    int lobbies = 0;
    int restarts = 0;
};

TEST_F(SettingsServerTest, ADeletedAccountIsGoneAndTheDeviceSignsInAfreshAsANewGuest) {
    ASSERT_TRUE(tester.launch(app));
    signInAsGuest();
    const auto first = UserData::getInstance()->getUserPacket();
    ASSERT_NE(first, nullptr);
    ASSERT_GE(first->user_id, 1);
    ASSERT_EQ(first->user_code.size(), 8u);
    ASSERT_EQ(adminShowUser(first->user_id), 0);

    // The settings over the screen the player is on, as the lobby opens them.
    engine::Node* screen = tester.scene()->getChildren().front();
    Node* popup = Navigation::showSettings(screen, 1000);
    ASSERT_NE(dynamic_cast<SettingsLayer*>(popup), nullptr);
    tester.advance(0.4);
    EXPECT_EQ(tester.findByName("support_id", popup)->getString(),
              "Support ID : " + first->user_code);
    ASSERT_TRUE(tester.tap(tester.findByName("delete_data_button", popup)));
    tester.advance(0.4);
    tester.find<engine::EditBox>("delete_edit", popup)->setText("DeLeTe");
    ASSERT_TRUE(tester.tap(tester.findByName("delete_button", popup)));
    ASSERT_TRUE(runUntil([&] { return tester.findByText("Data Deleted", popup) != nullptr; }))
        << tester.dumpTree(popup) << log();
    EXPECT_NE(adminShowUser(first->user_id), 0) << "the account is gone";

    tester.advance(0.4);
    const int restartsBefore = restarts;
    engine::Scene* before = tester.scene();
    ASSERT_TRUE(tester.tap(tester.findByName("dialog_button", popup)));
    EXPECT_EQ(restarts, restartsBefore + 1);
    ASSERT_TRUE(runUntil([&] { return tester.scene() != before; })) << "a new loading scene";
    signInAsGuest();
    const auto second = UserData::getInstance()->getUserPacket();
    ASSERT_NE(second, nullptr);
    EXPECT_GT(second->user_id, first->user_id) << "a new account";
    EXPECT_NE(second->user_code, first->user_code);
    EXPECT_EQ(second->coins, 5000) << "a new guest's starting balance";
    EXPECT_EQ(adminShowUser(second->user_id), 0);
}

TEST_F(SettingsServerTest, ADeletionWithAnotherDevicesIdIsRefusedAndShowsTheServersMessage) {
    ASSERT_TRUE(tester.launch(app));
    signInAsGuest();
    const auto user = UserData::getInstance()->getUserPacket();
    ASSERT_NE(user, nullptr);
    // The record's support id no longer belongs with this device.
    user->user_code = "ZZZZZZZZ";
    engine::Node* screen = tester.scene()->getChildren().front();
    Node* popup = Navigation::showSettings(screen, 1000);
    ASSERT_NE(popup, nullptr);
    tester.advance(0.4);
    ASSERT_TRUE(tester.tap(tester.findByName("delete_data_button", popup)));
    tester.advance(0.4);
    tester.find<engine::EditBox>("delete_edit", popup)->setText("delete");
    ASSERT_TRUE(tester.tap(tester.findByName("delete_button", popup)));
    ASSERT_TRUE(runUntil([&] { return tester.findByName("delete_failed_text", popup); })) << log();
    const std::string shown = tester.findByName("delete_failed_text", popup)->getString();
    EXPECT_EQ(shown.rfind("Failed to Delete User Data.\n", 0), 0u) << shown;
    EXPECT_GT(shown.size(), std::string("Failed to Delete User Data.\n\nPlease try later.").size())
        << "the server's message stands between the lines: " << shown;
    EXPECT_EQ(adminShowUser(user->user_id), 0) << "nothing deleted";
}

}  // namespace
