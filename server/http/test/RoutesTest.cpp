// The routes without sockets, on a real database (SQLite, or PostgreSQL when built with
// ROUTES_TEST_POSTGRES): sign-in, rounds, results, the bonus, deletion, refusals and the JSON
// types of every answer. The clock is the test's.
// The random source of a test is replaced through the older RAND_METHOD interface, which
// OpenSSL still honours but marks deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "server/codec/Envelope.h"
#include "server/http/Routes.h"
#include "server/rules/SocialToken.h"
#include "server/test/TestDatabase.h"

namespace server {
namespace {

using testing::TestDatabase;

#ifdef ROUTES_TEST_POSTGRES
// Drives Router::handle directly: a test joins fields with "::", seals them with the keys from its
// settings, passes the request in and reads the JSON answer. Two numbers must be kept apart, the
// HTTP status in the response and the game's result status inside result_packet, which the
// status() helper returns. The fixture keeps the database across start(), so calling it again acts
// as a server restart with the settings as they are then. Many tests end with an empty audit(),
// which shows that balances and ledger still agree after what they did.
constexpr TestDatabase::Kind kKind = TestDatabase::Kind::Postgres;
#else
constexpr TestDatabase::Kind kKind = TestDatabase::Kind::Sqlite;
#endif

class RoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(kKind);
        settings_.dataDir = db_->dir().string();
        settings_.databaseUrl = db_->url();
        settings_.testMode = true;
        settings_.logRequests = false;
        // The limits have tests of their own; the test's clock stands still, so a bucket would
        // never refill.
        settings_.requestsPerUserPerSecond = 0;
        settings_.requestsPerAddressPerSecond = 0;
        settings_.guestAccountsPerAddressPerMinute = 0;
        start();
    }

    void start() {
        router_.reset();
        store_.reset();
        std::string error;
        store_ =
            Store::open(settings_.databaseUrl, 4, 5000, error, settings_.postgresLockTimeoutMs);
        ASSERT_TRUE(store_) << error;
        router_ = std::make_unique<Router>(settings_, *store_, MillisecondClock{[this] {
                                               return clock_.load() * 1000 + clockMs_.load();
                                           }},
                                           "http://127.0.0.1:1/Ovantis");
    }

    // Taken from the same settings the router receives, so both sides use equal keys.
    CipherKeys keys() const { return {settings_.cipherKey, settings_.chainBlock}; }

    // Here path comes without the "/Ovantis" prefix, and key is the name of the query parameter
    // that carries the sealed payload.
    HttpResponse get(const std::string& path, const std::string& key, const std::string& payload) {
        HttpRequest r;
        r.method = "GET";
        r.path = std::string("/Ovantis") + path;
        r.query.emplace(key, sealEnvelope(payload, keys()));
        return router_->handle(r);
    }

    // The answer's document; fails the test when it is not JSON with a result_packet.
    rapidjson::Document json(const HttpResponse& r) {
        rapidjson::Document d;
        // Parse copies the strings into the document, so it stays valid after the response is
        // gone. The checks are EXPECT, since ASSERT cannot be used in a function that returns a
        // value; callers may therefore receive a broken document.
        d.Parse(r.body.c_str());
        EXPECT_FALSE(d.HasParseError()) << r.body;
        EXPECT_TRUE(d.IsObject() && d.HasMember("result_packet")) << r.body;
        return d;
    }

    int status(const HttpResponse& r) {
        auto d = json(r);
        // -100 is none of the result codes the tests expect, so a broken answer fails the caller's
        // comparison too and is not read any further.
        if (!d.IsObject() || !d.HasMember("result_packet")) return -100;
        EXPECT_TRUE(d["result_packet"]["status"].IsInt());
        EXPECT_TRUE(d["result_packet"]["message"].IsString());
        return d["result_packet"]["status"].GetInt();
    }

    static std::string loginPayload(const std::string& device, const std::string& token = "",
                                    const std::string& other = "") {
        // Nine fields: the social token is the seventh and the other login the ninth. An empty
        // token still takes its place, or the fields behind it would move up.
        return device + "::Pixel7::14::en::com.corvane.Ovantis::1.33.1.2::" + token +
               "::info::" + other;
    }

    // Signs in a guest; returns the user record.
    rapidjson::Document login(const std::string& device, int expectStatus = 0) {
        auto r = get("/user_new/loginUser", "loginInfo", loginPayload(device));
        EXPECT_EQ(status(r), expectStatus) << r.body;
        return json(r);
    }

    // Numbers in user_packet are JSON strings. -1 stands for a value of another type, after the
    // failure has been recorded.
    static int num(const rapidjson::Document& d, const char* key) {
        const auto& v = d["user_packet"][key];
        EXPECT_TRUE(v.IsString()) << key << " must travel as a decimal string";
        return v.IsString() ? std::stoi(v.GetString()) : -1;
    }

    // Signs in to learn the id, so the first call for a device also creates its account.
    int userId(const std::string& device) { return num(login(device), "user_id"); }

    std::string startPayload(int uid, int cards, int cls, int theme) {
        return std::to_string(uid) + "::" + std::to_string(cards) + "::" + std::to_string(cls) +
               "::" + std::to_string(theme) + "::1.33.1.2";
    }
    // The 11 numbers after the user id are changes, not totals: exp, coins, chips, keys, six
    // items, and last the round's cost as a negative number.
    static std::string finishPayload(int uid, std::array<int, 11> f) {
        std::string s = std::to_string(uid);
        for (int v : f) s += "::" + std::to_string(v);
        return s;
    }

    // An empty list means that the store found no balance at odds with its ledger.
    std::vector<AuditProblem> audit() {
        return store_->transact([](Tx& tx) { return tx.audit(); });
    }

