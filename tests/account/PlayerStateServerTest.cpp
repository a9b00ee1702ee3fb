// The player state against the real server: a guest sign-in answer, sent through the envelope
// and the real HTTP client, fills the status panel and carries the configuration the game's
// tests and tools take for the server's defaults; the guest pictures come from the server's
// static folder and only a real picture is kept.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/draw/Sprite.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "game/account/UserData.h"
#include "game/common/Common.h"
#include "game/common/PictureFiles.h"
#include "game/net/RequestEnvelope.h"
#include "game/testing/ScreenTest.h"
#include "game/testing/ServerDefaults.h"
#include "tests/server/GameServer.h"

namespace {

using server::testing::readFile;

// Plays the game's client side against a running server: requests leave through RequestEnvelope
// and the real HTTP client, and answers come back while the tester runs frames. The fixture lays
// out the server's folder before starting it, then shows a screen with a player's status panel.
// Because answers need frames, a test waits with runUntil or lends its frames to the server helper
// instead of blocking. The client has to be shut down before the server stops, and the base URL is
// cleared so that it does not carry over to the next test.
class PlayerStateServerTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        engine::HttpClient::setInstance(nullptr);  // the real client from here on
        http = nullptr;
        server.prepare(folder.path() + "server/");
        // Paths are appended to this folder without a separator, so it must end in a slash. It can
        // be read only after prepare has set it up.
        serverDir = server.folder();
        std::filesystem::create_directories(serverDir + "images/profile");
        // p_3 is a real picture and p_4, below, is plain text. Neither name has an extension, so
        // only the content tells them apart.
        std::filesystem::copy_file(
            std::string(OVANTIS_ASSETS_DIR) + "/images/CommonImages/nopic.png",
            serverDir + "images/profile/p_3");
        std::ofstream(serverDir + "images/profile/p_4") << "not a picture";
        // A fatal failure inside start() returns only from start(); this wrapper makes SetUp stop
        // as well instead of building a screen with no server behind it.
        ASSERT_NO_FATAL_FAILURE(server.start());
        screen = show(Common::create());
        user = UserData::create();
        screen->addChild(user->getStatusPan(), 100);
        tester.frame();
    }
    void TearDown() override {
        RequestEnvelope::setBaseUrl("");
        ScreenTest::TearDown();  // shuts the client down before the server goes
        server.stop();
    }

    // Runs frames (real time passes for the transfer) until `done` or 10 s.
    template <typename Done>
    bool runUntil(Done done) {
        // The steady clock keeps the limit at 10 seconds even if the system time is changed
        // meanwhile.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the deadline, so one that already holds returns true
        // without running a frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            tester.frame();
            // The short pause gives the transfer and the server time to work; without it the loop
            // would run frames as fast as the processor allows.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    server::testing::GameServer server;
    std::string serverDir;
    Common* screen = nullptr;
    // The counted reference keeps the player alive for the whole test, independent of the panel
    // that was added to the screen.
    engine::RefPtr<UserData> user;
};

TEST_F(PlayerStateServerTest, AGuestSignInFillsTheStatusPanel) {
    bool answered = false;
    // Fields are separated by `::`, so four colons in a row stand for an empty field between two
    // filled ones.
    const std::string payload =
        "desk top one::Desktop::6.1::en::com.corvane.Ovantis::1.33.1.2::::linux desktop::";
    engine::HttpRequest* request = RequestEnvelope::send(
        "/user_new/loginUser", "?loginInfo=", payload,
        [&](engine::HttpClient*, engine::HttpResponse* response) {
            // Set before the checks: a failed ASSERT returns from this callback only, and the wait
            // below would otherwise run to its full 10 seconds.
            answered = true;
            ServerAnswer answer = ServerAnswer::accept(response);
            ASSERT_TRUE(answer.accepted()) << answer.httpStatus() << " " << answer.message();
            user->refreshWithResponsePacket(answer.packet());
        });
    screen->addPendingRequest(request);
    ASSERT_TRUE(runUntil([&] { return answered; })) << server.log();

    const auto& record = user->getUserPacket();
    ASSERT_NE(record, nullptr);
    EXPECT_GE(record->user_id, 1);
    // A label that cannot be found reads as "<missing>", so the comparison fails with a clear text
    // instead of following a null pointer.
    auto text = [&](const char* name) {
        engine::Node* node = tester.findByName(name, user->getStatusPan());
        return node ? node->getString() : std::string("<missing>");
    };
    EXPECT_EQ(text("level_label"), "1");
    // The labels are compared as shown, so the thousands separator is part of what is checked.
    EXPECT_EQ(text("coin_label"), "5,000");
    EXPECT_EQ(text("chip_label"), "50");
    EXPECT_EQ(text("exp_label"), "0");
    EXPECT_EQ(text("name_label"), "Guest");
    EXPECT_FLOAT_EQ(tester.findByName("exp_bar", user->getStatusPan())->getPercentage(), 0);
    // The expected total is 7, written as its six addends.
    EXPECT_EQ(user->getPowerCount(), 1 + 1 + 2 + 1 + 1 + 1);
    ASSERT_NE(user->getConfigData(), nullptr);
    EXPECT_EQ(user->getConfigData()->daub_xp, 5);
    EXPECT_EQ(user->getCollectionCompleteCount(), 0);
}

