// Boost.Beast over Asio, through their public interfaces only.
//
// Each of the `threads` workers runs an event loop of its own (an io_context with one thread,
// as nginx runs its worker processes): a new connection goes to the next worker in turn and stays
// with it, and nothing is handed between workers, so they share no queue and take no lock for
// the connections. Every connection is a chain of asynchronous steps, so it occupies its worker
// only while a request of it is parsed or served: a few workers serve any number of kept-alive
// connections, and a slow or silent connection keeps nobody waiting. The steps of one request:
// - wait for its first byte, at most the keep-alive time-out (a new connection waits the same);
// - read the request line and headers within the header deadline, at most header_max_bytes of
//   them and header_max_count lines (431 past either);
// - refuse framing that two parsers could read differently (400): folded header lines, more
//   than one Content-Length, Content-Length with chunked, any Transfer-Encoding but one
//   "chunked" in HTTP/1.1, HTTP/1.1 without one Host, a target that is not a path, a GET or
//   HEAD that declares a body, chunk extensions and trailer fields;
// - answer "100 Continue" when the client waits for it, then read the body within the body
//   deadline, at most payload_max_bytes whether it has a length or comes chunked (413 past it);
// - hand the request value to the Router and write its answer, headers and body gathered in one
//   send, within the write deadline.
// Pipelined requests are read from the connection's buffer one after the other, so they are
// answered in order. A refusal (400, 413, 431) closes the connection, and so does every 400.
// Before a connection is closed after an answer, the server stops sending and reads what the
// client still sends for a moment, so that the answer reaches it instead of a reset.
#include "server/http/HttpServer.h"
#include "server/http/Listen.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/log/Log.h"

namespace server {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using Executor = net::io_context::executor_type;
using Socket = net::basic_stream_socket<tcp, Executor>;
using Stream = beast::basic_stream<tcp, Executor>;

// How long a connection that is being closed after an answer still reads what the client sends.
constexpr auto kLinger = std::chrono::seconds(1);
// The most a waiting connection reads at once.
constexpr size_t kReadBytes = 16 * 1024;

void logError(const std::string& what) {
    Log::process().error(what);
}

// The path is logged only when it is a route or a picture; anything else could carry junk.
std::string loggedPath(const std::string& path) {
    if (path.size() > 128) return path.substr(0, 128) + "...";
    for (char c : path)
        if (c < 0x21 || c > 0x7E) return "(unprintable)";
    return path;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding of a path or of a query key or value ("+" is a space in the query). A "%" not
// followed by two hex digits stays as it is.
std::string decode(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && s[i] == '+' ? ' ' : s[i]);
    }
    return out;
}

void parseQuery(std::string_view q, std::multimap<std::string, std::string>& out) {
    while (!q.empty()) {
        size_t amp = q.find('&');
        std::string_view part = q.substr(0, amp);
        q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
        size_t eq = part.find('=');
        std::string key = decode(part.substr(0, eq), true);
        if (key.empty()) continue;
        out.emplace(std::move(key), eq == std::string_view::npos
                                        ? std::string()
                                        : decode(part.substr(eq + 1), true));
    }
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::stringstream ss;
    ss << f.rdbuf();
    if (f.bad()) return std::nullopt;
    return std::move(ss).str();
}

}  // namespace

class HttpServer::Engine {
public:
    Engine(const Settings& settings, Router& router, Metrics* metrics)
        : settings_(settings),
          router_(router),
          metrics_(metrics),
          loops_(makeLoops(std::max(1, settings.threads))),
          acceptor_(loops_[0]->get_executor()),
          acceptPause_(loops_[0]->get_executor()),
          routeThreads_(static_cast<size_t>(std::max(1, settings.routeThreads))) {}

    int bind();
    bool run();
    void stop();

private:
    class Session;

    static std::vector<std::unique_ptr<net::io_context>> makeLoops(int n) {
        std::vector<std::unique_ptr<net::io_context>> loops;
        for (int i = 0; i < n; ++i) loops.push_back(std::make_unique<net::io_context>(1));
        return loops;
    }
    void accept();
    void forget(Session* session) {
        std::lock_guard<std::mutex> lock(sessionsMutex_);
        sessions_.erase(session);
    }
    bool stopping() const { return stopping_.load(std::memory_order_acquire); }