    std::unique_ptr<TestDatabase> db_;
    Settings settings_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Router> router_;
    std::atomic<int64_t> clock_{1'700'000'000};
    std::atomic<int64_t> clockMs_{0};  // milliseconds on top of clock_
};

// Long enough for a round to show every number.
constexpr int64_t kWholeRound = 600;

TEST_F(RoutesTest, GuestSignInCreatesTheAccountOnceAndAnswersInTheReaderTypes) {
    auto d = login("device-A");
    const auto& u = d["user_packet"];
    for (auto it = u.MemberBegin(); it != u.MemberEnd(); ++it)
        EXPECT_TRUE(it->value.IsString()) << it->name.GetString() << " must be a JSON string";
    EXPECT_GE(num(d, "user_id"), 1);
    EXPECT_EQ(num(d, "level"), 1);
    EXPECT_EQ(num(d, "coins"), 5000);
    EXPECT_EQ(num(d, "chips"), 50);
    EXPECT_EQ(num(d, "keys"), EconomySettings{}.startKeys);
    EXPECT_EQ(num(d, "item_single"), 2);
    EXPECT_EQ(num(d, "min_exp"), 0);
    EXPECT_EQ(num(d, "max_exp"), 100);
    EXPECT_EQ(num(d, "bonus_date"), 0);
    EXPECT_STREQ(u["new_game"].GetString(), "ON");
    EXPECT_TRUE(isUserCode(u["user_code"].GetString()));

    const auto& c = d["config_packet"];
    EXPECT_TRUE(c["player_count"].IsInt());
    EXPECT_EQ(c["player_count"].GetInt(), 30);
    EXPECT_EQ(c["daub_xp"].GetInt(), 5);
    ASSERT_TRUE(c["chest_xp"].IsArray());
    EXPECT_EQ(c["chest_xp"][1].GetInt(), 60);
    EXPECT_EQ(c["item_p"].Size(), 6u);

    ASSERT_TRUE(d["collection_packet"].IsArray());
    EXPECT_EQ(d["collection_packet"].Size(), 12u);
    EXPECT_EQ(d["special_collection_packet"].Size(), 2u);
    EXPECT_EQ(d["tournament_collection_packet"].Size(), 1u);
    EXPECT_TRUE(d["collection_packet"][0][15].IsInt());

    EXPECT_EQ(userId("device-A"), num(d, "user_id"));
    EXPECT_NE(userId("device-B"), num(d, "user_id"));
}

TEST_F(RoutesTest, SocialSignInLinksTheGuestAndIsRefusedWhenItDoesNotVerify) {
    int guest = userId("phone");
    std::string token = makeSocialToken({"fb-42", "Nefer Tari"}, settings_.socialSecret);
    auto r = get("/user_new/loginUser", "loginInfo", loginPayload("phone", token));
    ASSERT_EQ(status(r), 0) << r.body;
    auto d = json(r);
    // Linking keeps the guest's id, so the player goes on with the same account.
    EXPECT_EQ(num(d, "user_id"), guest);
    EXPECT_STREQ(d["user_packet"]["auth_type"].GetString(), "FB");
    EXPECT_STREQ(d["user_packet"]["facebook_name"].GetString(), "Nefer Tari");

    // Another device with the same social id reaches the same account.
    r = get("/user_new/loginUser", "loginInfo", loginPayload("tablet", token));
    EXPECT_EQ(num(json(r), "user_id"), guest);

    // The other login travels form-encoded in field 9.
    std::string other = makeSocialToken({"apple-7", "Ra"}, settings_.socialSecret);
    r = get("/user_new/loginUser", "loginInfo", loginPayload("laptop", "", other));
    ASSERT_EQ(status(r), 0) << r.body;
    // Field 7 is empty here, so the type "A" can come from field 9 alone.
    EXPECT_STREQ(json(r)["user_packet"]["auth_type"].GetString(), "A");

    std::string forged = makeSocialToken({"fb-42", "Nefer Tari"}, "another secret");
    std::string tampered = token;
    // One changed character must be enough for a refusal, and the choice between A and B makes
    // sure that it really changes.
    tampered[5] = tampered[5] == 'A' ? 'B' : 'A';
    for (const auto& bad : {forged, tampered, std::string("v1.abc"), std::string("garbage")}) {
        // "phone" has an account by now, so status 4 also shows that a bad token does not fall
        // back to signing in by device.
        EXPECT_EQ(status(get("/user_new/loginUser", "loginInfo", loginPayload("phone", bad))), 4)
            << bad;
    }
    settings_.authException = "FB";
    start();
    // This is the token accepted at the start of the test. With "FB" as the auth exception it is
    // refused, although it still verifies.
    EXPECT_EQ(status(get("/user_new/loginUser", "loginInfo", loginPayload("phone", token))), 4);
}

// Every way a sign-in goes: which account answers, and which account the device signs in to as
// a guest afterwards.
TEST_F(RoutesTest, SignInFindsTakesOrMakesTheAccountAndTiesTheDeviceToIt) {
    auto token = [&](const std::string& id) {
        return makeSocialToken({id, "Name of " + id}, settings_.socialSecret);
    };
    auto signIn = [&](const std::string& device, const std::string& social,
                      const std::string& other = "") {
        auto r = get("/user_new/loginUser", "loginInfo", loginPayload(device, social, other));
        EXPECT_EQ(status(r), 0) << r.body;
        return num(json(r), "user_id");
    };
    const int guest = userId("phone");
    EXPECT_EQ(signIn("phone", token("fb-1")), guest);  // the device's guest takes the social id
    const int second = signIn("phone", token("fb-2"));
    EXPECT_NE(second, guest);  // the guest has a social id already: a new account
    EXPECT_EQ(userId("phone"), second);
    EXPECT_EQ(signIn("phone", token("fb-1")), guest);  // the known social id takes the device back
    EXPECT_EQ(userId("phone"), guest);
    const int fresh = signIn("new-phone", token("fb-3"));  // a new device, a new social id
    EXPECT_NE(fresh, guest);
    EXPECT_NE(fresh, second);
    EXPECT_EQ(userId("new-phone"), fresh);
    // The other login is a second identity: the guest that has a social id but not this one
    // takes it as well.
    EXPECT_EQ(signIn("phone", "", token("apple-1")), guest);
    EXPECT_EQ(signIn("tablet", "", token("apple-1")), guest);
    EXPECT_EQ(userId("tablet"), guest);
    EXPECT_NE(signIn("tablet", "", token("apple-2")), guest);  // it has one of that kind now

    struct Refused {
        std::string payload;
        int status;
    } refused[] = {
        {loginPayload(""), 1},
        {loginPayload(std::string(129, 'd')), 1},
        {loginPayload("phone", std::string(1025, 't')), 1},
        {loginPayload("phone", "", std::string(1025, 'o')), 1},
        {loginPayload("phone", "", "%zz"), 4},  // not form-encoded
        {loginPayload("phone", "", "v1.abc"), 4},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(status(get("/user_new/loginUser", "loginInfo", r.payload)), r.status)
            << r.payload.substr(0, 40);
    }
    // Maintenance stops a known device's sign-in too, not only a new one.
    store_->transact([](Tx& tx) { tx.setState("maintenance", "Back at noon."); });
    login("phone", 3);
    login("tablet", 3);
}

TEST_F(RoutesTest, ServerCheckCarriesAuthExceptionMaintenanceAndUpdate) {
    auto check = [&](const std::string& device) {
        HttpRequest r;
        r.method = "GET";
        r.path = "/Ovantis/notice/checkMaintainanceData";
        r.query = {{"lang", "en"},
                   {"platform", "android_t"},
                   {"bundle_id", "com.corvane.Ovantis"},
                   {"device", sealEnvelope(device, keys())}};
        return router_->handle(r);
    };
    // Four fields, of which the second is empty and the third is a fixed word. A wrong word gives
    // status 2, while leaving out the empty field makes three fields and gives status 1.
    auto r = check("android-1::::OvantisDev::1.33.1.2");
    ASSERT_EQ(status(r), 0) << r.body;
    auto d = json(r);
    // The text behind the colon is the auth exception, empty here and "FB" after the restart
    // below.
    EXPECT_STREQ(d["result_packet"]["message"].GetString(), "OK:");
    EXPECT_FALSE(d.HasMember("maintain_notice"));
    EXPECT_FALSE(d.HasMember("update_notice"));

    EXPECT_EQ(status(check("android-1::::WrongWord!::1.33.1.2")), 2);
    EXPECT_EQ(status(check("android-1::OvantisDev::1.33.1.2")), 1);

    settings_.authException = "FB";
    settings_.latestVersion = "1.33.1.3";
    settings_.latestVersionUrl = "https://store.example/ovantis";
    settings_.forceUpgrade = true;
    start();
    // Maintenance is database state, not a setting: it is written after start() and the next
    // request already sees it.
    store_->transact([](Tx& tx) { tx.setState("maintenance", "Back at noon."); });
    d = json(check("android-1::::OvantisDev::1.33.1.2"));
    EXPECT_STREQ(d["result_packet"]["message"].GetString(), "OK:FB");
    EXPECT_STREQ(d["maintain_notice"]["notice"].GetString(), "Back at noon.");
    EXPECT_STREQ(d["update_notice"]["version"].GetString(), "1.33.1.3");
    EXPECT_STREQ(d["update_notice"]["force_upgrade"].GetString(), "1");
    // Sign-in waits for the end of the maintenance.
    EXPECT_EQ(status(get("/user_new/loginUser", "loginInfo", loginPayload("x"))), 3);
}

TEST_F(RoutesTest, MalformedPayloadsAreRefusedWithStatusOneAndChangeNothing) {
    int uid = userId("dev");
    std::string u = std::to_string(uid);
    struct Case {
        const char* path;
        const char* key;
        std::string payload;
    };
    // Each payload breaks one rule: the number of fields, the number format, or a range. Cards go
    // from 1 to 4, so 0 and 5 fail; class 3 and theme 12 are out of range; class 2 does not take
    // theme 2; 99999999999 does not fit 32 bits. The first finish has 11 fields where 12 are
    // needed.
    const Case cases[] = {
        {"/user_new/loginUser", "loginInfo", "dev::model"},
        {"/user_new/loginUser", "loginInfo", "::a::b::c::d::e::::f::"},  // no device id
        {"/user_new/getGameInfo", "playInfo", u + "::1::0::0"},
        {"/user_new/getGameInfo", "playInfo", u + "::x::0::0::1.33.1.2"},
        {"/user_new/getGameInfo", "playInfo", u + "::5::0::0::1.33.1.2"},
        {"/user_new/getGameInfo", "playInfo", u + "::0::0::0::1.33.1.2"},
        {"/user_new/getGameInfo", "playInfo", u + "::1::3::0::1.33.1.2"},
        {"/user_new/getGameInfo", "playInfo", u + "::1::0::12::1.33.1.2"},
        {"/user_new/getGameInfo", "playInfo", u + "::1::2::2::1.33.1.2"},
        {"/user_new/getGameInfo", "playInfo", u + "::1::0::0::"},
        {"/user_new/getGameInfo", "playInfo", u + "::1::0::99999999999::1.33.1.2"},
        {"/user_new/finishGame", "finishInfo", u + "::0::0::0::0::0::0::0::0::0::0"},
        {"/user_new/finishGame", "finishInfo", u + "::0::0::0::0::0::0::0::0::0::0::1.5"},
        {"/user_new/finishGame", "finishInfo", u + "::0::0::+1::0::0::0::0::0::0::0::0"},
        {"/user_new/finishGame", "finishInfo", u + "::0:: 1::0::0::0::0::0::0::0::0::0"},
        {"/user_new/resetBonusTime", "resetInfo", u + "::1"},
        {"/user_new/resetBonusTime", "resetInfo", "abc"},
        {"/user_new/deleteUserData", "user_info", "ABCDEFGH::dev"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status(get(c.path, c.key, c.payload)), 1) << c.path << " " << c.payload;
    }
    // Values that are no envelope at all.
    for (const std::string& hex : std::vector<std::string>{
             "", "ZZ", "abcdef0123456789abcdef0123456789", std::string(31, 'A'),
             sealEnvelope("x", keys()).substr(2), std::string(32, '0')}) {
        // Built by hand because get() would seal the value, and here the raw parameter itself is
        // what must be refused.
        HttpRequest r;
        r.method = "GET";
        r.path = "/Ovantis/user_new/finishGame";
        r.query.emplace("finishInfo", hex);
        EXPECT_EQ(status(router_->handle(r)), 1) << hex;
    }
    HttpRequest missing;
    missing.method = "GET";
    missing.path = "/Ovantis/user_new/resetBonusTime";
    // A parameter that is absent gets the same status as one that cannot be opened.
    EXPECT_EQ(status(router_->handle(missing)), 1);

    // Nothing moved: same balances, bonus still due, audit clean.
    auto d = login("dev");
    EXPECT_EQ(num(d, "chips"), 50);
    // 0 seconds to wait means the bonus can still be taken, so neither bad reset request used it
    // up.
    EXPECT_EQ(num(d, "bonus_date"), 0);
    EXPECT_TRUE(audit().empty());
}

TEST_F(RoutesTest, RoundIsChargedWithItsResultAndAReplayFindsNoRound) {
    int uid = userId("dev");
    auto r = get("/user_new/getGameInfo", "playInfo", startPayload(uid, 2, 0, 0));
    ASSERT_EQ(status(r), 0) << r.body;
    EXPECT_EQ(num(json(r), "chips"), 50) << "the cost is charged with the result";

    // exp 120, coins 300, chips +3, keys +1, one Single Cell used, cost -2.
    std::string finish = finishPayload(uid, {120, 300, 3, 1, 0, 0, -1, 0, 0, 0, -2});
    clock_ += kWholeRound;
    r = get("/user_new/finishGame", "finishInfo", finish);
    ASSERT_EQ(status(r), 0) << r.body;
    auto d = json(r);
    EXPECT_EQ(num(d, "chips"), 51);
    EXPECT_EQ(num(d, "coins"), 5300);
    EXPECT_EQ(num(d, "keys"), EconomySettings{}.startKeys + 1);
    EXPECT_EQ(num(d, "item_single"), 1);
    EXPECT_EQ(num(d, "exp"), 120);
    EXPECT_EQ(num(d, "level"), 2);
    EXPECT_EQ(num(d, "min_exp"), 100);
    EXPECT_EQ(num(d, "max_exp"), 300);
    EXPECT_STREQ(d["user_packet"]["new_game"].GetString(), "OFF");

    EXPECT_EQ(status(get("/user_new/finishGame", "finishInfo", finish)), 3);
    EXPECT_EQ(num(login("dev"), "chips"), 51);
    EXPECT_TRUE(audit().empty());
}

TEST_F(RoutesTest, StartRefusals) {
    int uid = userId("dev");
    EXPECT_EQ(status(get("/user_new/getGameInfo", "playInfo", startPayload(uid, 1, 0, 1))), 3)
        << "theme 1 opens at 3";
    EXPECT_EQ(status(get("/user_new/getGameInfo", "playInfo", startPayload(uid + 1000, 1, 0, 0))),
              2);
    // Special room 2 costs 5 per card.
    ASSERT_EQ(status(get("/user_new/getGameInfo", "playInfo", startPayload(uid, 4, 2, 1))), 0);
    auto r = get("/user_new/getGameInfo", "playInfo", startPayload(uid, 4, 2, 1));
    ASSERT_EQ(status(r), 0);
    EXPECT_EQ(num(json(r), "chips"), 30) << "the unfinished round is charged when the next opens";
    // 30 - 20 = 10 are left once the open round is paid: 3 cards at 5 (15) or 4 at 3 (12) are
    // too much, and the refusal pays nothing.
    EXPECT_EQ(status(get("/user_new/getGameInfo", "playInfo", startPayload(uid, 3, 2, 1))), 5);
    EXPECT_EQ(status(get("/user_new/getGameInfo", "playInfo", startPayload(uid, 4, 2, 0))), 5);
    EXPECT_EQ(num(login("dev"), "chips"), 30);
    EXPECT_EQ(status(get("/user_new/getGameInfo", "playInfo", startPayload(uid, 3, 2, 0))), 0);
    EXPECT_EQ(num(login("dev"), "chips"), 10);
    EXPECT_TRUE(audit().empty());
}

TEST_F(RoutesTest, FinishesNoHonestRoundCouldProduceAreRefused) {
    int uid = userId("dev");
    ASSERT_EQ(status(get("/user_new/getGameInfo", "playInfo", startPayload(uid, 1, 0, 0))), 0);
    struct Case {
        const char* why;
        std::array<int, 11> f;
    };
    const int beyondStock = -(EconomySettings{}.startKeys + 1);
    const Case cases[] = {
        {"wrong cost", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -2}},
        {"no cost", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"item gained", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -1}},
        {"more items than owned", {0, 0, 0, 0, 0, 0, -3, 0, 0, 0, -1}},
        {"negative coins", {0, -1, 0, 0, 0, 0, 0, 0, 0, 0, -1}},
        {"negative exp", {-5, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1}},
        {"changes beyond the chips left", {0, 0, -50, 0, 0, 0, 0, 0, 0, 0, -1}},
        {"keys spent beyond the stock", {0, 0, 0, beyondStock, 0, 0, 0, 0, 0, 0, -1}},
        {"a million coins", {0, 1000000, 0, 0, 0, 0, 0, 0, 0, 0, -1}},
        {"a million exp", {1000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1}},
        {"a thousand keys", {0, 0, 0, 1000, 0, 0, 0, 0, 0, 0, -1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status(get("/user_new/finishGame", "finishInfo", finishPayload(uid, c.f))), 1)
            << c.why;
    }
    // 24 card changes at 2 cost 48 of the 49 chips left, so 49 is no honest payment.
    EXPECT_EQ(status(get("/user_new/finishGame", "finishInfo",
                         finishPayload(uid, {0, 0, -49, 0, 0, 0, 0, 0, 0, 0, -1}))),
              1);
    // The round is still open, and the honest early leave (card changes for 48) closes it.
    auto r = get("/user_new/finishGame", "finishInfo",
                 finishPayload(uid, {0, 0, -48, 0, 0, 0, 0, 0, 0, 0, -1}));
    ASSERT_EQ(status(r), 0) << r.body;
    EXPECT_EQ(num(json(r), "chips"), 1);
    EXPECT_TRUE(audit().empty());
}

