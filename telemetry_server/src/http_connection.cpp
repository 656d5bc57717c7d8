/*
 * Serves one connection on the calling thread, from request header to close. The header is read
 * under one deadline, the handler makes the reply, and after it is written the sending side is
 * shut down before the close. Reads and writes are tried directly, and the thread runs the
 * io_context just while it has to wait. The socket must therefore belong to the given context, and
 * no other thread may be running it.
 */
#include "http_connection.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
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
using Clock = std::chrono::steady_clock;

namespace {

// After an answer to a request whose body was never read, waiting briefly for the client to
// close keeps the system from resetting the connection under the answer.
constexpr std::chrono::milliseconds kLingerTime{2000};
constexpr std::size_t kLingerBytes = 65536;
constexpr std::size_t kReadPieceBytes = 4096;

// The socket is non-blocking: every read and write is tried at once, and only when it would
// block does the thread wait, on its own context, until the socket is ready or `deadline`.
bool wait_until_ready(net::io_context& ioc, tcp::socket& socket, tcp::socket::wait_type what,
                      Clock::time_point deadline) {
    if (Clock::now() >= deadline) return false;
    bool finished = false;
    bool timed_out = false;
    beast::error_code result;
    // Both handlers capture locals by reference. That holds because run() returns only after both
    // have been called, and whichever comes first cancels the other.
    net::steady_timer timer(ioc, deadline);
    timer.async_wait([&](const beast::error_code& ec) {
        // ec is set when the socket wait cancelled the timer; finished covers a timer that had
        // already expired by then.
        if (ec || finished) return;
        timed_out = true;
        beast::error_code ignored;
        socket.cancel(ignored);
    });
    socket.async_wait(what, [&](const beast::error_code& ec) {
        finished = true;
        result = ec;
        timer.cancel();
    });
    // A run() that ran out of work leaves the context stopped; without the restart the next wait
    // would return at once with its handlers uncalled.
    ioc.restart();
    ioc.run();
    return !timed_out && !result;
}

bool write_all(net::io_context& ioc, tcp::socket& socket, const char* data, std::size_t size,
               std::chrono::milliseconds limit) {
    // One deadline covers the entire buffer, however many partial writes it takes.
    const auto deadline = Clock::now() + limit;
    while (size > 0) {
        beast::error_code ec;
        const std::size_t n = socket.write_some(net::buffer(data, size), ec);
        if (ec == net::error::would_block || ec == net::error::try_again) {
            if (!wait_until_ready(ioc, socket, tcp::socket::wait_write, deadline)) return false;
            continue;
        }
        if (ec) return false;
        data += n;
        size -= n;
    }
    return true;
}

enum class ReadOutcome { complete, bad, nothing };

// Reads until the request's header is complete; its body, if any, is left unread.
ReadOutcome read_request_header(net::io_context& ioc, tcp::socket& socket,
                                http::request_parser<http::empty_body>& parser,
                                std::chrono::milliseconds limit, bool& bytes_left_over) {
    // The deadline is fixed once, so a client sending a byte at a time cannot stretch it.
    const auto deadline = Clock::now() + limit;
    beast::flat_buffer buffer(kMaxHeaderBytes);
    bool got_any = false;
    for (;;) {
        if (buffer.size() > 0) {
            beast::error_code ec;
            const std::size_t used = parser.put(buffer.data(), ec);
            buffer.consume(used);
            // need_more means the header is still incomplete; unconsumed bytes stay in the buffer
            // and are offered again after the next read.
            if (ec && ec != http::error::need_more) return ReadOutcome::bad;
            if (parser.is_header_done()) {
                // Bytes past the header's end tell the caller that there is input it should drain
                // before closing.
                bytes_left_over = buffer.size() > 0;
                return ReadOutcome::complete;
            }
        }
        // A full buffer without a complete header leaves no room to read into, so the loop could
        // not progress.
        if (buffer.size() >= kMaxHeaderBytes) return ReadOutcome::bad;
        beast::error_code ec;
        const std::size_t room = std::min(kReadPieceBytes, buffer.max_size() - buffer.size());
        const std::size_t n = socket.read_some(buffer.prepare(room), ec);
        if (ec == net::error::would_block || ec == net::error::try_again) {
            // A client that goes silent partway counts as a bad request, one that never sent a
            // byte as nothing.
            if (!wait_until_ready(ioc, socket, tcp::socket::wait_read, deadline)) {
                return got_any ? ReadOutcome::bad : ReadOutcome::nothing;
            }
            continue;
        }
        if (ec) return got_any ? ReadOutcome::bad : ReadOutcome::nothing;
        buffer.commit(n);
        got_any = got_any || n > 0;
    }
}

std::string header_text(const HttpReply& reply) {
    http::response_header<> header;
    // Beast writes versions as two digits, so 10 is HTTP/1.0.
    header.version(10);
    header.result(static_cast<unsigned>(reply.status));
    header.reason(reply.reason);
    header.set(http::field::server, kServerSoftware);
    header.set(http::field::date, http_date(std::chrono::system_clock::now()));
    for (const auto& [name, value] : reply.headers) header.insert(name, value);
    http::fields::writer writer(header, header.version(), header.result_int());
    return beast::buffers_to_string(writer.get());
}

void send_file(net::io_context& ioc, tcp::socket& socket, const std::filesystem::path& path,
               std::chrono::milliseconds limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::vector<char> piece(kDownloadPieceBytes);
    // The last read is usually short and sets the stream's fail state, yet its bytes still go out:
    // 150000 bytes leave as 65536, 65536 and 18928. Each piece gets a fresh time limit.
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        if (!write_all(ioc, socket, piece.data(), got, limit)) return;
    }
}

