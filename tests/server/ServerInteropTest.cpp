// The real ovantis-server on a free loopback port with a fresh database, spoken to exactly as the
// game speaks: requests built with the game's own EncryptUtil, answers read with the game's own
// ResponsePacket. The server deciphers with its own OpenSSL code, so the two cipher
// implementations check each other here. Built twice: on SQLite and on PostgreSQL.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/base/Ref.h"
#include "game/net/EncryptUtil.h"
#include "game/net/ResponsePacket.h"
#include "server/rules/Catalogue.h"
#include "server/rules/Receipt.h"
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
// Chosen at compile time, so one binary tests one kind of database.
constexpr TestDatabase::Kind kKind = TestDatabase::Kind::Postgres;
#else
constexpr TestDatabase::Kind kKind = TestDatabase::Kind::Sqlite;
#endif

const char* kSocialSecret = "interop-social-secret";
constexpr int kGrace = 120;  // seconds after midnight that a day's late rounds may still finish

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
            << R"({"event": {"id": 4, "picture": "images/event/e4.png", "buttons": [{"product_id": "com.corvane.ovantis.iap.chips100", "x": 10, "y": 20, "name": "btn_event_ok.png"}]},
                  "promotions": [{"picture": "images/p1.png", "picture_pop": "images/p1_pop.png", "url": "https://example.com", "game_id": 2, "open_probability": 40, "status": 3}]})";
        std::ofstream(dir_ / "settings.ini")
            << "[server]\ntest_mode = true\nthreads = 8\nport_file = " << (dir_ / "port").string()
            << "\n[sandbox]\nsocial_secret = " << kSocialSecret
            << "\n[tournament]\ngrace_seconds = "
            << kGrace
            // The tests send a round's result right after its start, as no player can: a
            // round-time slack beyond any round lets them through (RoutesTest holds rounds to
            // the clock).
            << "\n[rules]\nround_time_slack_seconds = 1000000000\n";
        startServer();
    }

    void TearDown() override {
        stopServer();
        engine::AutoreleasePool::current().clear();
    }

    // Shared by the server and the admin commands, so both read the same settings and open the
    // same database.
    std::vector<std::string> baseArgs() const {
        return {OVANTIS_SERVER_BIN, "--config",    (dir_ / "settings.ini").string(),
                "--data",           dir_.string(), "--database",
                db_->url()};
    }

    void startServer() {
        // A port file left by an earlier start would end the wait below at once with an old port.
        std::filesystem::remove(dir_ / "port");
        auto args = baseArgs();
        args.push_back("--listen");
        // Port 0 lets the system pick a free port, so tests running in parallel do not collide.
        args.push_back("127.0.0.1:0");
        pid_ = spawn(args, dir_ / "server.out", dir_ / "server.log");
        ASSERT_GT(pid_, 0);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(dir_ / "port") &&
               std::chrono::steady_clock::now() < until) {
            // A result of 0 means the child is still alive. A server that dies while starting
            // fails the test at once, with its log, and not after ten seconds.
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
        // Tests that read the log stop the server themselves; the second call from TearDown then
        // does nothing.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        // Exit code 0 is required, so a crash (-1) or a server that had to be killed after ten
        // seconds (-2) fails the test.
        EXPECT_EQ(reap(pid_, 10), 0) << "the server did not stop cleanly";
        pid_ = -1;
    }

    struct AdminResult {
        int code;
        std::string out;
    };
    AdminResult admin(std::vector<std::string> words) {
        auto args = baseArgs();
        // The words go between the program name and the flags: {"clock", "advance", "86400"} runs
        // as "admin clock advance 86400 --config ...". begin() is taken afresh for the second
        // insert, because the first invalidates iterators.
        args.insert(args.begin() + 1, "admin");
        args.insert(args.begin() + 2, words.begin(), words.end());
        pid_t pid = spawn(args, dir_ / "admin.out", dir_ / "admin.err");
        int code = reap(pid, 20);
        return {code, readFile(dir_ / "admin.out") + readFile(dir_ / "admin.err")};
    }

    // The game's envelope: spaces removed, Base64, payload cipher.
    static std::string envelope(std::string text) {
        // This also removes spaces inside names, so "device one" reaches the server as
        // "deviceone".
        std::erase(text, ' ');
        return EncryptUtil::Encrypt(EncryptUtil::base64_encode(text));
    }

    ResponsePacket* call(const std::string& path, const std::string& key,
                         const std::string& payload) {
        auto res = client_->Get(("/Ovantis" + path + "?" + key + "=" + envelope(payload)).c_str());
        // Cleared before the status is checked, so a failure message cannot show the body of an
        // earlier reply.
        lastBody_.clear();
        if (!res || res->status != 200) {
            // Records the failure and goes on; the null result then becomes -100 in status.
            ADD_FAILURE() << path << ": HTTP " << (res ? res->status : 0);
            return nullptr;
        }
        lastBody_ = res->body;
        ResponsePacket* p = ResponsePacket::create(res->body);
        EXPECT_NE(p, nullptr) << res->body;
        return p;
    }

    // -100 is a status no test expects, so a missing packet fails the comparison and is not
    // dereferenced.
    int status(ResponsePacket* p) { return p ? p->status : -100; }

    // The server reuses the state rows that the admin commands write for up to a second: a
    // change must show within that time (here: within 5 s), and not be lost.
    template <class F>
    static bool eventually(F shown) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tried at least once and then again every 50 ms, so it must tolerate
        // being repeated. Whatever its last run stored in captured variables is what the test sees
        // afterwards.
        while (!shown()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    static std::string login(const std::string& device, const std::string& token = "",
                             const std::string& other = "") {
        // Fields are joined with "::" and identified by position: the token is the seventh and the
        // other login the ninth. An empty token still keeps its place, as "::::".
        return device + "::Galaxy S23::14::en::com.corvane.Ovantis::1.33.1.2::" + token +
               "::samsung galaxy::" + EncryptUtil::urlencode(other);
    }

    std::shared_ptr<UserPacket> signIn(const std::string& device) {
        ResponsePacket* p = call("/user_new/loginUser", "loginInfo", login(device));
        EXPECT_EQ(status(p), 0) << lastBody_;
        // The shared pointer keeps the user data alive on its own, independent of the packet it
        // came in. It is null when the request failed.
        return p ? p->user_packet : nullptr;
    }

    std::string start(int uid, int cards, int cls, int theme) {
        return std::to_string(uid) + "::" + std::to_string(cards) + "::" + std::to_string(cls) +
               "::" + std::to_string(theme) + "::1.33.1.2";
    }

    std::unique_ptr<TestDatabase> db_;
    std::filesystem::path dir_;
    // -1 means that no server is running; stopServer relies on it.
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
    EXPECT_EQ(u.keys, 20);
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
    EXPECT_EQ(status(call("/user_new/finishGame", "finishInfo",
                          "999999::0::0::0::0::0::0::0::0::0::0::-1")),
              2);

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

    // Four cards in special room 2 and two card changes at 9 leave 4 chips: too few for two
    // cards at 3. Changes for 20 cannot be paid from the 22 chips left after the cards.
    ASSERT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(u->user_id, 4, 2, 1))), 0);
    EXPECT_EQ(status(call("/user_new/finishGame", "finishInfo",
                          uid + "::0::0::-20::0::0::0::0::0::0::0::-20")),
              1);
    p = call("/user_new/finishGame", "finishInfo", uid + "::0::0::-18::0::0::0::0::0::0::0::-20");
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->chips, 4);
    EXPECT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(u->user_id, 2, 2, 0))), 5);

    // The daily bonus: due at once, then a day later.
    p = call("/user_new/resetBonusTime", "resetInfo", uid);
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->chips, 24);
    EXPECT_EQ(p->user_packet->bonus_date, 86400.0f);
    EXPECT_EQ(status(call("/user_new/resetBonusTime", "resetInfo", uid)), 3);
    auto moved = admin({"clock", "advance", "86400"});
    EXPECT_EQ(moved.code, 0) << moved.out;
    EXPECT_TRUE(eventually([&] {
        p = call("/user_new/resetBonusTime", "resetInfo", uid);
        return status(p) != 3;
    }));
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->chips, 44);

    auto audit = admin({"audit"});
    EXPECT_EQ(audit.code, 0) << audit.out;
    EXPECT_NE(audit.out.find("audit clean"), std::string::npos);
}

