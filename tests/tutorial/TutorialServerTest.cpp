// The tutorial round against the real server on loopback (SQLite in a temporary folder), with
// the real HTTP client, the desktop host and the program's own start-up: a new guest takes the
// lobby's tutorial offer and card selection's free card into the tutorial, plays it through, and
// its finish pays 100 coins on the server; the same finish again pays nothing, and the game still
// goes to the lobby.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/Application.h"
#include "engine/service/HttpClient.h"
#include "engine/service/UserDefault.h"
#include "game/account/UserData.h"
#include "game/app/AppDelegate.h"
#include "game/app/Navigation.h"
#include "game/common/StaticVars.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/round/TutorialScene.h"
#include "game/testing/ScreenTest.h"
#include "host/desktop/DesktopHost.h"
#include "tests/server/GameServer.h"

namespace {

class TutorialServerTest : public gametest::ScreenTest {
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
        StaticVars::tutorialState = 0;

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
        StaticVars::tutorialState = 0;
        ScreenTest::TearDown();  // shuts the client down before the server goes
        engine::Application::setInstance(nullptr);
        server.stop();
    }

    // Runs an admin command; its exit code, with what it printed in `out`.
    int admin(const std::vector<std::string>& command, std::string* out = nullptr) {
        return server.admin(command, out);
    }
    // The server's own record of a user ("coins" -> "5100", "new_game" -> "OFF", ...).
    std::map<std::string, std::string> serverRecord(int userId) {
        std::string shown;
        if (admin({"user", "show", std::to_string(userId)}, &shown) != 0) return {};
        return server::testing::GameServer::fields(shown);
    }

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
    TutorialScene* tutorial() { return tester.find<TutorialScene>("tutorial_scene"); }

    // Through the loading scene's guest button to the moment the lobby is asked for.
    void signInAsGuest() {
        const int before = lobbies;
        ASSERT_TRUE(runUntil([&] { return shows("guest_login"); })) << tester.dumpTree() << log();
        ASSERT_TRUE(tester.tap("guest_login"));
        ASSERT_TRUE(runUntil([&] { return lobbies > before; })) << tester.dumpTree() << log();
    }
    // Taps what the script points at until the completion popup's CONTINUE, which it taps too;
    // then waits for the lobby to be asked for.
    void playTheTutorial() {
        TutorialScene* scene = tutorial();
        ASSERT_NE(scene, nullptr);
        tester.advance(0.9);  // the first step and the patterns popup's growth
        const int before = lobbies;
        for (int taps = 0; scene->getStep() <= TutorialScene::kCompletedStep; ++taps) {
            ASSERT_LT(taps, 20) << tester.dumpTree();
            if (engine::Node* next = scene->getAwaitedNode()) {
                ASSERT_TRUE(tester.tap(next)) << "step " << scene->getStep() - 1;
            } else {
                tester.advance(2.0);  // the pause after the bingo
            }
            tester.advance(0.7);
        }
        ASSERT_NE(scene->getAwaitedNode(), nullptr) << "the completion's CONTINUE";
        ASSERT_TRUE(tester.tap(scene->getAwaitedNode()));
        ASSERT_TRUE(runUntil([&] { return lobbies > before; })) << log();
    }
    std::string log() { return server.log(); }

    server::testing::GameServer server;
    AppDelegate app;
    engine::Settings hostSettings;
    int lobbies = 0;
    int restarts = 0;
};

TEST_F(TutorialServerTest, TheLobbysOfferLeadsIntoTheTutorialWhoseFinishPaysAHundredCoinsOnce) {
    ASSERT_TRUE(tester.launch(app));
    signInAsGuest();
    const int startRestarts = restarts;  // the start-up's own loading scene
    const auto user = UserData::getInstance()->getUserPacket();
    ASSERT_NE(user, nullptr);
    const int userId = user->user_id;
    ASSERT_GE(userId, 1);
    ASSERT_EQ(user->coins, 5000);
    EXPECT_FALSE(store().getBoolForKey("didTutorial", true)) << "a first run";
    EXPECT_EQ(serverRecord(userId)["new_game"], "ON");

    // The lobby offers the tutorial; CONTINUE points at the first theme's PLAY, and card
    // selection offers one free card, behind which the program installed the tutorial round.
    ASSERT_TRUE(runUntil([&] { return shows("tutorial_continue"); })) << tester.dumpTree();
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("tutorial_continue"));
    EXPECT_EQ(StaticVars::tutorialState, 1);
    ASSERT_TRUE(runUntil([&] { return shows("tutorial_play"); }));
    ASSERT_TRUE(tester.tap("tutorial_play"));
    ASSERT_TRUE(runUntil([&] { return shows("tutorial_choice"); })) << tester.dumpTree();
    tester.advance(1.0);  // the choice has grown in
    ASSERT_TRUE(tester.tap("tutorial_choice"));
    EXPECT_EQ(StaticVars::tutorialState, 2);
    ASSERT_TRUE(runUntil([&] { return tutorial() != nullptr; })) << tester.dumpTree();
    tester.advance(0.6);  // the fade is over

    playTheTutorial();
    EXPECT_EQ(UserData::getInstance()->getUserPacket()->coins, 5100);
    EXPECT_EQ(StaticVars::tutorialState, 3);
    EXPECT_TRUE(store().getBoolForKey("didTutorial", false));
    EXPECT_EQ(restarts, startRestarts) << "no connection error";
    std::map<std::string, std::string> record = serverRecord(userId);
    EXPECT_EQ(record["coins"], "5100") << log();
    EXPECT_EQ(record["chips"], "50") << "the tutorial's card is free";
    EXPECT_EQ(record["new_game"], "OFF");
    // The lobby again, which offers the tutorial no more.
    ASSERT_TRUE(runUntil([&] { return tester.find<Common>("lobby") != nullptr; }))
        << tester.dumpTree();
    tester.advance(1.0);
    EXPECT_FALSE(shows("tutorial_continue"));

    // The same finish again is refused: nothing is paid, and the game still goes to the lobby.
    Navigation::goToTutorial();
    ASSERT_TRUE(runUntil([&] {
        TutorialScene* scene = tutorial();
        return scene && scene->getStep() <= 1;  // the new one, not the one that ended
    }));
    tester.advance(0.6);
    playTheTutorial();
    EXPECT_EQ(UserData::getInstance()->getUserPacket()->coins, 5100);
    EXPECT_EQ(serverRecord(userId)["coins"], "5100");
    EXPECT_TRUE(store().getBoolForKey("didTutorial", false)) << "kept from the first finish";
    EXPECT_EQ(restarts, startRestarts);
    EXPECT_EQ(admin({"audit"}), 0) << "the books balance";
}

}  // namespace