void send_reply(net::io_context& ioc, tcp::socket& socket, const HttpReply& reply,
                std::chrono::milliseconds limit) {
    std::string head = header_text(reply);
    if (reply.abort_after_headers) {
        write_all(ioc, socket, head.data(), head.size(), limit);
        return;
    }
    if (reply.file) {
        if (write_all(ioc, socket, head.data(), head.size(), limit)) {
            send_file(ioc, socket, *reply.file, limit);
        }
        return;
    }
    // Header and body in one write: one packet for the small answers.
    head += reply.body;
    write_all(ioc, socket, head.data(), head.size(), limit);
}

void linger_and_close(net::io_context& ioc, tcp::socket& socket, bool client_may_be_sending) {
    beast::error_code ec;
    // Ending the sending side first lets the client see the end of the answer while this side can
    // still read.
    socket.shutdown(tcp::socket::shutdown_send, ec);
    if (!ec && client_may_be_sending) {
        const auto deadline = Clock::now() + kLingerTime;
        std::array<char, 4096> sink{};
        std::size_t drained = 0;
        // Drained bytes are discarded. The loop ends at 65536 bytes, at the client's close, on an
        // error or when a wait reaches the deadline, so a client that keeps sending cannot hold
        // the thread indefinitely.
        while (drained < kLingerBytes) {
            const std::size_t n = socket.read_some(net::buffer(sink), ec);
            if (ec == net::error::would_block || ec == net::error::try_again) {
                if (!wait_until_ready(ioc, socket, tcp::socket::wait_read, deadline)) break;
                continue;
            }
            if (ec || n == 0) break;
            drained += n;
        }
    }
    socket.close(ec);
}

}  // namespace

// Formats the time as an HTTP date in UTC. Day and month names come from fixed tables, so the
// locale has no influence. The Unix epoch gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::string http_date(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // floor rounds towards the past, so the time of day below stays between 0 and 86399 s even
    // before 1970.
    const auto secs = floor<seconds>(when);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    const weekday wd{day};
    // c_encoding counts from Sunday as 0, matching kDays; months count from 1, hence the
    // subtraction.
    return fmt::format("{}, {:02} {} {} {:02}:{:02}:{:02} GMT", kDays[wd.c_encoding()],
                       static_cast<unsigned>(ymd.day()),
                       kMonths[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
                       hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

void serve_connection(net::io_context& ioc, tcp::socket& socket, const TelemetryHTTPHandler& handler,
                      const TelemetryServerSettings& settings) {
    try {
        beast::error_code ec;
        socket.non_blocking(true, ec);
        if (ec) {
            socket.close(ec);
            return;
        }
        http::request_parser<http::empty_body> parser;
        parser.header_limit(kMaxHeaderBytes);
        bool left_over = false;
        const auto outcome =
            read_request_header(ioc, socket, parser, settings.request_timeout, left_over);
        if (outcome == ReadOutcome::nothing) {
            // A client that sent nothing valid at all is dropped with a reset rather than a
            // closing handshake, so its side keeps no TIME_WAIT entry for a connection that
            // never carried a request (load generators and browsers open such spare
            // connections and hang up on them).
            socket.set_option(tcp::socket::linger(true, 0), ec);
            socket.close(ec);
            return;
        }
        HttpReply reply;
        // Whether bytes the server did not read may still be on their way: a request body, the
        // rest of a bad request.
        bool unread_input = true;
        if (outcome == ReadOutcome::bad) {
            reply = error_reply(400);
        } else {
            const auto& request = parser.get();
            const auto method = request.method_string();
            const auto target = request.target();
            // Both views point into the parser, which must stay alive until respond returns.
            reply = handler.respond(std::string_view(method.data(), method.size()),
                                    std::string_view(target.data(), target.size()));
            // A body announced by the header may still be arriving even when none of it was read.
            // Without one the drain is skipped and the close follows at once.
            unread_input = left_over || request.has_content_length() || request.chunked();
        }
        send_reply(ioc, socket, reply, settings.write_timeout);
        linger_and_close(ioc, socket, unread_input);
    } catch (...) {
        // One connection's failure ends that connection only.
        beast::error_code ignored;
        socket.close(ignored);
    }
}

}  // namespace velmora
