// Boost.Beast over Asio, one io_context on one thread: a scrape is small and rare, so nothing
// here needs the players' server's workers or limits beyond a deadline and a size.
#include "server/metrics/MetricsServer.h"
#include "server/http/Listen.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>

namespace server {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Armed afresh for the read and for the write, so one connection can take up to about twice this
// long.
constexpr auto kDeadline = std::chrono::seconds(5);
constexpr uint32_t kHeaderLimit = 8 * 1024;

// One connection with one request. Nothing else owns the object: each pending handler holds a
// shared_ptr to it, and it is destroyed when the last handler is done.
class Scrape : public std::enable_shared_from_this<Scrape> {
public:
    Scrape(const Metrics& metrics, tcp::socket&& socket)
        : metrics_(metrics), stream_(std::move(socket)) {}

    void start() {
        parser_.header_limit(kHeaderLimit);
        // A scrape carries no body, so a request that announces one fails the read and is answered
        // 400.
        parser_.body_limit(0);
        stream_.expires_after(kDeadline);
        http::async_read(
            stream_, buffer_, parser_,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->answer(ec); });
    }

private:
    void answer(beast::error_code ec) {
        // The client has gone or was too slow, so there is nobody to answer.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout) return close();
        answer_.version(11);
        answer_.keep_alive(false);
        const auto& req = parser_.get();
        std::string_view target = req.target();
        // This test comes first because a failed read may leave the target and method incomplete.
        if (ec) {
            answer_.result(http::status::bad_request);
            answer_.set(http::field::content_type, "text/plain");
            answer_.body() = "Bad Request";
        } else if (target.substr(0, target.find('?')) != "/metrics") {
            // The query is cut off before the comparison, so /metrics?x=1 still matches. The path
            // is judged before the method: a POST to another path gets 404, not 405.
            answer_.result(http::status::not_found);
            answer_.set(http::field::content_type, "text/plain");
            answer_.body() = "Not Found";
        } else if (req.method() != http::verb::get && req.method() != http::verb::head) {
            answer_.result(http::status::method_not_allowed);
            answer_.set(http::field::content_type, "text/plain");
            answer_.body() = "Method Not Allowed";
        } else {
            answer_.result(http::status::ok);
            answer_.set(http::field::content_type, Metrics::kContentType);
            answer_.body() = metrics_.render();
        }
        answer_.prepare_payload();
        // A HEAD answer carries the length a GET would have, but no body. The size must be taken
        // before the body is cleared, and set after prepare_payload(), which works it out from the
        // body.
        if (!ec && req.method() == http::verb::head) {
            size_t size = answer_.body().size();
            answer_.body().clear();
            answer_.content_length(size);
        }
        stream_.expires_after(kDeadline);
        // The write only refers to answer_, which is why the answer is a member and not a local of
        // this function.
        http::async_write(stream_, answer_, [self = shared_from_this()](beast::error_code, size_t) {
            self->close();
        });
    }

    void close() {
        beast::error_code ignored;
        // The peer may already have gone. Taking the error code keeps that from throwing out of
        // the handler and through loop_.run().
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    const Metrics& metrics_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    http::request_parser<http::empty_body> parser_;
    http::response<http::string_body> answer_;
};

}  // namespace

class MetricsServer::Engine {
public:
    Engine(const Metrics& metrics, std::string host, int port)
        : metrics_(metrics), host_(std::move(host)), port_(port), acceptor_(loop_) {}

    int bind() { return listenOn(acceptor_, loop_, host_, port_); }

    void run() {
        // The first accept must be queued before the loop runs, as run() returns at once when it
        // has no work.
        accept();
        loop_.run();
    }

    void stop() {
        // Called from another thread, so the work is posted and the acceptor and timer are touched
        // only on the loop's thread. Stopping the loop drops scrapes still under way.
        net::post(loop_, [this] {
            beast::error_code ignored;
            acceptor_.close(ignored);
            pause_.cancel();
            loop_.stop();
        });
    }

private:
    void accept() {
        acceptor_.async_accept(net::make_strand(loop_),
                               [this](beast::error_code ec, tcp::socket socket) {
                                   // Closing the acceptor in stop() ends up here, and no new
                                   // accept is queued.
                                   if (ec == net::error::operation_aborted) return;
                                   if (ec) {
                                       // Out of descriptors: try again shortly, not at once.
                                       pause_.expires_after(std::chrono::milliseconds(50));
                                       pause_.async_wait([this](beast::error_code waited) {
                                           // A cancelled wait reports an error, so stop() does not
                                           // set off another accept.
                                           if (!waited) accept();
                                       });
                                       return;
                                   }
                                   std::make_shared<Scrape>(metrics_, std::move(socket))->start();
                                   accept();
                               });
    }

    const Metrics& metrics_;
    std::string host_;
    int port_;
    // Declared before the acceptor and the timer, which are built on it and must be destroyed
    // before it.
    net::io_context loop_{1};
    tcp::acceptor acceptor_;
    net::steady_timer pause_{loop_};
};

MetricsServer::MetricsServer(const Metrics& metrics, std::string host, int port)
    : engine_(std::make_unique<Engine>(metrics, std::move(host), port)) {}

MetricsServer::~MetricsServer() {
    stop();
}

int MetricsServer::bind() {
    return engine_->bind();
}

void MetricsServer::start() {
    // bind() must have succeeded first, since the thread starts accepting straight away.
    thread_ = std::thread([this] { engine_->run(); });
}

void MetricsServer::stop() {
    // Makes a second call harmless, as when the destructor follows an explicit stop(), and covers
    // a server that was never started.
    if (!thread_.joinable()) return;
    // The loop has to be told to stop before the join, or the join would wait for a thread that
    // never ends.
    engine_->stop();
    thread_.join();
}

}  // namespace server
