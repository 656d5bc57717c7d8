#pragma once
// The phone telemetry server on the LAN and the record it serves.

#include <cstdint>
#include <string>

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
    explicit LocalTelemetryServer(std::uint16_t port = kTelemetryPort);
    ~LocalTelemetryServer();
    LocalTelemetryServer(const LocalTelemetryServer&) = delete;
    LocalTelemetryServer& operator=(const LocalTelemetryServer&) = delete;

    // Starts listening on every IPv4 interface; calling it again changes nothing.
    void start();
    bool is_running() const { return is_running_; }
    std::uint16_t port() const { return port_; }

    // Adds the estimates and replaces the shared record in one step.
    void update_metrics(const TelemetryInputs& inputs);

private:
    std::uint16_t port_;
    bool is_running_ = false;
};

}  // namespace velmora
