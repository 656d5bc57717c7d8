/*
 * Holds the latest telemetry record together with its JSON text, so that readers on other threads
 * get a ready answer. replace swaps in both under one lock, and the getters return copies made
 * under the same lock.
 */
#include "telemetry_server/shared_telemetry.h"

#include <nlohmann/json.hpp>

#include "common/json_text.h"

namespace velmora {

std::string telemetry_json(const TelemetryRecord& r) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["timestamp"] = r.timestamp;
    j["cpu_pct"] = r.cpu_pct;
    j["cpu_power_w"] = r.cpu_power_w;
    j["cpu_temp_c"] = r.cpu_temp_c;
    j["ram_pct"] = r.ram_pct;
    j["ram_used_gb"] = r.ram_used_gb;
    j["ram_total_gb"] = r.ram_total_gb;
    j["gpu_pct"] = r.gpu_pct;
    j["gpu_power_w"] = r.gpu_power_w;
    j["gpu_temp_c"] = r.gpu_temp_c;
    j["gpu_vram_used_mb"] = r.gpu_vram_used_mb;
    j["gpu_vram_total_mb"] = r.gpu_vram_total_mb;
    j["fps"] = r.fps;
    j["input_latency_ms"] = r.input_latency_ms;
    j["commit_pct"] = r.commit_pct;
    j["pcie_link"] = r.pcie_link;
    return json_text(j);
}

// Needs record_ initialised before json_; readers then get valid JSON even before the first
// replace.
SharedTelemetry::SharedTelemetry() : json_(telemetry_json(record_)) {}

void SharedTelemetry::replace(const TelemetryRecord& record) {
    // Formatting happens outside the lock to keep it short. After the swap, text holds the old
    // string, which is freed once the guard has been released.
    std::string text = telemetry_json(record);
    std::lock_guard<std::mutex> guard(lock_);
    record_ = record;
    json_.swap(text);
}

TelemetryRecord SharedTelemetry::record() const {
    std::lock_guard<std::mutex> guard(lock_);
    return record_;
}

std::string SharedTelemetry::json() const {
    std::lock_guard<std::mutex> guard(lock_);
    return json_;
}

SharedTelemetry SHARED_TELEMETRY;

}  // namespace velmora
