// Opening a listening socket for the players' port and the metrics port alike: the first address
// the host resolves to that can be bound, with the address reusable at once after a restart.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <string>

namespace server {

// Binds and listens on host:port (0: a free port); the bound port, or -1 when no address of the
// host could be bound.
inline int listenOn(boost::asio::ip::tcp::acceptor& acceptor, boost::asio::io_context& loop,
                    const std::string& host, int port) {
    namespace net = boost::asio;
    using tcp = net::ip::tcp;
    boost::system::error_code ec;
    tcp::resolver resolver(loop);
    auto found = resolver.resolve(host, std::to_string(port),
                                  tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec) return -1;
    for (const auto& entry : found) {
        tcp::endpoint at = entry.endpoint();
        acceptor.open(at.protocol(), ec);
        if (ec) continue;
        acceptor.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) acceptor.bind(at, ec);
        if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
        if (!ec) {
            auto bound = acceptor.local_endpoint(ec).port();
            if (!ec) return bound;
        }
        boost::system::error_code ignored;
        acceptor.close(ignored);
    }
    return -1;
}

}  // namespace server