TEST_F(ServerInteropTest, SocialSignInAndTheOtherLogin) {
    auto guest = signIn("phone");
    std::string token = server::makeSocialToken({"fb-9", "Amun Ra"}, kSocialSecret);
    ResponsePacket* p = call("/user_new/loginUser", "loginInfo", login("phone", token));
    ASSERT_EQ(status(p), 0) << lastBody_;
    // Signing in with a token on a known device attaches the social identity to the guest account;
    // the player keeps the same id.
    EXPECT_EQ(p->user_packet->user_id, guest->user_id);
    EXPECT_EQ(p->user_packet->auth_type, "FB");
    EXPECT_EQ(p->user_packet->facebook_id, "fb-9");
    EXPECT_EQ(p->user_packet->facebook_name, "Amun Ra");

    // The same identity signed with a different secret must be refused with status 4.
    std::string forged = server::makeSocialToken({"fb-9", "Amun Ra"}, "not the secret");
    EXPECT_EQ(status(call("/user_new/loginUser", "loginInfo", login("phone", forged))), 4);

    std::string other = server::makeSocialToken({"apple-1", "Hathor"}, kSocialSecret);
    // Here the token travels in the last field, the one for the other login, and the sign-in type
    // becomes "A". A new device with a new identity gets an account of its own.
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
        // Starts at -1, so a request that got no usable answer cannot pass for a status. Each
        // thread writes only its own element, so no lock is needed.
        std::vector<int> codes(2, -1);
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {
            threads.emplace_back([&, i] {
                // Each thread has its own client, because requests through a shared one would be
                // sent one after the other.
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
        // Either request may win the race; sorting makes the expected pair the same: one applied
        // (0), one that found no open round (3).
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (std::vector<int>{0, 3})) << "round " << round;
    }
    // 5000 + 4 rounds * 50 = 5200; a finish applied twice would show as 50 more.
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
    // An empty push token is accepted for a known device, while a device without an account gets
    // status 2 in the next check.
    EXPECT_EQ(status(post("dev-del::android-1::::com.corvane.Ovantis::en")), 0);
    EXPECT_EQ(status(post("nobody::android-1::t::com.corvane.Ovantis::en")), 2);
    auto wrongMethod = client_->Get("/Ovantis/user_new/setNotificationToken");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 405);

    // The right user code with another device is refused, and the account survives, since the
    // deletion that follows still succeeds.
    EXPECT_EQ(status(call("/user_new/deleteUserData", "user_info",
                          u->user_code + "::another-device::info")),
              2);
    ResponsePacket* p =
        call("/user_new/deleteUserData", "user_info", u->user_code + "::dev-del::samsung galaxy");
    ASSERT_EQ(status(p), 0) << lastBody_;
    auto fresh = signIn("dev-del");
    // The device no longer leads to the old account: the same id signs in as a new player with
    // starting values.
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
    EXPECT_NE(shown.out.find("\nopen_round_cost 0\n"), std::string::npos) << shown.out;
    // A round started and left open: its cost shows, to be charged when it is closed.
    ASSERT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(u->user_id, 3, 0, 0))), 0);
    shown = admin({"user", "show", std::to_string(u->user_id)});
    EXPECT_NE(shown.out.find("chips 150"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("\nopen_round_cost 0\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\nopen_round_cost "), std::string::npos) << shown.out;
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
    EXPECT_EQ(client_->Get("/Ovantis/user_new/nothing-PAYLOAD")->status, 404);
    {
        // Refused once its head was read (a GET that declares a body): its path is cut too.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port_));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        std::string request =
            "GET /Ovantis/user_new/framing-PAYLOAD HTTP/1.1\r\nHost: x\r\nContent-Length: "
            "3\r\n\r\nabc";
        ASSERT_EQ(send(fd, request.data(), request.size(), 0), ssize_t(request.size()));
        char answer[64] = {};
        ASSERT_GT(recv(fd, answer, sizeof answer - 1, 0), 0);
        EXPECT_EQ(std::string(answer).rfind("HTTP/1.1 400", 0), 0u) << answer;
        close(fd);
    }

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
    EXPECT_NE(log.find("GET /Ovantis/user_new/... 404 "), std::string::npos) << log;
    EXPECT_EQ(log.find("PAYLOAD"), std::string::npos);
}

