#pragma once
// The threads that serve connections: each connection gets a thread of its own for its whole
// life. A thread that has finished one waits a while for the next instead of ending, because
// starting and ending a thread per request costs more than serving the request.

#include <boost/asio/ip/tcp.hpp>
#include <memory>

#include "telemetry_server/telemetry_http_handler.h"
#include "telemetry_server/telemetry_settings.h"

namespace velmora {

class ConnectionWorkers {
public:
    ConnectionWorkers(TelemetryServerSettings settings);
    // Idle threads end; busy ones end after their connection.
    ~ConnectionWorkers();
    ConnectionWorkers(const ConnectionWorkers&) = delete;
    ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;

    // Gives the accepted connection to a waiting thread or a new one. When max_connections are
    // already being served, or no thread can be started, the connection is closed unanswered.
    void serve(boost::asio::ip::tcp::socket socket);

private:
    struct Pool;
    std::shared_ptr<Pool> pool_;
};

}  // namespace velmora