// The tests, the screenshot programs and the benchmarks play with gametest::serverDefaults(): it
// must be what a server whose operator changed nothing sends, field by field.
TEST_F(PlayerStateServerTest, TheConfigurationASignInCarriesIsTheOneTheTestsTakeForTheDefaults) {
    // signIn hands back the finished answer, so it needs frames to run while it waits; this
    // callback supplies them in place of runUntil.
    server.runFramesWith([this] { tester.frame(); });
    const ServerAnswer answer = server.signIn("config reader");
    ASSERT_TRUE(answer.accepted());
    ASSERT_NE(answer.packet()->config_packet, nullptr);
    // A reference into the answer's packet, so `answer` has to stay in scope for as long as `sent`
    // is used.
    const ConfigData& sent = *answer.packet()->config_packet;
    const ConfigData taken = gametest::serverDefaults();
    // Pointers to members let one loop compare every listed field in both configurations, and the
    // name beside each tells which one differs.
    const struct {
        const char* name;
        int ConfigData::*field;
    } numbers[] = {
        {"player_count", &ConfigData::player_count},
        {"percent", &ConfigData::percent},
        {"item_cool", &ConfigData::item_cool},
        {"item_cool_tournament", &ConfigData::item_cool_tournament},
        {"collection_not_duplicate", &ConfigData::collection_not_duplicate},
        {"daub_xp", &ConfigData::daub_xp},
    };
    for (const auto& number : numbers)
        EXPECT_EQ(sent.*number.field, taken.*number.field) << number.name;
    const struct {
        const char* name;
        std::vector<int> ConfigData::*field;
    } lists[] = {
        {"chest_xp", &ConfigData::chest_xp},       {"chest_chip", &ConfigData::chest_chip},
        {"chest_coin", &ConfigData::chest_coin},   {"chest_key", &ConfigData::chest_key},
        {"item_xp", &ConfigData::item_xp},         {"item_chip", &ConfigData::item_chip},
        {"item_coin", &ConfigData::item_coin},     {"item_key", &ConfigData::item_key},
        {"reward_xp", &ConfigData::reward_xp},     {"reward_chip", &ConfigData::reward_chip},
        {"reward_coin", &ConfigData::reward_coin}, {"item_p", &ConfigData::item_p},
        {"item_a", &ConfigData::item_a},
    };
    for (const auto& list : lists) EXPECT_EQ(sent.*list.field, taken.*list.field) << list.name;
    // This comparison also notices a difference in an unlisted field but cannot name it; adding
    // the field to a table above does.
    EXPECT_TRUE(sent == taken) << "the whole configuration, also what the lists above leave out";
}

TEST_F(PlayerStateServerTest, GuestPicturesComeFromTheServerAndOnlyPicturesAreKept) {
    engine::Sprite* shown = engine::Sprite::create("images/CommonImages/nopic.png");
    screen->getContentRoot()->addChild(shown);
    loadProfileImage(3, shown, 80);
    const std::string saved = folder.path() + "data/images/profile/p_3";
    // The sprite starts with the placeholder's texture, so the change to the saved path shows that
    // the picture was both stored and put on screen.
    ASSERT_TRUE(runUntil([&] { return shown->getTextureName() == saved; })) << server.log();
    EXPECT_EQ(readFile(saved), readFile(serverDir + "images/profile/p_3"));
    // The picture counts as 50 across and is asked for at 80, which gives a scale of 1.6.
    EXPECT_FLOAT_EQ(shown->getScale(), 80.0f / 50);

    // The server serves p_4 with status 200, but it is text: the download helper keeps nothing.
    int answers = 0;
    // Starts as true so that the false expected below can come only from the callback.
    bool kept = true;
    const std::string refused = folder.path() + "data/images/profile/p_4";
    // Inside the callback `saved` is the success flag and hides the path of the same name above.
    downloadPicture(RequestEnvelope::baseUrl() + "/images/profile/p_4", refused, screen,
                    [&](bool saved) {
                        ++answers;
                        kept = saved;
                    });
    // Waiting for exactly one answer means that two calls within the same frame would let the wait
    // run out and fail the test.
    ASSERT_TRUE(runUntil([&] { return answers == 1; }));
    EXPECT_FALSE(kept);
    EXPECT_FALSE(std::filesystem::exists(refused));
}

}  // namespace
