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
    // main-thread queue handed in by setMainThreadQueue. Created on first use; using it before a
    // queue was handed in is a wiring fault that aborts with a message.
    static HttpClient* getInstance();
    // The queue that the process-wide client's answers go through, drained once a frame on the
    // main thread: main() hands in the director's main-thread queue (the SDL runner and the
    // scene-test harness do it for the programs they run). Null takes it back.
    static void setMainThreadQueue(TaskQueue* queue);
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

}  // namespace engine
