// An HTTP client for scene tests: it records what the game sends and answers only what the test
// scripts, through the same main-thread queue and with the same rules as the real client (answers
// at the next frame, a cut callback drops the answer).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "engine/service/HttpClient.h"

namespace engine {

class ScriptedHttpClient : public HttpClient {
public:
    struct Sent {
        RefPtr<HttpRequest> request;
        bool queued = false;  // sent with send() rather than sendImmediate()
        bool answered = false;
    };

    // Answers go through `completions`; by default the director's main-thread queue.
    explicit ScriptedHttpClient(
        TaskQueue& completions = Director::getInstance()->getMainThreadQueue());
    ~ScriptedHttpClient() override;

    void send(HttpRequest* request) override { record(request, true); }
    void sendImmediate(HttpRequest* request) override { record(request, false); }

    const std::vector<Sent>& getSent() const { return sent_; }
    std::vector<std::string> getSentUrls() const;
    std::size_t unansweredCount() const;

    // Answers the oldest unanswered request whose URL contains `urlPart` (any, when empty) with
    // a response; false when there is none. The callback runs at the next drain.
    bool respond(const std::string& urlPart, long code, const std::string& body);
    // The same, with a failure without a response (refused connection, time-out).
    bool fail(const std::string& urlPart, const std::string& error = "Connection refused");
    // From now on, every request whose URL contains `urlPart` is answered like this as it is sent
    // (the first matching rule wins).
    void addRule(std::string urlPart, long code, std::string body);

private:
    struct Rule {
        std::string urlPart;
        long code;
        std::string body;
    };
    void record(HttpRequest* request, bool queued);
    void deliver(Sent& sent, bool succeed, long code, const std::string& body,
                 const std::string& error);

    TaskQueue& completions_;
    std::vector<Sent> sent_;
    std::vector<Rule> rules_;
    // Answers still in the queue when the client goes are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