// A broken database answers status 9 with a request id, which the log repeats.
TEST_F(ServerInteropTest, InternalErrorsCarryARequestIdAndAreLogged) {
    auto u = signIn("dev-9");
    // substr(7) removes the prefix "sqlite:", since openSqlite takes a path, while openPostgres
    // takes the whole URL.
    std::unique_ptr<server::Connection> c = kKind == TestDatabase::Kind::Sqlite
                                                ? server::openSqlite(db_->url().substr(7), 1000)
                                                : server::openPostgres(db_->url());
    // Done through a second connection while the server is running, so the server meets the
    // missing table only when the bonus is claimed.
    c->script("DROP TABLE ledger");
    ResponsePacket* p = call("/user_new/resetBonusTime", "resetInfo", std::to_string(u->user_id));
    ASSERT_EQ(status(p), 9) << lastBody_;
    size_t at = p->message.find("request ");
    ASSERT_NE(at, std::string::npos) << p->message;
    // "request " has 8 characters and the id ends before ")". With "request " at 10 and ")" at 20,
    // the id starts at 18 and is 20 - 10 - 8 = 2 characters long.
    std::string id = p->message.substr(at + 8, p->message.find(')', at) - at - 8);
    stopServer();
    EXPECT_NE(readFile(dir_ / "server.log").find("request " + id), std::string::npos);
}

// The shop, the store, collections and the daily tournament, as the game sends and reads them.
class ServerPartTwoTest : public ServerInteropTest {
protected:
    // The host's sandbox store: purchase data signed with the documented sandbox private key.
    static std::string storeKey() { return readFile(OVANTIS_SANDBOX_DIR "/store-private.pem"); }
    static std::string receipt(const std::string& product, const std::string& token,
                               const std::string& package = "com.corvane.Ovantis",
                               const std::string& key = storeKey()) {
        server::Purchase p{"GPA." + token, package, product, 1700000000000, token};
        std::string data = server::purchaseDataJson(p);
        return data + "::" + server::signPurchaseData(data, key);
    }
    ResponsePacket* paylog(int uid, const std::string& receiptText,
                           const std::string& package = "com.corvane.Ovantis") {
        std::string url = "/Ovantis/user_new/setPaylog?data=google::" + std::to_string(uid) +
                          "::" + package + "::1.33.1.2&receipt=" + envelope(receiptText);
        auto res = client_->Get(url.c_str());
        lastBody_ = res ? res->body : "";
        if (!res || res->status != 200) {
            ADD_FAILURE() << "setPaylog: HTTP " << (res ? res->status : 0);
            return nullptr;
        }
        return ResponsePacket::create(res->body);
    }
    static std::string finish(int uid, int exp, int coins, int chips, int keys, int cost) {
        return std::to_string(uid) + "::" + std::to_string(exp) + "::" + std::to_string(coins) +
               "::" + std::to_string(chips) + "::" + std::to_string(keys) +
               "::0::0::0::0::0::0::" + std::to_string(-cost);
    }
    // One tournament round of one card that gathers `coins`.
    ResponsePacket* tournamentRound(int uid, int coins) {
        ResponsePacket* p = call("/user_new/getGameInfo", "playInfo", start(uid, 1, 1, 0));
        EXPECT_EQ(status(p), 0) << lastBody_;
        return call("/tournament/finishGame", "finishInfo", finish(uid, 0, coins, 0, 0, 1));
    }
    ResponsePacket* record(int uid) {
        return call("/tournament/getTournamentUserData", "user_id", std::to_string(uid));
    }
    // Moves the server's clock and waits until the server has seen the move (state rows are
    // reused for up to a second).
    void advance(int64_t seconds) {
        auto before = record(probe_);
        int rest = before && before->tournament_packet ? before->tournament_packet->rest_time : 0;
        auto moved = admin({"clock", "advance", std::to_string(seconds)});
        ASSERT_EQ(moved.code, 0) << moved.out;
        // Seen once the time left today has moved by the advance (give or take the seconds
        // that pass meanwhile); an advance of whole days would not show, so tests avoid it.
        int64_t expected = ((int64_t(rest) - seconds) % 86400 + 86400) % 86400;
        if (expected == 0) expected = 86400;
        EXPECT_TRUE(eventually([&] {
            auto p = record(probe_);
            if (!p || !p->tournament_packet) return false;
            int64_t d = p->tournament_packet->rest_time - expected;
            return d >= -5 && d <= 5;
        })) << "the server did not see the clock move by "
            << seconds;
    }
    int probe_ = 0;  // a player whose record shows the clock
};

