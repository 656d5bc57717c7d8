/*
 * Turns one activity snapshot into the finished strings and bar fractions of the monitor display.
 * build_monitor_texts first derives the VRAM share and the CPU estimate, then formats the fields,
 * and calls the table and stream-line helpers last. CPU power and temperature are computed from
 * load, not measured. The functions keep no state between calls.
 */
#include "app_core/monitor_texts.h"

#include <fmt/format.h>
#include <cmath>

#include "common/text_format.h"

namespace velmora {

namespace {

constexpr const char* kMemoryWarning = "⚠️ [CRITICAL MEMORY EXHAUSTION RISK] ";
constexpr std::size_t kProcessNameWidth = 24;  // code points shown of a process name

Num num(double v) { return Num{v}; }

}  // namespace

// With the CPU at 50% and the GPU at 40% this gives 28 + 42.5 = 70.5 W and 58 + 20 + 10 = 88 °C;
// with the GPU at 10% it gives 56.5 W and 62 °C.
CpuEstimate estimate_cpu(double cpu_pct, double gpu_util) {
    // A busy GPU means a game is running, which keeps the processor warmer and hungrier.
    const bool gaming = gpu_util > 15.0;
    const double base_power = gaming ? 28.0 : 14.0;
    const double base_temperature = gaming ? 58 : 42;
    CpuEstimate e;
    e.power_w = base_power + cpu_pct / 100 * 85.0;
    double temperature = base_temperature + cpu_pct / 100 * 40.0;
    // A second, higher threshold: a GPU between 15% and 30% raises only the base values.
    if (gpu_util > 30) temperature += 10;
    // Cuts the fraction instead of rounding, so 55.2 and 55.9 both become 55.
    e.temperature = static_cast<long>(std::trunc(temperature));
    return e;
}

// A total of zero yields 0 instead of a division by zero.
double vram_percentage(const ActivitySnapshot& s) {
    return s.gpu_vram_total > 0 ? s.gpu_vram_used / s.gpu_vram_total * 100 : 0.0;
}

std::string cpu_cores_text(unsigned physical_cores, unsigned logical_processors) {
    return fmt::format("{} Cores / {} Threads", physical_cores, logical_processors);
}

std::string process_table_text(const std::vector<TopProcess>& processes) {
    std::string table = fmt::format("{:<7} {:<25} {:<12}\n", "PID", "PROCESS", "RAM (MB)");
    // 46 is the header's width: columns of 7, 25 and 12 plus two blanks. Change them together.
    table += std::string(46, '-');
    for (const auto& p : processes) {
        // Cutting at 24 leaves a blank in the 25-wide column, so a long name does not push the RAM
        // figures aside.
        const std::string short_name = cut_code_points(p.name, kProcessNameWidth);
        // The newline leads each row, so the table ends without one. Nine places plus " MB" fill
        // the 12 of the RAM column.
        table += fmt::format("\n{:<7} {:<25} {:>9.0f} MB", p.pid, Text{short_name}, num(p.mem_mb));
    }
    return table;
}

std::string stream_line_text(const ActivitySnapshot& s) {
    std::string line = fmt::format(
        "[{}] CPU: {:>4.1f}% | RAM: {:>3.0f}% | GPU: {:>3.0f}% ({:.0f}W) | PCIe: {}\n", s.time,
        num(s.cpu_pct), num(s.ram_pct), num(s.gpu_util), num(s.power_w), s.pcie_link);
    // Either figure above 90 is enough, exactly 90 is not. The warning goes before the time stamp.
    if (s.ram_pct > 90 || s.swap_pct > 90) line.insert(0, kMemoryWarning);
    return line;
}

MonitorTexts build_monitor_texts(const ActivitySnapshot& s) {
    MonitorTexts t;
    const double vram_pct = vram_percentage(s);
    const CpuEstimate cpu = estimate_cpu(s.cpu_pct, s.gpu_util);

    t.mini_row1 =
        fmt::format("CPU Usage: {:.1f}% | CPU Power: {:.1f}W | CPU Temp: {}°C | Sys RAM: {:.0f}%",
                    num(s.cpu_pct), num(cpu.power_w), cpu.temperature, num(s.ram_pct));
    t.mini_row2 = fmt::format(
        "GPU Usage: {:.1f}% | GPU Power: {:.1f}W | GPU Temp: {:.0f}°C | GPU VRAM: {:.0f}%",
        num(s.gpu_util), num(s.power_w), num(s.gpu_temp), num(vram_pct));

    t.cpu_val = fmt::format("{:.1f}%", num(s.cpu_pct));
    // The bars take fractions, so 45% becomes 0.45; nothing is clamped here.
    t.cpu_bar = s.cpu_pct / 100;

    t.ram_val = fmt::format("{:.1f} / {:.1f} GB ({:.0f}%)", num(s.ram_used_gb), num(s.ram_total_gb),
                            num(s.ram_pct));
    t.ram_bar = s.ram_pct / 100;
    t.ram_sub = fmt::format("{:.0f} GB Installed", num(s.ram_total_gb));

    // Without a VRAM total the three GPU card fields are left unset, and the flag tells the reader
    // so. The second mini row and the board power are filled in either way.
    t.gpu_refresh = s.gpu_vram_total > 0;
    if (t.gpu_refresh) {
        t.gpu_val = fmt::format("{:.0f}% | {:.0f} MB", num(s.gpu_util), num(s.gpu_vram_used));
        t.gpu_bar = s.gpu_util / 100;
        t.gpu_sub = fmt::format("Temp: {:.0f}°C | VRAM: {:.1f}/{:.0f}GB", num(s.gpu_temp),
                                num(s.gpu_vram_used / 1024), num(s.gpu_vram_total / 1024));
    }

    t.page_val = fmt::format("{:.1f} / {:.1f} GB ({:.0f}%)", num(s.swap_used_gb),
                             num(s.swap_total_gb), num(s.swap_pct));
    t.page_bar = s.swap_pct / 100;
    t.page_sub = fmt::format("Commit Limit: {:.1f} GB", num(s.swap_total_gb));

    t.pcie_val = s.pcie_link;
    t.power_val = fmt::format("Board: {:.1f} W", num(s.power_w));
    t.pcie_sub = fmt::format("Clock: {} / {}", s.clk_core, s.clk_mem);

    t.process_table = process_table_text(s.top_procs);
    t.stream_line = stream_line_text(s);
    return t;
}

}  // namespace velmora
