// The libcurl HTTP client: one network thread drives every transfer (curl multi), a bounded
// number at once; answers are posted to a task queue that the main thread drains.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/service/HttpClient.h"

namespace engine {

class Settings;
class TaskQueue;

struct HttpClientOptions {
    double connectTimeoutSeconds = 10;
    double transferTimeoutSeconds = 30;
    // PEM file of certificate authorities; empty means the system's store.
    std::string caFile;
    // Transfers sent with sendImmediate that run at the same time; more wait their turn.
    std::size_t maxConcurrentTransfers = 16;
    // A larger answer fails (no response) rather than filling memory.
    std::size_t maxResponseBytes = 64u << 20;

    // http_connect_timeout, http_transfer_timeout and http_ca_file; unusable values (negative or
    // zero time-outs) keep the defaults with a warning.
    static HttpClientOptions fromSettings(const Settings& settings);
};

class CurlHttpClient : public HttpClient {
public:
    explicit CurlHttpClient(TaskQueue& completions, HttpClientOptions options = {});
    ~CurlHttpClient() override;

    void send(HttpRequest* request) override;
    void sendImmediate(HttpRequest* request) override;

    // Aborts the transfers in flight, joins the network thread and releases every request not
    // yet answered (their callbacks are not called). Later sends are dropped. Main thread only.
    void shutdown();
    // Requests sent and not yet answered or dropped.
    std::size_t pendingCount() const;

private:
    struct Core;
    void enqueue(HttpRequest* request, bool queued);

    std::shared_ptr<Core> core_;
};

}  // namespace engine
