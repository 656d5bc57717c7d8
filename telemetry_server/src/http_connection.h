#pragma once
// Serving one accepted connection: read one request within its limits, answer it, close.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <string>

#include "telemetry_server/telemetry_http_handler.h"
#include "telemetry_server/telemetry_settings.h"

namespace velmora {

inline constexpr std::size_t kMaxHeaderBytes = 8192;

// The value of a Date header for `when`, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
std::string http_date(std::chrono::system_clock::time_point when);

// Serves the one request of `socket` on the calling thread, which runs `ioc` (the context the
// socket belongs to) for every wait. Closes the socket; never throws.
void serve_connection(boost::asio::io_context& ioc, boost::asio::ip::tcp::socket& socket,
                      const TelemetryHTTPHandler& handler, const TelemetryServerSettings& settings);

}  // namespace velmora
