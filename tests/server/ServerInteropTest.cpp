// The real ovantis-server on a free loopback port with a fresh database, spoken to exactly as the
// game speaks: requests built with the game's own EncryptUtil, answers read with the game's own
// ResponsePacket. The server deciphers with its own OpenSSL code, so the two cipher
// implementations check each other here. Built twice: on SQLite and on PostgreSQL.
#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/base/Ref.h"
#include "game/net/EncryptUtil.h"
#include "game/net/ResponsePacket.h"
#include "server/rules/SocialToken.h"
#include "server/storage/Connection.h"
#include "server/test/TestDatabase.h"
#include "tests/server/ServerProcess.h"

namespace {

using server::testing::readFile;
using server::testing::reap;
using server::testing::spawn;
using server::testing::TestDatabase;

#ifdef INTEROP_TEST_POSTGRES
constexpr TestDatabase::Kind kKind = TestDatabase::Kind::Postgres;
#else
constexpr TestDatabase::Kind kKind = TestDatabase::Kind::Sqlite;
#endif

const char* kSocialSecret = "interop-social-secret";

class ServerInteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(kKind);
        dir_ = db_->dir();
        std::filesystem::create_directories(dir_ / "images" / "profile");
        std::filesystem::create_directories(dir_ / "privacy");
        std::ofstream(dir_ / "images" / "profile" / "p_3") << "picture-bytes";
        std::ofstream(dir_ / "privacy" / "google.html") << "<h1>Privacy</h1>";
        std::ofstream(dir_ / "events.json")
            << R"({"event": {"id": 4, "picture": "images/event/e4.png", "buttons": [{"product_id": "p1", "x": 10, "y": 20, "name": "btn_event_ok.png"}]},
                  "promotions": [{"picture": "images/p1.png", "picture_pop": "images/p1_pop.png", "url": "https://example.com", "game_id": 2, "open_probability": 40, "status": 3}]})";
        std::ofstream(dir_ / "settings.ini")
            << "[server]\ntest_mode = true\nthreads = 8\nport_file = " << (dir_ / "port").string()
            << "\n[sandbox]\nsocial_secret = " << kSocialSecret << "\n";
        startServer();
    }

    void TearDown() override {
        stopServer();
        engine::AutoreleasePool::current().clear();
    }

    std::vector<std::string> baseArgs() const {
        return {OVANTIS_SERVER_BIN, "--config",    (dir_ / "settings.ini").string(),
                "--data",           dir_.string(), "--database",
                db_->url()};
    }

    void startServer() {
        std::filesystem::remove(dir_ / "port");
        auto args = baseArgs();
        args.push_back("--listen");
        args.push_back("127.0.0.1:0");
        pid_ = spawn(args, dir_ / "server.out", dir_ / "server.log");
        ASSERT_GT(pid_, 0);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(dir_ / "port") &&
               std::chrono::steady_clock::now() < until) {
            ASSERT_EQ(waitpid(pid_, nullptr, WNOHANG), 0)
                << "the server ended: " << readFile(dir_ / "server.log");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(std::filesystem::exists(dir_ / "port")) << readFile(dir_ / "server.log");
        port_ = std::stoi(readFile(dir_ / "port"));
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        client_->set_read_timeout(10, 0);
    }

    void stopServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        EXPECT_EQ(reap(pid_, 10), 0) << "the server did not stop cleanly";
        pid_ = -1;
    }

    struct AdminResult {
        int code;
        std::string out;
    };
    AdminResult admin(std::vector<std::string> words) {
        auto args = baseArgs();
        args.insert(args.begin() + 1, "admin");
        args.insert(args.begin() + 2, words.begin(), words.end());
        pid_t pid = spawn(args, dir_ / "admin.out", dir_ / "admin.err");
        int code = reap(pid, 20);
        return {code, readFile(dir_ / "admin.out") + readFile(dir_ / "admin.err")};
    }

    // The game's envelope: spaces removed, Base64, payload cipher.
    static std::string envelope(std::string text) {
        std::erase(text, ' ');
        return EncryptUtil::Encrypt(EncryptUtil::base64_encode(text));
    }

    ResponsePacket* call(const std::string& path, const std::string& key,
                         const std::string& payload) {
        auto res = client_->Get(("/Ovantis" + path + "?" + key + "=" + envelope(payload)).c_str());
        lastBody_.clear();
        if (!res || res->status != 200) {
            ADD_FAILURE() << path << ": HTTP " << (res ? res->status : 0);
            return nullptr;
        }
        lastBody_ = res->body;
        ResponsePacket* p = ResponsePacket::create(res->body);
        EXPECT_NE(p, nullptr) << res->body;
        return p;
    }

    int status(ResponsePacket* p) { return p ? p->status : -100; }

    // The server reuses the state rows that the admin commands write for up to a second: a
    // change must show within that time (here: within 5 s), and not be lost.
    template <class F>
    static bool eventually(F shown) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!shown()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    static std::string login(const std::string& device, const std::string& token = "",
                             const std::string& other = "") {
        return device + "::Galaxy S23::14::en::com.corvane.Ovantis::1.33.1.2::" + token +
               "::samsung galaxy::" + EncryptUtil::urlencode(other);
    }

    std::shared_ptr<UserPacket> signIn(const std::string& device) {
        ResponsePacket* p = call("/user_new/loginUser", "loginInfo", login(device));
        EXPECT_EQ(status(p), 0) << lastBody_;
        return p ? p->user_packet : nullptr;
    }

    std::string start(int uid, int cards, int cls, int theme) {
        return std::to_string(uid) + "::" + std::to_string(cards) + "::" + std::to_string(cls) +
               "::" + std::to_string(theme) + "::1.33.1.2";
    }

    std::unique_ptr<TestDatabase> db_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::unique_ptr<httplib::Client> client_;
    std::string lastBody_;
};

