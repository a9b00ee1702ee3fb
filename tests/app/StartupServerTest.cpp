// The start-up against the real server on loopback (SQLite in a temporary folder), with the real
// HTTP client and the desktop host: a first launch to the lobby entry as a guest and through the
// sandbox social sign-in, maintenance ending the program, a forced update, and a refused login.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/Director.h"
#include "engine/service/Application.h"
#include "engine/service/HttpClient.h"
#include "engine/service/Settings.h"
#include "engine/ui/Button.h"
#include "game/account/UserData.h"
#include "game/app/AppDelegate.h"
#include "game/app/Navigation.h"
#include "game/common/StaticVars.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/testing/ScreenTest.h"
#include "host/desktop/DesktopHost.h"
#include "tests/server/GameServer.h"

namespace {

// Drives the whole start-up in one process: a server on its own data folder, the app under a
// frame-by-frame tester, and a desktop host between them. A test picks the host, may change the
// server's state with admin commands, then launches and steps frames until a node shows or the
// lobby is requested. Reaching the lobby is seen as a navigation request, caught by an observer
// that raises a flag. Navigation, host, HTTP client and application are process-wide, so set-up
// installs them and tear-down takes them out again before the next test.
class StartupServerTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        engine::HttpClient::setInstance(nullptr);  // the real client from here on
        http = nullptr;
        auto recording = std::make_unique<engine::RecordingApplication>();
        // The raw pointer is taken before the move, since afterwards the unique_ptr is empty and
        // the tests still need to read the recorded URLs.
        application = recording.get();
        engine::Application::setInstance(std::move(recording));
        server.prepare(folder.path() + "server/");
        Navigation::setObserver([this](const NavigationRequest& r) {
            if (r.destination == Destination::Lobby) lobby = true;
        });
        // This is static state, so a value set in one test would otherwise be carried into the
        // next.
        StaticVars::auth_exception.clear();
    }
    void TearDown() override {
        // The observer captures this fixture, so it has to go before the fixture is destroyed.
        Navigation::setObserver(nullptr);
        Navigation::screens() = {};
        RequestEnvelope::setBaseUrl("");
        NativeHelper::setHost(nullptr);
        ScreenTest::TearDown();  // shuts the client down before the server goes
        engine::Application::setInstance(nullptr);
        server.stop();
    }

    void admin(const std::vector<std::string>& command) {
        ASSERT_EQ(server.admin(command), 0) << server.adminErrors();
    }
    // The desktop host as the program makes it, its files in the test's folder.
    void useDesktopHost(const std::string& socialSecret = "") {
        // With the default empty argument the setting stays unset, and the host signs with
        // whatever it uses then; only the refused-login test passes a value.
        if (!socialSecret.empty()) hostSettings.set("host.social_secret", socialSecret);
        host::DesktopHost::Options options;
        options.dataFolder = folder.path() + "host/";
        options.machineId = "0123456789abcdef0123456789abcdef";
        options.user = "player";
        NativeHelper::setHost(std::make_unique<host::DesktopHost>(options, &hostSettings));
    }
    // The server comes up first because the app starts its requests as it launches. Host and admin
    // set-up belong before this call.
    void launch() {
        server.start();
        ASSERT_TRUE(tester.launch(app));
    }
    // Frames (real time passes for the transfers) until `done`, at most 15 s.
    template <typename Done>
    bool runUntil(Done done) {
        // The condition is tested before the clock and before any frame, so one that already holds
        // returns true without drawing a frame. A program that has ended returns false at once
        // instead of waiting out the 15 s.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until || tester.backend().hasEnded())
                return false;
            tester.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // False covers both a node that is missing and one that exists but is not shown.
    bool shows(const std::string& name) {
        engine::Node* node = tester.findByName(name);
        return node && tester.isShown(node);
    }
    std::string text(const std::string& name) {
        engine::Node* node = tester.findByName(name);
        // The marker keeps a missing node distinct from one whose text is empty.
        return node ? node->getString() : "<none>";
    }
    std::string log() { return server.log(); }

    server::testing::GameServer server;
    AppDelegate app;
    engine::Settings hostSettings;
    // Borrowed: the installed instance owns it, so it is valid only until TearDown replaces that
    // instance.
    engine::RecordingApplication* application = nullptr;
    // Nothing lowers this flag by itself; a test waiting for a second arrival must reset it first.
    bool lobby = false;
};

