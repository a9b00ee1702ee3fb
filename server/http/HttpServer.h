// The socket side: cpp-httplib serving the Router. Thin on purpose: it copies the request in,
// the answer out, and writes one log line per request.
#pragma once

#include <memory>
#include <string>

#include "server/Settings.h"
#include "server/http/Routes.h"

namespace httplib {
class Server;
}

namespace server {

class HttpServer {
public:
    HttpServer(const Settings& settings, Router& router);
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