TEST_F(ServerPartTwoTest, ShopPacksForCoinsAndTheirRefusals) {
    auto u = signIn("shopper");
    std::string uid = std::to_string(u->user_id);
    ResponsePacket* p =
        call("/user_new/setBuyItems", "buyItemsInfo", uid + "::com.corvane.ovantis.iap.power9");
    ASSERT_EQ(status(p), 0) << lastBody_;
    // Nine items: one of each, and Single Cell, Double Cell and Instant Bingo one more.
    EXPECT_EQ(p->user_packet->coins, 3200);
    EXPECT_EQ(p->user_packet->item_coins, 2);
    EXPECT_EQ(p->user_packet->item_chips, 2);
    EXPECT_EQ(p->user_packet->item_single, 4);
    EXPECT_EQ(p->user_packet->item_double, 3);
    EXPECT_EQ(p->user_packet->item_instant, 3);
    EXPECT_EQ(p->user_packet->item_chest, 2);
    p = call("/user_new/setBuyKeys", "buyKeysInfo", uid + "::com.corvane.ovantis.iap.keys5");
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->keys, 25);  // 20 of a new account and the pack's 5
    EXPECT_EQ(p->user_packet->coins, 2200);
    struct Case {
        const char* path;
        const char* key;
        std::string payload;
        int status;
    };
    const Case cases[] = {
        {"/user_new/setBuyItems", "buyItemsInfo", uid + "::com.corvane.ovantis.iap.power20", 5},
        {"/user_new/setBuyKeys", "buyKeysInfo", uid + "::com.corvane.ovantis.iap.keys25", 5},
        {"/user_new/setBuyItems", "buyItemsInfo", uid + "::com.corvane.ovantis.iap.keys5", 1},
        {"/user_new/setBuyKeys", "buyKeysInfo", uid + "::com.corvane.ovantis.iap.power3", 1},
        {"/user_new/setBuyItems", "buyItemsInfo", uid + "::com.corvane.ovantis.iap.coins1000", 1},
        {"/user_new/setBuyItems", "buyItemsInfo", uid + "::nothing", 1},
        {"/user_new/setBuyItems", "buyItemsInfo", "999999::com.corvane.ovantis.iap.power3", 2},
        {"/user_new/setBuyItems", "buyItemsInfo", "x::com.corvane.ovantis.iap.power3", 1},
        {"/user_new/setBuyKeys", "buyKeysInfo", uid, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(status(call(c.path, c.key, c.payload)), c.status) << c.payload;
    // Exactly the price is enough.
    ASSERT_EQ(admin({"grant", uid, "coins=4300"}).code, 0);
    p = call("/user_new/setBuyItems", "buyItemsInfo", uid + "::com.corvane.ovantis.iap.power40");
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->coins, 0);
    EXPECT_EQ(p->user_packet->item_single, 11);
    EXPECT_EQ(admin({"audit"}).code, 0);
}

TEST_F(ServerPartTwoTest, StorePurchasesAreVerifiedAndCreditedOncePerToken) {
    auto u = signIn("buyer");
    int uid = u->user_id;
    ResponsePacket* p = paylog(uid, receipt("com.corvane.ovantis.iap.coins10000", "t-1"));
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->coins, 5000 + 10900);
    // The same token again (a restore) answers the state and credits nothing.
    p = paylog(uid, receipt("com.corvane.ovantis.iap.coins10000", "t-1"));
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->coins, 15900);

    // Refused with 6: another key's signature, another package, an unknown product, data
    // changed after signing; with 1: no receipt fields, a garbled data part.
    const std::string otherKey = [] {
        EVP_PKEY* k = EVP_RSA_gen(2048);
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        long n = BIO_get_mem_data(bio, &data);
        std::string pem(data, size_t(n));
        BIO_free(bio);
        EVP_PKEY_free(k);
        return pem;
    }();
    EXPECT_EQ(status(paylog(uid, receipt("com.corvane.ovantis.iap.chips50", "t-2",
                                         "com.corvane.Ovantis", otherKey))),
              6);
    EXPECT_EQ(status(paylog(uid, receipt("com.corvane.ovantis.iap.chips50", "t-2", "com.other"))),
              6);
    EXPECT_EQ(status(paylog(uid, receipt("com.corvane.ovantis.iap.chips50", "t-2"), "com.other")),
              6);
    EXPECT_EQ(status(paylog(uid, receipt("com.corvane.ovantis.iap.gold", "t-2"))), 6);
    EXPECT_EQ(status(paylog(uid, receipt("com.corvane.ovantis.iap.power3", "t-2"))), 6)
        << "a coin-priced pack is no store product";
    std::string changed = receipt("com.corvane.ovantis.iap.chips50", "t-2");
    changed.replace(changed.find("chips50"), 7, "chips1000");
    EXPECT_EQ(status(paylog(uid, changed)), 6);
    EXPECT_EQ(status(paylog(uid, "only-one-field")), 1);
    auto garbled = client_->Get("/Ovantis/user_new/setPaylog?data=google::x&receipt=00");
    ASSERT_TRUE(garbled && garbled->status == 200);
    EXPECT_EQ(ResponsePacket::create(garbled->body)->status, 1);

    // A restore before sign-in (user 0) credits nothing and leaves the token for later.
    EXPECT_EQ(status(paylog(0, receipt("com.corvane.ovantis.iap.chips50", "t-3"))), 2);
    EXPECT_EQ(status(paylog(999999, receipt("com.corvane.ovantis.iap.chips50", "t-3"))), 2);
    p = paylog(uid, receipt("com.corvane.ovantis.iap.chips50", "t-3"));
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->chips, 100);

    // Two requests with one new token at once: one credit.
    for (int round = 0; round < 4; ++round) {
        std::string token = "race-" + std::to_string(round);
        std::string url = "/Ovantis/user_new/setPaylog?data=google::" + std::to_string(uid) +
                          "::com.corvane.Ovantis::1.33.1.2&receipt=" +
                          envelope(receipt("com.corvane.ovantis.iap.chips10", token));
        std::vector<std::thread> threads;
        std::atomic<int> ok{0};
        for (int i = 0; i < 2; ++i) {
            threads.emplace_back([&] {
                httplib::Client c("127.0.0.1", port_);
                auto res = c.Get(url.c_str());
                if (res && res->status == 200 &&
                    res->body.find("\"status\":0") != std::string::npos)
                    ++ok;
            });
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(ok.load(), 2) << "both answer the state";
    }
    EXPECT_EQ(signIn("buyer")->chips, 100 + 4 * 10);
    auto audit = admin({"audit"});
    EXPECT_EQ(audit.code, 0) << audit.out;
}

