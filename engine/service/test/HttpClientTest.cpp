// The libcurl client against a real server on loopback: answers, failures, time-outs, queued
// order, main-thread delivery, callbacks cut while the transfer runs, shutdown.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "engine/base/Ref.h"
#include "engine/base/TaskQueue.h"
#include "engine/scene/Director.h"
#include "engine/service/CurlHttpClient.h"
#include "engine/service/Settings.h"
#include "engine/service/test/LoopbackServer.h"
#include "engine/service/test/TestSupport.h"

namespace {

using engine::CurlHttpClient;
using engine::HttpClient;
using engine::HttpClientOptions;
using engine::HttpRequest;
using engine::HttpResponse;
using namespace std::chrono_literals;

// Runs CurlHttpClient against a server in the same process. The fixture's request() builds a
// request whose callback copies what it sees into answers_; the client posts finished transfers to
// queue_, and callbacks run only when a test drains that queue. Server handlers run on threads of
// their own and share the gate, the counters and the arrival list with the test under locks.
// TearDown ends the client and the server and then compares the number of live Ref objects with
// the start, so a leaked request fails its test. The last tests cover the process-wide client and
// the options read from settings.
std::string binaryBody() {
    std::string body;
    // Every byte value appears once, the zero first, so a body handled as a C string would arrive
    // empty. The counter is an int because a char could not reach 256.
    for (int i = 0; i < 256; ++i) body += static_cast<char>(i);
    return body;
}

// Holds the server's /hold handlers until opened (at most five seconds, so nothing hangs).
class Gate {
public:
    // Returns at once when the gate is already open, and it never closes again. The result of the
    // wait is dropped: after five seconds the handler simply goes on.
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 5s, [this] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a waiter that has just found the gate closed cannot miss the
        // notification.
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A bound socket that never listens: connecting to its port is refused.
class RefusingPort {
public:
    // The zeroed address asks for port 0, so the kernel picks a free one and getsockname tells
    // which. The socket stays bound until the destructor, which keeps other programs off the port.
    // port_ remains 0 if either call fails.
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Holds copies, so that a test can look at an answer long after its callback has returned. The
// code starts at -1 because 0 is a real result: it is what a failed transfer reports.
struct Answer {
    std::string tag;
    bool succeed = false;
    long code = -1;
    std::string body;
    std::string error;
    std::thread::id thread;
    bool sameRequest = false;
};

class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() {
        // The routes are set up here and the server starts in SetUp, so no handler thread runs
        // while the table is still being filled.
        auto& routes = server_.routes();
        routes.Get("/binary", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(binaryBody(), "application/octet-stream");
        });
        routes.Get("/error", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"status":1,"message":"server fault"})", "application/json");
        });
        routes.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + ":" + req.body, "application/octet-stream");
        });
        routes.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            gate_.wait();
            res.set_content("held", "text/plain");
        });
        routes.Get("/delay", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(serverMutex_);
                // Noted on entry, before the sleep, so the list shows the order in which requests
                // arrived and not the order in which they finished.
                arrivals_.push_back(req.get_param_value("i"));
                // Counts this request in and keeps the peak: a second one entering while the first
                // sleeps gives 2.
                maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
            }
            // atoi gives 0 for an absent or non-numeric value, and the clamp keeps any delay
            // within one second.
            int ms = std::clamp(std::atoi(req.get_param_value("ms").c_str()), 0, 1000);
            // Slept without the lock; holding it would keep other handlers out and hide an
            // overlap.
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            {
                std::lock_guard lock(serverMutex_);
                // Counted out before the handler returns and the answer is sent, so a request
                // started after that answer cannot find this one still counted.
                --inFlight_;
            }
            res.set_content(req.get_param_value("i"), "text/plain");
        });
        // Answers "together" once two requests are inside at the same time.
        routes.Get("/together", [this](const httplib::Request&, httplib::Response& res) {
            // Waiting gives up the lock, which lets the second handler in. The count never goes
            // down, so both see 2 and pass. Requests run one by one would leave the first waiting
            // five seconds and answering "alone".
            std::unique_lock lock(serverMutex_);
            ++together_;
            togetherChanged_.notify_all();
            bool met = togetherChanged_.wait_for(lock, 5s, [this] { return together_ >= 2; });
            res.set_content(met ? "together" : "alone", "text/plain");
        });
    }

    void SetUp() override {
        // Taken before the test makes any request; TearDown expects to come back to this number.
        baseline_ = engine::Ref::liveCount();
        ASSERT_TRUE(server_.start());
    }

    void TearDown() override {
        // The order matters. Opening the gate first frees held handlers, so stopping the server
        // need not wait for them. The client goes next, then the queue is drained and the pool
        // cleared, and only then have all references held on behalf of the test been dropped and
        // can be counted.
        gate_.open();
        client_.reset();
        server_.stop();
        queue_.drain();
        engine::AutoreleasePool::current().clear();
        EXPECT_EQ(engine::Ref::liveCount(), baseline_) << "requests or responses leaked";
    }

    CurlHttpClient& client(HttpClientOptions options = {}) {
        // The options count only for the call that creates the client; later calls ignore theirs.
        // A test that needs other options midway must reset client_ first.
        if (!client_) client_ = std::make_unique<CurlHttpClient>(queue_, std::move(options));
        return *client_;
    }

    // The returned request is left to the autorelease pool, so a test that uses it after clearing
    // the pool has to retain it.
    HttpRequest* request(const std::string& url, const std::string& tag,
                         HttpRequest::Type type = HttpRequest::Type::GET,
                         const std::string& body = "") {
        HttpRequest* req = HttpRequest::create();
        req->setUrl(url);
        req->setTag(tag);
        req->setRequestType(type);
        // Passed with its length, so a body with a zero byte inside is sent whole.
        req->setRequestData(body.data(), body.size());
        // The request is captured as a plain pointer and only compared. A counted reference held
        // by the request's own callback would keep the request alive forever.
        req->setResponseCallback([this, req](HttpClient* from, HttpResponse* response) {
            EXPECT_EQ(from, client_.get());
            const auto& data = response->getResponseData();
            answers_.push_back({response->getHttpRequest()->getTag(), response->isSucceed(),
                                response->getResponseCode(), std::string(data.begin(), data.end()),
                                response->getErrorBuffer(), std::this_thread::get_id(),
                                response->getHttpRequest() == req});
        });
        return req;
    }

    // Drains the queue until `done` holds; gives up after about ten seconds.
    bool drainUntil(const std::function<bool()>& done) {
        // Drains before asking, so an answer already waiting is seen in the first turn. 2000 turns
        // of 5 ms make the ten seconds.
        for (int i = 0; i < 2000; ++i) {
            queue_.drain();
            if (done()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    bool drainUntilAnswers(std::size_t count) {
        return drainUntil([&] { return answers_.size() >= count; });
    }
    // Waits, without draining, until an answer is waiting in the queue.
    bool waitForQueuedAnswer() {
        // Leaves the answer in the queue on purpose: the tests that call this need a transfer that
        // has finished but has not been delivered.
        for (int i = 0; i < 2000 && queue_.empty(); ++i) std::this_thread::sleep_for(5ms);
        return !queue_.empty();
    }
    // Returns the first answer with the tag, or null. The pointer leads into the vector, so it
    // must not be kept across another drain, which may add answers and move them.
    const Answer* answer(const std::string& tag) const {
        for (const auto& a : answers_)
            if (a.tag == tag) return &a;
        return nullptr;
    }

    // What the server's handlers use, declared before the server so that it outlives its threads.
    Gate gate_;
    // Guards the counters and the arrival list below, which server threads change; the test takes
    // it too before reading them.
    std::mutex serverMutex_;
    std::condition_variable togetherChanged_;
    int together_ = 0;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
    std::vector<std::string> arrivals_;
    testsupport::LoopbackServer server_;

    // Declared before the client, which posts to it, so the client is destroyed first.
    engine::TaskQueue queue_;
    std::unique_ptr<CurlHttpClient> client_;
    std::vector<Answer> answers_;
    long baseline_ = 0;
};

TEST_F(HttpClientTest, AnswersAndFailuresReachTheCallback) {
    RefusingPort refusing;
    struct Case {
        std::string tag, url;
        HttpRequest::Type type;
        std::string body;
        bool succeed;
        long code;
        std::string expectedBody;
    };
    // The length is given because the text has a zero after "AB": 12 characters, the zero and "CD"
    // make 15. Without it the string would end at the zero.
    const std::string post = std::string("tokenInfo=AB\0CD", 15);
    // Success means that an HTTP answer came, whatever its status, so 404 and 500 succeed. A
    // refused connection, another scheme, nonsense and an empty URL all fail with code 0 and no
    // body.
    const Case cases[] = {
        {"binary", server_.url("/binary"), HttpRequest::Type::GET, "", true, 200, binaryBody()},
        {"missing", server_.url("/missing"), HttpRequest::Type::GET, "", true, 404, ""},
        {"error", server_.url("/error"), HttpRequest::Type::GET, "", true, 500,
         R"({"status":1,"message":"server fault"})"},
        {"post", server_.url("/echo"), HttpRequest::Type::POST, post, true, 200, "POST:" + post},
        {"refused", "http://127.0.0.1:" + std::to_string(refusing.port()) + "/x",
         HttpRequest::Type::GET, "", false, 0, ""},
        {"not http", "file:///etc/passwd", HttpRequest::Type::GET, "", false, 0, ""},
        {"not a url", "::nonsense::", HttpRequest::Type::GET, "", false, 0, ""},
        {"empty", "", HttpRequest::Type::GET, "", false, 0, ""},
    };
    // The requests run side by side and may finish in any order, so the answers are found by tag
    // below and not by position.
    for (const Case& c : cases) client().sendImmediate(request(c.url, c.tag, c.type, c.body));
    ASSERT_TRUE(drainUntilAnswers(std::size(cases)));
    for (const Case& c : cases) {
        const Answer* a = answer(c.tag);
        ASSERT_TRUE(a) << c.tag;
        EXPECT_TRUE(a->sameRequest) << c.tag;
        EXPECT_EQ(a->succeed, c.succeed) << c.tag << ": " << a->error;
        EXPECT_EQ(a->code, c.code) << c.tag;
        EXPECT_EQ(a->body, c.expectedBody) << c.tag;
        // The error text is filled exactly when the transfer failed.
        EXPECT_EQ(a->error.empty(), c.succeed) << c.tag << ": " << a->error;
    }
    EXPECT_EQ(client().pendingCount(), 0u);
}

TEST_F(HttpClientTest, AnswersArriveOnlyWhenTheQueueIsDrainedOnTheDrainingThread) {
    client().sendImmediate(request(server_.url("/binary"), "a"));
    ASSERT_TRUE(waitForQueuedAnswer());
    EXPECT_TRUE(answers_.empty()) << "delivered before the frame drained the queue";
    std::thread::id drainer;
    // Any thread may play the frame: the callback has to run on the one that drains, not on the
    // one that sent the request or carried the transfer.
    std::thread frame([&] {
        drainer = std::this_thread::get_id();
        queue_.drain();
    });
    // The join comes before reading drainer and answers_, both written by that thread.
    frame.join();
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_EQ(answers_[0].thread, drainer);
}

TEST_F(HttpClientTest, ATimeOutIsAFailureWithoutAResponse) {
    HttpClientOptions options;
    // Far below the five seconds for which the gate can hold the handler, so the client's limit
    // ends the transfer.
    options.transferTimeoutSeconds = 0.3;
    client(options).sendImmediate(request(server_.url("/hold"), "slow"));
    ASSERT_TRUE(drainUntilAnswers(1));
    EXPECT_FALSE(answers_[0].succeed);
    EXPECT_EQ(answers_[0].code, 0);
    EXPECT_NE(answers_[0].error.find("timed out"), std::string::npos) << answers_[0].error;
}

TEST_F(HttpClientTest, AnAnswerLargerThanTheLimitFails) {
    HttpClientOptions options;
    // The body has 256 bytes, so the limit is passed. The part already received must not be handed
    // over.
    options.maxResponseBytes = 100;
    client(options).sendImmediate(request(server_.url("/binary"), "big"));
    ASSERT_TRUE(drainUntilAnswers(1));
    EXPECT_FALSE(answers_[0].succeed);
    EXPECT_TRUE(answers_[0].body.empty());
    EXPECT_NE(answers_[0].error.find("larger than 100"), std::string::npos) << answers_[0].error;
}

TEST_F(HttpClientTest, QueuedRequestsRunOneAfterAnotherInOrder) {
    // Earlier requests take longer: run together, they would finish in reverse.
    const int count = 5;
    // Request 0 sleeps 150 ms and request 4 only 30 ms, so the order below can come only from
    // waiting for each other.
    for (int i = 0; i < count; ++i) {
        std::string path =
            "/delay?ms=" + std::to_string((count - i) * 30) + "&i=" + std::to_string(i);
        client().send(request(server_.url(path), std::to_string(i)));
    }
    ASSERT_TRUE(drainUntilAnswers(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(answers_[i].body, std::to_string(i));
    std::lock_guard lock(serverMutex_);
    EXPECT_EQ(maxInFlight_, 1);
    EXPECT_EQ(arrivals_, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
}

TEST_F(HttpClientTest, ImmediateRequestsRunTogetherAndDoNotWaitForTheQueue) {
    // The gate keeps this request running and so blocks the queue, while the two immediate ones
    // must still get through and meet in their handler.
    client().send(request(server_.url("/hold"), "queued"));
    client().sendImmediate(request(server_.url("/together"), "first"));
    client().sendImmediate(request(server_.url("/together"), "second"));
    ASSERT_TRUE(drainUntilAnswers(2));
    EXPECT_EQ(answer("first")->body, "together");
    EXPECT_EQ(answer("second")->body, "together");
    EXPECT_FALSE(answer("queued")) << "the held queued request answered first";
    gate_.open();
    ASSERT_TRUE(drainUntilAnswers(3));
    EXPECT_EQ(answer("queued")->body, "held");
}

TEST_F(HttpClientTest, ACutCallbackDropsTheAnswerWhateverTheTiming) {
    // The answer already waits in the queue when the scene goes away.
    HttpRequest* late = request(server_.url("/binary"), "late");
    late->retain();  // the scene's pending list
    client().sendImmediate(late);
    ASSERT_TRUE(waitForQueuedAnswer());
    // The transfer is over and its answer is queued, so the callback has to be looked up at
    // delivery and not when the answer was queued.
    late->setResponseCallback(nullptr);
    late->release();
    // Now only the client's side can still hold the request, and the drain must cope with that.
    engine::AutoreleasePool::current().clear();
    queue_.drain();
    EXPECT_TRUE(answers_.empty());

    // The cut races the transfer: right away, a little later, or not at all.
    struct Scene {
        int answered = 0;
    };
    const int rounds = 150;
    // The callbacks write here by reference, so the test must not end before those left in place
    // have run; waiting for pendingCount to reach 0 sees to that.
    std::vector<int> calls(rounds, 0);
    for (int i = 0; i < rounds; ++i) {
        auto scene = std::make_shared<Scene>();
        HttpRequest* req = HttpRequest::create();
        req->setUrl(server_.url(i % 2 ? "/binary" : "/missing"));
        req->retain();
        req->setResponseCallback([scene, &calls, i](HttpClient*, HttpResponse*) {
            ++scene->answered;
            ++calls[i];
        });
        (i % 4 == 3 ? client().send(req) : client().sendImmediate(req));
        // The pauses run from 0 to 960 microseconds (40 times 24), so that the cut falls at
        // different stages of the transfer.
        if (i % 3 == 1) std::this_thread::sleep_for(std::chrono::microseconds(40 * (i % 25)));
        // Rounds 0, 3, 6 and so on cut at once, rounds 1, 4, 7 after the pause, and rounds 2, 5, 8
        // keep their callback. No drain lies between sending and cutting, so a cut request must
        // never be answered, even if its transfer has finished.
        if (i % 3 != 2) req->setResponseCallback(nullptr);
        req->release();
        // Draining now and then mixes deliveries with transfers that are still being started.
        if (i % 10 == 0) queue_.drain();
    }
    engine::AutoreleasePool::current().clear();
    ASSERT_TRUE(drainUntil([&] { return client().pendingCount() == 0; }));
    for (int i = 0; i < rounds; ++i) EXPECT_EQ(calls[i], i % 3 == 2 ? 1 : 0) << "request " << i;
}

TEST_F(HttpClientTest, ShutdownAbortsTransfersAndReleasesEveryRequest) {
    client().sendImmediate(request(server_.url("/hold"), "running"));
    client().send(request(server_.url("/hold"), "queued running"));
    client().send(request(server_.url("/binary"), "queued waiting"));
    // From here on only the client keeps the three requests alive, so the live count after the
    // shutdown shows whether it let go of them.
    engine::AutoreleasePool::current().clear();
    // Requests waiting in the queue count as pending just like the running ones.
    EXPECT_EQ(client().pendingCount(), 3u);
    client().shutdown();  // the server still holds both transfers: this must not wait for them
    EXPECT_EQ(client().pendingCount(), 0u);
    EXPECT_EQ(engine::Ref::liveCount(), baseline_);
    queue_.drain();
    EXPECT_TRUE(answers_.empty());

    testsupport::WarningCapture warnings;
    // After a shutdown a request is dropped with a warning; its callback is not called, not even
    // with a failure.
    client().sendImmediate(request(server_.url("/binary"), "after"));
    EXPECT_TRUE(warnings.any("shut down"));
    queue_.drain();
    EXPECT_TRUE(answers_.empty());
}

TEST_F(HttpClientTest, HttpsChecksCertificatesAndTrustsANamedCaFile) {
    testsupport::TempDir dir;
    std::string cert = dir / "cert.pem", key = dir / "key.pem";
    std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + cert + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    testsupport::LoopbackServer secure(cert, key);
    secure.routes().Get("/binary", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(binaryBody(), "application/octet-stream");
    });
    ASSERT_TRUE(secure.start());

    client().sendImmediate(request(secure.url("/binary", "https"), "untrusted"));
    ASSERT_TRUE(drainUntilAnswers(1));
    EXPECT_FALSE(answers_[0].succeed);
    EXPECT_NE(answers_[0].error.find("certificate"), std::string::npos) << answers_[0].error;

    // client() would hand back the existing client and ignore the new options. The first answer
    // stays in answers_, which is why two are awaited next.
    client_.reset();
    HttpClientOptions trusting;
    trusting.caFile = cert;
    client(trusting).sendImmediate(request(secure.url("/binary", "https"), "trusted"));
    ASSERT_TRUE(drainUntilAnswers(2));
    EXPECT_TRUE(answers_[1].succeed) << answers_[1].error;
    EXPECT_EQ(answers_[1].code, 200);
    EXPECT_EQ(answers_[1].body, binaryBody());
    client_.reset();  // closes the kept-alive connection before the server stops
}

TEST_F(HttpClientTest, TheProcessWideClientAnswersAtTheDirectorsNextFrame) {
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    baseline_ = engine::Ref::liveCount();  // the director's own services live on
    // The queue must be handed in before the first getInstance, which otherwise ends the process,
    // as the death test shows.
    HttpClient::setMainThreadQueue(&director->getMainThreadQueue());
    HttpRequest* req = HttpRequest::create();
    req->setUrl(server_.url("/binary"));
    long code = 0;
    req->setResponseCallback([&](HttpClient* from, HttpResponse* response) {
        EXPECT_EQ(from, HttpClient::getInstance());
        code = response->getResponseCode();
    });
    HttpClient::getInstance()->sendImmediate(req);
    // Waits for the answer to reach the director's queue without running a frame; the code still
    // being 0 shows that nothing was delivered early.
    for (int i = 0; i < 2000 && director->getMainThreadQueue().empty(); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(code, 0);
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(code, 200);
    // The client goes first, then the pointer to the queue, and the director that owns the queue
    // last, so nothing can post to a queue being reset.
    HttpClient::destroyInstance();
    HttpClient::setMainThreadQueue(nullptr);
    director->reset();
}

TEST(HttpClientDeathTest, TheProcessWideClientWithoutAQueueIsAWiringFault) {
    // This style starts the test program afresh for the child process instead of only forking it,
    // which matters when earlier tests have used threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HttpClient::setMainThreadQueue(nullptr);
    EXPECT_DEATH(HttpClient::getInstance(), "no main-thread queue was handed in");
}

TEST(HttpClientOptions, ReadTimeOutsAndCaFileFromSettings) {
    struct Case {
        const char* connect;
        const char* transfer;
        double expectedConnect, expectedTransfer;
    };
    // Zero, negative, non-numeric, empty and far too large values give the defaults of 10 and 30
    // seconds. Each setting is judged by itself: "1e9" falls back to 10 while "0.2" beside it is
    // kept.
    const Case cases[] = {
        {nullptr, nullptr, 10, 30}, {"2.5", "4", 2.5, 4},    {"0", "-1", 10, 30},
        {"soon", "", 10, 30},       {"1e9", "0.2", 10, 0.2},
    };
    for (const Case& c : cases) {
        testsupport::WarningCapture warnings;
        engine::Settings settings;
        // A null entry leaves the setting out altogether, which is a different case from setting
        // it to an empty text.
        if (c.connect) settings.set("http_connect_timeout", c.connect);
        if (c.transfer) settings.set("http_transfer_timeout", c.transfer);
        HttpClientOptions options = HttpClientOptions::fromSettings(settings);
        EXPECT_DOUBLE_EQ(options.connectTimeoutSeconds, c.expectedConnect) << c.connect;
        EXPECT_DOUBLE_EQ(options.transferTimeoutSeconds, c.expectedTransfer) << c.transfer;
        EXPECT_EQ(options.caFile, "");
    }
    engine::Settings settings;
    settings.set("http_ca_file", "/etc/ovantis/local-ca.pem");
    EXPECT_EQ(HttpClientOptions::fromSettings(settings).caFile, "/etc/ovantis/local-ca.pem");
}

}  // namespace
