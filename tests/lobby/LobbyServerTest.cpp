// The lobby and card selection against the real server on loopback (SQLite in a temporary
// folder), with the real HTTP client, the desktop host and every screen the program installs: a
// guest signs in and goes from the lobby through card selection into a round of a themed room,
// of the Frozen Pyramid and of Loving Chocolate, played by taps to its end, and back through card
// selection to the lobby. At every screen the balances the status panel shows are the ones the
// server keeps (read with its admin command), and its books balance at the end. A room the
// server refuses to open charges nothing and lets the player leave at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Random.h"
#include "engine/scene/NodeSearch.h"
#include "engine/service/Application.h"
#include "engine/service/HttpClient.h"
#include "engine/service/Settings.h"
#include "game/account/UserData.h"
#include "game/app/AppDelegate.h"
#include "game/app/Navigation.h"
#include "game/card/CardObject.h"
#include "game/common/StaticVars.h"
#include "game/common/TextUtils.h"
#include "game/lobby/CardSelectScene.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/round/GameScene.h"
#include "game/round/RoundBot.h"
#include "game/testing/ScreenTest.h"
#include "host/desktop/DesktopHost.h"
#include "tests/server/GameServer.h"

namespace {

// What the status panel shows, and what the server keeps, in the same words.
struct Balances {
    std::string level, exp, coins, chips;
    bool operator==(const Balances& o) const {
        return level == o.level && exp == o.exp && coins == o.coins && chips == o.chips;
    }
};

std::ostream& operator<<(std::ostream& out, const Balances& b) {
    return out << "level " << b.level << ", exp " << b.exp << ", coins " << b.coins << ", chips "
               << b.chips;
}

class LobbyServerTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        engine::HttpClient::setInstance(nullptr);  // the real client from here on
        http = nullptr;
        engine::Application::setInstance(std::make_unique<engine::RecordingApplication>());
        server.prepare(folder.path() + "server/");
        StaticVars::auth_exception.clear();
        StaticVars::s_gameMode = kModeNormal;
        StaticVars::tutorialState = 0;
        StaticVars::newTheme = 0;
        previousRandom = engine::Random::set(std::make_shared<engine::SeededRandom>(11));

        host::DesktopHost::Options options;
        options.dataFolder = folder.path() + "host/";
        options.machineId = "0123456789abcdef0123456789abcdef";
        options.user = "player";
        NativeHelper::setHost(std::make_unique<host::DesktopHost>(options, &hostSettings));