// A result is held to the time its round was open on the server's clock: a finish 50 ms after
// the start carries nothing but its cost, a round that ran long enough pays, and the clock that
// "admin clock advance" moves counts. The refusal leaves the round open and says why.
TEST_F(RoutesTest, ResultsAreHeldToTheTimeTheRoundWasOpen) {
    int uid = userId("dev");
    auto start = [&](int cards, int cls) {
        ASSERT_EQ(
            status(get("/user_new/getGameInfo", "playInfo", startPayload(uid, cards, cls, 0))), 0);
    };
    const std::string honest = finishPayload(uid, {120, 300, 3, 1, 0, 0, 0, 0, 0, 0, -1});
    start(1, 0);
    clockMs_ += 50;
    auto r = get("/user_new/finishGame", "finishInfo", honest);
    EXPECT_EQ(status(r), 1) << r.body;
    EXPECT_EQ(r.refusalReason, "clock");
    // Beyond what any round could pay, the caps refuse first.
    r = get("/user_new/finishGame", "finishInfo",
            finishPayload(uid, {1000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1}));
    EXPECT_EQ(status(r), 1);
    EXPECT_EQ(r.refusalReason, "caps");
    // Leaving early with nothing but the cost (and two card changes) passes at once.
    r = get("/user_new/finishGame", "finishInfo",
            finishPayload(uid, {0, 0, -4, 0, 0, 0, 0, 0, 0, 0, -1}));
    ASSERT_EQ(status(r), 0) << r.body;
    EXPECT_EQ(r.refusalReason, "");
    EXPECT_EQ(num(json(r), "chips"), 45);

    // Four numbers make a line: 25.4 s with the default slack of 2 s. With no chips left for
    // card changes (an early leave that changed cards for 42 of the 45), the line's 210 is
    // what a card can pay with four numbers and not with three.
    start(1, 0);
    ASSERT_EQ(status(get("/user_new/finishGame", "finishInfo",
                         finishPayload(uid, {0, 0, -42, 0, 0, 0, 0, 0, 0, 0, -1}))),
              0);
    const std::string line = finishPayload(uid, {210, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1});
    start(1, 0);
    clock_ += 25;
    clockMs_ += 399;
    EXPECT_EQ(status(get("/user_new/finishGame", "finishInfo", line)), 1);
    clockMs_ += 1;
    EXPECT_EQ(status(get("/user_new/finishGame", "finishInfo", line)), 0);

    // The test clock's offset moves the finish as it does every other time.
    start(1, 0);
    store_->transact([](Tx& tx) { tx.setState("clock_offset", "600"); });
    r = get("/user_new/finishGame", "finishInfo", honest);
    EXPECT_EQ(status(r), 0) << r.body;

    // A tournament round is held to its start the same way.
    store_->transact([](Tx& tx) { tx.setState("clock_offset", "0"); });
    const std::string score = finishPayload(uid, {0, 300, 0, 0, 0, 0, 0, 0, 0, 0, -1});
    start(1, 1);
    r = get("/tournament/finishGame", "finishInfo", score);
    EXPECT_EQ(status(r), 1) << r.body;
    EXPECT_EQ(r.refusalReason, "clock");
    clock_ += kWholeRound;
    EXPECT_EQ(status(get("/tournament/finishGame", "finishInfo", score)), 0);

    // A larger slack lets a fast client through (the game's windowless runs need one).
    settings_.roundTimeSlackSeconds = 1000;
    this->start();
    start(1, 0);
    EXPECT_EQ(status(get("/user_new/finishGame", "finishInfo", honest)), 0);
    EXPECT_TRUE(audit().empty());
}