TEST_F(ServerInteropTest, ServerCheckAndSignInReadByTheGame) {
    ResponsePacket* p =
        call("/notice/checkMaintainanceData", "device", "");  // missing query parameters
    EXPECT_EQ(status(p), 1);
    auto res = client_->Get(
        ("/Ovantis/notice/checkMaintainanceData?lang=en&platform=android_t&bundle_id=com.corvane."
         "Ovantis&device=" +
         envelope("android 77::::OvantisDev::1.33.1.2"))
            .c_str());
    ASSERT_TRUE(res && res->status == 200);
    p = ResponsePacket::create(res->body);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->status, 0);
    EXPECT_EQ(p->message, "OK:");
    EXPECT_FALSE(p->maintain_notice);

    p = call("/user_new/loginUser", "loginInfo", login("device one"));
    ASSERT_EQ(status(p), 0) << lastBody_;
    ASSERT_TRUE(p->user_packet && p->config_packet);
    const UserPacket& u = *p->user_packet;
    EXPECT_GE(u.user_id, 1);
    // Numbers travel as decimal strings: the game would read a JSON number as 0.
    EXPECT_EQ(u.coins, 5000);
    EXPECT_EQ(u.chips, 50);
    EXPECT_EQ(u.keys, 5);
    EXPECT_EQ(u.level, 1);
    EXPECT_EQ(u.max_exp, 100);
    EXPECT_EQ(u.item_single, 2);
    EXPECT_EQ(u.item_chest, 1);
    EXPECT_TRUE(u.new_game);
    EXPECT_EQ(u.bonus_date, 0.0f);
    EXPECT_GT(u.tournament_rest_time, 0.0f);
    EXPECT_EQ(u.user_code.size(), 8u);
    // The configuration travels as JSON integers and integer arrays.
    EXPECT_EQ(p->config_packet->player_count, 30);
    EXPECT_EQ(p->config_packet->item_cool, 18);
    EXPECT_EQ(p->config_packet->reward_coin, (std::vector<int>{100, 300}));
    EXPECT_EQ(p->config_packet->item_a.size(), 6u);
    ASSERT_EQ(p->collection_packet.size(), 12u);
    EXPECT_EQ(p->collection_packet[0].size(), 16u);
    EXPECT_EQ(p->special_collection_packet.size(), 2u);
    ASSERT_TRUE(p->event_notice);
    EXPECT_EQ(p->event_notice->id, 4);
    EXPECT_EQ(p->event_notice->picture,
              "http://127.0.0.1:" + std::to_string(port_) + "/Ovantis/images/event/e4.png");
    ASSERT_EQ(p->event_notice->button_position.size(), 1u);
    EXPECT_EQ(p->event_notice->button_position[0].y, 20.0f);
    ASSERT_EQ(p->promotion_packet.size(), 1u);
    EXPECT_EQ(p->promotion_packet[0].status, 3);

    // The raw JSON agrees: every user_packet value is a string.
    rapidjson::Document d;
    d.Parse(lastBody_.c_str());
    EXPECT_TRUE(d["user_packet"]["coins"].IsString());
    EXPECT_TRUE(d["result_packet"]["status"].IsInt());

    // The same device (its id sent with spaces, which the envelope removes) finds the account.
    EXPECT_EQ(signIn("deviceone")->user_id, u.user_id);

    auto ev = client_->Get("/Ovantis/notice/checkEvent?lang=en&platform=android_t");
    ASSERT_TRUE(ev && ev->status == 200);
    p = ResponsePacket::create(ev->body);
    ASSERT_TRUE(p && p->event_notice);
    EXPECT_EQ(p->event_notice->button_name, (std::vector<std::string>{"btn_event_ok.png"}));
}

