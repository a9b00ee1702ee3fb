// The socket side on loopback: connections that idle or wait between requests hold no worker, so
// a few workers serve many kept-alive connections; pipelined requests, an interim "100 Continue",
// answers larger than the send buffer, the idle time-out and a stop with connections waiting;
// requests trickled in past their deadlines, past the size limits, or framed ambiguously.
#include "server/http/HttpServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <memory>
#include <thread>

#include "server/test/TestDatabase.h"

namespace server {
namespace {

using testing::TestDatabase;

// The search moves on by one character, so overlapping matches count: "aaa" holds "aa" twice.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A raw client socket, for what httplib's client does not do (pipelining, silence, 100-continue).
class RawSocket {
public:
    // A failed connect does not throw; it is kept in connected_ for the test to assert on.
    explicit RawSocket(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawSocket() { ::close(fd_); }
    bool connected() const { return connected_; }
    bool send(const std::string& s) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it
        // SIGPIPE would end the whole test program when the server has closed first. The result is
        // true only if the single call took every byte.
        return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    }
    // Reads until `until` appears `times` times in what was read, the peer closes, or `ms` pass.
    std::string readUntil(const std::string& until, int ms, size_t times = 1) {
        std::string got;
        // The deadline is fixed once, so bytes that keep dribbling in cannot stretch the wait
        // beyond ms.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The whole text is counted again after each read, so a match split over two reads is
        // still found.
        while (count(got, until) < times) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            pollfd p{fd_, POLLIN, 0};
            // A time-out or a poll error ends the loop with what has arrived so far, and
            // closedByPeer_ stays unchanged. That is how a test tells an open connection from a
            // closed one.
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char buf[65536];
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                // 0 is an orderly close. A reset also counts as closed, since a peer that closes
                // with unread input may send one instead. Other errors say nothing about the peer.
                closedByPeer_ = n == 0 || errno == ECONNRESET;
                break;
            }
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    bool closedByPeer() const { return closedByPeer_; }
    // Closes the sending direction only: the server sees the end of the input, and its answer can
    // still be read.
    void endWrites() { ::shutdown(fd_, SHUT_WR); }
    // True once the peer has closed (what it sent before is dropped); never waits.
    bool peerClosed() {
        char buf[4096];
        for (;;) {
            // With MSG_DONTWAIT an open connection that has nothing to read returns -1 with
            // another errno, which falls through to the stored flag, false until a close has been
            // seen. Pending data is read away first because the close is only reported behind it.
            ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) continue;
            if (n == 0 || errno == ECONNRESET) closedByPeer_ = true;
            return closedByPeer_;
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closedByPeer_ = false;
};

// Runs a real server on a thread of the test. A test changes settings_ first, then calls start(),
// and may stop and start again with other settings. TearDown stops the server before the members
// go, because destroying a std::thread that is still joinable ends the program.
class HttpServerTest : public ::testing::Test {
protected:
    HttpServerTest() {
        // The test's clock stands still, so a rate limit's bucket would never refill: the limits
        // are off unless a test turns one on.
        settings_.requestsPerUserPerSecond = 0;
        settings_.requestsPerAddressPerSecond = 0;
        settings_.guestAccountsPerAddressPerMinute = 0;
    }