    const Settings& settings_;
    Router& router_;
    Metrics* metrics_;
    std::atomic<bool> stopping_{false};
    // Declared before the loops: sessions that they still hold leave this map when they go.
    std::mutex sessionsMutex_;
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
    // One loop per worker; the first also accepts. The guards keep them running until stop().
    std::vector<std::unique_ptr<net::io_context>> loops_;
    std::vector<net::executor_work_guard<Executor>> busy_;
    size_t nextLoop_ = 0;
    tcp::acceptor acceptor_;
    net::steady_timer acceptPause_;
    // The game routes run here while writes may wait long: a route that waits for the database
    // then holds a thread of its own, not a worker and every connection on it. Declared after
    // the loops, so it is joined first; a route that runs keeps its connection's loop alive until
    // it answers.
    net::thread_pool routeThreads_;
};

// One connection. Every step runs on the connection's worker.
class HttpServer::Engine::Session : public std::enable_shared_from_this<Session> {
public:
    Session(Engine& engine, Socket&& socket)
        : engine_(engine),
          settings_(engine.settings_),
          stream_(std::move(socket)),
          requestsLeft_(settings_.keepAliveMaxCount) {
        if (engine_.metrics_) engine_.metrics_->connectionOpened();
    }
    ~Session() {
        if (engine_.metrics_) engine_.metrics_->connectionClosed();
        engine_.forget(this);
    }

    void start() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->await(); });
    }

    // The server stops: a connection that waits for (more of) a request is closed now; one whose
    // request is being served closes once its answer is written.
    void stopWaiting() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            if (self->waiting_) self->close();
        });
    }