TEST_F(ServerInteropTest, RoundsResultsBonusAndTheirRefusals) {
    auto u = signIn("dev-1");
    ASSERT_TRUE(u);
    std::string uid = std::to_string(u->user_id);

    EXPECT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(u->user_id, 2, 0, 5))), 3)
        << "locked theme";
    EXPECT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(u->user_id, 5, 0, 0))), 1);
    EXPECT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(999999, 1, 0, 0))), 2);
    EXPECT_EQ(status(call("/user_new/finishGame", "finishInfo",
                          uid + "::0::0::0::0::0::0::0::0::0::0::-1")),
              3)
        << "no open round";

    ResponsePacket* p = call("/user_new/getGameInfo", "playInfo", start(u->user_id, 3, 0, 0));
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->chips, 50);
    EXPECT_EQ(status(call("/user_new/finishGame", "finishInfo",
                          uid + "::10::20::0::0::0::0::0::0::0::0::-2")),
              1)
        << "wrong cost";
    std::string finish = uid + "::150::240::4::1::-1::0::0::0::0::0::-3";
    p = call("/user_new/finishGame", "finishInfo", finish);
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->chips, 51);
    EXPECT_EQ(p->user_packet->coins, 5240);
    EXPECT_EQ(p->user_packet->item_coins, 0);
    EXPECT_EQ(p->user_packet->level, 2);
    EXPECT_FALSE(p->user_packet->new_game);
    EXPECT_EQ(status(call("/user_new/finishGame", "finishInfo", finish)), 3)
        << "a replay finds no round";

    // Leaving early: card changes and cards stay paid, nothing is won.
    ASSERT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(u->user_id, 1, 2, 0))), 0);
    p = call("/user_new/finishGame", "finishInfo", uid + "::0::0::-6::0::0::0::0::0::0::0::-3");
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->chips, 42);

    // Four cards in special room 2 and card changes for 20 leave 2 chips: too few for a card at 3.
    ASSERT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(u->user_id, 4, 2, 1))), 0);
    p = call("/user_new/finishGame", "finishInfo", uid + "::0::0::-20::0::0::0::0::0::0::0::-20");
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->chips, 2);
    EXPECT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(u->user_id, 1, 2, 0))), 5);

    // The daily bonus: due at once, then a day later.
    p = call("/user_new/resetBonusTime", "resetInfo", uid);
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->chips, 22);
    EXPECT_EQ(p->user_packet->bonus_date, 86400.0f);
    EXPECT_EQ(status(call("/user_new/resetBonusTime", "resetInfo", uid)), 3);
    auto moved = admin({"clock", "advance", "86400"});
    EXPECT_EQ(moved.code, 0) << moved.out;
    EXPECT_TRUE(eventually([&] {
        p = call("/user_new/resetBonusTime", "resetInfo", uid);
        return status(p) != 3;
    }));
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->chips, 42);

    auto audit = admin({"audit"});
    EXPECT_EQ(audit.code, 0) << audit.out;
    EXPECT_NE(audit.out.find("audit clean"), std::string::npos);
}