    // Returns void because the ASSERT macros need that. The values set here replace what a test
    // put in the same fields; the others, such as the time-outs and rate limits, are taken as the
    // test left them.
    void start(int threads, int keepAliveSeconds) {
        db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Sqlite);
        settings_.listenHost = "127.0.0.1";
        // Port 0 lets the system choose a free port, so tests running side by side do not collide.
        // bind() gives back the number the clients need.
        settings_.port = 0;
        settings_.dataDir = db_->dir().string();
        settings_.threads = threads;
        settings_.keepAliveTimeoutSeconds = keepAliveSeconds;
        settings_.keepAliveMaxCount = 1000;
        settings_.logRequests = false;
        std::string error;
        store_ = Store::open(db_->url(), 2, 5000, error);
        ASSERT_TRUE(store_) << error;
        router_ = std::make_unique<Router>(
            settings_, *store_, [] { return int64_t(1'700'000'000); },
            "http://127.0.0.1:1/Ovantis");
        http_ = std::make_unique<HttpServer>(settings_, *router_);
        // Bound before the thread starts, so port_ is known here and is not written by one thread
        // while another reads it.
        port_ = http_->bind();
        ASSERT_GT(port_, 0);
        serving_ = std::thread([this] { http_->run(); });
        // Serving once the health page answers.
        httplib::Client probe("127.0.0.1", port_);
        // Up to 100 tries with 10 ms between them. The loop ends at the first answer of any
        // status; giving up is not an error here and shows in the test's own requests.
        for (int i = 0; i < 100 && !probe.Get("/Ovantis/health"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void stop() {
        // Makes a second call harmless: tests stop the server themselves and TearDown does so
        // again, and one test stops before it has ever started.
        if (!http_) return;
        http_->stop();
        // run() must have returned before the server object is destroyed, so the join stands
        // between stop() and reset().
        serving_.join();
        http_.reset();
    }
    void TearDown() override { stop(); }

    std::unique_ptr<TestDatabase> db_;
    Settings settings_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<HttpServer> http_;
    std::thread serving_;
    int port_ = 0;
};

TEST_F(HttpServerTest, SilentConnectionsDoNotKeepOthersWaiting) {
    // One worker and a long keep-alive time-out: a connection that held its worker while silent
    // would stall every other client past its one-second time-out.
    start(1, 30);
    // Holds the sockets until the test ends; a socket that went out of scope would close and no
    // longer be a silent connection.
    std::vector<std::unique_ptr<RawSocket>> silent;
    // Eight silent connections against one worker, so there is no spare worker that could hide one
    // being held.
    for (int i = 0; i < 8; ++i) {
        silent.push_back(std::make_unique<RawSocket>(port_));
        ASSERT_TRUE(silent.back()->connected());
    }
    for (int i = 0; i < 4; ++i) {
        httplib::Client c("127.0.0.1", port_);
        c.set_keep_alive(true);
        c.set_read_timeout(1, 0);
        // Several requests on one kept-alive client, so the connection also has to come back to a
        // worker after waiting between requests.
        for (int r = 0; r < 3; ++r) {
            auto res = c.Get("/Ovantis/health");
            ASSERT_TRUE(res) << "client " << i << " request " << r << " not answered";
            EXPECT_EQ(res->status, 200);
        }
    }
}

TEST_F(HttpServerTest, EveryKeptAliveConnectionBeyondTheWorkersIsServed) {
    start(2, 5);
    constexpr int kConnections = 24, kRequests = 20;
    // Sized at construction because atomics cannot be moved. Each client has its own counter, so a
    // failure names the connection that was not served.
    std::vector<std::atomic<int>> answered(kConnections);
    std::vector<std::thread> clients;
    for (int i = 0; i < kConnections; ++i) {
        // i is captured by value, since the loop changes it while the threads are running.
        clients.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", port_);
            c.set_keep_alive(true);
            c.set_read_timeout(5, 0);
            for (int r = 0; r < kRequests; ++r) {
                auto res = c.Get("/Ovantis/health");
                // Good answers are only counted here and compared after the join. A fatal
                // assertion inside a thread would leave just this lambda, not the test.
                if (res && res->status == 200 && res->body.find("\"ok\"") != std::string::npos)
                    ++answered[size_t(i)];
            }
        });
    }
    for (auto& t : clients) t.join();
    for (int i = 0; i < kConnections; ++i) EXPECT_EQ(answered[size_t(i)], kRequests) << i;
}

TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrder) {
    start(2, 5);
    RawSocket s(port_);
    ASSERT_TRUE(s.connected());
    const std::string get = "GET /Ovantis/health HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string missing = "GET /Ovantis/nothing HTTP/1.1\r\nHost: x\r\n\r\n";
    // One write carries all three requests, so the server may well read them together and has to
    // keep what follows the first. The one in the middle has a different status, which makes the
    // order visible.
    ASSERT_TRUE(s.send(get + missing + get));
    // Both health answers end in "}"; the 404 answer is plain text.
    std::string got = s.readUntil("}", 3000, 2);
    // Counted before the order is checked, so a lost or doubled answer is reported as such.
    ASSERT_EQ(count(got, "HTTP/1.1 "), 3u) << got;
    // The third search starts after the first match. If both health answers came before the 404,
    // third would be smaller than second and the check would fail. An answer that is not found is
    // npos, the largest value, and fails it as well.
    size_t first = got.find("HTTP/1.1 200"), second = got.find("HTTP/1.1 404"),
           third = got.find("HTTP/1.1 200", first + 1);
    EXPECT_TRUE(first < second && second < third && third != std::string::npos) << got;
}

TEST_F(HttpServerTest, AnInterimContinueReachesTheClientBeforeTheBodyIsRead) {
    start(1, 5);
    RawSocket s(port_);
    ASSERT_TRUE(s.connected());
    std::string body = "tokenInfo=00";
    // The headers go out without the body. A server that waited for the 12 bytes before saying
    // anything would leave both sides waiting until the read below times out.
    ASSERT_TRUE(
        s.send("POST /Ovantis/user_new/setNotificationToken HTTP/1.1\r\nHost: x\r\n"
               "Expect: 100-continue\r\nContent-Type: application/x-www-form-urlencoded\r\n"
               "Content-Length: " +
               std::to_string(body.size()) + "\r\n\r\n"));
    // An interim answer is a status line and a blank line without a body, so reading up to the
    // first blank line takes it in.
    EXPECT_NE(s.readUntil("\r\n\r\n", 3000).find("100 Continue"), std::string::npos);
    ASSERT_TRUE(s.send(body));
    // The final answer follows only after the body has been sent. HTTP 200 alone does not prove
    // success, so the status inside the JSON is checked too.
    std::string answer = s.readUntil("}", 3000);
    EXPECT_NE(answer.find("HTTP/1.1 200"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"status\":1"), std::string::npos) << answer;
}

TEST_F(HttpServerTest, LargeAnswersArriveWhole) {
    start(2, 5);
    std::filesystem::create_directories(db_->dir() / "images");
    std::string picture(300 * 1024, '\0');
    // The bytes repeat every 251 positions, from 0, 7, 14 and so on. 251 is prime, so a block of
    // 4096 or any other power of two that is lost, doubled or moved does not line up with the
    // pattern and shows in the comparison.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7 % 251);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is asked for.
    std::ofstream(db_->dir() / "images" / "big.png", std::ios::binary) << picture;
    httplib::Client c("127.0.0.1", port_);
    c.set_keep_alive(true);
    // The second request uses the kept-alive client again: a first answer with too many or too few
    // bytes would spoil the one after it.
    for (int i = 0; i < 2; ++i) {
        auto res = c.Get("/Ovantis/images/big.png");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        // Compared inside EXPECT_TRUE, so a failure prints the size and not 300 KiB of bytes.
        EXPECT_TRUE(res->body == picture) << "got " << res->body.size() << " bytes";
    }
}

// What an operator keeps beside the pictures (".env", a ".git" folder) is never served, nor a
// link with a plain name that leads to it.
TEST_F(HttpServerTest, HiddenFilesUnderThePicturesAreNotServed) {
    start(2, 5);
    const auto images = db_->dir() / "images";
    std::filesystem::create_directories(images / ".git");
    std::filesystem::create_directories(images / "event" / ".cache");
    // Every file has the same content, so one search for it catches a leak whichever file was
    // served. The last two names are the ones that may be served.
    for (const char* file : {".env", ".git/config", "event/.e1.png", "event/.cache/e1.png",
                             "event/e1.png", "e2.png..."})
        std::ofstream(images / file) << "secret";
    // The link's own name passes the segment check. Its target lies inside the folder, so only the
    // look at the resolved path, which ends in ".env", turns it down.
    std::filesystem::create_symlink(images / ".env", images / "event" / "leak.png");
    httplib::Client c("127.0.0.1", port_);
    struct Case {
        const char* path;
        int status;
    };
    // "%2e" is an encoded dot: decoded, the name starts with a dot, and left as it is, '%' is not
    // allowed in a name, so it is 404 either way. "e2.png..." is served because only a leading dot
    // hides a file.
    for (const Case& t : std::vector<Case>{{"/Ovantis/images/.env", 404},
                                           {"/Ovantis/images/.git/config", 404},
                                           {"/Ovantis/images/%2eenv", 404},
                                           {"/Ovantis/images/event/.e1.png", 404},
                                           {"/Ovantis/images/event/.cache/e1.png", 404},
                                           {"/Ovantis/images/event/leak.png", 404},
                                           {"/Ovantis/images/event/e1.png", 200},
                                           {"/Ovantis/images/e2.png...", 200}}) {
        auto res = c.Get(t.path);
        ASSERT_TRUE(res) << t.path;
        EXPECT_EQ(res->status, t.status) << t.path;
        if (t.status == 404) {
            EXPECT_EQ(res->body.find("secret"), std::string::npos) << t.path;
        }
    }
}

TEST_F(HttpServerTest, IdleConnectionsAreClosedAfterTheTimeOutAndOnStop) {
    start(2, 1);
    RawSocket idle(port_);
    ASSERT_TRUE(idle.send("GET /Ovantis/health HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_NE(idle.readUntil("}", 3000).find("HTTP/1.1 200"), std::string::npos);
    // This text does not occur in what the server sends, so the read ends only with the close or
    // after 4 s, well past the one-second time-out.
    idle.readUntil("never sent", 4000);
    EXPECT_TRUE(idle.closedByPeer()) << "still open past the one-second keep-alive time-out";

    // The second server gets a 30 s time-out, so a close seen within the 3 s read below comes from
    // the stop and not from idling.
    stop();
    start(2, 30);
    RawSocket waiting(port_);
    ASSERT_TRUE(waiting.send("GET /Ovantis/health HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_NE(waiting.readUntil("}", 3000).find("HTTP/1.1 200"), std::string::npos);
    stop();  // returns although the connection could wait 30 s more
    waiting.readUntil("never sent", 3000);
    EXPECT_TRUE(waiting.closedByPeer());
}

TEST_F(HttpServerTest, TrickledRequestsAreClosedAtTheirDeadlinesAndKeepNobodyWaiting) {
    // 16 connections send a byte every 250 ms, half of them a request line and headers, half a
    // body: no read waits long, but none completes its part within the one-second deadline. With
    // two workers, a connection that held one while it trickled would stall the other client.
    settings_.headerTimeoutSeconds = 1;
    // The keep-alive time-out stays at 30 s, so a connection that ends within the 5 s of this test
    // was closed by one of these two deadlines.
    settings_.bodyTimeoutSeconds = 1;
    start(2, 30);
    // Ends without the blank line, so the request is never complete. Its 114 characters would take
    // over 28 s at four a second, far more than the test sends.
    const std::string headers =
        "GET /Ovantis/health HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string(64, 'a');
    // The headers are complete here and 4096 bytes of body are announced, so these connections are
    // waiting in the body when their deadline passes.
    const std::string bodyHeaders =
        "POST /Ovantis/user_new/setNotificationToken HTTP/1.1\r\nHost: x\r\n"
        "Content-Length: 4096\r\n\r\n";
    struct Trickler {
        std::unique_ptr<RawSocket> socket;
        std::string text;
        size_t sent = 0;
        // Written by the trickling thread and read by the test only after the join, so it needs no
        // lock. A value still at -1 means the connection was never seen to close.
        double closedAfter = -1;  // seconds from the start, once the server closed it
    };
    std::vector<Trickler> tricklers(16);
    for (size_t i = 0; i < tricklers.size(); ++i) {
        tricklers[i].socket = std::make_unique<RawSocket>(port_);
        ASSERT_TRUE(tricklers[i].socket->connected());
        bool body = i % 2 == 1;
        if (body) {
            ASSERT_TRUE(tricklers[i].socket->send(bodyHeaders));
        }
        tricklers[i].text = body ? std::string(4096, 'a') : headers;
    }
    auto begin = std::chrono::steady_clock::now();
    auto since = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    std::thread trickle([&] {
        // Runs until no connection is left open, or for 5 s at most, so a server that closes
        // nothing makes the test fail and not hang.
        for (bool open = true; open && since() < 5;) {
            open = false;
            for (auto& t : tricklers) {
                if (t.closedAfter >= 0) continue;
                // Looked at before sending, so the time of the close is noted within about one 250
                // ms round.
                if (t.socket->peerClosed()) {
                    t.closedAfter = since();
                    continue;
                }
                open = true;
                // The position wraps round at the end of the text, so substr stays in range
                // however long the loop runs.
                t.socket->send(t.text.substr(t.sent++ % t.text.size(), 1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });
    httplib::Client c("127.0.0.1", port_);
    c.set_keep_alive(true);
    c.set_read_timeout(1, 0);
    // Eight requests 200 ms apart last about 1.6 s, so they fall both while the slow connections
    // are open and around the moment they are closed.
    for (int r = 0; r < 8; ++r) {
        auto res = c.Get("/Ovantis/health");
        EXPECT_TRUE(res && res->status == 200) << "request " << r << " not answered at once";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    trickle.join();
    for (size_t i = 0; i < tricklers.size(); ++i) {
        EXPECT_GE(tricklers[i].closedAfter, 0) << i << ": still open after 5 s";
        // The deadline is 1 s; the rest of the 3 s leaves room for the 250 ms steps of the loop
        // and for a slow machine.
        EXPECT_LT(tricklers[i].closedAfter, 3) << i;
    }
}

TEST_F(HttpServerTest, RequestsPastTheLimitsOrFramedAmbiguouslyAreRefusedAndClosed) {
    start(2, 30);
    // Left without the blank line that ends the headers, so each case can add its own length or
    // coding lines.
    const std::string post = "POST /Ovantis/user_new/setNotificationToken HTTP/1.1\r\nHost: x\r\n";
    // Pipelined after each case: never answered once the server has refused and closed (a case
    // that stays open reads until this answer).
    const std::string next = "GET /Ovantis/health HTTP/1.1\r\nHost: x\r\n\r\n";
    // A whole request used as the body of a GET. A server that ignored the declared length would
    // answer it as a request of its own, and the number of status lines would give that away.
    const std::string smuggled = "GET /Ovantis/nothing HTTP/1.1\r\nHost: x\r\n\r\n";
    std::string chunks, bigHeaders, manyHeaders;
    // Hex 1000 is 4096, so five chunks make 20480 bytes, the same size as the case that declares
    // its length.
    for (int i = 0; i < 5; ++i) chunks += "1000\r\n" + std::string(4096, 'a') + "\r\n";
    for (int i = 0; i < 120; ++i)
        bigHeaders += "X-Fill-" + std::to_string(i) + ": " + std::string(200, 'a') + "\r\n";
    // These 150 lines come to about 1.4 KB, against some 25 KB for bigHeaders, so it is their
    // number and not their size that goes past a limit.
    for (int i = 0; i < 150; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    // The defaults fit a refusal: the server closes and the client keeps its sending side open.
    // Only the cases that differ name the last two fields.
    struct Case {
        const char* what;
        std::string request;
        size_t answers;    // status lines expected
        const char* last;  // the last one's status
        bool closes = true;
        bool endWrites = false;  // the client half-closes after sending
    };
    // A refused case expects one answer, because the request pipelined behind it must not be read.
    // A served case that stays open expects two, its own and the health page's. The chunk size "c"
    // is 12 in hex, the length of "tokenInfo=00"; with a size of 4 the chunk would end after
    // "toke", where a line end is due and "n" stands. Several bodies can be read in two ways: in
    // "chunked before a length", a length of 3 covers "0\r\n" and leaves "\r\n" over, while
    // chunked takes all five bytes.
    const std::vector<Case> cases = {
        {"a chunked body past the limit",
         post + "Transfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n" + next, 1, "413"},
        {"a body with a length past the limit",
         post + "Content-Length: 20480\r\n\r\n" + std::string(20480, 'a') + next, 1, "413"},
        // Without a length a request has no body: what follows is read as the next request.
        {"a body without a length", post + "\r\n" + std::string(20480, 'a'), 2, "431", true, true},
        {"headers past the size limit",
         "GET /Ovantis/health HTTP/1.1\r\nHost: x\r\n" + bigHeaders + "\r\n" + next, 1, "431"},
        {"more header lines than the limit",
         "GET /Ovantis/health HTTP/1.1\r\nHost: x\r\n" + manyHeaders + "\r\n" + next, 1, "431"},
        {"two different lengths",
         post + "Content-Length: 5\r\nContent-Length: 12\r\n\r\ntokenInfo=00" + next, 1, "400"},
        {"a length and chunked",
         post +
             "Content-Length: 12\r\nTransfer-Encoding: "
             "chunked\r\n\r\nc\r\ntokenInfo=00\r\n0\r\n\r\n" +
             next,
         1, "400"},
        {"a transfer coding other than chunked",
         post + "Transfer-Encoding: gzip\r\nContent-Length: 12\r\n\r\ntokenInfo=00" + next, 1,
         "400"},
        {"a GET that declares a body",
         "GET /Ovantis/health HTTP/1.1\r\nHost: x\r\nContent-Length: " +
             std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled + next,
         1, "400"},
        {"a malformed request line", "GET /Ovantis/health HTTP/9\r\nHost: x\r\n\r\n" + next, 1,
         "400"},
        // Lengths that two parsers could read differently.
        {"the same length twice",
         post + "Content-Length: 12\r\nContent-Length: 12\r\n\r\ntokenInfo=00" + next, 1, "400"},
        {"a list of lengths", post + "Content-Length: 12, 12\r\n\r\ntokenInfo=00" + next, 1, "400"},
        {"a negative length", post + "Content-Length: -1\r\n\r\n" + next, 1, "400"},
        {"a signed length", post + "Content-Length: +12\r\n\r\ntokenInfo=00" + next, 1, "400"},
        {"a hex length", post + "Content-Length: 0xc\r\n\r\ntokenInfo=00" + next, 1, "400"},
        {"a length with junk", post + "Content-Length: 12a\r\n\r\ntokenInfo=00" + next, 1, "400"},
        {"a length with a space inside", post + "Content-Length: 1 2\r\n\r\ntokenInfo=00" + next, 1,
         "400"},
        {"an empty length", post + "Content-Length:\r\n\r\ntokenInfo=00" + next, 1, "400"},
        {"a length past 64 bits",
         post + "Content-Length: 99999999999999999999999\r\n\r\ntokenInfo=00" + next, 1, "400"},
        {"chunked before a length",
         post + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n0\r\n\r\n" + next, 1,
         "400"},
        // Transfer codings: chunked alone, or nothing.
        {"gzip then chunked",
         post + "Transfer-Encoding: gzip, chunked\r\n\r\nc\r\ntokenInfo=00\r\n0\r\n\r\n" + next, 1,
         "400"},
        {"chunked then gzip",
         post + "Transfer-Encoding: chunked, gzip\r\n\r\nc\r\ntokenInfo=00\r\n0\r\n\r\n" + next, 1,
         "400"},
        {"chunked twice in one header",
         post + "Transfer-Encoding: chunked, chunked\r\n\r\nc\r\ntokenInfo=00\r\n0\r\n\r\n" + next,
         1, "400"},
        {"two chunked headers",
         post +
             "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\nc\r\ntokenInfo=00"
             "\r\n0\r\n\r\n" +
             next,
         1, "400"},
        {"identity",
         post + "Transfer-Encoding: identity\r\nContent-Length: 12\r\n\r\ntokenInfo=00" + next, 1,
         "400"},
        {"chunked in capitals",
         post + "Transfer-Encoding: CHUNKED\r\n\r\nc\r\ntokenInfo=00\r\n0\r\n\r\n" + next, 1,
         "400"},
        {"chunked with a parameter",
         post + "Transfer-Encoding: chunked;q=1\r\n\r\nc\r\ntokenInfo=00\r\n0\r\n\r\n" + next, 1,
         "400"},
        {"a coding that ends in chunked",
         post + "Transfer-Encoding: xchunked\r\n\r\nc\r\ntokenInfo=00\r\n0\r\n\r\n" + next, 1,
         "400"},
        {"an empty coding",
         post + "Transfer-Encoding:\r\nContent-Length: 12\r\n\r\ntokenInfo=00" + next, 1, "400"},
        {"chunked in HTTP/1.0",
         "POST /Ovantis/user_new/setNotificationToken HTTP/1.0\r\nTransfer-Encoding: "
         "chunked\r\n\r\nc\r\ntokenInfo=00\r\n0\r\n\r\n" +
             next,
         1, "400"},
        {"a chunked GET",
         "GET /Ovantis/health HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" +
             next,
         1, "400"},
        {"a HEAD that declares a body",
         "HEAD /Ovantis/health HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc" + next, 1,
         "400"},
        // Chunks.
        {"a chunk size that is not hex",
         post + "Transfer-Encoding: chunked\r\n\r\nzz\r\ntokenInfo=00\r\n0\r\n\r\n" + next, 1,
         "400"},
        {"a negative chunk size",
         post + "Transfer-Encoding: chunked\r\n\r\n-c\r\ntokenInfo=00\r\n0\r\n\r\n" + next, 1,
         "400"},
        {"a chunk size with 0x",
         post + "Transfer-Encoding: chunked\r\n\r\n0xc\r\ntokenInfo=00\r\n0\r\n\r\n" + next, 1,
         "400"},
        {"a chunk size past 64 bits",
         post +
             "Transfer-Encoding: chunked\r\n\r\n1ffffffffffffffffc\r\ntokenInfo=00\r\n0\r\n\r\n" +
             next,
         1, "400"},
        {"a chunk longer than its size",
         post + "Transfer-Encoding: chunked\r\n\r\n4\r\ntokenInfo=00\r\n0\r\n\r\n" + next, 1,
         "400"},
        {"a chunk size with a space before its line end",
         post + "Transfer-Encoding: chunked\r\n\r\nc \r\ntokenInfo=00\r\n0\r\n\r\n" + next, 1,
         "400"},
        {"a chunk extension",
         post + "Transfer-Encoding: chunked\r\n\r\nc;name=value\r\ntokenInfo=00\r\n0\r\n\r\n" +
             next,
         1, "400"},
        {"an extension on the last chunk",
         post + "Transfer-Encoding: chunked\r\n\r\nc\r\ntokenInfo=00\r\n0;x\r\n\r\n" + next, 1,
         "400"},
        {"a trailer",
         post + "Transfer-Encoding: chunked\r\n\r\nc\r\ntokenInfo=00\r\n0\r\nX-After: 1\r\n\r\n" +
             next,
         1, "400"},
        {"a length in a trailer",
         post +
             "Transfer-Encoding: chunked\r\n\r\nc\r\ntokenInfo=00\r\n0\r\nContent-Length: "
             "40\r\n\r\n" +
             next,
         1, "400"},
        {"a chunk ended by a bare line feed",
         post + "Transfer-Encoding: chunked\r\n\r\nc\ntokenInfo=00\r\n0\r\n\r\n" + next, 1, "400"},
        // Host.
        {"HTTP/1.1 without Host", "GET /Ovantis/health HTTP/1.1\r\n\r\n" + next, 1, "400"},
        {"two Host headers", "GET /Ovantis/health HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n" + next, 1,
         "400"},
        // Header lines.
        {"a folded header line",
         "GET /Ovantis/health HTTP/1.1\r\nHost: x\r\nX-A: 1\r\n  2\r\n\r\n" + next, 1, "400"},
        {"a folded length", post + "Content-Length:\r\n 12\r\n\r\ntokenInfo=00" + next, 1, "400"},
        {"a line folded with a tab",
         "GET /Ovantis/health HTTP/1.1\r\nHost: x\r\nX-A: 1\r\n\t2\r\n\r\n" + next, 1, "400"},
        {"a space before the first header",
         "GET /Ovantis/health HTTP/1.1\r\n Host: x\r\n\r\n" + next, 1, "400"},
        {"a space before the colon", "GET /Ovantis/health HTTP/1.1\r\nHost : x\r\n\r\n" + next, 1,
         "400"},
        {"a header without a name", "GET /Ovantis/health HTTP/1.1\r\nHost: x\r\n: y\r\n\r\n" + next,
         1, "400"},
        {"a header without a colon",
         "GET /Ovantis/health HTTP/1.1\r\nHost: x\r\nX-A\r\n\r\n" + next, 1, "400"},
        {"bare line feeds", "GET /Ovantis/health HTTP/1.1\nHost: x\n\n" + next, 1, "400"},
        {"a bare carriage return", "GET /Ovantis/health HTTP/1.1\r\nHost: x\rX-A: 1\r\n\r\n" + next,
         1, "400"},
        {"a NUL in a header",
         std::string("GET /Ovantis/health HTTP/1.1\r\nHost: x\r\nX-A: a") + '\0' + "b\r\n\r\n" +
             next,
         1, "400"},
        {"a line too long", "GET /Ovantis/health?" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n",
         1, "431"},
        {"a header line too long",
         "GET /Ovantis/health HTTP/1.1\r\nHost: x\r\nX-A: " + std::string(20000, 'a') + "\r\n\r\n" +
             next,
         1, "431"},
        // Request lines.
        {"an absolute-form target",
         "GET http://x/Ovantis/health HTTP/1.1\r\nHost: x\r\n\r\n" + next, 1, "400"},
        {"an asterisk-form target", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n" + next, 1, "400"},
        {"HTTP/2.0", "GET /Ovantis/health HTTP/2.0\r\nHost: x\r\n\r\n" + next, 1, "400"},
        {"a space inside the target", "GET /Ovantis/health x HTTP/1.1\r\nHost: x\r\n\r\n" + next, 1,
         "400"},
        {"two spaces after the method", "GET  /Ovantis/health HTTP/1.1\r\nHost: x\r\n\r\n" + next,
         1, "400"},
        {"a chunked body within the limit (served, kept open)",
         post + "Transfer-Encoding: chunked\r\n\r\nc\r\ntokenInfo=00\r\n0\r\n\r\n" + next, 2, "200",
         false},
        // What stays valid: white space around the coding, HTTP/1.0 without Host.
        {"chunked between spaces (served, kept open)",
         post + "Transfer-Encoding:  chunked \r\n\r\nc\r\ntokenInfo=00\r\n0\r\n\r\n" + next, 2,
         "200", false},
        {"HTTP/1.0 without Host (served)", "GET /Ovantis/health HTTP/1.0\r\n\r\n", 1, "200"},
    };
    // All at once, so the moment each waits before it is closed passes once.
    std::vector<std::unique_ptr<RawSocket>> sockets;
    for (const auto& c : cases) {
        sockets.push_back(std::make_unique<RawSocket>(port_));
        ASSERT_TRUE(sockets.back()->connected()) << c.what;
        // Expected rather than asserted, so one case that fails to send does not keep the others
        // from being tried.
        EXPECT_TRUE(sockets.back()->send(c.request)) << c.what;
        // Tells the server that nothing more will come. It is used by the case whose trailing
        // bytes form a line that never ends.
        if (c.endWrites) sockets.back()->endWrites();
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // A case that should close is read to its end, so any extra answer is counted. One that
        // stays open would use up the full 5 s that way, so reading stops at the last field of the
        // health page, which belongs to the pipelined request.
        std::string got = c.closes ? sockets[i]->readUntil("never sent", 5000)
                                   : sockets[i]->readUntil("\"writes_ok\":true}", 5000);
        // The minor version is left out of the search, so an answer is counted whether its status
        // line says 1.0 or 1.1.
        EXPECT_EQ(count(got, "HTTP/1."), c.answers) << c.what << ":\n" << got;
        size_t last = got.rfind("HTTP/1.");
        // "HTTP/1." is 7 characters; the minor digit and a space make 9, so the three characters
        // from there are the status code. With no answer at all the comparison is made with an
        // empty string and fails with the case's name.
        EXPECT_EQ(last == std::string::npos ? "" : got.substr(last + 9, 3), c.last) << c.what;
        // For a case that stays open this holds because the read stopped at its text before any
        // close was seen.
        EXPECT_EQ(sockets[i]->closedByPeer(), c.closes) << c.what;
    }
}

// The limit per address counts the socket's peer, whatever a client writes in a header, unless a
// trusted proxy header is configured: then the header names the client (the last address of a
// list, the one the proxy added), and a request without it counts as the proxy's own.
TEST_F(HttpServerTest, TheClientAddressComesFromTheTrustedHeaderOnlyWhenOneIsConfigured) {
    // The entries of requests and limited belong together by index. An empty header name sends the
    // request without the header, and an empty trustedHeader leaves the setting off.
    struct Case {
        const char* what;
        std::string trustedHeader;
        std::vector<std::pair<std::string, std::string>> requests;  // header, value
        std::vector<bool> limited;
    };
    const Case cases[] = {
        {"spoofed headers are ignored without a trusted one",
         "",
         {{"X-Real-IP", "10.0.0.1"}, {"X-Real-IP", "10.0.0.2"}, {"X-Real-IP", "10.0.0.3"}},
         {false, false, true}},
        {"the trusted header names the client",
         "X-Real-IP",
         {{"X-Real-IP", "10.0.0.1"},
          {"X-Real-IP", "10.0.0.1"},
          {"X-Real-IP", "10.0.0.1"},
          {"X-Real-IP", "10.0.0.2"},
          {"", ""},
          {"", ""},
          {"", ""}},
         {false, false, true, false, false, false, true}},
        {"another header is no trusted one",
         "X-Real-IP",
         {{"X-Forwarded-For", "10.0.0.1"},
          {"X-Forwarded-For", "10.0.0.2"},
          {"X-Forwarded-For", "10.0.0.3"}},
         {false, false, true}},
        {"a list's last address is the client",
         "X-Forwarded-For",
         {{"X-Forwarded-For", "6.6.6.6, 10.0.0.1"},
          {"X-Forwarded-For", "7.7.7.7, 10.0.0.1"},
          {"X-Forwarded-For", "10.0.0.1"},
          {"X-Forwarded-For", "10.0.0.1, 10.0.0.2"}},
         {false, false, true, false}},
    };
    for (const Case& c : cases) {
        // A new server and router for each case, so no counts carry over from the one before. The
        // settings are changed while nothing is running.
        stop();
        settings_.requestsPerAddressPerSecond = 2;
        settings_.trustedProxyHeader = c.trustedHeader;
        start(2, 5);
        httplib::Client client("127.0.0.1", port_);
        for (size_t i = 0; i < c.requests.size(); ++i) {
            httplib::Headers headers;
            if (!c.requests[i].first.empty())
                headers.emplace(c.requests[i].first, c.requests[i].second);
            // The privacy page is used because start() has already asked for the health page from
            // this same address. With a limit of two, a probe that counted would make the second
            // request here the refused one.
            auto res = client.Get("/Ovantis/privacy?p=google", headers);
            ASSERT_TRUE(res) << c.what << " " << i;
            // A request over the limit is answered with HTTP 200 and status 3 in the JSON, so the
            // HTTP status alone does not show it. The test writes no privacy page, so a request
            // that is let through need not be a 200.
            bool limited =
                res->status == 200 && res->body.find("\"status\":3") != std::string::npos;
            EXPECT_EQ(limited, c.limited[i]) << c.what << " " << i << ": " << res->body;
        }
    }
}

}  // namespace
}  // namespace server