// An event product that only the catalogue file knows, bought as the game buys it: the event
// check names it, and its store receipt credits what the file says, once per purchase token. A
// built-in product the file changes credits the file's amount.
TEST_F(ServerPartTwoTest, AnEventProductOfTheCatalogueFileCreditsWhatTheFileSaysOnce) {
    const std::string spring = "com.corvane.ovantis.iap.event_spring";
    const std::string chips10 = "com.corvane.ovantis.iap.chips10";
    std::ofstream(dir_ / "catalogue.json")
        << R"({"products": [{"id": ")" << spring
        << R"(", "coins": 2500, "chips": 30, "keys": 3, "exp": 40, "power_items": 7},
                            {"id": ")"
        << chips10 << R"(", "chips": 12}]})";
    std::ofstream(dir_ / "events.json")
        << R"({"event": {"id": 9, "picture": "images/event/e9.png", "buttons": [
                  {"product_id": ")"
        << spring << R"(", "x": 10, "y": 20, "name": "btn_event_buy.png"},
                  {"product_id": ")"
        << chips10 << R"(", "x": 30, "y": 20, "name": "btn_event_buy.png"}]}})";
    std::ofstream(dir_ / "settings.ini", std::ios::app)
        << "[sandbox]\ncatalogue_file = " << (dir_ / "catalogue.json").string() << "\n";
    stopServer();
    startServer();

    auto ev = client_->Get("/Ovantis/notice/checkEvent?lang=en&platform=android_t");
    ASSERT_TRUE(ev && ev->status == 200);
    ResponsePacket* p = ResponsePacket::create(ev->body);
    ASSERT_TRUE(p && p->event_notice) << ev->body;
    ASSERT_EQ(p->event_notice->product_id, (std::vector<std::string>{spring, chips10}));
    const std::string bought = p->event_notice->product_id[0];

    auto u = signIn("springbuyer");
    int uid = u->user_id;
    p = paylog(uid, receipt(bought, "spring-1"));
    ASSERT_EQ(status(p), 0) << lastBody_;
    ASSERT_TRUE(p->user_packet);
    auto credited = [&](const UserPacket& now) {
        EXPECT_EQ(now.coins, u->coins + 2500);
        EXPECT_EQ(now.chips, u->chips + 30);
        EXPECT_EQ(now.keys, u->keys + 3);
        EXPECT_EQ(now.exp, u->exp + 40);
        // Seven power items: one of each, and Single Cell one more.
        EXPECT_EQ(now.item_single, u->item_single + 2);
        EXPECT_EQ(now.item_double, u->item_double + 1);
        EXPECT_EQ(now.item_instant, u->item_instant + 1);
        EXPECT_EQ(now.item_coins, u->item_coins + 1);
        EXPECT_EQ(now.item_chips, u->item_chips + 1);
        EXPECT_EQ(now.item_chest, u->item_chest + 1);
    };
    credited(*p->user_packet);
    // The same token again (a restore) answers the record and credits nothing more.
    p = paylog(uid, receipt(bought, "spring-1"));
    ASSERT_EQ(status(p), 0) << lastBody_;
    credited(*p->user_packet);
    credited(*signIn("springbuyer"));
    p = paylog(uid, receipt(chips10, "chips-1"));
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->chips, u->chips + 30 + 12);
    auto audit = admin({"audit"});
    EXPECT_EQ(audit.code, 0) << audit.out;
}

