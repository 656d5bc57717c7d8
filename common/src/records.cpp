/*
 * Turns each record into a JSON object that keeps its keys in the order they are first assigned,
 * so moving a line here changes the written output. Numbers are passed on as the record holds
 * them, without rounding, and a snapshot converts its processes through the TopProcess overload.
 */
#include "common/records.h"

namespace velmora {

nlohmann::ordered_json to_json(const TopProcess& p) {
    nlohmann::ordered_json j;
    j["pid"] = p.pid;
    j["name"] = p.name;
    j["mem_mb"] = p.mem_mb;
    j["cpu"] = p.cpu;
    return j;
}

nlohmann::ordered_json to_json(const ActivitySnapshot& s) {
    nlohmann::ordered_json j;
    j["time"] = s.time;
    j["cpu_pct"] = s.cpu_pct;
    j["ram_used_gb"] = s.ram_used_gb;
    j["ram_total_gb"] = s.ram_total_gb;
    j["ram_pct"] = s.ram_pct;
    j["swap_used_gb"] = s.swap_used_gb;
    j["swap_total_gb"] = s.swap_total_gb;
    j["swap_pct"] = s.swap_pct;
    j["gpu_util"] = s.gpu_util;
    j["gpu_vram_used"] = s.gpu_vram_used;
    j["gpu_vram_total"] = s.gpu_vram_total;
    j["gpu_temp"] = s.gpu_temp;
    j["pcie_link"] = s.pcie_link;
    j["power_w"] = s.power_w;
    j["clk_core"] = s.clk_core;
    j["clk_mem"] = s.clk_mem;
    // Creating the array first makes a snapshot without processes write an empty list; the loop
    // alone would leave the key out.
    j["top_procs"] = nlohmann::ordered_json::array();
    for (const auto& p : s.top_procs) j["top_procs"].push_back(to_json(p));
    return j;
}

nlohmann::ordered_json to_json(const DriveInfo& d) {
    nlohmann::ordered_json j;
    j["device_id"] = d.device_id;
    // A default-constructed value is JSON null, so the key is present even when the name is
    // missing.
    j["name"] = d.name ? nlohmann::ordered_json(*d.name) : nlohmann::ordered_json();
    j["path"] = d.path;
    j["type"] = d.type;
    j["health"] = d.health ? nlohmann::ordered_json(*d.health) : nlohmann::ordered_json();
    j["health_score"] = d.health_score;
    j["size_gb"] = d.size_gb;
    j["free_gb"] = d.free_gb;
    j["label"] = d.label;
    return j;
}

}  // namespace velmora