// The limits per user and per address through the routes: a burst of the limit passes, one more
// is refused with status 3 and the reason, and the bucket refills with time.
TEST_F(RoutesTest, RateLimitsRefuseABurstAndRefillWithTime) {
    settings_.requestsPerUserPerSecond = 5;
    settings_.requestsPerAddressPerSecond = 8;
    start();
    int a = userId("dev-a"), b = userId("dev-b");  // sign-ins name no user: address only
    auto record = [&](int uid, const std::string& address) {
        HttpRequest r;
        r.method = "GET";
        r.path = "/Ovantis/tournament/getTournamentUserData";
        r.query.emplace("user_id", sealEnvelope(std::to_string(uid), keys()));
        r.clientAddress = address;
        return router_->handle(r);
    };
    // Per user: five at once for A from one address; B is not held back by A.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(status(record(a, "10.0.0.1")), 0);
    auto refused = record(a, "10.0.0.1");
    EXPECT_EQ(status(refused), 3);
    EXPECT_EQ(refused.refusalReason, "rate_limit");
    EXPECT_EQ(refused.userId, a);
    EXPECT_EQ(status(record(b, "10.0.0.1")), 0);
    // A flood naming A from another address (anyone can write A's id) spends that sender's
    // budget, not A's own: A at its own address still gets its requests once refilled.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(status(record(a, "10.0.0.66")), 0);
    EXPECT_EQ(status(record(a, "10.0.0.66")), 3);
    // A fifth of a second gives A one more at its address, and the flood one more at its own.
    clockMs_ += 200;
    EXPECT_EQ(status(record(a, "10.0.0.1")), 0);
    EXPECT_EQ(status(record(a, "10.0.0.1")), 3);
    EXPECT_EQ(status(record(a, "10.0.0.66")), 0);

    // Per address: eight from one address, whoever they name; others pass.
    clock_ += 1;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(status(record(i % 2 ? a : b, "10.0.2.2")), 0) << i;
    EXPECT_EQ(record(b, "10.0.2.2").refusalReason, "rate_limit");
    EXPECT_EQ(status(record(b, "10.0.2.3")), 0);
    // The health page is never limited.
    HttpRequest health;
    health.method = "GET";
    health.path = "/Ovantis/health";
    health.clientAddress = "10.0.2.2";
    EXPECT_EQ(router_->handle(health).status, 200);
    clock_ += 1;
    EXPECT_EQ(status(record(b, "10.0.2.2")), 0);
}

