#pragma once
// A bare HTTP client for the server tests: sends bytes exactly as given, reads until the server
// closes, and gives up after a time limit.

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {

struct RawResponse {
    std::string bytes;           // everything received
    bool closed_by_server = false;  // the server ended the connection within the limit
    std::string status_line;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

inline RawResponse parse_response(RawResponse r) {
    const auto end = r.bytes.find("\r\n\r\n");
    if (end == std::string::npos) return r;
    const std::string head = r.bytes.substr(0, end);
    r.body = r.bytes.substr(end + 4);
    std::size_t pos = head.find("\r\n");
    r.status_line = head.substr(0, pos);
    while (pos != std::string::npos) {
        const std::size_t start = pos + 2;
        pos = head.find("\r\n", start);
        const std::string line = head.substr(start, pos == std::string::npos ? pos : pos - start);
        const auto colon = line.find(": ");
        if (colon != std::string::npos) r.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    return r;
}

// Connects to 127.0.0.1:port, sends `request`, then reads until the server closes or `limit`.
inline RawResponse send_raw(unsigned short port, const std::string& request,
                            std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    namespace net = boost::asio;
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    RawResponse out;
    boost::system::error_code ec;
    socket.connect({net::ip::make_address_v4("127.0.0.1"), port}, ec);
    if (ec) return out;
    if (!request.empty()) net::write(socket, net::buffer(request), ec);
    std::string buffer(16384, '\0');
    std::function<void()> read_more = [&] {
        socket.async_read_some(net::buffer(buffer), [&](const boost::system::error_code& e, std::size_t n) {
            out.bytes.append(buffer.data(), n);
            if (e) {
                out.closed_by_server = e == net::error::eof || e == net::error::connection_reset;
                return;
            }
            read_more();
        });
    };
    read_more();
    ioc.run_for(limit);
    return parse_response(std::move(out));
}

inline RawResponse get(unsigned short port, const std::string& target) {
    return send_raw(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

}  // namespace velmora::testing