TEST_F(ServerPartTwoTest, ACollectionPieceOncePerRoundForThatRoundsRoom) {
    auto u = signIn("collector");
    int uid = u->user_id;
    std::string id = std::to_string(uid);
    auto grant = [&](const char* path, int index, int piece) {
        return call(path, "collectionInfo",
                    id + "::" + std::to_string(index) + "::" + std::to_string(piece));
    };
    EXPECT_EQ(status(grant("/user_new/setCollectionInfo", 0, 5)), 3) << "no round open";
    ASSERT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(uid, 1, 0, 0))), 0);
    EXPECT_EQ(status(grant("/user_new/setCollectionInfo", 1, 5)), 3) << "another room";
    EXPECT_EQ(status(grant("/user_new/setSpecialCollectionInfo", 0, 5)), 3) << "another room";
    EXPECT_EQ(status(grant("/user_new/setCollectionInfo", 0, 16)), 1);
    EXPECT_EQ(status(grant("/user_new/setCollectionInfo", 12, 1)), 1);
    EXPECT_EQ(status(call("/user_new/setCollectionInfo", "collectionInfo", "999999::0::5")), 2);
    EXPECT_EQ(status(call("/tournament/setCollectionInfo", "collectionInfo", "x::0::5")), 1);
    ResponsePacket* p = grant("/user_new/setCollectionInfo", 0, 5);
    ASSERT_EQ(status(p), 0) << lastBody_;
    ASSERT_EQ(p->collection_packet.size(), 12u);
    EXPECT_TRUE(p->collection_packet[0][5]);
    EXPECT_EQ(p->tournament_collection_packet.size(), 1u);
    EXPECT_EQ(p->special_collection_packet.size(), 2u);
    EXPECT_FALSE(p->user_packet) << "the round's balances are the game's until its result";
    EXPECT_EQ(status(grant("/user_new/setCollectionInfo", 0, 6)), 3) << "twice in one round";
    ASSERT_EQ(status(call("/user_new/finishGame", "finishInfo", finish(uid, 0, 0, 0, 0, 1))), 0);
    EXPECT_EQ(status(grant("/user_new/setCollectionInfo", 0, 6)), 3) << "the round is over";

    // The next round may grant a piece the player has: accepted, nothing changes.
    ASSERT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(uid, 1, 0, 0))), 0);
    p = grant("/user_new/setCollectionInfo", 0, 5);
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(std::count(p->collection_packet[0].begin(), p->collection_packet[0].end(), true), 1);
    // Special room 2 and the tournament have routes of their own.
    ASSERT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(uid, 1, 2, 1))), 0);
    EXPECT_EQ(status(grant("/user_new/setCollectionInfo", 1, 2)), 3);
    p = grant("/user_new/setSpecialCollectionInfo", 1, 2);
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_TRUE(p->special_collection_packet[1][2]);
    ASSERT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(uid, 1, 1, 0))), 0);
    p = grant("/tournament/setCollectionInfo", 0, 15);
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_TRUE(p->tournament_collection_packet[0][15]);
    EXPECT_EQ(admin({"audit"}).code, 0);
}

