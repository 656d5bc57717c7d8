/*
 * Runs the telemetry server's life cycle and feeds it with measurements. start opens the listening
 * socket and gives it a thread, on which each finished accept leads to the next and connections go
 * to the workers. update_metrics turns the caller's readings into one record and publishes it
 * through SHARED_TELEMETRY, with no direct contact with the listener. The destructor stops and
 * joins the thread before it touches the socket, so the listener's context is not run by two
 * threads at once.
 */
#include "telemetry_server/local_telemetry_server.h"

#include <fmt/format.h>

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <thread>

#include "common/time_format.h"
#include "connection_workers.h"
#include "platform/listening_socket.h"
#include "telemetry_server/local_ip.h"
#include "telemetry_server/shared_telemetry.h"
#include "telemetry_server/telemetry_http_handler.h"

namespace velmora {
namespace net = boost::asio;
using tcp = net::ip::tcp;

// The listening socket and its thread, which accepts and hands connections to the workers.
struct LocalTelemetryServer::Listener : std::enable_shared_from_this<Listener> {
    explicit Listener(const TelemetryServerSettings& settings) : workers(settings) {}

    ConnectionWorkers workers;
    // Declared before the acceptor and the timer, which refer to it, so that it is destroyed after
    // them. The hint of 1 says that one thread at a time runs it.
    net::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    net::steady_timer retry_timer{ioc};
    std::thread thread;

    // Accepts straight onto the context of a thread set aside for the connection; when every
    // thread is busy, the next connection is taken here and refused unless one has come free.
    void accept_next() {
        auto* worker = workers.reserve();
        if (worker == nullptr) {
            acceptor.async_accept([self = shared_from_this()](const boost::system::error_code& ec,
                                                              tcp::socket socket) {
                // An aborted accept means the listener is closing. Returning without after_accept
                // starts no new operation, so the last handler's reference to the listener can go.
                if (ec == net::error::operation_aborted) return;
                if (!ec) self->workers.serve_or_refuse(std::move(socket));
                self->after_accept(ec);
            });
            return;
        }
        // The new socket belongs to the reserved worker's context, while this handler still runs
        // on the listening thread, the acceptor's own context.
        acceptor.async_accept(ConnectionWorkers::context_of(worker),
                              [self = shared_from_this(), worker](const boost::system::error_code& ec,
                                                                  tcp::socket socket) {
                                  // The reservation is settled before the abort check: a failed
                                  // accept, aborted or not, gives the worker back, and a good one
                                  // passes the socket on.
                                  if (ec) {
                                      self->workers.release(worker);
                                  } else {
                                      self->workers.hand_over(worker, std::move(socket));
                                  }
                                  if (ec == net::error::operation_aborted) return;
                                  self->after_accept(ec);
                              });
    }

    // Keeps the chain going with one accept outstanding at a time: at once after a success, after
    // a 50 ms pause following an error.
    void after_accept(const boost::system::error_code& ec) {
        if (!ec) {
            accept_next();
            return;
        }
        // Out of descriptors or the like: try again shortly instead of spinning.
        retry_timer.expires_after(std::chrono::milliseconds(50));
        retry_timer.async_wait([self = shared_from_this()](const boost::system::error_code& e) {
            if (!e) self->accept_next();
        });
    }

