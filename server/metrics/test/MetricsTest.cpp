// The /metrics page of a real server on loopback (SQLite): served on its own address and never on
// the players' port, in a format promtool accepts, with counters that move by exactly what a
// scripted run of requests did, the economy's flows equal to what the balances moved.
#include "server/metrics/Metrics.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "server/codec/Envelope.h"
#include "server/http/HttpServer.h"
#include "server/metrics/MetricsServer.h"
#include "server/test/TestDatabase.h"

namespace server {
namespace {

using testing::TestDatabase;

// The value of one sample ("name{labels}"), 0 when the page has none.
double sampleValue(const std::string& page, const std::string& series) {
    // The trailing space makes the whole series match: a bare metric name does not pick up a line
    // where labels follow the name.
    std::string want = series + " ";
    for (size_t at = 0; at < page.size();) {
        size_t end = page.find('\n', at);
        if (end == std::string::npos) end = page.size();
        // Compared only at the start of a line, so the # HELP and # TYPE lines that mention the
        // same name are passed over.
        if (page.compare(at, want.size(), want) == 0)
            return std::stod(page.substr(at + want.size(), end - at - want.size()));
        at = end + 1;
    }
    // An absent series and one at 0 look the same to the caller. A test that cares about the
    // difference has to search the page's text.
    return 0;
}

// Runs the players' server and the metrics page side by side in one process, both on the same
// metrics_: the store and the HTTP server write to it, and the page reads it.
class MetricsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings_.dataDir = db_.dir().string();
        settings_.listenHost = "127.0.0.1";
        // Port 0 lets the system pick a free port, so runs side by side do not collide. The real
        // one comes back from bind().
        settings_.port = 0;
        settings_.threads = 2;
        settings_.logRequests = false;
        std::string error;
        store_ = Store::open(db_.url(), 2, 5000, error);
        ASSERT_TRUE(store_) << error;
        // Set before the servers start, so the requests' transactions are counted from the first
        // one on.
        store_->setObserver(&metrics_);
        router_ = std::make_unique<Router>(
            settings_, *store_, [this] { return clock_.load(); }, "http://127.0.0.1:1/Ovantis");
        http_ = std::make_unique<HttpServer>(settings_, *router_, &metrics_);
        port_ = http_->bind();
        ASSERT_GT(port_, 0);
        // run() blocks until stop(), so it needs a thread of its own.
        serving_ = std::thread([this] { http_->run(); });
        metricsPort_ = page_.bind();
        ASSERT_GT(metricsPort_, 0);
        page_.start();
    }
    void TearDown() override {
        page_.stop();
        // TearDown also runs after a failed assertion in SetUp, when this thread may never have
        // been started.
        if (serving_.joinable()) {
            http_->stop();
            serving_.join();
        }
        // Cleared only after both servers have ended, so no request is still reporting to the
        // observer.
        store_->setObserver(nullptr);
    }

    std::string scrape() {
        httplib::Client c("127.0.0.1", metricsPort_);
        auto r = c.Get("/metrics");
        EXPECT_TRUE(r && r->status == 200);
        // The failure is already recorded above. The empty page then reads as 0 for every series,
        // and the test carries on without touching a null result.
        if (!r) return "";
        EXPECT_EQ(r->get_header_value("Content-Type"), Metrics::kContentType);
        return r->body;
    }

    // A game request on the players' port; returns the answer's status, -1 when none.
    int call(const std::string& path, const std::string& key, const std::string& payload,
             int* userId = nullptr) {
        httplib::Client c("127.0.0.1", port_);
        // The payload is sealed with the key and block from the same settings_ the server was
        // given, so both sides agree.
        std::string query = std::string("/Ovantis") + path + "?" + key + "=" +
                            sealEnvelope(payload, {settings_.cipherKey, settings_.chainBlock});
        auto r = c.Get(query);
        // Game refusals arrive with HTTP status 200 and their own status in the body. That keeps
        // -1 for a call that got no game answer.
        if (!r || r->status != 200) return -1;
        // The number is read from the text without a JSON parser: 9 is the length of "status": and
        // 11 that of "user_id":" with its opening quote. atoi stops at the first character that is
        // not a digit.
        size_t s = r->body.find("\"status\":");
        if (userId) {
            size_t u = r->body.find("\"user_id\":\"");
            *userId = u == std::string::npos ? 0 : std::atoi(r->body.c_str() + u + 11);
        }
        return s == std::string::npos ? -1 : std::atoi(r->body.c_str() + s + 9);
    }

