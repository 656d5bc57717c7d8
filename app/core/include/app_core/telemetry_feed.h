#pragma once
// The eleven figures of a snapshot that go to the phone server.

#include "common/records.h"
#include "telemetry_server/local_telemetry_server.h"

namespace velmora {

inline TelemetryInputs telemetry_inputs_from(const ActivitySnapshot& s) {
    TelemetryInputs t;
    t.cpu_pct = s.cpu_pct;
    t.ram_pct = s.ram_pct;
    t.ram_used_gb = s.ram_used_gb;
    t.ram_total_gb = s.ram_total_gb;
    t.gpu_pct = s.gpu_util;
    t.gpu_power_w = s.power_w;
    t.gpu_temp_c = s.gpu_temp;
    t.gpu_vram_used_mb = s.gpu_vram_used;
    t.gpu_vram_total_mb = s.gpu_vram_total;
    t.commit_pct = s.swap_pct;
    t.pcie_link = s.pcie_link;
    return t;
}

}  // namespace velmora
