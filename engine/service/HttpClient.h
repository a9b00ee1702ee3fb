// The engine's HTTP client: requests are sent from the main thread and answered on it, at the
// next frame, whichever thread did the transfer.
#pragma once

#include <memory>

#include "engine/service/HttpRequest.h"
#include "engine/service/HttpResponse.h"

namespace engine {

class TaskQueue;

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // The process-wide client: libcurl, configured from the settings file, answering through the
    // director's main-thread queue. Created on first use.
    static HttpClient* getInstance();
    // Replaces the process-wide client (a scene test installs a scripted one); null returns to
    // the real one on next use. The previous client is shut down.
    static void setInstance(std::unique_ptr<HttpClient> client);
    static void destroyInstance();

    // Queues the request behind the other queued ones: they run one after another, in the order
    // sent, and answer in that order.
    virtual void send(HttpRequest* request) = 0;
    // Sends the request at once, alongside whatever else is running.
    virtual void sendImmediate(HttpRequest* request) = 0;
};

// The queue that answers of the process-wide client go through: the director's main-thread queue.
TaskQueue& mainThreadQueue();

}  // namespace engine