    // Returns 0 when the answer holds no user id, so callers check for an id above 0.
    int signIn(const std::string& device) {
        int id = 0;
        EXPECT_EQ(call("/user_new/loginUser", "loginInfo",
                       device + "::Pixel7::14::en::com.corvane.Ovantis::1.33.1.2::::info::", &id),
                  0);
        return id;
    }

    // Every account's balances summed, less what they started with (the audit's starting row).
    std::array<int64_t, 4> balancesMoved() {
        auto rows = store_->read([](Tx& tx) {
            return tx.connection().query(
                "SELECT SUM(exp - start_exp), SUM(coins - start_coins), SUM(chips - start_chips), "
                "SUM(keys - start_keys) FROM accounts",
                {});
        });
        std::array<int64_t, 4> out{};
        // SUM over no rows is NULL in SQL, so an empty accounts table counts as 0. Each value is
        // tested before it is read.
        for (size_t i = 0; i < 4; ++i) out[i] = rows[0][i] ? std::stoll(*rows[0][i]) : 0;
        return out;
    }

    // Members are destroyed in reverse order, so the servers, the router and the store go before
    // the metrics, the settings and the database they use.
    TestDatabase db_{TestDatabase::Kind::Sqlite};
    Settings settings_;
    // Built from settings_, which therefore has to be declared above it.
    Metrics metrics_{settings_.metricsLatencyBucketsMs};
    std::unique_ptr<Store> store_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<HttpServer> http_;
    MetricsServer page_{metrics_, "127.0.0.1", 0};
    std::thread serving_;
    int port_ = 0, metricsPort_ = 0;
    // Atomic because the test moves the time forward while the server's threads read it through
    // the router's clock.
    std::atomic<int64_t> clock_{1'700'000'000};
};

TEST_F(MetricsTest, ThePageIsOnItsOwnAddressOnlyAndPromtoolAcceptsIt) {
    httplib::Client players("127.0.0.1", port_);
    // Asked both with and without the game's prefix, since a route added under either would put
    // the metrics on the players' port.
    auto r = players.Get("/metrics");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    r = players.Get("/Ovantis/metrics");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    httplib::Client page("127.0.0.1", metricsPort_);
    r = page.Get("/Ovantis/health");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << "the metrics address serves nothing of the game";

    // One real request first, so the page holds a latency histogram with a route label and not
    // only the seeded series.
    signIn("format-device");
    std::string text = scrape();
    ASSERT_NE(text.find("ovantis_request_duration_seconds_bucket"), std::string::npos) << text;
    // The skip comes after the address checks, so those still count on a machine without promtool.
    if (std::system("command -v promtool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus, listed in "
                        "scripts/packages/test.txt): the page's format is not checked";
    std::string file = (db_.dir() / "metrics.txt").string();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // promtool reads it.
    std::ofstream(file) << text;
    std::string out = (db_.dir() / "promtool.txt").string();
    int rc = std::system(("promtool check metrics < " + file + " > " + out + " 2>&1").c_str());
    std::ifstream said(out);
    std::string why((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rc, 0) << why << "\n" << text;
}

// The counters move by what the run did, and the economy's flows by what the balances moved.
TEST_F(MetricsTest, CountersMoveByWhatARunOfRequestsDid) {
    // Everything below is compared as a difference between two scrapes, so whatever was counted
    // before the run does not matter.
    std::string before = scrape();
    auto movedBefore = balancesMoved();
    const int kPlayers = 3;
    // Looked up and not written as a number, so the test follows a change of the card's price.
    const int price = *cardPrice(kRoomNormal, 0);
    // Each player starts three rounds: the first is finished, the second is replaced by the third,
    // and the third is still open when the page is scraped.
    for (int p = 0; p < kPlayers; ++p) {
        int uid = signIn("run-device-" + std::to_string(p));
        ASSERT_GT(uid, 0);
        std::string u = std::to_string(uid);
        EXPECT_EQ(call("/user_new/resetBonusTime", "resetInfo", u), 0);
        // The first of the three starts, and the one that the accepted finish below closes.
        EXPECT_EQ(call("/user_new/getGameInfo", "playInfo", u + "::1::0::0::1.33.1.2"), 0);
        clock_ += 120;  // the round plays for two minutes
        EXPECT_EQ(call("/user_new/finishGame", "finishInfo",
                       u + "::50::100::0::0::0::0::0::0::0::0::-" + std::to_string(price)),
                  0);
        // Refused: no round is open, so nothing is written or counted.
        EXPECT_EQ(call("/user_new/finishGame", "finishInfo",
                       u + "::50::100::0::0::0::0::0::0::0::0::-" + std::to_string(price)),
                  3);
        EXPECT_EQ(
            call("/user_new/setBuyKeys", "buyKeysInfo", u + "::com.corvane.ovantis.iap.keys5"), 0);
        // A round left without a result: the next start charges it.
        EXPECT_EQ(call("/user_new/getGameInfo", "playInfo", u + "::1::0::0::1.33.1.2"), 0);
        EXPECT_EQ(call("/user_new/getGameInfo", "playInfo", u + "::1::0::0::1.33.1.2"), 0);
    }
    std::string after = scrape();
    // A series that first appears during the run reads as 0 in the first scrape, so its difference
    // is its full value.
    auto moved = [&](const std::string& series) {
        return sampleValue(after, series) - sampleValue(before, series);
    };
    // Begins with the quote that closes the route label, which is left open in the strings it is
    // added to.
    const std::string ok = "\",status=\"200\",result=\"0\"}";
    EXPECT_EQ(moved("ovantis_requests_total{route=\"/Ovantis/user_new/loginUser" + ok), kPlayers);
    EXPECT_EQ(moved("ovantis_requests_total{route=\"/Ovantis/user_new/getGameInfo" + ok),
              3 * kPlayers);
    EXPECT_EQ(moved("ovantis_requests_total{route=\"/Ovantis/user_new/finishGame" + ok), kPlayers);
    EXPECT_EQ(moved("ovantis_requests_total{route=\"/Ovantis/user_new/finishGame\",status=\"200\","
                    "result=\"3\"}"),
              kPlayers);
    // Latency is kept by route alone, so the accepted and the refused finish both count here: 2
    // for each of 3 players, 6 in all.
    EXPECT_EQ(
        moved("ovantis_request_duration_seconds_count{route=\"/Ovantis/user_new/finishGame\"}"),
        2 * kPlayers);
    // Of the 9 rounds started, 3 are finished, 3 are unfinished and 3 remain open, so the three
    // counters are not meant to add up here.
    EXPECT_EQ(moved("ovantis_rounds_started_total{mode=\"normal\"}"), 3 * kPlayers);
    EXPECT_EQ(moved("ovantis_rounds_finished_total{mode=\"normal\"}"), kPlayers);
    EXPECT_EQ(moved("ovantis_rounds_unfinished_total{mode=\"normal\"}"), kPlayers);
    EXPECT_EQ(moved("ovantis_economy_credited_total{currency=\"coins\",source=\"round\"}"),
              100 * kPlayers);
    // The same price is charged under two reasons: "round" for the finished round and
    // "round_unfinished" for the one the next start replaced.
    EXPECT_EQ(moved("ovantis_economy_spent_total{currency=\"chips\",source=\"round\"}"),
              price * kPlayers);
    EXPECT_EQ(moved("ovantis_economy_spent_total{currency=\"chips\",source=\"round_unfinished\"}"),
              price * kPlayers);
    EXPECT_EQ(moved("ovantis_economy_credited_total{currency=\"keys\",source=\"shop\"}"),
              5 * kPlayers);
    // One purchase shows up as two flows with the same source, here 1000 coins spent against the 5
    // keys credited above.
    EXPECT_EQ(moved("ovantis_economy_spent_total{currency=\"coins\",source=\"shop\"}"),
              1000 * kPlayers);
    EXPECT_EQ(moved("ovantis_economy_credited_total{currency=\"chips\",source=\"daily_bonus\"}"),
              20 * kPlayers);
    // A lower bound, so the store may use more transactions than this for the same requests
    // without failing the test.
    EXPECT_GE(moved("ovantis_db_transaction_seconds_count{kind=\"write\",ok=\"true\"}"),
              6 * kPlayers);
    EXPECT_GE(moved("ovantis_db_pool_wait_seconds_count"), 1);

    // The flows are the books: what every source credited less what it spent is what the
    // balances moved.
    auto movedAfter = balancesMoved();
    // Same order as the columns in balancesMoved(), because index i is used for both.
    const char* currencies[] = {"exp", "coins", "chips", "keys"};
    // Every ledger reason that moves a balance in this run has to be listed, or its flow is
    // missing from the sum. A listed source that never occurred adds 0.
    const char* sources[] = {"round", "round_unfinished", "shop", "daily_bonus", "tutorial"};
    for (size_t i = 0; i < 4; ++i) {
        double flow = 0;
        for (const char* s : sources) {
            std::string labels =
                std::string("{currency=\"") + currencies[i] + "\",source=\"" + s + "\"}";
            flow += moved("ovantis_economy_credited_total" + labels) -
                    moved("ovantis_economy_spent_total" + labels);
        }
        // Comparing doubles exactly works here because the amounts are whole numbers far below
        // 2^53.
        EXPECT_EQ(flow, double(movedAfter[i] - movedBefore[i])) << currencies[i];
    }
}

TEST_F(MetricsTest, OpenConnectionsAreCountedWhileTheyStayOpen) {
    // A plain socket that sends no request holds its connection open for as long as the test
    // wants. The scrapes go to the metrics port and do not show in this gauge.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    double open = 0;
    // connect() can return before the server has accepted the connection, so the gauge is polled:
    // up to 200 tries with 10 ms between them, about two seconds plus the scrapes.
    for (int i = 0; i < 200 && open < 1; ++i) {
        open = sampleValue(scrape(), "ovantis_open_connections");
        if (open < 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(open, 1);
    ::close(fd);
    // The server notices the close on its own threads, a little later, so the way back to 0 is
    // polled as well.
    for (int i = 0; i < 200 && open > 0; ++i) {
        open = sampleValue(scrape(), "ovantis_open_connections");
        if (open > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(open, 0);
}

// Why a request was refused travels on the answer; the page counts it by reason, and the
// reasons an operator alerts on are there at 0 before the first refusal.
TEST(MetricsPage, RefusalsAreCountedByTheAnswersReason) {
    // No server is needed for this. The bounds of 1 and 10 ms give the buckets 0.001, 0.01 and
    // +Inf.
    Metrics m({1, 10});
    std::string page = m.render();
    // Searched as text because sampleValue() would return 0 for a missing series too. The expected
    // string includes the 0 after the labels.
    for (const char* reason : {"caps", "clock", "rate_limit"})
        EXPECT_NE(page.find(std::string("ovantis_refusals_total{reason=\"") + reason + "\"} 0"),
                  std::string::npos)
            << page;
    // 2 ms is over the first bound and under the second, so both of these requests fall into the
    // 0.01 bucket.
    m.request("/Ovantis/user_new/finishGame", 200, 1, 0.002, "caps");
    m.request("/Ovantis/user_new/finishGame", 200, 1, 0.002, "caps");
    m.request("/Ovantis/user_new/loginUser", 200, 3, 0.02, "rate_limit");
    // An empty reason raises no refusal counter, but the request still counts in the latency
    // histogram.
    m.request("/Ovantis/user_new/loginUser", 200, 0, 0.02, "");
    page = m.render();
    EXPECT_EQ(sampleValue(page, "ovantis_refusals_total{reason=\"caps\"}"), 2);
    EXPECT_EQ(sampleValue(page, "ovantis_refusals_total{reason=\"rate_limit\"}"), 1);
    EXPECT_EQ(sampleValue(page, "ovantis_refusals_total{reason=\"clock\"}"), 0);
    // The buckets count every request at or under their bound; +Inf counts them all.
    const std::string route = "{route=\"/Ovantis/user_new/loginUser\",le=";
    EXPECT_EQ(sampleValue(page, "ovantis_request_duration_seconds_bucket" + route + "\"0.001\"}"),
              0);
    EXPECT_EQ(sampleValue(page, "ovantis_request_duration_seconds_bucket" + route + "\"0.01\"}"),
              0);
    // Both logins took 20 ms, beyond the last bound, so they appear only here.
    EXPECT_EQ(sampleValue(page, "ovantis_request_duration_seconds_bucket" + route + "\"+Inf\"}"),
              2);
    EXPECT_EQ(sampleValue(page,
                          "ovantis_request_duration_seconds_bucket{route=\"/Ovantis/"
                          "user_new/finishGame\",le=\"0.01\"}"),
              2);
}

// The third case pins the order of the checks in routeLabel(): a picture path that was cut still
// counts as "images", while other cut paths become "other".
TEST(MetricsPage, RouteLabelsAreBoundedToTheRoutes) {
    struct Case {
        const char* logPath;
        const char* label;
    } cases[] = {
        {"/Ovantis/user_new/loginUser", "/Ovantis/user_new/loginUser"},
        {"/Ovantis/images/events/e1.png", "images"},
        {"/Ovantis/images/...", "images"},
        {"/Ovantis/user_new/...", "other"},
        {"/...", "other"},
    };
    for (const auto& c : cases) EXPECT_EQ(Metrics::routeLabel(c.logPath), c.label) << c.logPath;
}

}  // namespace
}  // namespace server
