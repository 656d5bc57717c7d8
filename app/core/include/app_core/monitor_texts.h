#pragma once
// What the Live Monitor tab and the header mini-monitor show for one snapshot: the processor
// estimates and every text, worked out without any widget so each can be checked exactly.

#include <string>

#include "common/records.h"

namespace velmora {

// Processor power and temperature guessed from utilisation; the window has no sensor for them.
struct CpuEstimate {
    double power_w = 0.0;  // W
    long temperature = 0;  // °C, whole degrees
};

CpuEstimate estimate_cpu(double cpu_pct, double gpu_util);

// GPU memory in use as a percentage of its size; 0 when the size is unknown (0).
double vram_percentage(const ActivitySnapshot& s);

// Everything one refresh writes, in the order it is written. Bars are fractions from 0 to 1.
struct MonitorTexts {
    std::string mini_row1;
    std::string mini_row2;

    std::string cpu_val;
    double cpu_bar = 0.0;

    std::string ram_val;
    double ram_bar = 0.0;
    std::string ram_sub;

    // False when the snapshot knows no GPU memory size: the GPU card then keeps what it showed.
    bool gpu_refresh = false;
    std::string gpu_val;
    double gpu_bar = 0.0;
    std::string gpu_sub;

    std::string page_val;
    double page_bar = 0.0;
    std::string page_sub;

    std::string pcie_val;
    std::string power_val;
    std::string pcie_sub;

    std::string process_table;
    std::string stream_line;  // ends with a line break
};

MonitorTexts build_monitor_texts(const ActivitySnapshot& s);

// The CPU card's sub-label for this machine.
std::string cpu_cores_text(unsigned physical_cores, unsigned logical_processors);

// The process table: a 46-character header, 46 hyphens, one line per process; no final break.
std::string process_table_text(const std::vector<TopProcess>& processes);

// One line of the telemetry stream, with the memory warning in front when memory runs out.
std::string stream_line_text(const ActivitySnapshot& s);

}  // namespace velmora