TEST_F(ServerPartTwoTest, ATournamentDayAcrossMidnightWithSetsRankingAndRewards) {
    auto amun = signIn("amun"), bast = signIn("bast"), geb = signIn("geb");
    probe_ = geb->user_id;
    int a = amun->user_id, b = bast->user_id, g = geb->user_id;

    ResponsePacket* p = record(a);
    ASSERT_EQ(status(p), 0) << lastBody_;
    ASSERT_TRUE(p->tournament_packet);
    const TournamentData& fresh = *p->tournament_packet;
    EXPECT_EQ(fresh.user_data.left_round_count, 4);
    EXPECT_EQ(fresh.user_data.round_score, (std::vector<std::vector<int>>{{}}));
    EXPECT_EQ(fresh.is_getReward, 1) << "nothing waits";
    EXPECT_TRUE(fresh.tournament_rank.empty());
    EXPECT_GT(fresh.rest_time, 0);
    EXPECT_LE(fresh.rest_time, 86400);
    // Stay clear of midnight while the day is played.
    if (fresh.rest_time < 600) advance(fresh.rest_time + 10);

    // Amun plays a set: each result carries the set so far.
    const int amunScores[4] = {120, 80, 200, 50};
    for (int i = 0; i < 4; ++i) {
        p = tournamentRound(a, amunScores[i]);
        ASSERT_EQ(status(p), 0) << lastBody_;
        ASSERT_TRUE(p->round_packet && p->user_packet);
        EXPECT_EQ(p->round_packet->round_count, i + 1);
        EXPECT_EQ(p->round_packet->round_score, std::vector<int>(amunScores, amunScores + i + 1));
    }
    EXPECT_EQ(p->round_packet->total_score, 450);
    EXPECT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(a, 1, 1, 0))), 3)
        << "no rounds left";
    EXPECT_EQ(status(call("/user_new/finishGame", "finishInfo", finish(a, 0, 0, 0, 0, 1))), 3);
    p = record(a);
    EXPECT_EQ(p->tournament_packet->user_data.left_round_count, 0);
    EXPECT_EQ(p->tournament_packet->user_data.total_score, 450);
    EXPECT_EQ(p->tournament_packet->user_data.rank, 1);

    // RE-PLAY: the answer hides the button at once, and the bought set shows as a new page.
    p = paylog(a, receipt(server::kReplayProduct, "replay-1"));
    ASSERT_EQ(status(p), 0) << lastBody_;
    ASSERT_TRUE(p->user_packet && p->tournament_packet);
    EXPECT_EQ(p->tournament_packet->user_data.left_round_count, 4);
    EXPECT_EQ(p->tournament_packet->user_data.round_score,
              (std::vector<std::vector<int>>{{120, 80, 200, 50}, {}}));
    // The second set is worse: the best set still counts.
    p = tournamentRound(a, 30);
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->round_packet->round_count, 1);
    EXPECT_EQ(p->round_packet->round_score, (std::vector<int>{30}));
    EXPECT_EQ(record(a)->tournament_packet->user_data.total_score, 450);

    // Bast reaches the same 450 later (ranked after Amun); Geb scores 300 in a set of two.
    ASSERT_EQ(status(tournamentRound(b, 250)), 0);
    ASSERT_EQ(status(tournamentRound(b, 200)), 0);
    ASSERT_EQ(status(tournamentRound(g, 300)), 0);
    p = call("/tournament/getGlobalRank", "globalInfo", std::to_string(g));
    ASSERT_EQ(status(p), 0) << lastBody_;
    ASSERT_EQ(p->rank_packet.size(), 4u);
    EXPECT_EQ(p->rank_packet[0].rank, 3) << "the player's own row first";
    EXPECT_EQ(p->rank_packet[0].total_score, 300);
    EXPECT_EQ(p->rank_packet[1].total_score, 450);
    EXPECT_EQ(p->rank_packet[1].user_name, "Player " + amun->user_code.substr(0, 4));
    EXPECT_EQ(p->rank_packet[2].user_name, "Player " + bast->user_code.substr(0, 4));
    EXPECT_EQ(p->rank_packet[3].rank, 3);

    // Geb starts a round just before midnight and finishes it just after: it counts for the
    // day it started in, lifting Geb to 500, first. Rounds started after midnight go to the new
    // day, whose ranking starts empty.
    advance(record(g)->tournament_packet->rest_time - 20);
    ASSERT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(g, 1, 1, 0))), 0);
    advance(60);
    p = call("/tournament/finishGame", "finishInfo", finish(g, 0, 200, 0, 0, 1));
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->round_packet->round_score, (std::vector<int>{300, 200}));
    p = record(b);
    EXPECT_EQ(p->tournament_packet->user_data.left_round_count, 4) << "a new day";
    EXPECT_EQ(p->tournament_packet->user_data.total_score, 0);
    EXPECT_TRUE(p->tournament_packet->tournament_rank.empty()) << "not settled before the grace";
    ASSERT_EQ(status(tournamentRound(b, 100)), 0);

    // After the grace the day is settled once: the podium and the waiting rewards.
    advance(kGrace);
    p = record(g);
    ASSERT_EQ(status(p), 0) << lastBody_;
    const TournamentData& t = *p->tournament_packet;
    ASSERT_EQ(t.tournament_rank.size(), 3u);
    EXPECT_EQ(t.tournament_rank[0].total_score, 500);
    EXPECT_EQ(t.tournament_rank[0].reward_coin, 5000);
    EXPECT_EQ(t.tournament_rank[1].user_name, "Player " + amun->user_code.substr(0, 4));
    EXPECT_EQ(t.tournament_rank[2].reward_chip, 40);
    EXPECT_EQ(t.is_getReward, 0);
    EXPECT_EQ(t.prev_rank, 1);
    EXPECT_EQ(t.prev_score, 500);
    EXPECT_EQ(t.reward_coin, 5000);
    EXPECT_EQ(t.reward_chip, 100);
    EXPECT_EQ(t.reward_item, 10);
    EXPECT_EQ(t.user_data.left_round_count, 4);

    // Collected once: 5000 coins, 100 chips and ten power items.
    auto before = signIn("geb");
    p = call("/tournament/setTournamentUserData", "user_id", std::to_string(g));
    ASSERT_EQ(status(p), 0) << lastBody_;
    ASSERT_TRUE(p->user_packet && p->tournament_packet);
    EXPECT_EQ(p->user_packet->coins, before->coins + 5000);
    EXPECT_EQ(p->user_packet->chips, before->chips + 100);
    EXPECT_EQ(p->user_packet->item_single, before->item_single + 2);
    EXPECT_EQ(p->user_packet->item_chest, before->item_chest + 1);
    EXPECT_EQ(p->tournament_packet->is_getReward, 1);
    p = call("/tournament/setTournamentUserData", "user_id", std::to_string(g));
    ASSERT_EQ(status(p), 0) << "collecting again answers the record";
    EXPECT_EQ(p->user_packet->coins, before->coins + 5000);
    // Bast, third, collects 2000.
    p = call("/tournament/setTournamentUserData", "user_id", std::to_string(b));
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->tournament_packet->is_getReward, 1);
    EXPECT_EQ(status(call("/tournament/setTournamentUserData", "user_id", "999999")), 2);
    EXPECT_EQ(status(call("/tournament/getGlobalRank", "globalInfo", "x")), 1);
    auto audit = admin({"audit"});
    EXPECT_EQ(audit.code, 0) << audit.out;
}

// The tournament's routes refuse an unknown player (2) and a payload that names no player (1).
// A round finishes on its own mode's route only: the other one answers 3 and leaves the round
// open and its balances untouched, so the right route still takes its result.
TEST_F(ServerPartTwoTest, TournamentRefusalsAndRoundsFinishedOnTheOtherModesRoute) {
    auto u = signIn("refused");
    int uid = u->user_id;
    const std::string id = std::to_string(uid);
    struct Case {
        const char* path;
        const char* key;
        std::string payload;
        int status;
    };
    const Case cases[] = {
        {"/tournament/getTournamentUserData", "user_id", "999999", 2},
        {"/tournament/getTournamentUserData", "user_id", "x", 1},
        {"/tournament/getTournamentUserData", "user_id", id + "::1", 1},
        {"/tournament/getGlobalRank", "globalInfo", "999999", 2},
        {"/tournament/setTournamentUserData", "user_id", "x", 1},
        {"/tournament/finishGame", "finishInfo", finish(999999, 0, 0, 0, 0, 1), 2},
        {"/tournament/finishGame", "finishInfo", id + "::0::0::0", 1},
        {"/tournament/finishGame", "finishInfo", finish(uid, 0, 0, 0, 0, 1), 3},  // no round
    };
    for (const auto& c : cases)
        EXPECT_EQ(status(call(c.path, c.key, c.payload)), c.status) << c.path << " " << c.payload;

    // A themed room's round finished at the tournament: 3, still open, nothing booked.
    ASSERT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(uid, 1, 0, 0))), 0);
    ResponsePacket* p = call("/tournament/finishGame", "finishInfo", finish(uid, 0, 100, 0, 0, 1));
    EXPECT_EQ(status(p), 3) << lastBody_;
    EXPECT_EQ(record(uid)->tournament_packet->user_data.left_round_count, 4);
    p = call("/user_new/finishGame", "finishInfo", finish(uid, 0, 100, 0, 0, 1));
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->user_packet->coins, u->coins + 100);
    EXPECT_EQ(p->user_packet->chips, u->chips - 1);

    // A tournament round finished in the lobby's route: 3, still open, nothing booked.
    ASSERT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(uid, 1, 1, 0))), 0);
    p = call("/user_new/finishGame", "finishInfo", finish(uid, 0, 70, 0, 0, 1));
    EXPECT_EQ(status(p), 3) << lastBody_;
    EXPECT_EQ(signIn("refused")->coins, u->coins + 100);
    p = call("/tournament/finishGame", "finishInfo", finish(uid, 0, 70, 0, 0, 1));
    ASSERT_EQ(status(p), 0) << lastBody_;
    ASSERT_TRUE(p->round_packet && p->user_packet);
    EXPECT_EQ(p->round_packet->round_score, (std::vector<int>{70}));
    EXPECT_EQ(p->user_packet->coins, u->coins + 170);
    EXPECT_EQ(p->user_packet->chips, u->chips - 2);
    auto audit = admin({"audit"});
    EXPECT_EQ(audit.code, 0) << audit.out;
}

