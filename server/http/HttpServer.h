// The socket side: Boost.Beast over Asio serving the Router. It parses each request within the
// limits and deadlines of the settings, copies it into a request value, writes the answer value
// back, logs one line per request and, when given metrics, counts it there.
#pragma once

#include <memory>
#include <string>

#include "server/Settings.h"
#include "server/http/Routes.h"
#include "server/metrics/Metrics.h"

namespace server {

class HttpServer {
public:
    // metrics: where requests and connections are counted, or null.
    HttpServer(const Settings& settings, Router& router, Metrics* metrics = nullptr);
    ~HttpServer();

    // Binds the listen address (port 0 picks a free one); returns the port or -1.
    int bind();
    // Serves until stop() is called from another thread or a signal handler thread.
    bool run();
    void stop();

private:
    class Engine;
    const Settings& settings_;
    Router& router_;
    std::unique_ptr<Engine> http_;
};

}  // namespace server