private:
    using Parser = http::request_parser<http::string_body>;

    // The client: the trusted proxy's header when one is configured and the request carries it
    // (the last address of a list, the one the proxy added), else the socket's peer. Without a
    // configured header, whatever a client writes in one is ignored.
    std::string clientAddress(const http::request<http::string_body>& req) {
        const std::string& header = settings_.trustedProxyHeader;
        if (!header.empty()) {
            auto it = req.find(header);
            if (it != req.end()) {
                std::string_view v = it->value();
                if (size_t comma = v.rfind(','); comma != std::string_view::npos)
                    v = v.substr(comma + 1);
                while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
                while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
                if (!v.empty()) return std::string(v);
            }
        }
        if (peer_.empty()) {
            beast::error_code ec;
            auto endpoint = stream_.socket().remote_endpoint(ec);
            if (!ec) peer_ = endpoint.address().to_string();
        }
        return peer_;
    }

    // Waits for the first byte of the next request, unless a pipelining client sent it already.
    void await() {
        waiting_ = true;
        if (engine_.stopping()) return close();
        if (buffer_.size() > 0) return readHeader();
        stream_.expires_after(std::chrono::seconds(settings_.keepAliveTimeoutSeconds));
        stream_.async_read_some(buffer_.prepare(kReadBytes),
                                [self = shared_from_this()](beast::error_code ec, size_t n) {
                                    if (ec) return self->close();
                                    self->buffer_.commit(n);
                                    self->readHeader();
                                });
    }

    void readHeader() {
        started_ = Clock::now();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(settings_.headerMaxBytes));
        parser_->body_limit(static_cast<std::uint64_t>(settings_.payloadMaxBytes));
        parser_->on_chunk_header(refuseChunkExtensions_);
        stream_.expires_after(std::chrono::seconds(settings_.headerTimeoutSeconds));
        scanned_ = 0;
        readHeaderBlock();
    }

    // Reads until the buffer holds the request line and headers whole, then hands them to the
    // parser. The block is seen raw first: the parser joins folded lines silently.
    void readHeaderBlock() {
        std::string_view have(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        size_t end = have.find("\r\n\r\n", scanned_ < 3 ? 0 : scanned_ - 3);
        if (end == std::string_view::npos) {
            if (have.size() >= static_cast<size_t>(settings_.headerMaxBytes))
                return refuse(http::status::request_header_fields_too_large);
            scanned_ = have.size();
            stream_.async_read_some(buffer_.prepare(kReadBytes),
                                    [self = shared_from_this()](beast::error_code ec, size_t n) {
                                        if (ec) return self->close();
                                        self->buffer_.commit(n);
                                        self->readHeaderBlock();
                                    });
            return;
        }
        size_t blockSize = end + 4;
        if (folded(have.substr(0, blockSize))) return refuse(http::status::bad_request);
        beast::error_code ec;
        size_t used = parser_->put(net::buffer(have.data(), blockSize), ec);
        buffer_.consume(used);
        // Empty lines before a request line are skipped; the request itself follows.
        if (ec == http::error::need_more && !parser_->is_header_done()) {
            scanned_ = 0;
            return readHeaderBlock();
        }
        onHeader(ec);
    }

    // A header line that starts with a space or a tab continues the line before it (obsolete
    // folding): two parsers may read it differently, so it is refused.
    static bool folded(std::string_view block) {
        for (size_t at = block.find('\n'); at != std::string_view::npos && at + 1 < block.size();
             at = block.find('\n', at + 1)) {
            if (block[at + 1] == ' ' || block[at + 1] == '\t') return true;
        }
        return false;
    }

    // The framing this server reads one way only; anything else is refused (400) before the
    // body is read.
    bool plainFraming() const {
        const auto& req = parser_->get();
        // One Host in HTTP/1.1 (at most one in 1.0), and a target that is a path.
        auto hosts = std::distance(req.equal_range(http::field::host).first,
                                   req.equal_range(http::field::host).second);
        if (hosts > 1 || (req.version() >= 11 && hosts == 0)) return false;
        if (req.target().empty() || req.target().front() != '/') return false;
        // At most one length, and a transfer coding only as one "chunked" in HTTP/1.1.
        auto lengths = req.equal_range(http::field::content_length);
        if (std::distance(lengths.first, lengths.second) > 1) return false;
        if (lengths.first != lengths.second) {
            std::string_view digits = lengths.first->value();  // "12, 12" is a list to Beast
            if (digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
        }
        auto codings = req.equal_range(http::field::transfer_encoding);
        auto codingCount = std::distance(codings.first, codings.second);
        if (codingCount > 1) return false;
        if (codingCount == 1 &&
            (req.version() < 11 || codings.first->value() != "chunked" || !parser_->chunked()))
            return false;
        bool declaresBody = parser_->chunked() || parser_->content_length().value_or(0) > 0;
        if (declaresBody && (req.method() == http::verb::get || req.method() == http::verb::head))
            return false;
        return true;
    }

    void onHeader(beast::error_code ec) {
        if (ec) return refuseOrClose(ec);
        const auto& req = parser_->get();
        headerCount_ = std::distance(req.begin(), req.end());
        if (headerCount_ > settings_.headerMaxCount)
            return refuse(http::status::request_header_fields_too_large);
        if (!plainFraming()) return refuse(http::status::bad_request);
        if (parser_->is_done()) return serve();
        if (req.version() >= 11 && beast::iequals(req[http::field::expect], "100-continue")) {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            stream_.expires_after(std::chrono::seconds(settings_.writeTimeoutSeconds));
            net::async_write(stream_, net::buffer(kContinue, sizeof kContinue - 1),
                             [self = shared_from_this()](beast::error_code ec, size_t) {
                                 if (ec) return self->close();
                                 self->readBody();
                             });
            return;
        }
        readBody();
    }

    void readBody() {
        stream_.expires_after(std::chrono::seconds(settings_.bodyTimeoutSeconds));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) {
                             if (ec) return self->refuseOrClose(ec);
                             // Trailer fields join the headers after the body: refused, as
                             // what they say comes too late to be checked.
                             const auto& req = self->parser_->get();
                             if (std::distance(req.begin(), req.end()) != self->headerCount_)
                                 return self->refuse(http::status::bad_request);
                             self->serve();
                         });
    }

    // A request that could not be read: the client hears why when it sent something the server
    // refuses; a client that went away, or ran out of time, is simply closed.
    void refuseOrClose(beast::error_code ec) {
        if (ec.category() != http::make_error_code(http::error::bad_method).category() ||
            ec == http::error::end_of_stream || ec == http::error::partial_message)
            return close();
        if (ec == http::error::header_limit)
            return refuse(http::status::request_header_fields_too_large);
        if (ec == http::error::body_limit) return refuse(http::status::payload_too_large);
        refuse(http::status::bad_request);
    }

    void refuse(http::status status) {
        waiting_ = false;
        answer_ = {};
        answer_.version(11);
        answer_.result(status);
        answer_.set(http::field::content_type, "text/plain");
        answer_.body() = std::string(http::obsolete_reason(status));
        answer_.keep_alive(false);
        answer_.prepare_payload();
        if (settings_.logRequests) {
            bool parsed = parser_ && parser_->is_header_done();
            std::string path = "-";
            if (parsed) {
                std::string_view target = parser_->get().target();
                path = loggedPath(
                    engine_.router_.logPath(std::string(target.substr(0, target.find('?')))));
            }
            Log::process().request(parsed ? std::string(parser_->get().method_string()) : "-", path,
                                   static_cast<int>(status), -1, elapsedMs(), 0);
        }
        if (engine_.metrics_)
            engine_.metrics_->request("unread", static_cast<int>(status), -1, elapsedMs() / 1000,
                                      "");
        write(false);
    }

    void serve() {
        waiting_ = false;
        auto req = parser_->release();
        head_ = req.method() == http::verb::head;
        version_ = req.version();
        keepAliveAsked_ = req.keep_alive();
        HttpRequest in;
        in.method = head_ ? "GET" : std::string(req.method_string());
        std::string_view target = req.target();
        size_t question = target.find('?');
        in.path = decode(target.substr(0, question), false);
        if (question != std::string_view::npos) parseQuery(target.substr(question + 1), in.query);
        in.body = std::move(req.body());
        in.clientAddress = clientAddress(req);
        // Requests are served here, on the worker. While another process holds SQLite's write
        // lock a write may wait up to the busy time-out, so the game routes then run on the route
        // threads and this worker goes on serving its other connections (a worker's own write
        // waits for such a lock only briefly).
        if (engine_.router_.answersAtOnce(in.path) || !engine_.router_.writesMayWait())
            return answer(in.method, route(in));
        net::post(engine_.routeThreads_, [self = shared_from_this(), in = std::move(in),
                                          busy = net::make_work_guard(stream_.get_executor())] {
            HttpResponse out = self->route(in);
            net::post(busy.get_executor(),
                      [self, method = std::move(in.method), out = std::move(out)]() mutable {
                          self->answer(method, std::move(out));
                      });
        });
    }

    HttpResponse route(const HttpRequest& in) {
        HttpResponse out;
        try {
            out = engine_.router_.handle(in);
        } catch (const std::exception& e) {
            logError(std::string("a request failed: ") + e.what());
            out = HttpResponse{};
            out.status = 500;
            out.contentType = "text/plain";
            out.body = "Internal Server Error";
        }
        return out;
    }

    void answer(const std::string& method, HttpResponse out) {
        if (!out.filePath.empty()) {
            if (auto bytes = readFile(out.filePath)) {
                out.body = std::move(*bytes);
            } else {
                out.status = 404;
                out.contentType = "text/plain";
                out.body = "Not Found";
            }
        }

        bool keepAlive =
            keepAliveAsked_ && --requestsLeft_ > 0 && out.status != 400 && !engine_.stopping();
        answer_ = {};
        answer_.version(version_);
        answer_.result(static_cast<unsigned>(out.status));
        answer_.set(http::field::content_type, out.contentType);
        answer_.body() = std::move(out.body);
        answer_.keep_alive(keepAlive);
        answer_.prepare_payload();
        if (head_) {
            size_t size = answer_.body().size();
            answer_.body().clear();
            answer_.content_length(size);
        }
        double ms = elapsedMs();
        if (settings_.logRequests)
            Log::process().request(method, loggedPath(out.logPath), out.status, out.resultCode, ms,
                                   out.userId);
        if (engine_.metrics_)
            engine_.metrics_->request(Metrics::routeLabel(out.logPath), out.status, out.resultCode,
                                      ms / 1000, out.refusalReason);
        write(keepAlive);
    }

    void write(bool keepAlive) {
        stream_.expires_after(std::chrono::seconds(settings_.writeTimeoutSeconds));
        http::async_write(stream_, answer_,
                          [self = shared_from_this(), keepAlive](beast::error_code ec, size_t) {
                              // An answer that closes the connection is written whole when Beast
                              // says end_of_stream.
                              if (ec && ec != http::error::end_of_stream) return self->close();
                              if (!keepAlive || self->engine_.stopping()) return self->linger();
                              self->await();
                          });
    }

    // Closing after an answer: stop sending, then read and drop what the client still sends for
    // a moment, so that closing with unread bytes does not reset the connection before the
    // client has read the answer.
    void linger() {
        waiting_ = true;
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        if (engine_.stopping()) return close();
        stream_.expires_after(kLinger);
        drain();
    }

    void drain() {
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(kReadBytes),
                                [self = shared_from_this()](beast::error_code ec, size_t) {
                                    if (ec) return self->close();
                                    self->drain();
                                });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    double elapsedMs() const {
        return std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
    }

    Engine& engine_;
    const Settings& settings_;
    Stream stream_;
    beast::flat_buffer buffer_;
    size_t scanned_ = 0;  // bytes of the buffer already searched for the end of the headers
    std::optional<Parser> parser_;
    std::ptrdiff_t headerCount_ = 0;
    // The request being served.
    bool head_ = false;
    unsigned version_ = 11;
    bool keepAliveAsked_ = false;
    // Chunk extensions carry nothing the server reads, and parsers disagree on their syntax.
    std::function<void(std::uint64_t, std::string_view, beast::error_code&)>
        refuseChunkExtensions_ =
            [](std::uint64_t, std::string_view extensions, beast::error_code& ec) {
                if (!extensions.empty()) ec = http::error::bad_chunk_extension;
            };
    http::response<http::string_body> answer_;
    int requestsLeft_;
    std::string peer_;      // the socket's peer address, read once
    bool waiting_ = false;  // for a request (or, closing, for the client to stop sending)
    Clock::time_point started_ = Clock::now();
};

