// Recorded requests and scripted answers, delivered through the main-thread queue.
#include "engine/testing/ScriptedHttpClient.h"

#include "engine/base/TaskQueue.h"

namespace engine {

// Records requests and answers them from a script: sending stores an entry, and a rule or a later
// respond or fail call picks one and posts its answer to the queue, so callbacks run only when
// that queue is drained. Both answer paths meet in deliver, which marks the entry answered when it
// posts, so a request gets at most one answer. Posted tasks share the alive flag with the client.
ScriptedHttpClient::ScriptedHttpClient(TaskQueue& completions) : completions_(completions) {}

// Posted tasks hold their own share of the flag, so they can still read it after the client is
// gone and return before using the client pointer.
ScriptedHttpClient::~ScriptedHttpClient() {
    *alive_ = false;
}

std::vector<std::string> ScriptedHttpClient::getSentUrls() const {
    std::vector<std::string> urls;
    for (const Sent& sent : sent_) urls.push_back(sent.request->getUrl());
    return urls;
}

std::size_t ScriptedHttpClient::unansweredCount() const {
    std::size_t count = 0;
    for (const Sent& sent : sent_) count += !sent.answered;
    return count;
}

void ScriptedHttpClient::record(HttpRequest* request, bool queued) {
    if (!request) return;
    sent_.push_back({RefPtr<HttpRequest>(request), queued, false});
    for (const Rule& rule : rules_) {
        // Rules are tried in the order they were added; an empty urlPart is found at position 0
        // and so matches every URL.
        if (request->getUrl().find(rule.urlPart) != std::string::npos) {
            deliver(sent_.back(), true, rule.code, rule.body, "");
            return;
        }
    }
}

bool ScriptedHttpClient::respond(const std::string& urlPart, long code, const std::string& body) {
    for (Sent& sent : sent_) {
        if (!sent.answered && sent.request->getUrl().find(urlPart) != std::string::npos) {
            deliver(sent, true, code, body, "");
            return true;
        }
    }
    return false;
}

bool ScriptedHttpClient::fail(const std::string& urlPart, const std::string& error) {
    for (Sent& sent : sent_) {
        if (!sent.answered && sent.request->getUrl().find(urlPart) != std::string::npos) {
            deliver(sent, false, 0, "", error);
            return true;
        }
    }
    return false;
}

// Rules are consulted only in record, so requests already sent stay unanswered.
void ScriptedHttpClient::addRule(std::string urlPart, long code, std::string body) {
    rules_.push_back({std::move(urlPart), code, std::move(body)});
}

void ScriptedHttpClient::deliver(Sent& sent, bool succeed, long code, const std::string& body,
                                 const std::string& error) {
    sent.answered = true;
    // The task runs after this call has returned, so it copies body and error and holds its own
    // reference to the request.
    completions_.post(
        [alive = alive_, client = this, request = sent.request, succeed, code, body, error] {
            if (!*alive) return;
            // Looked up at the drain, not when posting, so a callback cleared in between drops the
            // answer.
            HttpRequest::ResponseCallback callback = request->getResponseCallback();
            if (!callback) return;
            auto* response = new HttpResponse(request.get());
            response->setSucceed(succeed);
            response->setResponseCode(code);
            response->setResponseData(std::vector<char>(body.begin(), body.end()));
            response->setErrorBuffer(error);
            callback(client, response);
            response->release();
        });
}

}  // namespace engine