    void run() {
        for (;;) {
            try {
                // A return means the context was stopped or ran out of work. After a handler's
                // exception Asio allows run to be called again without restart, which is what the
                // loop does.
                ioc.run();
                return;
            } catch (...) {
                // Nothing may end the listening thread but the server's destruction.
            }
        }
    }
};

// Both trackers are built on *probe_, so probe_ has to be initialised before them and outlive
// them. A null probe is replaced by the desktop's own.
LocalTelemetryServer::LocalTelemetryServer(std::uint16_t port, TelemetryServerSettings settings,
                                           std::unique_ptr<platform::DesktopProbe> probe)
    : port_(port),
      settings_(std::move(settings)),
      probe_(probe ? std::move(probe) : platform::make_desktop_probe()),
      latency_tracker(std::make_unique<InputLatencyTracker>(*probe_)),
      fps_tracker(std::make_unique<FPSTracker>(*probe_)) {}

// The order matters: stop makes run return, join waits for that, and only then does this thread
// use the acceptor and the timer. server is null when no start has succeeded.
LocalTelemetryServer::~LocalTelemetryServer() {
    if (!server) return;
    server->ioc.stop();
    if (server->thread.joinable()) server->thread.join();
    // The pending accept holds the listener; closing the socket aborts it, and running the
    // aborted handlers here lets the listener go.
    boost::system::error_code ignored;
    server->acceptor.close(ignored);
    server->retry_timer.cancel();
    // A stopped context runs no handlers until it is restarted; without this, poll would return at
    // once and leave the aborted handlers queued.
    server->ioc.restart();
    server->ioc.poll();
}

// Does nothing once running. The new listener stays local until everything has worked, so a failed
// attempt leaves server null, puts the cause in start_error_ and can be repeated.
void LocalTelemetryServer::start() {
    if (is_running_) return;
    try {
        auto listener = std::make_shared<Listener>(settings_);
        boost::system::error_code ec;
        const auto address = net::ip::make_address_v4(settings_.bind_address, ec);
        if (ec) {
            start_error_ = fmt::format("{} is not an IPv4 address", settings_.bind_address);
            return;
        }
        const tcp::endpoint endpoint(address, port_);
        listener->acceptor.open(endpoint.protocol(), ec);
        // Lets a restarted program listen again while closed connections of the previous run
        // linger in TIME_WAIT, where that cannot let another program share the port.
        if (!ec && platform::listener_reuses_address()) {
            listener->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        }
        if (!ec) listener->acceptor.bind(endpoint, ec);
        if (!ec) listener->acceptor.listen(net::socket_base::max_listen_connections, ec);
        if (ec) {
            port_in_use_ = ec == net::error::address_in_use;
            start_error_ = ec.message();
            return;
        }
        // Reads back the port actually bound, which matters when port_ was 0 and the system chose
        // one.
        port_ = listener->acceptor.local_endpoint().port();
        // The first accept is queued before the thread starts; with no work pending, run would
        // return immediately and the thread would end.
        listener->accept_next();
        // A plain pointer is enough, because the destructor joins the thread before it gives up
        // server.
        listener->thread = std::thread([raw = listener.get()] { raw->run(); });
        server = std::move(listener);
        is_running_ = true;
        port_in_use_ = false;
        start_error_.clear();
    } catch (const std::exception& e) {
        start_error_ = e.what();
    } catch (...) {
        start_error_ = "the server could not be started";
    }
}

void LocalTelemetryServer::update_metrics(const TelemetryInputs& in) {
    const bool gpu_busy = in.gpu_pct > 15.0;
    TelemetryRecord record;
    // Processor power and temperature are estimated from load: a base that depends on whether the
    // GPU is above 15 percent, plus a share of cpu_pct. With cpu_pct 50 and gpu_pct 20, power is
    // 45 + 30 = 75 and temperature 62 + 17.5 = 79.5.
    record.cpu_power_w = (gpu_busy ? 45.0 : 18.0) + in.cpu_pct / 100.0 * 60.0;
    record.cpu_temp_c = (gpu_busy ? 62.0 : 44.0) + in.cpu_pct / 100.0 * 35.0;
    record.input_latency_ms = latency_tracker->get_input_latency_ms();
    record.fps = fps_tracker->get_fps(in.gpu_pct);
    record.timestamp = local_time_now("%H:%M:%S");
    record.cpu_pct = in.cpu_pct;
    record.ram_pct = in.ram_pct;
    record.ram_used_gb = in.ram_used_gb;
    record.ram_total_gb = in.ram_total_gb;
    record.gpu_pct = in.gpu_pct;
    record.gpu_power_w = in.gpu_power_w;
    record.gpu_temp_c = in.gpu_temp_c;
    record.gpu_vram_used_mb = in.gpu_vram_used_mb;
    record.gpu_vram_total_mb = in.gpu_vram_total_mb;
    record.commit_pct = in.commit_pct;
    record.pcie_link = in.pcie_link;
    SHARED_TELEMETRY.replace(record);
}

std::pair<QrImage, std::string> LocalTelemetryServer::get_qr_image() const {
    const std::string url =
        fmt::format("http://{}:{}", get_local_ip(settings_.route_probe_address), port_);
    // Five pixels per module with a border of two modules. If no symbol can be made, the image
    // comes back empty, but the address is still returned for display.
    auto image = make_qr_image(url, 5, 2);
    return {image ? std::move(*image) : QrImage{}, url};
}

}  // namespace velmora
