// The Live Monitor's estimates and texts for hand-made snapshots.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app_core/monitor_texts.h"
#include "sample_snapshot.h"

namespace velmora {
namespace {

// Inside namespace velmora the name testing finds velmora::testing, where the sample lives, and
// not GoogleTest's own ::testing.
ActivitySnapshot sample() { return testing::sample_snapshot(); }

// Each case is checked twice, once on the estimate itself and once on the printed row, so the two
// cannot drift apart unnoticed.
TEST(CpuEstimate, FollowsTheTableAndItsBoundaries) {
    struct Case {
        double cpu, gpu;
        const char* power;  // as the mini-monitor prints it
        long temperature;
    };
    // The paired rows pin where the steps lie. At 37.5% CPU, a GPU load of 15.0 gives 45.9 W and
    // 57°C, while 15.1 gives 59.9 W and 73°C, so 15 itself is still below that step. At 50% CPU,
    // going from 30 to 31 lifts only the temperature, from 78 to 88.
    const Case cases[] = {
        {0.0, 0.0, "14.0", 42},      {50.0, 20.0, "70.5", 78}, {50.0, 31.0, "70.5", 88},
        {100.0, 31.0, "113.0", 108}, {0.0, 15.0, "14.0", 42},  {50.0, 30.0, "70.5", 78},
        {37.5, 15.0, "45.9", 57},    {37.5, 15.1, "59.9", 73},
    };
    for (const Case& c : cases) {
        const CpuEstimate e = estimate_cpu(c.cpu, c.gpu);
        EXPECT_EQ(e.temperature, c.temperature) << c.cpu << " / " << c.gpu;
        ActivitySnapshot s;
        s.cpu_pct = c.cpu;
        s.gpu_util = c.gpu;
        s.ram_pct = 40.0;
        EXPECT_EQ(build_monitor_texts(s).mini_row1,
                  fmt::format("CPU Usage: {:.1f}% | CPU Power: {}W | CPU Temp: {}°C | Sys RAM: 40%",
                              c.cpu, c.power, c.temperature));
    }
}

TEST(MonitorTexts, CardsAndMiniMonitor) {
    const MonitorTexts t = build_monitor_texts(sample());
    // The VRAM share comes from the two megabyte figures: 512 / 8192 is 6.25%, shown as 6%.
    EXPECT_EQ(t.mini_row2, "GPU Usage: 45.0% | GPU Power: 120.5W | GPU Temp: 61°C | GPU VRAM: 6%");
    EXPECT_EQ(t.cpu_val, "12.5%");
    EXPECT_DOUBLE_EQ(t.cpu_bar, 0.125);
    // 10.25 is exact in binary, so cutting it to one decimal is a true tie, which goes to the even
    // digit: 10.2 and not 10.3.
    EXPECT_EQ(t.ram_val, "10.2 / 31.7 GB (32%)");
    EXPECT_EQ(t.ram_sub, "32 GB Installed");
    EXPECT_TRUE(t.gpu_refresh);
    EXPECT_EQ(t.gpu_val, "45% | 512 MB");
    EXPECT_DOUBLE_EQ(t.gpu_bar, 0.45);
    EXPECT_EQ(t.gpu_sub, "Temp: 61°C | VRAM: 0.5/8GB");
    // 37.5 is a tie as well and becomes the even 38, while the bar below keeps the unrounded
    // fraction 0.375.
    EXPECT_EQ(t.page_val, "1.5 / 4.0 GB (38%)");
    EXPECT_EQ(t.page_sub, "Commit Limit: 4.0 GB");
    EXPECT_DOUBLE_EQ(t.page_bar, 0.375);
    EXPECT_EQ(t.pcie_val, "Gen 3 @ x16");
    EXPECT_EQ(t.power_val, "Board: 120.5 W");
    EXPECT_EQ(t.pcie_sub, "Clock: 210 MHz / 405 MHz");
}

TEST(MonitorTexts, SamplerGpuDefaultsAndUnknownGpuMemory) {
    const MonitorTexts defaults = build_monitor_texts(ActivitySnapshot{});
    EXPECT_EQ(defaults.gpu_val, "0% | 0 MB");
    EXPECT_EQ(defaults.gpu_sub, "Temp: 0°C | VRAM: 0.0/16GB");  // 16311 MB
    EXPECT_EQ(defaults.pcie_val, "Gen 4 @ x8");
    EXPECT_EQ(defaults.power_val, "Board: 0.0 W");
    EXPECT_EQ(defaults.pcie_sub, "Clock: 0 MHz / 0 MHz");

    ActivitySnapshot s = sample();
    // A total of zero must not be divided by: the share becomes 0 and gpu_refresh turns false, yet
    // the mini-monitor row still shows load, power and temperature.
    s.gpu_vram_total = 0.0;
    const MonitorTexts t = build_monitor_texts(s);
    EXPECT_FALSE(t.gpu_refresh);
    EXPECT_DOUBLE_EQ(vram_percentage(s), 0.0);
    EXPECT_EQ(t.mini_row2, "GPU Usage: 45.0% | GPU Power: 120.5W | GPU Temp: 61°C | GPU VRAM: 0%");
}

TEST(MonitorTexts, StreamLineWarnsAboveNinetyPercent) {
    ActivitySnapshot s = sample();
    // RAM is padded to three characters without decimals, so 90.0 and 90.1 print alike and one
    // plain line serves all three checks. The power of 120.5 W is a tie that goes to the even 120.
    const std::string plain =
        "[2026-03-01 14:05:09] CPU: 12.5% | RAM:  90% | GPU:  45% (120W) | PCIe: Gen 3 @ x16\n";
    const std::string warning = "⚠️ [CRITICAL MEMORY EXHAUSTION RISK] ";

    s.ram_pct = 90.0;
    s.swap_pct = 50.0;
    EXPECT_EQ(stream_line_text(s), plain);
    s.ram_pct = 90.1;
    EXPECT_EQ(stream_line_text(s), warning + plain);
    // RAM returns to exactly 90, which does not warn, so the prefix can come only from the swap
    // figure.
    s.ram_pct = 90.0;
    s.swap_pct = 90.1;
    EXPECT_EQ(stream_line_text(s), warning + plain);

    // Figures wider than their fields grow rather than being cut.
    s.cpu_pct = 100.0;
    s.ram_pct = 100.0;
    s.swap_pct = 10.0;
    s.gpu_util = 100.0;
    s.power_w = 3.4;
    EXPECT_EQ(
        stream_line_text(s),
        warning +
            "[2026-03-01 14:05:09] CPU: 100.0% | RAM: 100% | GPU: 100% (3W) | PCIe: Gen 3 @ x16\n");
    s.cpu_pct = 3.0;
    s.ram_pct = 5.0;
    s.gpu_util = 0.0;
    EXPECT_EQ(
        stream_line_text(s),
        "[2026-03-01 14:05:09] CPU:  3.0% | RAM:   5% | GPU:   0% (3W) | PCIe: Gen 3 @ x16\n");
}

// Names are cut to 24 code points; counting bytes would shorten the accented name further or split
// a letter. The last row has no line break after it, and an empty list still gives the heading and
// the rule.
TEST(MonitorTexts, ProcessTableWidthsAndNameCut) {
    const std::vector<TopProcess> procs = {
        {4242, "VeryLongGameExecutableName.exe", 10240.4, 0.0},  // 30 code points
        {17, "Résumé-Überprüfer-ÄÖÜ-äöü-ß.exe", 99.5, 0.0},      // cut by code points
        {1234567, "steam.exe", 61.0, 0.0},
    };
    const std::string table = process_table_text(procs);
    const std::string expected =
        "PID     PROCESS                   RAM (MB)    \n"
        "----------------------------------------------\n"
        "4242    VeryLongGameExecutableNa      10240 MB\n"
        "17      Résumé-Überprüfer-ÄÖÜ-äö        100 MB\n"
        "1234567 steam.exe                        61 MB";
    EXPECT_EQ(table, expected);

    EXPECT_EQ(process_table_text({}),
              "PID     PROCESS                   RAM (MB)    \n"
              "----------------------------------------------");
}

TEST(MonitorTexts, CpuCoresText) { EXPECT_EQ(cpu_cores_text(6, 12), "6 Cores / 12 Threads"); }

}  // namespace
}  // namespace velmora
