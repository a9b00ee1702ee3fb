// The scripted client keeps the real client's rules: answers at the next drain, cut callbacks
// dropped, nothing kept alive after it goes.
#include <gtest/gtest.h>

#include "engine/base/TaskQueue.h"
#include "engine/testing/ScriptedHttpClient.h"

namespace {

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::ScriptedHttpClient;

// Checks the scripted client by collecting what each callback receives into a list of plain values
// and comparing it before and after the queue is drained. Each test notes the count of live Ref
// objects at its start and expects the same count at its end, so a leaked request or response
// fails it.
struct Seen {
    std::string url;
    bool succeed;
    long code;
    std::string body, error;
};

HttpRequest* makeRequest(const std::string& url, std::vector<Seen>& seen) {
    HttpRequest* request = HttpRequest::create();
    request->setUrl(url);
    // The list is captured by reference and must outlive any drain that can run this callback.
    // Values are copied out because the client releases its response right after the call.
    request->setResponseCallback([&seen](HttpClient*, HttpResponse* response) {
        const auto& data = response->getResponseData();
        seen.push_back({response->getHttpRequest()->getUrl(), response->isSucceed(),
                        response->getResponseCode(), std::string(data.begin(), data.end()),
                        response->getErrorBuffer()});
    });
    return request;
}

TEST(ScriptedHttpClient, RecordsAndAnswersWhatTheTestScriptsAtTheNextDrain) {
    long baseline = engine::Ref::liveCount();
    engine::TaskQueue queue;
    std::vector<Seen> seen;
    {
        ScriptedHttpClient client(queue);
        client.addRule("/notice/checkEvent", 200, R"({"status":0})");
        client.sendImmediate(
            makeRequest("https://s.test/Ovantis/user_new/loginUser?loginInfo=AB", seen));
        client.send(makeRequest("https://s.test/Ovantis/user_new/setNotificationToken", seen));
        client.sendImmediate(makeRequest("https://s.test/Ovantis/notice/checkEvent?lang=en", seen));
        // Emptying the pool early leaves the client's own references to keep the recorded requests
        // alive for the checks below.
        engine::AutoreleasePool::current().clear();
        ASSERT_EQ(client.getSent().size(), 3u);
        EXPECT_FALSE(client.getSent()[0].queued);
        EXPECT_TRUE(client.getSent()[1].queued);
        // Three were sent and the rule marked checkEvent answered on sending, though its callback
        // has not run yet, which leaves 2.
        EXPECT_EQ(client.unansweredCount(), 2u);

        EXPECT_TRUE(client.respond("loginUser", 500, R"({"status":1})"));
        // The empty part matches any URL, so this takes the oldest one still open:
        // setNotificationToken, as loginUser was answered just above.
        EXPECT_TRUE(client.fail(""));
        EXPECT_FALSE(client.respond("", 200, "")) << "nothing left to answer";
        EXPECT_TRUE(seen.empty()) << "answers wait for the frame";
        queue.drain();
        ASSERT_EQ(seen.size(), 3u);
        // Callbacks run in the order the answers were posted, not the order of sending: checkEvent
        // was sent last but answered first.
        EXPECT_NE(seen[0].url.find("checkEvent"), std::string::npos) << "the rule answered first";
        EXPECT_EQ(seen[0].code, 200);
        EXPECT_EQ(seen[1].code, 500);
        EXPECT_EQ(seen[1].body, R"({"status":1})");
        EXPECT_FALSE(seen[2].succeed);
        EXPECT_EQ(seen[2].code, 0);
        EXPECT_FALSE(seen[2].error.empty());
    }
    // The client has gone with its list and the drained tasks with their references, so nothing
    // should remain.
    EXPECT_EQ(engine::Ref::liveCount(), baseline);
}

TEST(ScriptedHttpClient, CutCallbacksAndAnswersAfterTheClientAreDropped) {
    long baseline = engine::Ref::liveCount();
    engine::TaskQueue queue;
    std::vector<Seen> seen;
    {
        ScriptedHttpClient client(queue);
        HttpRequest* cut = makeRequest("https://s.test/a", seen);
        client.sendImmediate(cut);
        client.sendImmediate(makeRequest("https://s.test/b", seen));
        client.respond("/a", 200, "x");
        client.respond("/b", 200, "y");
        // The raw pointer is still valid here because the client's list holds a reference to the
        // request.
        cut->setResponseCallback(nullptr);
    }
    queue.drain();  // /b's answer was waiting when its client went
    engine::AutoreleasePool::current().clear();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(engine::Ref::liveCount(), baseline);
}

}  // namespace
