// The /metrics page on an address of its own (never the players' port): one thread, one
// request per connection, GET /metrics only.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "server/metrics/Metrics.h"

namespace server {

class MetricsServer {
public:
    MetricsServer(const Metrics& metrics, std::string host, int port);
    ~MetricsServer();

    // Binds the address (port 0 picks a free one); returns the port or -1.
    int bind();
    // Serves on a thread of its own until stop() (or destruction).
    void start();
    void stop();

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
    std::thread thread_;
};

}  // namespace server
