// cpp-httplib adapter. cpp-httplib 0.11 comes as a shared library with its compile-time defaults
// fixed, so everything that matters is set at run time: TCP_NODELAY (without it every keep-alive
// answer waits ~40 ms for the delayed ACK), a worker pool of the configured size (one worker holds
// one connection while it is kept alive, so keep-alive is capped per connection and by an idle
// time-out, or connections beyond the pool would wait unserved), and read/write time-outs.
#include "server/http/HttpServer.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

namespace server {
namespace {

std::mutex logMutex;

void logLine(const std::string& method, const std::string& path, int status, int result, double ms,
             int64_t user) {
    char line[512];
    std::snprintf(line, sizeof line, "%s %s %d %s %.2fms user=%lld\n", method.c_str(), path.c_str(),
                  status, result >= 0 ? std::to_string(result).c_str() : "-", ms,
                  static_cast<long long>(user));
    std::lock_guard<std::mutex> lock(logMutex);
    std::fputs(line, stderr);
}

// The path is logged only when it is a route or a picture; anything else could carry junk.
std::string loggedPath(const std::string& path) {
    if (path.size() > 128) return path.substr(0, 128) + "...";
    for (char c : path)
        if (c < 0x21 || c > 0x7E) return "(unprintable)";
    return path;
}

}  // namespace

HttpServer::HttpServer(const Settings& settings, Router& router)
    : settings_(settings), router_(router), http_(std::make_unique<httplib::Server>()) {
    auto& s = *http_;
    int threads = settings_.threads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(static_cast<size_t>(settings_.keepAliveMaxCount));
    s.set_keep_alive_timeout(settings_.keepAliveTimeoutSeconds);
    s.set_read_timeout(settings_.readTimeoutSeconds, 0);
    s.set_write_timeout(settings_.writeTimeoutSeconds, 0);
    s.set_payload_max_length(settings_.payloadMaxBytes);

    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
        auto start = std::chrono::steady_clock::now();
        HttpRequest in;
        in.method = req.method;
        in.path = req.path;
        for (const auto& [k, v] : req.params) in.query.emplace(k, v);
        in.body = req.body;
        HttpResponse out = router_.handle(in);
        res.status = out.status;
        if (!out.filePath.empty()) {
            std::ifstream f(out.filePath, std::ios::binary);
            std::stringstream ss;
            ss << f.rdbuf();
            res.set_content(ss.str(), out.contentType.c_str());
        } else {
            res.set_content(out.body, out.contentType.c_str());
        }
        if (settings_.logRequests) {
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            logLine(req.method, loggedPath(req.path), out.status, out.resultCode, ms, out.userId);
        }
    };
    const char* all = ".*";
    s.Get(all, serve);
    s.Post(all, serve);
    s.Put(all, serve);
    s.Delete(all, serve);
    s.Patch(all, serve);
    s.Options(all, serve);
}

HttpServer::~HttpServer() = default;

int HttpServer::bind() {
    if (settings_.port == 0) return http_->bind_to_any_port(settings_.listenHost.c_str());
    return http_->bind_to_port(settings_.listenHost.c_str(), settings_.port) ? settings_.port : -1;
}

bool HttpServer::run() {
    return http_->listen_after_bind();
}

void HttpServer::stop() {
    http_->stop();
}

}  // namespace server
