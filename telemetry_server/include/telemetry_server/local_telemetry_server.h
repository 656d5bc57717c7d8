#pragma once
// The phone telemetry server on the LAN and the record it serves.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/desktop_probe.h"
#include "telemetry_server/estimators.h"
#include "telemetry_server/qr_code.h"
#include "telemetry_server/telemetry_settings.h"

namespace velmora {

// The eleven figures the sampler hands over each second.
struct TelemetryInputs {
    double cpu_pct = 0.0;
    double ram_pct = 0.0;
    double ram_used_gb = 0.0;
    double ram_total_gb = 0.0;
    double gpu_pct = 0.0;
    double gpu_power_w = 0.0;
    double gpu_temp_c = 0.0;
    double gpu_vram_used_mb = 0.0;
    double gpu_vram_total_mb = 0.0;
    double commit_pct = 0.0;
    std::string pcie_link;
};

inline constexpr std::uint16_t kTelemetryPort = 8089;

class LocalTelemetryServer {
public:
    // Creates the estimators; opens nothing. Port 0 asks the system for a free port.
    explicit LocalTelemetryServer(std::uint16_t port = kTelemetryPort,
                                  TelemetryServerSettings settings = {},
                                  std::unique_ptr<platform::DesktopProbe> probe = nullptr);
    // Stops listening and waits for the listening thread; connections still being served
    // finish on their own within their time limits.
    ~LocalTelemetryServer();
    LocalTelemetryServer(const LocalTelemetryServer&) = delete;
    LocalTelemetryServer& operator=(const LocalTelemetryServer&) = delete;

    // Starts listening; calling it again changes nothing. When the port cannot be bound the
    // server stays off and start_error() says why.
    void start();
    bool is_running() const { return is_running_; }
    // The port listened on (the one the system chose, once started on port 0).
    std::uint16_t port() const { return port_; }
    // Why the last start failed; empty when it did not.
    const std::string& start_error() const { return start_error_; }
    // Whether that failure was the port being held by another program.
    bool port_in_use() const { return port_in_use_; }

    // Adds the estimates and replaces the shared record in one step. UI thread only.
    void update_metrics(const TelemetryInputs& inputs);

    // The QR code of "http://{ip}:{port}" (5-pixel modules, a 2-module quiet zone) and that url.
    std::pair<QrImage, std::string> get_qr_image() const;

    const TelemetryServerSettings& settings() const { return settings_; }

private:
    struct Listener;

    std::uint16_t port_;
    TelemetryServerSettings settings_;
    std::unique_ptr<platform::DesktopProbe> probe_;
    bool is_running_ = false;
    std::string start_error_;
    bool port_in_use_ = false;
    std::unique_ptr<InputLatencyTracker> latency_tracker;
    std::unique_ptr<FPSTracker> fps_tracker;
    std::shared_ptr<Listener> server;
};

}  // namespace velmora