TEST_F(ServerPartTwoTest, ADayIsSettledTheSameWhenNoRequestComesNearMidnight) {
    auto amun = signIn("amun"), bast = signIn("bast");
    probe_ = bast->user_id;
    int rest = record(amun->user_id)->tournament_packet->rest_time;
    if (rest < 600) advance(rest + 10);
    ASSERT_EQ(status(tournamentRound(amun->user_id, 100)), 0);
    ASSERT_EQ(status(tournamentRound(bast->user_id, 100)), 0);
    // Nobody asks for three days; then Bast's record shows the settled day: ties go to who
    // reached the score first, and a round started before midnight but finished days later
    // counts for nothing.
    ASSERT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(amun->user_id, 1, 1, 0))), 0);
    advance(3 * 86400 + 300);
    ResponsePacket* p =
        call("/tournament/finishGame", "finishInfo", finish(amun->user_id, 0, 300, 0, 0, 1));
    ASSERT_EQ(status(p), 0) << lastBody_;
    EXPECT_EQ(p->round_packet->round_score, (std::vector<int>{100})) << "frozen";
    p = record(bast->user_id);
    ASSERT_EQ(p->tournament_packet->tournament_rank.size(), 2u);
    EXPECT_EQ(p->tournament_packet->tournament_rank[0].total_score, 100);
    EXPECT_EQ(p->tournament_packet->prev_rank, 2);
    EXPECT_EQ(p->tournament_packet->reward_coin, 3000);
    EXPECT_EQ(record(amun->user_id)->tournament_packet->prev_rank, 1);
    EXPECT_EQ(admin({"audit"}).code, 0);
}

// The reward budget on the real server, its clock moved by "admin clock advance" (the round
// clock is out of the way: these servers take any round's time). A farmer that finishes rounds
// back to back is credited its burst and then what the clock refills, a tournament round past
// it still finishes and scores what it was credited, and a player whose rounds come at a
// player's pace is credited every result whole, far beyond one burst.
TEST_F(ServerPartTwoTest, TheRewardBudgetCutsAFarmerAndNeverAPlayersPace) {
    stopServer();
    // Bursts of 200 coins and 10 chips, refilled at 20 coins a minute.
    std::ofstream(dir_ / "settings.ini", std::ios::app)
        << "[budget]\nexp_per_hour = 600\ncoins_per_hour = 1200\nchips_per_hour = 60\n"
        << "keys_per_hour = 60\nburst_minutes = 10\n";
    startServer();
    auto farmer = signIn("farmer"), pacer = signIn("pacer");
    probe_ = pacer->user_id;
    const int f = farmer->user_id, h = pacer->user_id;
    auto round = [&](int uid, int coins) {
        EXPECT_EQ(status(call("/user_new/getGameInfo", "playInfo", start(uid, 1, 0, 0))), 0);
        ResponsePacket* p =
            call("/user_new/finishGame", "finishInfo", finish(uid, 0, coins, 2, 0, 1));
        EXPECT_EQ(status(p), 0) << lastBody_;
        return p && p->user_packet ? p->user_packet->coins : -1;
    };
    const int start = farmer->coins;
    EXPECT_EQ(round(f, 150), start + 150);
    EXPECT_EQ(round(f, 150), start + 200) << "the burst's last 50";
    EXPECT_EQ(round(f, 150), start + 200) << "nothing left";
    ResponsePacket* p = tournamentRound(f, 100);
    ASSERT_EQ(status(p), 0) << lastBody_;
    ASSERT_TRUE(p->round_packet && p->user_packet);
    EXPECT_EQ(p->round_packet->round_score, (std::vector<int>{0}));
    EXPECT_EQ(p->user_packet->coins, start + 200);
    // The chips the farmer claimed stay within their own burst of 10: three rounds of 2, less
    // the four rounds' cost of 1 each.
    EXPECT_EQ(p->user_packet->chips, farmer->chips + 6 - 4);
    // Five minutes refill 100.
    advance(300);
    EXPECT_EQ(round(f, 150), start + 300);

    // Half an hour of rounds at 18 coins a minute: every one credited whole.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(round(h, 90), pacer->coins + 90 * i) << "round " << i;
        advance(300);
    }
    stopServer();
    const std::string log = readFile(dir_ / "server.log");
    EXPECT_NE(log.find("reward budget: user " + std::to_string(f) + "'s result"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("reward budget: user " + std::to_string(h) + "'s result"),
              std::string::npos);
    startServer();
    auto audit = admin({"audit"});
    EXPECT_EQ(audit.code, 0) << audit.out;
}

}  // namespace