TEST_F(ServerInteropTest, SocialSignInAndTheOtherLogin) {
    auto guest = signIn("phone");
    std::string token = server::makeSocialToken({"fb-9", "Amun Ra"}, kSocialSecret);
    ResponsePacket* p = call("/user_new/loginUser", "loginInfo", login("phone", token));
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->user_id, guest->user_id);
    EXPECT_EQ(p->user_packet->auth_type, "FB");
    EXPECT_EQ(p->user_packet->facebook_id, "fb-9");
    EXPECT_EQ(p->user_packet->facebook_name, "Amun Ra");

    std::string forged = server::makeSocialToken({"fb-9", "Amun Ra"}, "not the secret");
    EXPECT_EQ(status(call("/user_new/loginUser", "loginInfo", login("phone", forged))), 4);

    std::string other = server::makeSocialToken({"apple-1", "Hathor"}, kSocialSecret);
    p = call("/user_new/loginUser", "loginInfo", login("tablet", "", other));
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->auth_type, "A");
    EXPECT_EQ(p->user_packet->apple_name, "Hathor");
    EXPECT_NE(p->user_packet->user_id, guest->user_id);
}

TEST_F(ServerInteropTest, TwoConcurrentFinishesForOnePlayerApplyOnce) {
    auto u = signIn("dev");
    std::string uid = std::to_string(u->user_id);
    for (int round = 0; round < 4; ++round) {
        ASSERT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(u->user_id, 1, 0, 0))), 0);
        std::string url = "/Ovantis/user_new/finishGame?finishInfo=" +
                          envelope(uid + "::5::50::1::0::0::0::0::0::0::0::-1");
        std::vector<int> codes(2, -1);
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {
            threads.emplace_back([&, i] {
                httplib::Client c("127.0.0.1", port_);
                auto res = c.Get(url.c_str());
                if (res && res->status == 200) {
                    rapidjson::Document d;
                    d.Parse(res->body.c_str());
                    if (d.IsObject() && d.HasMember("result_packet"))
                        codes[i] = d["result_packet"]["status"].GetInt();
                }
            });
        }
        for (auto& t : threads) t.join();
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (std::vector<int>{0, 3})) << "round " << round;
    }
    EXPECT_EQ(signIn("dev")->coins, 5200);
    auto audit = admin({"audit"});
    EXPECT_EQ(audit.code, 0) << audit.out;
}

TEST_F(ServerInteropTest, DeletionThenAFreshGuestAndThePushToken) {
    auto u = signIn("dev-del");
    auto post = [&](const std::string& payload) {
        auto res =
            client_->Post("/Ovantis/user_new/setNotificationToken",
                          "tokenInfo=" + envelope(payload), "application/x-www-form-urlencoded");
        return res && res->status == 200 ? ResponsePacket::create(res->body) : nullptr;
    };
    EXPECT_EQ(status(post("dev-del::android-1::push-token-1::com.corvane.Ovantis::en")), 0);
    EXPECT_EQ(status(post("dev-del::android-1::::com.corvane.Ovantis::en")), 0);
    EXPECT_EQ(status(post("nobody::android-1::t::com.corvane.Ovantis::en")), 2);
    auto wrongMethod = client_->Get("/Ovantis/user_new/setNotificationToken");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 405);

    EXPECT_EQ(status(call("/user_new/deleteUserData", "user_info",
                          u->user_code + "::another-device::info")),
              2);
    ResponsePacket* p =
        call("/user_new/deleteUserData", "user_info", u->user_code + "::dev-del::samsung galaxy");
    ASSERT_EQ(status(p), 0) << lastBody_;
    auto fresh = signIn("dev-del");
    EXPECT_NE(fresh->user_id, u->user_id);
    EXPECT_NE(fresh->user_code, u->user_code);
    EXPECT_EQ(fresh->coins, 5000);
    EXPECT_TRUE(fresh->new_game);
    auto shown = admin({"user", "show", std::to_string(u->user_id)});
    EXPECT_EQ(shown.code, 1) << "the deleted account is gone";
    EXPECT_EQ(admin({"audit"}).code, 0);
}

