#pragma once
// A snapshot of a busy gaming second, the starting point the Live Monitor and logging tests
// adjust for their cases.

#include <string>

#include "common/records.h"

namespace velmora::testing {

inline ActivitySnapshot sample_snapshot(std::string time = "2026-03-01 14:05:09") {
    ActivitySnapshot s;
    s.time = std::move(time);
    s.cpu_pct = 12.5;
    s.ram_used_gb = 10.25;
    s.ram_total_gb = 31.7;
    s.ram_pct = 32.3;
    s.swap_used_gb = 1.5;
    s.swap_total_gb = 4.0;
    s.swap_pct = 37.5;
    s.gpu_util = 45.0;
    s.gpu_vram_used = 512.0;
    s.gpu_vram_total = 8192.0;
    s.gpu_temp = 61.0;
    s.pcie_link = "Gen 3 @ x16";
    s.power_w = 120.5;
    s.clk_core = "210 MHz";
    s.clk_mem = "405 MHz";
    return s;
}

}  // namespace velmora::testing