        server.start();
    }
    void TearDown() override {
        bot.reset();
        Navigation::setObserver(nullptr);
        Navigation::screens() = {};
        RequestEnvelope::setBaseUrl("");
        NativeHelper::setHost(nullptr);
        ScreenTest::TearDown();  // shuts the client down before the server goes
        engine::Application::setInstance(nullptr);
        engine::Random::set(previousRandom);
        StaticVars::s_gameMode = kModeNormal;
        server.stop();
    }

    // Runs an admin command on the database the server reads and returns what it printed.
    std::string admin(const std::vector<std::string>& command) {
        std::string out;
        EXPECT_EQ(server.admin(command, &out), 0) << server.adminErrors();
        return out;
    }
    // The balances the server keeps for the signed-in player.
    Balances stored() {
        std::map<std::string, std::string> row =
            server::testing::GameServer::fields(admin({"user", "show", std::to_string(userId())}));
        auto number = [&](const char* key) { return toScoreString(std::atol(row[key].c_str())); };
        return {row["level"], number("exp"), number("coins"), number("chips")};
    }
    // The balances the player's status panel shows.
    Balances shown() {
        Common* panel = UserData::getInstance()->getStatusPan();
        auto text = [&](const char* name) {
            engine::Node* label = panel ? engine::findNodeByName(panel, name) : nullptr;
            return label ? label->getString() : std::string("<none>");
        };
        EXPECT_TRUE(panel && tester.isShown(panel));
        return {text("level_label"), text("exp_label"), text("coin_label"), text("chip_label")};
    }
    static int userId() {
        const auto& user = UserData::getInstance()->getUserPacket();
        return user ? user->user_id : 0;
    }
    static int chips() { return UserData::getInstance()->getUserPacket()->chips; }

    // Frames, real time passing for the transfers, until `done`; at most 15 s.
    template <typename Done>
    bool runUntil(Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until || tester.backend().hasEnded())
                return false;
            tester.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool shows(const std::string& name, engine::Node* root = nullptr) {
        return tester.isShown(tester.findByName(name, root));
    }
    // Waits for the button, lets its pop-in end and taps it as a player does.
    bool tapWhenShown(const std::string& name, engine::Node* root = nullptr) {
        if (!runUntil([&] { return shows(name, root); })) return false;
        tester.advance(0.6);
        return tester.tap(tester.findByName(name, root));
    }
    // A scene's layer by the name it goes by, once it is the shown scene.
    engine::Node* screen(const std::string& name) {
        engine::Node* node = tester.findByName(name);
        return node && tester.isShown(node) ? node : nullptr;
    }
    std::string log() { return server.log(); }
    int logged(const std::string& line) {
        const std::string text = log();
        int n = 0;
        for (std::size_t at = 0; (at = text.find(line, at)) != std::string::npos; ++at) ++n;
        return n;
    }

    // The lobby as it comes up: a bonus that is due is claimed and its answer awaited.
    void settleLobby() {
        ASSERT_TRUE(runUntil([&] { return screen("lobby") != nullptr; })) << log();
        tester.advance(0.6);
        if (shows("claim_button")) {
            const int before = logged("/user_new/resetBonusTime 200 0");
            ASSERT_TRUE(tester.tap("claim_button"));
            auto* lobby = dynamic_cast<Common*>(screen("lobby"));
            ASSERT_NE(lobby, nullptr);
            ASSERT_TRUE(runUntil([&] {
                return logged("/user_new/resetBonusTime 200 0") > before &&
                       !lobby->isIndicatorShown();
            })) << log();
            tester.advance(3);  // the chip has flown and the counter counted up
        }
    }

    // The round played by taps to its end, then the popups that close it pressed as a player
    // does, up to the next screen.
    void playRound() {
        GameScene* round = nullptr;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!(round = dynamic_cast<GameScene*>(screen("game_scene")))) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << tester.dumpTree();
            tester.advance(0.25);  // the countdown runs on the scene's own time
        }
        bot = std::make_unique<RoundBot>(round, &tester.backend());
        const double end = tester.clock().monotonicSeconds() + 600;
        while (!round->isRoundOver() && tester.clock().monotonicSeconds() < end) {
            tester.frame();
            bot->step(tester.clock().monotonicSeconds());
        }
        ASSERT_TRUE(round->isRoundOver());
        bot.reset();
        // The summary, the chests (OPEN ALL, or SKIP when the keys are too few) with the
        // collection detail of a piece, the level-up and a new theme's CONTINUE, until the
        // report's answer moves on.
        ASSERT_TRUE(runUntil([&] {
            if (!screen("game_scene")) return true;
            for (const char* name : {"theme_continue_button", "skip_button"})
                if (pressNow(name)) return false;
            // A piece from a chest: the collection detail grants it, then closes.
            if (engine::Node* detail = screen("detail_panel"))
                if (pressNow("close_button", detail)) return false;
            if (engine::Node* levelup = screen("levelup_layer"))
                if (pressNow("continue_button", levelup)) return false;
            for (const char* layer : {"reward_layer", "summary_layer"})
                if (engine::Node* popup = screen(layer)) {
                    if (!pressNow("continue_button", popup)) pressNow("open_all", popup);
                    return false;
                }
            return false;
        })) << tester.dumpTree()
            << log();
    }
    // Presses the button when a player could (shown, enabled, popped in).
    bool pressNow(const std::string& name, engine::Node* root = nullptr) {
        auto* button = dynamic_cast<engine::Widget*>(tester.findByName(name, root));
        if (!button || !tester.isShown(button) || !button->isEnabled() || !button->isTouchEnabled())
            return false;
        tester.advance(0.6);
        return tester.tap(button);
    }

    server::testing::GameServer server;
    AppDelegate app;
    engine::Settings hostSettings;
    std::shared_ptr<engine::Random> previousRandom;
    std::unique_ptr<RoundBot> bot;
};

struct Room {
    const char* name;
    int roomCode;
    int pricePerCard;
};

