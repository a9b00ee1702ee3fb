// The process-wide HTTP client and the queue its answers go through.
#include "engine/service/HttpClient.h"

#include "engine/base/TaskQueue.h"
#include "engine/scene/Director.h"
#include "engine/service/CurlHttpClient.h"
#include "engine/service/Settings.h"

namespace engine {

namespace {
// Keeps the process-wide client in one owning slot: the first look-up fills it with a libcurl
// client wired to the director's queue, and replacing or resetting the slot destroys the client it
// held.
std::unique_ptr<HttpClient>& instance() {
    static std::unique_ptr<HttpClient> client;
    return client;
}
}  // namespace

HttpClient* HttpClient::getInstance() {
    if (!instance()) {
        instance() = std::make_unique<CurlHttpClient>(
            mainThreadQueue(), HttpClientOptions::fromSettings(Settings::getInstance()));
    }
    return instance().get();
}

void HttpClient::setInstance(std::unique_ptr<HttpClient> client) {
    instance() = std::move(client);
}

// The next getInstance() builds a new client, so pointers taken earlier must not be kept.
void HttpClient::destroyInstance() {
    instance().reset();
}

TaskQueue& mainThreadQueue() {
    return Director::getInstance()->getMainThreadQueue();
}

}  // namespace engine