TEST_F(StartupServerTest, AFirstLaunchSignsInAsAGuestAndReachesTheLobbyEntry) {
    useDesktopHost();
    launch();
    ASSERT_TRUE(runUntil([&] { return shows("guest_login"); })) << tester.dumpTree() << log();
    EXPECT_TRUE(shows("facebook_login"));
    ASSERT_TRUE(tester.tap("guest_login"));
    ASSERT_TRUE(runUntil([&] { return lobby; })) << tester.dumpTree() << log();
    const auto& user = UserData::getInstance()->getUserPacket();
    ASSERT_NE(user, nullptr);
    EXPECT_GE(user->user_id, 1);
    EXPECT_EQ(user->coins, 5000);
    EXPECT_NE(user->auth_type, "FB");
    EXPECT_EQ(store().getIntegerForKey("playcount"), 1);
    EXPECT_NE(log().find("/user_new/loginUser"), std::string::npos);
}

TEST_F(StartupServerTest, TheSandboxSocialSignInSignsInAndIsSilentOnTheNextStart) {
    useDesktopHost();
    launch();
    ASSERT_TRUE(runUntil([&] { return shows("facebook_login"); })) << log();
    ASSERT_TRUE(tester.tap("facebook_login"));
    ASSERT_TRUE(runUntil([&] { return lobby; })) << tester.dumpTree() << log();
    const auto user = UserData::getInstance()->getUserPacket();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->auth_type, "FB");
    EXPECT_EQ(user->facebook_name, "Sandbox Player");
    // Copied out as a number, so the comparison after the restart does not depend on which packet
    // the player state holds by then.
    const int socialUser = user->user_id;

    // A restart: the host holds the token, so no button is offered and the same player returns.
    lobby = false;
    // Only the loading scene starts over; the server, the host and its stored files stay as the
    // first sign-in left them.
    Navigation::goToLoadingScene();
    ASSERT_TRUE(runUntil([&] { return lobby; })) << log();
    EXPECT_EQ(tester.findByName("facebook_login"), nullptr);
    EXPECT_EQ(UserData::getInstance()->getUserPacket()->user_id, socialUser);
}

TEST_F(StartupServerTest, MaintenanceShowsTheNoticeAndItsButtonEndsTheProgram) {
    useDesktopHost();
    // Set before the launch, so the start-up meets maintenance on its first contact and never
    // offers a sign-in.
    admin({"maintenance", "on", "Back at noon."});
    launch();
    ASSERT_TRUE(runUntil([&] { return shows("dialog"); })) << log();
    EXPECT_EQ(text("dialog_title"), "Down for Maintenance");
    EXPECT_EQ(text("dialog_message"), "Back at noon.");
    EXPECT_FALSE(shows("guest_login"));
    ASSERT_TRUE(tester.tap("dialog_button"));
    tester.frame();
    EXPECT_TRUE(tester.backend().hasEnded());
    EXPECT_FALSE(lobby);
}

TEST_F(StartupServerTest, AForcedUpdateOpensTheStoreAndEndsTheProgram) {
    useDesktopHost();
    admin({"version", "1.34.0", "https://store.example/ovantis", "force"});
    launch();
    ASSERT_TRUE(runUntil([&] { return shows("dialog_ok"); })) << log();
    EXPECT_EQ(text("dialog_title"), "UPDATE");
    ASSERT_TRUE(tester.tap("dialog_ok"));
    // The URL is already recorded when the tap returns, while the program's end is checked only
    // after one more frame.
    EXPECT_EQ(application->getOpenedUrls(),
              std::vector<std::string>{"https://store.example/ovantis"});
    tester.frame();
    EXPECT_TRUE(tester.backend().hasEnded());
}

TEST_F(StartupServerTest, ARefusedLoginShowsTheConnectionAlertAndRestarts) {
    // A secret that differs from the server's lets the host complete its own sign-in step, so the
    // refusal comes from the server's login.
    useDesktopHost("NotTheServersSecret");
    launch();
    ASSERT_TRUE(runUntil([&] { return shows("facebook_login"); })) << log();
    ASSERT_TRUE(tester.tap("facebook_login"));
    ASSERT_TRUE(runUntil([&] { return shows("dialog"); })) << log();
    EXPECT_EQ(text("dialog_title"), "Connection Error!");
    EXPECT_FALSE(lobby);
    ASSERT_TRUE(tester.tap("dialog_button"));
    // The button showing again also proves that the refused sign-in was not kept for a silent one,
    // unlike the restart after an accepted login.
    ASSERT_TRUE(runUntil([&] { return shows("facebook_login"); })) << "a fresh loading scene";
}

}  // namespace
