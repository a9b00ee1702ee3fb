// The process-wide HTTP client and the queue its answers go through.
#include "engine/service/HttpClient.h"

#include "engine/base/Log.h"
#include "engine/base/TaskQueue.h"
#include "engine/service/CurlHttpClient.h"
#include "engine/service/Settings.h"

namespace engine {

namespace {
// Holds the process-wide client in a function-local static and builds it on first use, unless
// setInstance put another one there. The queue pointer beside it is not owned and is read only
// while a CurlHttpClient is being built.
std::unique_ptr<HttpClient>& instance() {
    static std::unique_ptr<HttpClient> client;
    return client;
}
TaskQueue* answerQueue = nullptr;
}  // namespace

HttpClient* HttpClient::getInstance() {
    if (!instance()) {
        if (!answerQueue)
            log::fatal(
                "HttpClient::getInstance: no main-thread queue was handed in "
                "(HttpClient::setMainThreadQueue) before the first request");
        instance() = std::make_unique<CurlHttpClient>(
            *answerQueue, HttpClientOptions::fromSettings(Settings::getInstance()));
    }
    return instance().get();
}

void HttpClient::setMainThreadQueue(TaskQueue* queue) {
    answerQueue = queue;
}

void HttpClient::setInstance(std::unique_ptr<HttpClient> client) {
    instance() = std::move(client);
}

// The queue pointer stays set, so the next getInstance builds a fresh client on the same queue.
void HttpClient::destroyInstance() {
    instance().reset();
}

}  // namespace engine
