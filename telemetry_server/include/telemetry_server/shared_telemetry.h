#pragma once
// The process-wide telemetry record the phone reads, and the one lock that guards it.

#include <mutex>
#include <string>

namespace velmora {

// The sixteen fields served at /api/telemetry, in the order they are served.
struct TelemetryRecord {
    std::string timestamp;           // local "%H:%M:%S" of the last update; empty before it
    double cpu_pct = 0.0;            // percent
    double cpu_power_w = 0.0;        // W, estimated
    double cpu_temp_c = 0.0;         // °C, estimated
    double ram_pct = 0.0;            // percent
    double ram_used_gb = 0.0;        // GB
    double ram_total_gb = 32.0;      // GB
    double gpu_pct = 0.0;            // percent
    double gpu_power_w = 0.0;        // W
    double gpu_temp_c = 0.0;         // °C
    double gpu_vram_used_mb = 0.0;   // MB
    double gpu_vram_total_mb = 16311.0;  // MB
    double fps = 144.0;              // frames per second, estimated
    double input_latency_ms = 3.8;   // ms, estimated
    double commit_pct = 0.0;         // paging file in use, percent
    std::string pcie_link = "Gen 4 @ x8";
};

// The record as one line of JSON text.
std::string telemetry_json(const TelemetryRecord& record);

// The record behind its lock. The JSON text is made when the record is replaced, so a reader
// copies one finished text under the lock and never sees half of two updates.
class SharedTelemetry {
public:
    SharedTelemetry();

    void replace(const TelemetryRecord& record);
    TelemetryRecord record() const;
    std::string json() const;

private:
    mutable std::mutex lock_;
    TelemetryRecord record_;
    std::string json_;
};

// The one record of the process, initial values until the first update.
extern SharedTelemetry SHARED_TELEMETRY;

}  // namespace velmora