TEST_F(RoutesTest, NewGuestAccountsAreLimitedPerAddressAndKnownDevicesAreNot) {
    settings_.guestAccountsPerAddressPerMinute = 3;
    start();
    auto signIn = [&](const std::string& device, const std::string& address) {
        HttpRequest r;
        r.method = "GET";
        r.path = "/Ovantis/user_new/loginUser";
        r.query.emplace("loginInfo", sealEnvelope(loginPayload(device), keys()));
        r.clientAddress = address;
        return router_->handle(r);
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(status(signIn("d" + std::to_string(i), "1.2.3.4")), 0);
    auto refused = signIn("d3", "1.2.3.4");
    EXPECT_EQ(status(refused), 3);
    EXPECT_EQ(refused.refusalReason, "rate_limit");
    // The known devices still sign in, and another address makes its account.
    EXPECT_EQ(status(signIn("d0", "1.2.3.4")), 0);
    EXPECT_EQ(status(signIn("d3", "5.6.7.8")), 0);
    // A minute later the address may make accounts again; the refused one made none.
    clock_ += 20;
    EXPECT_EQ(status(signIn("d4", "1.2.3.4")), 0);
    EXPECT_EQ(status(signIn("d5", "1.2.3.4")), 3);
    auto accounts = store_->read(
        [](Tx& tx) { return tx.connection().query("SELECT COUNT(*) FROM accounts", {}); });
    EXPECT_EQ(accounts.at(0).at(0).value_or(""), "5");
    EXPECT_TRUE(audit().empty());
}

TEST_F(RoutesTest, TutorialFinishIsAcceptedOnceWithoutARound) {
    int uid = userId("dev");
    // No round is opened first. This payload, with 100 coins, no exp and no cost, is accepted in
    // that state, once per account.
    std::string tutorial = std::to_string(uid) + "::0::100::0::0::0::0::0::0::0::0::0";
    auto r = get("/user_new/finishGame", "finishInfo", tutorial);
    ASSERT_EQ(status(r), 0) << r.body;
    EXPECT_EQ(num(json(r), "coins"), 5100);
    EXPECT_EQ(status(get("/user_new/finishGame", "finishInfo", tutorial)), 3);
    int other = userId("dev2");
    // A fresh account that asks for 900 coins is refused, so the exception holds for the
    // tutorial's own amount and does not open the way for other finishes without a round.
    EXPECT_EQ(status(get("/user_new/finishGame", "finishInfo",
                         std::to_string(other) + "::0::900::0::0::0::0::0::0::0::0::0")),
              3);
}

TEST_F(RoutesTest, DailyBonusIsDueOnceADay) {
    int uid = userId("dev");
    std::string u = std::to_string(uid);
    auto r = get("/user_new/resetBonusTime", "resetInfo", u);
    ASSERT_EQ(status(r), 0) << r.body;
    // 50 + 20 = 70. bonus_date is the number of seconds still to wait, so it starts at a full day
    // of 86400.
    EXPECT_EQ(num(json(r), "chips"), 70);
    EXPECT_EQ(num(json(r), "bonus_date"), 86400);
    // One second short of the day: the claim is refused with status 3, and the sign-in below
    // reports 1 second left.
    clock_ += 86399;
    EXPECT_EQ(status(get("/user_new/resetBonusTime", "resetInfo", u)), 3);
    EXPECT_EQ(num(login("dev"), "bonus_date"), 1);
    // The clock that "admin clock advance" moves counts too (test mode only).
    store_->transact([](Tx& tx) { tx.setState("clock_offset", "1"); });
    r = get("/user_new/resetBonusTime", "resetInfo", u);
    ASSERT_EQ(status(r), 0);
    // The offset of 1 supplies the missing second, and 70 + 20 = 90.
    EXPECT_EQ(num(json(r), "chips"), 90);
    EXPECT_EQ(status(get("/user_new/resetBonusTime", "resetInfo", std::to_string(uid + 99))), 2);
    EXPECT_TRUE(audit().empty());
}

TEST_F(RoutesTest, CollectionsReachTheTablesAndACompleteOneRaisesTheBonus) {
    int uid = userId("dev");
    // The pieces are written straight into the table, so the test needs no rounds to collect them.
    // All 16 pieces of collection 3 make it complete; the two others get one piece each.
    store_->transact([&](Tx& tx) {
        for (int piece = 0; piece < 16; ++piece)
            tx.connection().execute(
                "INSERT INTO collection_pieces (user_id, collection_id, piece) VALUES ($1, 3, $2)",
                {int64_t(uid), int64_t(piece)});
        for (auto [id, piece] : {std::pair{10000, 5}, std::pair{20001, 15}})
            tx.connection().execute(
                "INSERT INTO collection_pieces (user_id, collection_id, piece) VALUES ($1, $2, $3)",
                {int64_t(uid), int64_t(id), int64_t(piece)});
    });
    auto d = login("dev");
    // The id selects table and row: 3 is row 3 of the ordinary table, 10000 is row 0 of the
    // tournament table and 20001 is row 1 of the special table. The zeros checked in between show
    // that nothing spills into neighbouring rows.
    EXPECT_EQ(d["collection_packet"][3][15].GetInt(), 1);
    EXPECT_EQ(d["collection_packet"][2][0].GetInt(), 0);
    EXPECT_EQ(d["tournament_collection_packet"][0][5].GetInt(), 1);
    EXPECT_EQ(d["special_collection_packet"][1][15].GetInt(), 1);
    EXPECT_EQ(d["special_collection_packet"][0][15].GetInt(), 0);
    auto r = get("/user_new/resetBonusTime", "resetInfo", std::to_string(uid));
    // 50 at the start, 20 for the bonus and 2 more for the one complete collection; the two single
    // pieces add nothing.
    EXPECT_EQ(num(json(r), "chips"), 50 + 20 + 2);
}

TEST_F(RoutesTest, DeletionNeedsCodeAndDeviceTogetherAndTheDeviceStartsAfresh) {
    auto d = login("dev");
    int uid = num(d, "user_id");
    std::string code = d["user_packet"]["user_code"].GetString();
    get("/user_new/resetBonusTime", "resetInfo", std::to_string(uid));
    // The other device gets an account of its own, so the refusal below is due to code and device
    // not belonging together, not to an unknown device.
    userId("other-device");
    EXPECT_EQ(status(get("/user_new/deleteUserData", "user_info", code + "::other-device::info")),
              2);
    EXPECT_EQ(status(get("/user_new/deleteUserData", "user_info", "ABCDEFGH::dev::info")), 2);
    auto r = get("/user_new/deleteUserData", "user_info", code + "::dev::info");
    ASSERT_EQ(status(r), 0) << r.body;
    auto fresh = login("dev");
    // The bonus had raised the old account to 70 chips. A new id with 50 chips and a bonus that is
    // due shows that nothing was carried over.
    EXPECT_NE(num(fresh, "user_id"), uid);
    EXPECT_EQ(num(fresh, "chips"), 50);
    EXPECT_EQ(num(fresh, "bonus_date"), 0);
    // The old id is unknown from now on and gets status 2, like an id that was not given out.
    EXPECT_EQ(status(get("/user_new/resetBonusTime", "resetInfo", std::to_string(uid))), 2);
    EXPECT_TRUE(audit().empty());
}

TEST_F(RoutesTest, PushTokenIsPostedInTheBody) {
    userId("dev");
    auto post = [&](const std::string& payload, const char* method = "POST") {
        HttpRequest r;
        r.method = method;
        r.path = "/Ovantis/user_new/setNotificationToken";
        // The sealed payload consists of hex digits, so it can stand in a form body without
        // escaping.
        r.body = "tokenInfo=" + sealEnvelope(payload, keys());
        return router_->handle(r);
    };
    EXPECT_EQ(status(post("dev::android::tok-123::com.corvane.Ovantis::en")), 0);
    EXPECT_EQ(status(post("dev::android::::com.corvane.Ovantis::en")), 0)
        << "switching off sends no token";
    EXPECT_EQ(status(post("stranger::android::tok::com.corvane.Ovantis::en")), 2);
    // Three fields where five are needed make the payload malformed, which is status 1; an unknown
    // device in a well-formed payload is status 2.
    EXPECT_EQ(status(post("dev::android::tok")), 1);
    // This reads the response's own HTTP status: a wrong method is turned away as such and not as
    // a game answer.
    EXPECT_EQ(post("dev::android::tok::com.corvane.Ovantis::en", "GET").status, 405);
}

TEST_F(RoutesTest, PathsFilesAndHealth) {
    std::filesystem::create_directories(db_->dir() / "images" / "event");
    std::filesystem::create_directories(db_->dir() / "privacy");
    std::ofstream(db_->dir() / "images" / "event" / "e1.png") << "PNG";
    std::ofstream(db_->dir() / "privacy" / "google.html") << "<p>privacy</p>";
    // The file really exists beside "images", so the 404 for the paths with ".." below shows that
    // they are refused, not that there was nothing to find.
    std::ofstream(db_->dir() / "secret.txt") << "no";
    auto req = [&](const std::string& path, const std::string& method = "GET") {
        HttpRequest r;
        r.method = method;
        r.path = path;
        return router_->handle(r);
    };
    auto pic = req("/Ovantis/images/event/e1.png");
    EXPECT_EQ(pic.status, 200);
    EXPECT_EQ(pic.contentType, "image/png");
    // For pictures the route names the file and leaves it to the socket side to send the bytes.
    EXPECT_FALSE(pic.filePath.empty());
    for (const char* path :
         {"/Ovantis/images/../secret.txt", "/Ovantis/images/event/../../secret.txt",
          "/Ovantis/images/", "/Ovantis/images/event//e1.png", "/Ovantis/images/missing.png",
          "/Ovantis/user_new/unknown", "/elsewhere/health", "/Ovantis"}) {
        // "event//e1.png" would reach an existing file on disk, yet the empty path part is refused
        // as well.
        EXPECT_EQ(req(path).status, 404) << path;
    }
    // A known path with the wrong method gives 405; an unknown path gives 404.
    EXPECT_EQ(req("/Ovantis/health", "POST").status, 405);
    EXPECT_EQ(req("/Ovantis/user_new/loginUser", "POST").status, 405);
    auto h = req("/Ovantis/health");
    EXPECT_EQ(h.status, 200);
    EXPECT_NE(h.body.find("\"database_up\":true"), std::string::npos);

    HttpRequest privacy;
    privacy.method = "GET";
    privacy.path = "/Ovantis/privacy";
    privacy.query.emplace("p", "google");
    EXPECT_EQ(router_->handle(privacy).status, 200);
    // Assignment replaces the whole query. emplace would add a second "p" next to "google", as the
    // query is a multimap.
    privacy.query = {{"p", "../secret"}};
    EXPECT_EQ(router_->handle(privacy).status, 404);
}

// What a client puts in a path never reaches the log: a path that names no route or served
// picture is logged cut to the known part it starts with.
TEST_F(RoutesTest, UnknownPathsAreLoggedCutToTheirKnownStart) {
    std::filesystem::create_directories(db_->dir() / "images" / "event");
    std::ofstream(db_->dir() / "images" / "event" / "e1.png") << "PNG";
    struct Case {
        const char* method;
        const char* path;
        const char* logged;
    };
    const Case cases[] = {
        {"GET", "/Ovantis/health", "/Ovantis/health"},
        {"POST", "/Ovantis/health", "/Ovantis/health"},
        {"GET", "/Ovantis/user_new/loginUser", "/Ovantis/user_new/loginUser"},
        {"GET", "/Ovantis/images/event/e1.png", "/Ovantis/images/event/e1.png"},
        {"GET", "/Ovantis/user_new/PAYLOAD", "/Ovantis/user_new/..."},
        {"GET", "/Ovantis/tournament/PAYLOAD/x", "/Ovantis/tournament/..."},
        {"GET", "/Ovantis/images/PAYLOAD.png", "/Ovantis/images/..."},
        {"GET", "/Ovantis/images/../PAYLOAD", "/Ovantis/images/..."},
        {"POST", "/Ovantis/images/event/e1.png", "/Ovantis/images/..."},
        {"GET", "/Ovantis/PAYLOAD", "/Ovantis/..."},
        {"GET", "/OvantisPAYLOAD", "/Ovantis..."},
        {"GET", "/PAYLOAD", "/..."},
        {"GET", "", "/..."},
    };
    for (const auto& c : cases) {
        HttpRequest r;
        r.method = c.method;
        r.path = c.path;
        EXPECT_EQ(router_->handle(r).logPath, c.logged) << c.method << " " << c.path;
    }
    // A request refused before it reached a route (too large, say) is logged the same way.
    EXPECT_EQ(router_->logPath("/Ovantis/user_new/loginUser"), "/Ovantis/user_new/loginUser");
    EXPECT_EQ(router_->logPath("/Ovantis/user_new/PAYLOAD"), "/Ovantis/user_new/...");
}

// A symbolic link in the pictures or privacy folder must not serve what lies outside it (the
// settings file, the database); links that stay inside, and a folder that is itself a link, do.
TEST_F(RoutesTest, SymbolicLinksServeOnlyWhatStaysInsideTheirFolder) {
    namespace fs = std::filesystem;
    fs::path data = db_->dir(), pictures = data / "pictures-elsewhere";
    fs::create_directories(pictures / "event");
    fs::create_directories(data / "privacy");
    std::ofstream(pictures / "event" / "e1.png") << "PNG";
    std::ofstream(data / "settings.ini") << "[protocol]\ncipher_key = secret\n";
    fs::create_directory_symlink(pictures, data / "images");
    fs::create_symlink("event/e1.png", pictures / "alias.png");
    fs::create_symlink("../../settings.ini", pictures / "event" / "up.png");
    fs::create_symlink(data / "ovantis.db", pictures / "db.png");
    fs::create_directory_symlink(data, pictures / "all");
    fs::create_symlink("../settings.ini", data / "privacy" / "leak.html");
    std::ofstream(data / "privacy" / "google.html") << "<p>privacy</p>";
    fs::create_symlink("google.html", data / "privacy" / "apple.html");

    auto req = [&](const std::string& path, const std::string& p = "") {
        HttpRequest r;
        r.method = "GET";
        r.path = path;
        if (!p.empty()) r.query.emplace("p", p);
        return router_->handle(r);
    };
    for (const char* path : {"/Ovantis/images/event/e1.png", "/Ovantis/images/alias.png"})
        EXPECT_EQ(req(path).status, 200) << path;
    EXPECT_EQ(req("/Ovantis/privacy", "apple").status, 200);
    for (const char* path : {"/Ovantis/images/event/up.png", "/Ovantis/images/db.png",
                             "/Ovantis/images/all/settings.ini", "/Ovantis/images/all/ovantis.db"})
        EXPECT_EQ(req(path).status, 404) << path;
    EXPECT_EQ(req("/Ovantis/privacy", "leak").status, 404);
}

// The sandbox's social secret and store key pair are published: a server still using them says
// so at start-up (however the key file lays the key out).
TEST_F(RoutesTest, TheSandboxSecretAndStoreKeyAreWarnedAbout) {
    auto publicPem = [](EVP_PKEY* key) {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key);
        char* data = nullptr;
        long n = BIO_get_mem_data(bio, &data);
        std::string pem(data, size_t(n));
        BIO_free(bio);
        return pem;
    };
    EVP_PKEY* own = EVP_RSA_gen(2048);
    ASSERT_TRUE(own);
    std::ofstream(db_->dir() / "own.pem") << publicPem(own);
    EVP_PKEY_free(own);
    // The sandbox key with its lines joined differently still is the sandbox key.
    std::string sandbox = kSandboxStorePublicKeyPem;
    std::string body = sandbox.substr(sandbox.find('\n') + 1);
    body = body.substr(0, body.find("-----END"));
    std::erase(body, '\n');
    std::ofstream(db_->dir() / "sandbox.pem") << "-----BEGIN PUBLIC KEY-----\n"
                                              << body.substr(0, 100) << "\n"
                                              << body.substr(100) << "\n-----END PUBLIC KEY-----\n";

    struct Case {
        std::string secret, keyFile;
        std::vector<std::string> warned;  // the start of each warning
    };
    const std::string secret = Settings().socialSecret;
    const Case cases[] = {
        {secret,
         "",
         {"sandbox.social_secret is the documented", "sandbox.store_public_key_file is not set"}},
        {"my-own-secret", "", {"sandbox.store_public_key_file is not set"}},
        {"my-own-secret",
         (db_->dir() / "sandbox.pem").string(),
         {"sandbox.store_public_key_file holds"}},
        {"my-own-secret", (db_->dir() / "own.pem").string(), {}},
        {secret, (db_->dir() / "own.pem").string(), {"sandbox.social_secret is the documented"}},
    };
    for (const auto& c : cases) {
        settings_.socialSecret = c.secret;
        settings_.storePublicKeyFile = c.keyFile;
        start();
        EXPECT_EQ(router_->problem(), "");
        const auto& warnings = router_->warnings();
        ASSERT_EQ(warnings.size(), c.warned.size()) << c.secret << " " << c.keyFile;
        for (size_t i = 0; i < warnings.size(); ++i)
            EXPECT_EQ(warnings[i].rfind(c.warned[i], 0), 0u) << warnings[i];
    }
}

