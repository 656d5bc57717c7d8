#include "telemetry_server/local_ip.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

namespace velmora {

std::string get_local_ip(const std::string& probe_address) {
    namespace net = boost::asio;
    try {
        net::io_context ioc;
        net::ip::udp::socket socket(ioc);
        boost::system::error_code ec;
        // Accepts a literal IPv4 address only; a host name fails here and is not looked up.
        const auto address = net::ip::make_address_v4(probe_address, ec);
        if (ec) return "127.0.0.1";
        socket.open(net::ip::udp::v4(), ec);
        if (ec) return "127.0.0.1";
        // Connecting a datagram socket sends nothing; it only makes the system pick the route.
        socket.connect(net::ip::udp::endpoint(address, 80), ec);
        if (ec) return "127.0.0.1";
        const auto local = socket.local_endpoint(ec);
        if (ec || local.address().is_unspecified()) return "127.0.0.1";
        return local.address().to_string();
    } catch (...) {
        return "127.0.0.1";
    }
}

}  // namespace velmora