TEST_F(LobbyServerTest,
       FromTheSignInIntoARoundOfEveryKindOfRoomAndBackTheScreensShowWhatTheServerKeeps) {
    ASSERT_TRUE(tester.launch(app));
    ASSERT_TRUE(tapWhenShown("guest_login")) << tester.dumpTree() << log();
    ASSERT_TRUE(runUntil([&] { return screen("lobby") != nullptr; })) << log();
    // A first-time player is offered the tutorial; this one knows the game.
    ASSERT_TRUE(tapWhenShown("tutorial_skip"));
    tester.advance(0.5);
    EXPECT_EQ(shown(), stored()) << "the lobby after the sign-in";

    const std::vector<Room> rooms = {
        {"the first theme", 0, 1},
        {"The Frozen Pyramid", kModeSpecial1, 3},
        {"Loving Chocolate", kModeSpecial2, 5},
    };
    int roundsReported = 0;
    for (const Room& room : rooms) {
        SCOPED_TRACE(room.name);
        settleLobby();
        EXPECT_EQ(shown(), stored()) << "the lobby";

        // Into the room.
        if (room.roomCode == 0) {
            ASSERT_TRUE(tapWhenShown("theme_play", tester.findByName("theme_card_0")));
        } else {
            ASSERT_TRUE(tapWhenShown("special_button"));
            ASSERT_TRUE(
                tapWhenShown("special_room_" + std::to_string(room.roomCode - kModeSpecial1 + 1)));
        }
        ASSERT_TRUE(runUntil([&] { return screen("card_select") != nullptr; }));
        auto* select = dynamic_cast<CardSelectScene*>(screen("card_select"));
        ASSERT_NE(select, nullptr);
        EXPECT_EQ(StaticVars::s_gameMode, room.roomCode == 0 ? kModeNormal : room.roomCode);
        if (room.roomCode != 0) {
            // The special rooms open with their winning patterns; the player closes them.
            ASSERT_TRUE(tapWhenShown("close_button", tester.findByName("pattern_popup")));
        }
        tester.advance(1.5);  // the four choices have grown in
        EXPECT_EQ(shown(), stored()) << "card selection";
        EXPECT_EQ(
            tester.findByName("choice_price", tester.findByName("card_choice_2"))->getString(),
            std::to_string(2 * room.pricePerCard));

        // Two cards: the server opens the round, the panel shows the chips less their cost at
        // once, and the server charges them with the round's result.
        const Balances before = stored();
        const int chipsBefore = chips();
        const int starts = logged("/user_new/getGameInfo 200 0");
        ASSERT_TRUE(tester.tap("card_choice_2"));
        ASSERT_TRUE(runUntil([&] { return shows("countdown_label"); })) << log();
        EXPECT_EQ(logged("/user_new/getGameInfo 200 0"), starts + 1);
        EXPECT_EQ(chips(), chipsBefore - 2 * room.pricePerCard);
        Balances charged = before;
        charged.chips = toScoreString(chipsBefore - 2 * room.pricePerCard);
        EXPECT_EQ(shown(), charged);
        EXPECT_EQ(stored(), before) << "the cost goes with the result";

        playRound();
        ++roundsReported;
        EXPECT_EQ(logged("/user_new/finishGame 200 0"), roundsReported) << log();

        // Both rooms' rounds end in their card selection again; its lobby button leaves.
        ASSERT_TRUE(runUntil([&] { return screen("card_select") != nullptr; })) << log();
        if (room.roomCode != 0) {
            ASSERT_TRUE(tapWhenShown("close_button", tester.findByName("pattern_popup")));
        }
        tester.advance(1);
        EXPECT_EQ(shown(), stored()) << "card selection after the round";
        EXPECT_NE(shown(), charged) << "the round paid something";
        ASSERT_TRUE(tapWhenShown("lobby_button", screen("card_select")));
        ASSERT_TRUE(runUntil([&] { return screen("lobby") != nullptr; }));
        tester.advance(0.6);
        EXPECT_EQ(shown(), stored()) << "the lobby after the round";
    }
    EXPECT_NE(admin({"audit"}).find("audit clean"), std::string::npos);
}