TEST_F(RoutesTest, EventsFileReachesSignInAndTheEventCheck) {
    std::ofstream(db_->dir() / "events.json")
        << R"({"event": {"id": 7, "picture": "images/event/e7.png",
        "buttons": [{"product_id": "com.corvane.ovantis.iap.coins1000", "x": 120.5, "y": 40, "name": "btn_event_buy.png"}]},
        "promotions": [{"picture": "https://cdn.example/p1.png", "picture_pop": "images/p1_pop.png",
        "url": "https://example.com", "game_id": 3, "open_probability": 50, "status": 2}]})";
    HttpRequest r;
    r.method = "GET";
    r.path = "/Ovantis/notice/checkEvent";
    r.query = {{"lang", "en"}, {"platform", "android_t"}};
    auto d = json(router_->handle(r));
    ASSERT_TRUE(d.HasMember("event_notice"));
    const auto& e = d["event_notice"];
    EXPECT_STREQ(e["id"].GetString(), "7");
    EXPECT_STREQ(e["picture"].GetString(), "http://127.0.0.1:1/Ovantis/images/event/e7.png");
    EXPECT_DOUBLE_EQ(e["button_position"][0]["x"].GetDouble(), 120.5);
    EXPECT_STREQ(e["product_id"][0].GetString(), "com.corvane.ovantis.iap.coins1000");
    const auto& p = d["promotion_packet"];
    EXPECT_STREQ(p["picture"].GetString(), "https://cdn.example/p1.png");
    EXPECT_STREQ(p["status"].GetString(), "2");
    EXPECT_FALSE(d.HasMember("promotion_packet2"));
    EXPECT_TRUE(login("dev").HasMember("event_notice"));
}

