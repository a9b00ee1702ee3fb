// The player state against the real server: a guest sign-in answer, sent through the envelope
// and the real HTTP client, fills the status panel; the guest pictures come from the server's
// static folder and only a real picture is kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/draw/Sprite.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "game/account/UserData.h"
#include "game/common/Common.h"
#include "game/common/PictureFiles.h"
#include "game/net/RequestEnvelope.h"
#include "game/testing/ScreenTest.h"

extern char** environ;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PlayerStateServerTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        engine::HttpClient::setInstance(nullptr);  // the real client from here on
        http = nullptr;
        serverDir = folder.path() + "server/";
        std::filesystem::create_directories(serverDir + "images/profile");
        std::filesystem::copy_file(
            std::string(OVANTIS_ASSETS_DIR) + "/images/CommonImages/nopic.png",
            serverDir + "images/profile/p_3");
        std::ofstream(serverDir + "images/profile/p_4") << "not a picture";
        std::ofstream(serverDir + "settings.ini")
            << "[server]\nport_file = " << serverDir << "port\n";
        startServer();
        RequestEnvelope::setBaseUrl("http://127.0.0.1:" + std::to_string(port) + "/Ovantis");
        screen = show(Common::create());
        user = UserData::create();
        screen->addChild(user->getStatusPan(), 100);
        tester.frame();
    }
    void TearDown() override {
        RequestEnvelope::setBaseUrl("");
        ScreenTest::TearDown();  // shuts the client down before the server goes
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }

    void startServer() {
        std::vector<std::string> args = {
            OVANTIS_SERVER_BIN, "--config",   serverDir + "settings.ini",           "--data",
            serverDir,          "--database", "sqlite:" + serverDir + "ovantis.db", "--listen",
            "127.0.0.1:0"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string log = serverDir + "server.log";
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        ASSERT_EQ(posix_spawn(&pid, OVANTIS_SERVER_BIN, &files, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&files);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(serverDir + "port")) {
            ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << readFile(log);
            ASSERT_LT(std::chrono::steady_clock::now(), until) << readFile(log);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::string written;
        while ((written = readFile(serverDir + "port")).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        port = std::stoi(written);
    }

    // Runs frames (real time passes for the transfer) until `done` or 10 s.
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

    std::string serverDir;
    pid_t pid = -1;
    int port = 0;
    Common* screen = nullptr;
    engine::RefPtr<UserData> user;
};

TEST_F(PlayerStateServerTest, AGuestSignInFillsTheStatusPanel) {
    bool answered = false;
    const std::string payload =
        "desk top one::Desktop::6.1::en::com.corvane.Ovantis::1.33.1.2::::linux desktop::";
    engine::HttpRequest* request = RequestEnvelope::send(
        "/user_new/loginUser", "?loginInfo=", payload,
        [&](engine::HttpClient*, engine::HttpResponse* response) {
            answered = true;
            ServerAnswer answer = ServerAnswer::accept(response);
            ASSERT_TRUE(answer.accepted()) << answer.httpStatus() << " " << answer.message();
            user->refreshWithResponsePacket(answer.packet());
        });
    screen->addPendingRequest(request);
    ASSERT_TRUE(runUntil([&] { return answered; })) << readFile(serverDir + "server.log");

    const auto& record = user->getUserPacket();
    ASSERT_NE(record, nullptr);
    EXPECT_GE(record->user_id, 1);
    auto text = [&](const char* name) {
        engine::Node* node = tester.findByName(name, user->getStatusPan());
        return node ? node->getString() : std::string("<missing>");
    };
    EXPECT_EQ(text("level_label"), "1");
    EXPECT_EQ(text("coin_label"), "5,000");
    EXPECT_EQ(text("chip_label"), "50");
    EXPECT_EQ(text("exp_label"), "0");
    EXPECT_EQ(text("name_label"), "Guest");
    EXPECT_FLOAT_EQ(tester.findByName("exp_bar", user->getStatusPan())->getPercentage(), 0);
    EXPECT_EQ(user->getPowerCount(), 1 + 1 + 2 + 1 + 1 + 1);
    ASSERT_NE(user->getConfigData(), nullptr);
    EXPECT_EQ(user->getConfigData()->daub_xp, 5);
    EXPECT_EQ(user->getCollectionCompleteCount(), 0);
}

TEST_F(PlayerStateServerTest, GuestPicturesComeFromTheServerAndOnlyPicturesAreKept) {
    engine::Sprite* shown = engine::Sprite::create("images/CommonImages/nopic.png");
    screen->getContentRoot()->addChild(shown);
    loadProfileImage(3, shown, 80);
    const std::string saved = folder.path() + "data/images/profile/p_3";
    ASSERT_TRUE(runUntil([&] { return shown->getTextureName() == saved; }))
        << readFile(serverDir + "server.log");
    EXPECT_EQ(readFile(saved), readFile(serverDir + "images/profile/p_3"));
    EXPECT_FLOAT_EQ(shown->getScale(), 80.0f / 50);

    // The server serves p_4 with status 200, but it is text: the download helper keeps nothing.
    int answers = 0;
    bool kept = true;
    const std::string refused = folder.path() + "data/images/profile/p_4";
    downloadPicture(RequestEnvelope::baseUrl() + "/images/profile/p_4", refused, screen,
                    [&](bool saved) {
                        ++answers;
                        kept = saved;
                    });
    ASSERT_TRUE(runUntil([&] { return answers == 1; }));
    EXPECT_FALSE(kept);
    EXPECT_FALSE(std::filesystem::exists(refused));
}

}  // namespace
