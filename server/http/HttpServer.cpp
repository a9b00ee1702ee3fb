// cpp-httplib adapter. cpp-httplib 0.11 comes as a shared library with its compile-time defaults
// fixed, so everything that matters is set at run time (TCP_NODELAY, time-outs, payload size), and
// its connection handling is replaced through its two extension points, the task queue and the
// per-connection hook:
// - an answer is gathered and sent with one send(), headers and body in one segment (the library
//   writes them separately, which with TCP_NODELAY costs a second segment and a second wake-up of
//   the client), and the request is read through one buffer that lives as long as the connection;
// - a kept-alive connection between two requests holds no worker: it waits in an epoll set that
//   the workers themselves watch, so a few workers serve any number of connections and every
//   connection makes progress (with the library's own loop a connection holds its worker while it
//   idles, and connections beyond the pool are accepted but never served).
#include "server/http/HttpServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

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

void closeConnection(int fd) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// One connection's stream. The socket is blocking with the read and write time-outs that the
// library set on it when it accepted it, so recv and send give up on their own.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int fd, int readTimeoutMs) : fd_(fd), readTimeoutMs_(readTimeoutMs) {}

    bool is_readable() const override {
        if (inPos_ < inEnd_) return true;
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, readTimeoutMs_) > 0;
    }
    // Writes only fill the buffer; a failure shows when it is sent.
    bool is_writable() const override { return true; }

    ssize_t read(char* ptr, size_t size) override {
        if (inPos_ == inEnd_) {
            // Whatever was written must reach the client before waiting for it (an interim
            // "100 Continue" answer, for one).
            if (!flush()) return -1;
            if (size >= sizeof in_) return receive(ptr, size);
            ssize_t n = receive(in_, sizeof in_);
            if (n <= 0) return n;
            inPos_ = 0;
            inEnd_ = static_cast<size_t>(n);
        }
        size_t n = std::min(size, inEnd_ - inPos_);
        std::memcpy(ptr, in_ + inPos_, n);
        inPos_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        out_.append(ptr, size);
        if (out_.size() >= kFlushBytes && !flush()) return -1;
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address(true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address(false, ip, port);
    }
    int socket() const override { return fd_; }

    bool flush() {
        size_t sent = 0;
        while (sent < out_.size()) {
            ssize_t n = ::send(fd_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                out_.clear();
                return false;
            }
            sent += static_cast<size_t>(n);
        }
        out_.clear();
        return true;
    }
    // Bytes of a next request already read (a pipelining client).
    bool buffered() const { return inPos_ < inEnd_; }

private:
    static constexpr size_t kFlushBytes = 64 * 1024;

    ssize_t receive(char* ptr, size_t size) {
        ssize_t n;
        do {
            n = ::recv(fd_, ptr, size, 0);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    // The addresses are looked up once per connection, not once per request.
    void address(bool remote, std::string& ip, int& port) const {
        Address& a = remote ? remote_ : local_;
        if (!a.known) {
            a.known = true;
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            auto* sa = reinterpret_cast<sockaddr*>(&addr);
            int rc = remote ? ::getpeername(fd_, sa, &len) : ::getsockname(fd_, sa, &len);
            char host[64] = {};
            if (rc == 0 && addr.ss_family == AF_INET) {
                auto* in = reinterpret_cast<sockaddr_in*>(&addr);
                inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
                a.port = ntohs(in->sin_port);
            } else if (rc == 0 && addr.ss_family == AF_INET6) {
                auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
                inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
                a.port = ntohs(in6->sin6_port);
            }
            a.ip = host;
        }
        ip = a.ip;
        port = a.port;
    }

    struct Address {
        bool known = false;
        std::string ip;
        int port = 0;
    };

    int fd_;
    int readTimeoutMs_;
    char in_[8192];
    size_t inPos_ = 0, inEnd_ = 0;
    std::string out_;
    mutable Address remote_, local_;
};

}  // namespace

// The workers and the connections waiting for their next request. A worker runs the jobs that the
// accept loop hands in (a new connection: it is parked at once) and otherwise waits in epoll for
// the first parked connection with a request. Each parked connection is registered one-shot, so
// exactly one worker takes it. A connection idle past the keep-alive time-out is shut down, which
// wakes a worker that then closes it: only the worker that owns a connection ever closes it.
class ConnectionWorkers final : public httplib::TaskQueue {
public:
    using Serve = std::function<void(int fd, size_t requestsLeft)>;

    ConnectionWorkers(size_t threads, Serve serve) : serve_(std::move(serve)) {
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
        if (epoll_ < 0 || wake_ < 0) throw std::runtime_error("cannot create the epoll set");
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = wake_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
        for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    }
    ~ConnectionWorkers() override {
        if (!threads_.empty()) shutdown();
        ::close(wake_);
        ::close(epoll_);
    }

    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(fn));
        }
        signal(1);
    }

    // Stops taking connections: parked ones are shut down and closed by the workers, which then
    // end once no job and no parked connection is left.
    void shutdown() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            for (auto& [fd, p] : parked_) ::shutdown(fd, SHUT_RDWR);
        }
        signal(threads_.size());
        for (auto& t : threads_) t.join();
        threads_.clear();
    }

    // Hands the connection over until its next request arrives; false when stopping (the caller
    // then closes it).
    bool park(int fd, size_t requestsLeft, std::chrono::steady_clock::duration idle) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return false;
        auto [it, fresh] =
            parked_.insert_or_assign(fd, Parked{requestsLeft, Clock::now() + idle, false});
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
        ev.data.fd = fd;
        if (epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev) != 0 &&
            epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
            parked_.erase(it);
            return false;
        }
        (void)fresh;
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Parked {
        size_t requestsLeft;
        Clock::time_point idleUntil;
        bool shutDown;
    };

    void signal(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            uint64_t one = 1;
            if (::write(wake_, &one, sizeof one) < 0) break;
        }
    }

    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!jobs_.empty()) {
                    job = std::move(jobs_.front());
                    jobs_.pop_front();
                } else if (stopping_ && parked_.empty()) {
                    signal(1);  // the next worker sees the same and ends too
                    return;
                }
            }
            if (job) {
                job();
                continue;
            }
            epoll_event ev{};
            int n = epoll_wait(epoll_, &ev, 1, kSweepMs);
            sweep();
            if (n <= 0) continue;
            if (ev.data.fd == wake_) {
                uint64_t count;
                if (::read(wake_, &count, sizeof count) < 0) {
                }
                continue;
            }
            size_t left = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                auto it = parked_.find(ev.data.fd);
                if (it == parked_.end()) continue;
                left = it->second.requestsLeft;
                parked_.erase(it);
            }
            serve_(ev.data.fd, left);
        }
    }

    // Shuts down connections idle past their time-out; their wake-up closes them.
    void sweep() {
        auto now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex_);
        if (now < nextSweep_) return;
        nextSweep_ = now + std::chrono::milliseconds(kSweepMs);
        for (auto& [fd, p] : parked_) {
            if (!p.shutDown && now >= p.idleUntil) {
                ::shutdown(fd, SHUT_RDWR);
                p.shutDown = true;
            }
        }
    }

    static constexpr int kSweepMs = 100;

    Serve serve_;
    int epoll_ = -1;
    int wake_ = -1;
    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    std::unordered_map<int, Parked> parked_;
    Clock::time_point nextSweep_{};
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The library's server with its per-connection loop replaced (see the top of this file).
class HttpServer::Engine final : public httplib::Server {
public:
    explicit Engine(const Settings& settings) : settings_(settings) {
        new_task_queue = [this] {
            auto* workers =
                new ConnectionWorkers(static_cast<size_t>(settings_.threads),
                                      [this](int fd, size_t left) { serveConnection(fd, left); });
            workers_ = workers;
            return workers;
        };
    }

private:
    // A new connection from the accept loop: it waits for its first request like any other.
    bool process_and_close_socket(int fd) override {
        waitOrClose(fd, keep_alive_max_count_);
        return true;
    }

    void serveConnection(int fd, size_t left) {
        ConnectionStream stream(
            fd, static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000));
        for (;;) {
            bool last = left <= 1;
            bool closed = false;
            bool ok = process_request(stream, last, closed, nullptr);
            ok = stream.flush() && ok;
            if (!ok || closed || last || svr_sock_ == INVALID_SOCKET) break;
            --left;
            // A pipelined request is already in this stream's buffer: serve it here.
            if (stream.buffered()) continue;
            if (workers_->park(fd, left, std::chrono::seconds(keep_alive_timeout_sec_))) return;
            break;
        }
        closeConnection(fd);
    }

    void waitOrClose(int fd, size_t left) {
        if (svr_sock_ == INVALID_SOCKET ||
            !workers_->park(fd, left, std::chrono::seconds(keep_alive_timeout_sec_)))
            closeConnection(fd);
    }

    const Settings& settings_;
    ConnectionWorkers* workers_ = nullptr;  // made by the library when it starts listening
};

HttpServer::HttpServer(const Settings& settings, Router& router)
    : settings_(settings), router_(router), http_(std::make_unique<Engine>(settings)) {
    auto& s = *http_;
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