// The event's buttons sell through the store: every button's product must be a store product of
// the catalogue (built in or from the catalogue file). A file that breaks this, or cannot be read
// as an events file, stops the start with the file and the product named; once serving, such a
// change is ignored and the last good file stays.
TEST_F(RoutesTest, EventButtonsMustSellStoreProductsOfTheCatalogue) {
    const auto events = db_->dir() / "events.json";
    const auto catalogue = db_->dir() / "catalogue.json";
    auto eventWith = [](std::vector<std::string> products) {
        std::string buttons;
        for (const auto& p : products)
            buttons += std::string(buttons.empty() ? "" : ",") + R"({"product_id": ")" + p +
                       R"(", "x": 1, "y": 2, "name": "btn_event_buy.png"})";
        return R"({"event": {"id": 3, "picture": "images/event/e3.png", "buttons": [)" + buttons +
               "]}}";
    };
    const std::string spring = "com.corvane.ovantis.iap.event_spring";
    struct Case {
        const char* what;
        std::string events;     // empty: no events file
        std::string catalogue;  // empty: no catalogue file
        std::string problem;    // empty: the server starts; else what the problem names
    };
    const Case cases[] = {
        {"a built-in store product", eventWith({"com.corvane.ovantis.iap.coins1000"}), "", ""},
        {"no events file", "", "", ""},
        {"promotions only", R"({"promotions": []})", "", ""},
        {"an unknown product", eventWith({"com.corvane.ovantis.iap.gold"}), "",
         "\"com.corvane.ovantis.iap.gold\" is not a store product"},
        {"a shop pack sold for coins", eventWith({"com.corvane.ovantis.iap.power3"}), "",
         "\"com.corvane.ovantis.iap.power3\" is not a store product"},
        {"the second button's product", eventWith({"com.corvane.ovantis.iap.chips10", spring}), "",
         "\"" + spring + "\" is not a store product"},
        {"a button without a product", R"({"event": {"id": 3, "buttons": [{"x": 1, "y": 2}]}})", "",
         "\"\" is not a store product"},
        {"a product of the catalogue file", eventWith({spring}),
         R"({"products": [{"id": ")" + spring + R"(", "coins": 2500}]})", ""},
        {"a catalogue file's coin pack", eventWith({spring}),
         R"({"products": [{"id": ")" + spring +
             R"(", "sale": "keys", "keys": 3, "price_coins": 900}]})",
         "\"" + spring + "\" is not a store product"},
        {"a broken events file", R"({"event": [)", "", "not a JSON object"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(events);
        std::filesystem::remove(catalogue);
        if (!c.events.empty()) std::ofstream(events) << c.events;
        if (!c.catalogue.empty()) std::ofstream(catalogue) << c.catalogue;
        settings_.catalogueFile = c.catalogue.empty() ? "" : catalogue.string();
        start();
        if (c.problem.empty()) {
            EXPECT_EQ(router_->problem(), "") << c.what;
        } else {
            EXPECT_EQ(router_->problem().rfind("notices.events_file " + events.string() + ": ", 0),
                      0u)
                << c.what << ": " << router_->problem();
            EXPECT_NE(router_->problem().find(c.problem), std::string::npos)
                << c.what << ": " << router_->problem();
        }
    }

    // While serving, a change to an unknown product is ignored: the last good event stays.
    std::filesystem::remove(catalogue);
    settings_.catalogueFile = "";
    std::ofstream(events) << eventWith({"com.corvane.ovantis.iap.chips50"});
    start();
    ASSERT_EQ(router_->problem(), "");
    HttpRequest r;
    r.method = "GET";
    r.path = "/Ovantis/notice/checkEvent";
    r.query = {{"lang", "en"}, {"platform", "android_t"}};
    auto shownProduct = [&] {
        auto d = json(router_->handle(r));
        return d.HasMember("event_notice")
                   ? std::string(d["event_notice"]["product_id"][0].GetString())
                   : std::string();
    };
    EXPECT_EQ(shownProduct(), "com.corvane.ovantis.iap.chips50");
    std::ofstream(events) << eventWith({spring});
    std::filesystem::last_write_time(
        events, std::filesystem::last_write_time(events) + std::chrono::seconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the stamp is looked at 1/s
    EXPECT_EQ(shownProduct(), "com.corvane.ovantis.iap.chips50");
    // A good change shows.
    std::ofstream(events) << eventWith({"com.corvane.ovantis.iap.chips100"});
    std::filesystem::last_write_time(
        events, std::filesystem::last_write_time(events) + std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(shownProduct(), "com.corvane.ovantis.iap.chips100");
}

TEST_F(RoutesTest, SchemaIsMigratedOnceAndAccountsSurviveARestart) {
    EXPECT_EQ(store_->schemaVersion(), 5);
    auto d = login("dev");
    int uid = num(d, "user_id");
    get("/user_new/resetBonusTime", "resetInfo", std::to_string(uid));
    start();  // a second start-up runs the migrations again: nothing is applied twice
    EXPECT_EQ(store_->schemaVersion(), 5);
    auto again = login("dev");
    EXPECT_EQ(num(again, "user_id"), uid);
    EXPECT_EQ(num(again, "chips"), 70);
    EXPECT_STREQ(again["user_packet"]["user_code"].GetString(),
                 d["user_packet"]["user_code"].GetString());
    EXPECT_TRUE(audit().empty());
}

TEST_F(RoutesTest, AuditFindsABalanceChangedBehindTheLedger) {
    int uid = userId("dev");
    EXPECT_TRUE(audit().empty());
    store_->transact([&](Tx& tx) {
        // Goes past the store's own operations, so the balance grows by one coin with no ledger
        // entry to explain it.
        tx.connection().execute("UPDATE accounts SET coins = coins + 1 WHERE id = $1",
                                {int64_t(uid)});
    });
    auto problems = audit();
    // ASSERT, because the next lines read element 0. A count of exactly one also shows that a
    // single wrong column is reported once.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].userId, uid);
    EXPECT_NE(problems[0].what.find("coins"), std::string::npos);
}

// Balance changes travel to PostgreSQL with the next statement that answers or with the commit:
// a read after them sees them, and a statement the database refuses at the commit undoes its
// whole transaction (the writes sent before it in the same trip too), after which the
// connections serve the next requests as before.
TEST_F(RoutesTest, AWriteRefusedAtTheCommitUndoesItsWholeTransaction) {
    int uid = userId("dev");
    int64_t seen = 0;
    EXPECT_THROW(store_->transact([&](Tx& tx) {
        auto a = tx.accountById(uid, true);
        ASSERT_TRUE(a);
        Balances d;
        d.coins = 7;
        tx.applyDelta(*a, d, "test", "req-1", clock_.load());
        seen = tx.accountById(uid)->balances.coins;
        tx.applyDelta(*a, d, "test", "req-1", clock_.load());
        // No such account: the foreign key refuses the row.
        tx.connection().executeLater(
            "INSERT INTO open_rounds (user_id, room_class, theme, card_count, cost, opened_at) "
            "VALUES ($1, 0, 0, 1, 10, 0)",
            {int64_t(uid) + 1000});
    }),
                 DbError);
    EXPECT_EQ(seen, 5007);
    EXPECT_EQ(num(login("dev"), "coins"), 5000);
    for (int round = 0; round < 6; ++round) {
        ASSERT_EQ(status(get("/user_new/getGameInfo", "playInfo", startPayload(uid, 1, 0, 0))), 0);
        clock_ += kWholeRound;
        ASSERT_EQ(status(get("/user_new/finishGame", "finishInfo",
                             finishPayload(uid, {10, 20, 1, 0, 0, 0, 0, 0, 0, 0, -1}))),
                  0);
    }
    EXPECT_EQ(num(login("dev"), "coins"), 5120);
    EXPECT_TRUE(audit().empty());
}

// Two results for one round at the same moment: exactly one is applied.
TEST_F(RoutesTest, ConcurrentFinishesForOnePlayerApplyOnce) {
    int uid = userId("dev");
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(status(get("/user_new/getGameInfo", "playInfo", startPayload(uid, 1, 0, 0))), 0);
        std::string finish = finishPayload(uid, {10, 20, 1, 0, 0, 0, 0, 0, 0, 0, -1});
        clock_ += kWholeRound;
        std::atomic<int> ok{0}, notNow{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {
            threads.emplace_back([&] {
                int s = status(get("/user_new/finishGame", "finishInfo", finish));
                (s == 0 ? ok : notNow)++;
                EXPECT_TRUE(s == 0 || s == 3) << s;
            });
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(ok.load(), 1);
        EXPECT_EQ(notNow.load(), 1);
    }
    auto d = login("dev");
    EXPECT_EQ(num(d, "coins"), 5100);
    EXPECT_EQ(num(d, "chips"), 50);
    EXPECT_TRUE(audit().empty());
}

// A client that retries after a time-out signs one new device in several times at once: the
// first sign-in makes exactly one account, and every answer names it.
TEST_F(RoutesTest, ConcurrentFirstSignInsOfOneDeviceMakeOneAccount) {
    constexpr int kDevices = 10, kClients = 8;
    for (int d = 0; d < kDevices; ++d) {
        std::string device = "retrying-" + std::to_string(d);
        std::vector<int> ids(kClients, -1);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kClients; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                while (ready.load() < kClients) std::this_thread::yield();
                auto r = get("/user_new/loginUser", "loginInfo", loginPayload(device));
                if (status(r) == 0) ids[size_t(i)] = num(json(r), "user_id");
            });
        }
        for (auto& t : threads) t.join();
        for (int id : ids) EXPECT_EQ(id, ids[0]) << device;
        EXPECT_EQ(userId(device), ids[0]) << device;
    }
    auto accounts = store_->read([](Tx& tx) {
        return tx.connection().query("SELECT COUNT(*) FROM accounts", {}).at(0).at(0).value();
    });
    EXPECT_EQ(accounts, std::to_string(kDevices));
    EXPECT_TRUE(audit().empty());
}