int HttpServer::Engine::bind() {
    return listenOn(acceptor_, *loops_[0], settings_.listenHost, settings_.port);
}

void HttpServer::Engine::accept() {
    acceptor_.async_accept(loops_[nextLoop_++ % loops_.size()]->get_executor(),
                           [this](beast::error_code ec, Socket socket) {
                               if (stopping()) return;
                               if (ec == net::error::operation_aborted) return;
                               if (ec) {
                                   // Out of descriptors or memory: try again shortly instead of
                                   // spinning on the error.
                                   if (ec == net::error::connection_aborted) return accept();
                                   acceptPause_.expires_after(std::chrono::milliseconds(50));
                                   acceptPause_.async_wait([this](beast::error_code waited) {
                                       if (!waited && !stopping()) accept();
                                   });
                                   return;
                               }
                               beast::error_code ignored;
                               socket.set_option(tcp::no_delay(true), ignored);
                               auto session = std::make_shared<Session>(*this, std::move(socket));
                               {
                                   std::lock_guard<std::mutex> lock(sessionsMutex_);
                                   sessions_.emplace(session.get(), session);
                               }
                               session->start();
                               accept();
                           });
}

bool HttpServer::Engine::run() {
    if (!acceptor_.is_open()) return false;
    net::post(acceptor_.get_executor(), [this] {
        if (!stopping()) accept();
    });
    for (auto& loop : loops_) busy_.push_back(net::make_work_guard(*loop));
    auto work = [](net::io_context& loop) {
        Store::waitBrieflyOnThisThread();
        for (;;) {
            try {
                loop.run();
                return;
            } catch (const std::exception& e) {
                logError(std::string("a connection failed: ") + e.what());
            }
        }
    };
    std::vector<std::thread> workers;
    for (size_t i = 1; i < loops_.size(); ++i) workers.emplace_back(work, std::ref(*loops_[i]));
    work(*loops_[0]);
    for (auto& t : workers) t.join();
    return true;
}

void HttpServer::Engine::stop() {
    net::post(acceptor_.get_executor(), [this] {
        if (stopping_.exchange(true, std::memory_order_acq_rel)) return;
        beast::error_code ignored;
        acceptor_.close(ignored);
        acceptPause_.cancel();
        std::vector<std::shared_ptr<Session>> live;
        {
            std::lock_guard<std::mutex> lock(sessionsMutex_);
            for (auto& [raw, weak] : sessions_)
                if (auto s = weak.lock()) live.push_back(std::move(s));
        }
        for (auto& s : live) s->stopWaiting();
        busy_.clear();
    });
}

HttpServer::HttpServer(const Settings& settings, Router& router, Metrics* metrics)
    : settings_(settings),
      router_(router),
      http_(std::make_unique<Engine>(settings, router, metrics)) {}

HttpServer::~HttpServer() = default;

int HttpServer::bind() {
    return http_->bind();
}

bool HttpServer::run() {
    return http_->run();
}

void HttpServer::stop() {
    http_->stop();
}

}  // namespace server
