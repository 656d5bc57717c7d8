#pragma once
// The threads that serve connections: each connection gets a thread of its own for its whole
// life. A thread that has finished one waits a while for the next instead of ending, because
// starting and ending a thread per request costs more than serving the request.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>

#include "telemetry_server/telemetry_http_handler.h"
#include "telemetry_server/telemetry_settings.h"

namespace velmora {

class ConnectionWorkers {
public:
    struct Worker;

    explicit ConnectionWorkers(TelemetryServerSettings settings);
    // Idle threads end; busy ones end after their connection.
    ~ConnectionWorkers();
    ConnectionWorkers(const ConnectionWorkers&) = delete;
    ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;

    // A waiting thread, or a new one while fewer than max_connections exist, set aside for the
    // next connection; nullptr when every thread is busy or none can be started.
    Worker* reserve();
    // The context the reserved thread serves its connection on: accept straight into it.
    static boost::asio::io_context& context_of(Worker* worker);
    // Gives the reserved thread its connection, accepted on its context.
    void hand_over(Worker* worker, boost::asio::ip::tcp::socket socket);
    // Returns a reserved thread that got no connection.
    void release(Worker* worker);

    // Gives a connection accepted elsewhere to a thread, or closes it unanswered when every
    // thread is busy.
    void serve_or_refuse(boost::asio::ip::tcp::socket socket);

private:
    struct Pool;
    std::shared_ptr<Pool> pool_;
};

}  // namespace velmora