// A new account draws its support id from OpenSSL's random source. A source that fails, or one
// that draws the same id every time, ends the sign-in with an internal error at once instead of
// looping for ever, and makes no account; known players still sign in.
// The request ids' prefix tells processes apart; a random source that fails must not give every
// process the same one.
TEST_F(RoutesTest, RequestIdsDifferBetweenProcessesEvenWhenTheRandomSourceFails) {
    static RAND_METHOD failing{};
    failing.bytes = [](unsigned char*, int) { return 0; };
    struct Restore {
        ~Restore() { RAND_set_rand_method(RAND_OpenSSL()); }
    } restore;
    // A new account needs the random source too, so its sign-in answers 9 with the request id.
    auto prefix = [&] {
        start();
        auto r = get("/user_new/loginUser", "loginInfo", loginPayload("new-phone"));
        EXPECT_EQ(status(r), 9) << r.body;
        std::string message = json(r)["result_packet"]["message"].GetString();
        size_t at = message.find("request ");
        EXPECT_NE(at, std::string::npos) << message;
        return at == std::string::npos ? std::string() : message.substr(at + 8, 8);
    };
    ASSERT_EQ(RAND_set_rand_method(&failing), 1);
    const std::string first = prefix(), second = prefix();
    EXPECT_NE(first, "00000000");
    EXPECT_NE(first, second);
}

#ifdef ROUTES_TEST_POSTGRES
// A transaction that holds a player's row (a stuck session, a long admin command) holds a
// write to that row no longer than the lock time-out: the request answers 9, and once the lock
// is gone the same request succeeds. Reads never wait for it.
TEST_F(RoutesTest, AWriteBehindAHeldRowLockAnswersNineAfterTheLockTimeout) {
    settings_.postgresLockTimeoutMs = 200;
    start();
    int uid = userId("dev");
    auto holder = openPostgres(settings_.databaseUrl);
    holder->begin();
    holder->query("SELECT id FROM accounts WHERE id = $1 FOR UPDATE", {int64_t(uid)});
    auto r = get("/user_new/resetBonusTime", "resetInfo", std::to_string(uid));
    EXPECT_EQ(status(r), 9) << r.body;
    EXPECT_EQ(status(get("/tournament/getTournamentUserData", "user_id", std::to_string(uid))), 0);
    holder->rollback();
    EXPECT_EQ(status(get("/user_new/resetBonusTime", "resetInfo", std::to_string(uid))), 0);
    EXPECT_TRUE(audit().empty());
}
#endif

// The reward budget lives in the account row: servers over one database spend the same buckets,
// whichever of them a player's results reach.
TEST_F(RoutesTest, ServersOverOneDatabaseShareOneRewardBudget) {
    settings_.roundTimeSlackSeconds = 1000000000;  // the test's clock stands still
    settings_.budget.perHour = {600, 1200, 60, 60};
    settings_.budget.burstMinutes = 10;  // bursts of 100 experience and 200 coins
    start();
    std::string error;
    auto otherStore = Store::open(settings_.databaseUrl, 2, 5000, error);
    ASSERT_TRUE(otherStore) << error;
    Router other(settings_, *otherStore,
                 MillisecondClock{[this] { return clock_.load() * 1000 + clockMs_.load(); }},
                 "http://127.0.0.1:1/Ovantis");
    int uid = userId("dev");
    auto round = [&](Router& server, int coins) {
        auto call = [&](const char* path, const char* key, const std::string& payload) {
            HttpRequest r;
            r.method = "GET";
            r.path = std::string("/Ovantis") + path;
            r.query.emplace(key, sealEnvelope(payload, keys()));
            return server.handle(r);
        };
        EXPECT_EQ(status(call("/user_new/getGameInfo", "playInfo", startPayload(uid, 1, 0, 0))), 0);
        auto r = call("/user_new/finishGame", "finishInfo",
                      finishPayload(uid, {0, coins, 0, 0, 0, 0, 0, 0, 0, 0, -1}));
        EXPECT_EQ(status(r), 0) << r.body;
        return std::pair{num(json(r), "coins"), r.refusalReason};
    };
    EXPECT_EQ(round(*router_, 150), std::pair(5150, std::string()));
    EXPECT_EQ(round(other, 150), std::pair(5200, std::string("budget")));
    EXPECT_EQ(round(*router_, 150), std::pair(5200, std::string("budget")));
    clock_ += 60;  // a minute refills 20 coins, seen by both
    EXPECT_EQ(round(other, 150), std::pair(5220, std::string("budget")));
    EXPECT_TRUE(audit().empty());
}

TEST_F(RoutesTest, ABrokenRandomSourceRefusesNewAccountsInsteadOfLooping) {
    int known = userId("known-phone");
    static RAND_METHOD failing{};
    failing.bytes = [](unsigned char*, int) { return 0; };
    static RAND_METHOD stuck{};
    stuck.bytes = [](unsigned char* out, int n) {
        std::memset(out, 7, size_t(n));
        return 1;
    };
    struct Restore {
        ~Restore() { RAND_set_rand_method(RAND_OpenSSL()); }
    } restore;
    auto accounts = [&] {
        return store_->read([](Tx& tx) {
            return tx.connection().query("SELECT COUNT(*) FROM accounts", {}).at(0).at(0).value();
        });
    };
    struct Case {
        const char* what;
        RAND_METHOD* source;
        std::vector<std::string> devices;  // the last one is refused
    };
    const std::vector<Case> cases = {
        {"a source that fails", &failing, {"new-1"}},
        // The first draw is free; the second device draws the same taken id every time.
        {"a source that repeats itself", &stuck, {"new-2", "new-3"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RAND_set_rand_method(c.source), 1) << c.what;
        for (size_t i = 0; i + 1 < c.devices.size(); ++i) login(c.devices[i]);
        std::string before = accounts();
        auto r = get("/user_new/loginUser", "loginInfo", loginPayload(c.devices.back()));
        EXPECT_EQ(status(r), 9) << c.what << ": " << r.body;
        EXPECT_EQ(accounts(), before) << c.what;
        EXPECT_EQ(userId("known-phone"), known) << c.what;
        RAND_set_rand_method(RAND_OpenSSL());
    }
    EXPECT_EQ(status(get("/user_new/loginUser", "loginInfo", loginPayload("new-3"))), 0);
}

}  // namespace
}  // namespace server