TEST_F(ServerInteropTest, AdminMaintenanceVersionGrantAndTheFilesAndLog) {
    std::string checkUrl =
        "/Ovantis/notice/checkMaintainanceData?lang=en&platform=android_t&bundle_id=com.corvane."
        "Ovantis&device=" +
        envelope("a1::::OvantisDev::1.33.1.2");
    auto check = [&] {
        auto res = client_->Get(checkUrl.c_str());
        return res && res->status == 200 ? ResponsePacket::create(res->body) : nullptr;
    };
    ASSERT_EQ(admin({"maintenance", "on", "Back soon: the pyramids are being dusted."}).code, 0);
    ASSERT_EQ(admin({"version", "1.34", "https://store.example/ovantis", "force"}).code, 0);
    ResponsePacket* p = nullptr;
    EXPECT_TRUE(eventually([&] {
        p = check();
        return p && p->maintain_notice && p->update_notice;
    }));
    ASSERT_TRUE(p && p->maintain_notice && p->update_notice);
    EXPECT_EQ(*p->maintain_notice, "Back soon: the pyramids are being dusted.");
    EXPECT_EQ(p->update_notice->version, "1.34");
    EXPECT_TRUE(p->update_notice->force_upgrade);
    EXPECT_EQ(status(call("/user_new/loginUser", "loginInfo", login("m"))), 3);
    ASSERT_EQ(admin({"maintenance", "off"}).code, 0);
    ASSERT_EQ(admin({"version", "clear"}).code, 0);
    EXPECT_TRUE(eventually([&] {
        p = check();
        return p && !p->maintain_notice && !p->update_notice;
    }));
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->maintain_notice);
    EXPECT_FALSE(p->update_notice);

    auto u = signIn("m");
    ASSERT_EQ(admin({"grant", std::to_string(u->user_id), "chips=100", "item_chest=2"}).code, 0);
    EXPECT_EQ(admin({"grant", std::to_string(u->user_id), "chips=-1000"}).code, 1);
    EXPECT_EQ(admin({"grant", std::to_string(u->user_id), "gold=1"}).code, 2);
    auto again = signIn("m");
    EXPECT_EQ(again->chips, 150);
    EXPECT_EQ(again->item_chest, 3);
    auto shown = admin({"user", "show", u->user_code});
    EXPECT_EQ(shown.code, 0);
    EXPECT_NE(shown.out.find("chips 150"), std::string::npos) << shown.out;
    EXPECT_EQ(admin({"audit"}).code, 0);

    auto pic = client_->Get("/Ovantis/images/profile/p_3");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->status, 200);
    EXPECT_EQ(pic->body, "picture-bytes");
    auto privacy = client_->Get("/Ovantis/privacy?p=google");
    ASSERT_TRUE(privacy);
    EXPECT_EQ(privacy->status, 200);
    EXPECT_NE(privacy->body.find("Privacy"), std::string::npos);
    auto health = client_->Get("/Ovantis/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    auto missing = client_->Get("/Ovantis/images/../settings.ini");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(client_->Get("/Ovantis/user_new/nothing")->status, 404);

    // One line per request, never a payload, a token or a query value.
    std::string token = server::makeSocialToken({"fb-log", "Log"}, kSocialSecret);
    call("/user_new/loginUser", "loginInfo", login("logged-device", token));
    stopServer();
    std::string log = readFile(dir_ / "server.log");
    EXPECT_NE(log.find("GET /Ovantis/user_new/loginUser 200 0 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /Ovantis/user_new/loginUser 200 3 "), std::string::npos)
        << "maintenance refusal";
    EXPECT_NE(log.find("user=" + std::to_string(u->user_id)), std::string::npos);
    EXPECT_EQ(log.find(envelope(login("logged-device", token))), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
    EXPECT_EQ(log.find("logged-device"), std::string::npos);
    EXPECT_EQ(log.find("lang=en"), std::string::npos);
}

// A broken database answers status 9 with a request id, which the log repeats.
TEST_F(ServerInteropTest, InternalErrorsCarryARequestIdAndAreLogged) {
    auto u = signIn("dev-9");
    std::unique_ptr<server::Connection> c = kKind == TestDatabase::Kind::Sqlite
                                                ? server::openSqlite(db_->url().substr(7), 1000)
                                                : server::openPostgres(db_->url());
    c->script("DROP TABLE ledger");
    ResponsePacket* p = call("/user_new/resetBonusTime", "resetInfo", std::to_string(u->user_id));
    ASSERT_EQ(status(p), 9) << lastBody_;
    size_t at = p->message.find("request ");
    ASSERT_NE(at, std::string::npos) << p->message;
    std::string id = p->message.substr(at + 8, p->message.find(')', at) - at - 8);
    stopServer();
    EXPECT_NE(readFile(dir_ / "server.log").find("request " + id), std::string::npos);
}

}  // namespace
