#pragma once
// The records the subsystems hand each other: snapshots of the machine, drives and the hardware
// profile.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// One process among the largest by resident memory.
struct TopProcess {
    std::uint32_t pid = 0;
    std::string name;
    double mem_mb = 0.0;  // MB, not rounded
    double cpu = 0.0;     // always 0.0
};

// One second of the machine, as the sampler measured it. Field order is the written order.
struct ActivitySnapshot {
    std::string time;  // local "%Y-%m-%d %H:%M:%S" at the start of the tick
    double cpu_pct = 0.0;
    double ram_used_gb = 0.0;
    double ram_total_gb = 0.0;
    double ram_pct = 0.0;
    double swap_used_gb = 0.0;
    double swap_total_gb = 0.0;
    double swap_pct = 0.0;
    double gpu_util = 0.0;           // %
    double gpu_vram_used = 0.0;      // MB
    double gpu_vram_total = 16311.0; // MB
    double gpu_temp = 0.0;           // °C
    std::string pcie_link = "Gen 4 @ x8";
    double power_w = 0.0;            // W
    std::string clk_core = "0 MHz";
    std::string clk_mem = "0 MHz";
    std::vector<TopProcess> top_procs;  // at most three, largest first
};

// One physical disk with a place to write to. Field order is the written order. `name` and
// `health` are missing (written as null, shown as "None") when the system reported them as null.
struct DriveInfo {
    std::string device_id;
    std::optional<std::string> name;
    std::string path;
    std::string type;
    std::optional<std::string> health;
    int health_score = 0;
    std::int64_t size_gb = 0;  // GB
    std::int64_t free_gb = 0;  // GB
    std::string label;
};

// Sections in fixed order, each an ordered map of display keys.
using HardwareProfile = nlohmann::ordered_json;

nlohmann::ordered_json to_json(const TopProcess& p);
nlohmann::ordered_json to_json(const ActivitySnapshot& s);
nlohmann::ordered_json to_json(const DriveInfo& d);

}  // namespace velmora
