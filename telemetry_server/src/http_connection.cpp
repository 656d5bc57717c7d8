#include "http_connection.h"

#include <fmt/format.h>

#include <array>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <fstream>
#include <vector>

namespace velmora {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

namespace {

// After the answer the client may still be sending (a request body we never read); waiting
// briefly for it to close keeps the system from resetting the connection under the answer.
constexpr std::chrono::milliseconds kLingerTime{2000};
constexpr std::size_t kLingerBytes = 65536;

// Starts one asynchronous operation and runs the connection's context until it completes or
// `limit` passes; the socket stays open after a time-out so an answer can still go out.
template <class Start>
beast::error_code run_with_deadline(net::io_context& ioc, tcp::socket& socket,
                                    std::chrono::milliseconds limit, Start&& start) {
    bool finished = false;
    bool timed_out = false;
    beast::error_code result;
    net::steady_timer timer(ioc);
    timer.expires_after(limit);
    timer.async_wait([&](const beast::error_code& ec) {
        if (ec || finished) return;
        timed_out = true;
        beast::error_code ignored;
        socket.cancel(ignored);
    });
    start([&](const beast::error_code& ec, std::size_t) {
        finished = true;
        result = ec;
        timer.cancel();
    });
    ioc.restart();
    ioc.run();
    return timed_out ? beast::error_code(beast::error::timeout) : result;
}

template <class Body>
void fill_header(http::response<Body>& response, const HttpReply& reply) {
    response.version(10);
    response.result(static_cast<unsigned>(reply.status));
    response.reason(reply.reason);
    response.set(http::field::server, kServerSoftware);
    response.set(http::field::date, http_date(std::chrono::system_clock::now()));
    for (const auto& [name, value] : reply.headers) response.insert(name, value);
}

bool send_file(net::io_context& ioc, tcp::socket& socket, const std::filesystem::path& path,
               std::chrono::milliseconds limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> piece(kDownloadPieceBytes);
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        const auto ec = run_with_deadline(ioc, socket, limit, [&](auto done) {
            net::async_write(socket, net::buffer(piece.data(), got), done);
        });
        if (ec) return false;
    }
    return in.eof();
}

void send_reply(net::io_context& ioc, tcp::socket& socket, const HttpReply& reply,
                std::chrono::milliseconds limit) {
    if (reply.file || reply.abort_after_headers) {
        http::response<http::empty_body> response;
        fill_header(response, reply);
        const auto ec = run_with_deadline(ioc, socket, limit,
                                          [&](auto done) { http::async_write(socket, response, done); });
        if (!ec && reply.file) send_file(ioc, socket, *reply.file, limit);
        return;
    }
    http::response<http::string_body> response;
    fill_header(response, reply);
    response.body() = reply.body;
    run_with_deadline(ioc, socket, limit, [&](auto done) { http::async_write(socket, response, done); });
}

void linger_and_close(net::io_context& ioc, tcp::socket& socket) {
    beast::error_code ec;
    socket.shutdown(tcp::socket::shutdown_send, ec);
    if (!ec) {
        std::array<char, 4096> sink{};
        std::size_t drained = 0;
        while (drained < kLingerBytes) {
            std::size_t got = 0;
            const auto read_ec = run_with_deadline(ioc, socket, kLingerTime, [&](auto done) {
                socket.async_read_some(net::buffer(sink), [&got, done](const beast::error_code& e,
                                                                         std::size_t n) mutable {
                    got = n;
                    done(e, n);
                });
            });
            if (read_ec || got == 0) break;
            drained += got;
        }
    }
    socket.close(ec);
}

}  // namespace

std::string http_date(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto secs = floor<seconds>(when);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    const weekday wd{day};
    return fmt::format("{}, {:02} {} {} {:02}:{:02}:{:02} GMT", kDays[wd.c_encoding()],
                       static_cast<unsigned>(ymd.day()),
                       kMonths[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
                       hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

void serve_connection(net::io_context& ioc, tcp::socket& socket, const TelemetryHTTPHandler& handler,
                      const TelemetryServerSettings& settings) {
    try {
        beast::flat_buffer buffer(kMaxHeaderBytes);
        http::request_parser<http::empty_body> parser;
        parser.header_limit(kMaxHeaderBytes);
        const auto ec = run_with_deadline(ioc, socket, settings.request_timeout, [&](auto done) {
            http::async_read_header(socket, buffer, parser, done);
        });
        HttpReply reply;
        if (ec) {
            // A client that sent nothing valid at all is simply let go.
            if (!parser.got_some() && buffer.size() == 0) {
                beast::error_code ignored;
                socket.close(ignored);
                return;
            }
            reply = error_reply(400);
        } else {
            const auto& request = parser.get();
            const auto method = request.method_string();
            const auto target = request.target();
            reply = handler.respond(std::string_view(method.data(), method.size()),
                                    std::string_view(target.data(), target.size()));
        }
        send_reply(ioc, socket, reply, settings.write_timeout);
        linger_and_close(ioc, socket);
    } catch (...) {
        // One connection's failure ends that connection only.
        beast::error_code ignored;
        socket.close(ignored);
    }
}

}  // namespace velmora