// The server refuses a start the game let through: a room it will not open (the last theme,
// locked below level 100), or chips that the round left unfinished still owes. The refusal is
// said with the server's reason, the balances are the server's, nothing is charged, no countdown
// comes, and the player chooses again (or leaves at once).
TEST_F(LobbyServerTest, ARefusedStartSaysWhyShowsTheServersBalancesAndLetsThePlayerChooseAgain) {
    ASSERT_TRUE(tester.launch(app));
    ASSERT_TRUE(tapWhenShown("guest_login")) << tester.dumpTree() << log();
    ASSERT_TRUE(tapWhenShown("tutorial_skip"));
    const Balances before = stored();

    auto enter = [&](int roomCode) -> CardSelectScene* {
        Navigation::goToCardSelect(roomCode);
        EXPECT_TRUE(runUntil([&] { return screen("card_select") != nullptr; }));
        tester.advance(1.5);
        return dynamic_cast<CardSelectScene*>(screen("card_select"));
    };
    auto refusedWith = [&](CardSelectScene* select, int refusals, const std::string& reason) {
        ASSERT_TRUE(runUntil([&] {
            return logged("/user_new/getGameInfo 200 " + reason) == refusals;
        })) << log();
        ASSERT_TRUE(runUntil([&] { return !select->isIndicatorShown(); }));
        tester.advance(0.5);
        EXPECT_FALSE(shows("countdown_label"));
        engine::Node* title = tester.findByName("dialog_title");
        ASSERT_NE(title, nullptr) << "said";
        EXPECT_EQ(title->getString(), "Round Not Started");
        EXPECT_EQ(tester.findByName("card_check"), nullptr);
    };

    // The locked room.
    CardSelectScene* select = enter(11);
    ASSERT_NE(select, nullptr);
    ASSERT_TRUE(tester.tap("card_choice_1"));
    refusedWith(select, 1, "3");
    EXPECT_EQ(tester.findByName("dialog_message")->getString(),
              "This room opens at a higher level.");
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(stored(), before);
    ASSERT_TRUE(tapWhenShown("dialog_button"));
    ASSERT_TRUE(tester.tap("card_choice_1")) << "the choice is open again";
    refusedWith(select, 2, "3");
    ASSERT_TRUE(tapWhenShown("dialog_button"));
    ASSERT_TRUE(tester.tap("lobby_button"));
    ASSERT_TRUE(runUntil([&] { return screen("lobby") != nullptr; }));
    EXPECT_EQ(tester.findByName("dialog"), nullptr) << "left without a question";

    // A round of four cards started and left without its result, then chips spent elsewhere
    // (here taken by the operator) until only 5 are left: the server counts the 4 still owed.
    select = enter(0);
    ASSERT_NE(select, nullptr);
    ASSERT_TRUE(tester.tap("card_choice_4"));
    ASSERT_TRUE(runUntil([&] { return shows("countdown_label"); })) << log();
    ASSERT_TRUE(tester.tap("lobby_button"));
    ASSERT_TRUE(tapWhenShown("dialog_ok"));
    ASSERT_TRUE(runUntil([&] { return screen("lobby") != nullptr; }));
    admin({"grant", std::to_string(userId()),
           "chips=" + std::to_string(5 - std::atoi(server::testing::GameServer::fields(admin(
                                             {"user", "show", std::to_string(userId())}))["chips"]
                                                       .c_str()))});
    select = enter(0);
    ASSERT_NE(select, nullptr);
    ASSERT_TRUE(tester.tap("card_choice_2"));
    refusedWith(select, 1, "5");
    EXPECT_EQ(tester.findByName("dialog_message")->getString(),
              "You do not have enough Bingo Chips: the round you left unfinished still costs 4.");
    EXPECT_EQ(chips(), 1) << "what the server leaves to spend: its 5 less the 4 owed, not the "
                             "balance shown before";
    ASSERT_TRUE(tapWhenShown("dialog_button"));
    ASSERT_TRUE(tester.tap("card_choice_1"));
    ASSERT_TRUE(runUntil([&] { return shows("countdown_label"); })) << "1 card is left to pay";
    EXPECT_EQ(chips(), 0) << "5 less the 4 owed and the 1 card";

    // A purchase before the round: the server's record (1 chip) has not booked the card yet, the
    // balance shown keeps it paid (it showed 1, and the round then let the player change a card
    // the server refused to book).
    ASSERT_TRUE(tester.tap("shop_button"));
    ASSERT_TRUE(tapWhenShown("pack_1"));
    ASSERT_TRUE(runUntil([&] { return logged("/user_new/setBuyItems 200 0") == 1; })) << log();
    tester.frame();
    EXPECT_EQ(chips(), 0) << "the card stays paid through the purchase";
    EXPECT_EQ(server::testing::GameServer::fields(
                  admin({"user", "show", std::to_string(userId())}))["chips"],
              "1");
}

}  // namespace
