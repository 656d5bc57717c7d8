/*
 * Checks how system readings become snapshots and how those are kept. SystemSampler combines the
 * system statistics with one comma-separated line from a GPU tool, which the tests replace with
 * scripts or with a program that does not exist. expect_gpu then compares the GPU fields with the
 * expected figures, and kDefaults stands for what remains when the tool gives nothing usable.
 * Number parsing, process selection and the ring of recent snapshots are called directly with
 * hand-made values.
 */
#include "app_core/system_sampler.h"

#include <gtest/gtest.h>

#include "app_core/activity_ring.h"
#include "app_core/gpu_query.h"
#include "support/fake_tools.h"

namespace velmora {
namespace {

// The tool prints nine pieces but there are eight fields, because the PCIe generation and width
// are joined into one link text: 3 and 16 become "Gen 3 @ x16".
struct GpuFigures {
    double util, used, total, temp;
    const char* link;
    double power;
    const char* core;
    const char* mem;
};

// The checks are EXPECT and not ASSERT, so one run reports every differing field, and where names
// the script that caused it.
void expect_gpu(const ActivitySnapshot& s, const GpuFigures& g, const std::string& where) {
    EXPECT_EQ(s.gpu_util, g.util) << where;
    EXPECT_EQ(s.gpu_vram_used, g.used) << where;
    EXPECT_EQ(s.gpu_vram_total, g.total) << where;
    EXPECT_EQ(s.gpu_temp, g.temp) << where;
    EXPECT_EQ(s.pcie_link, g.link) << where;
    EXPECT_EQ(s.power_w, g.power) << where;
    EXPECT_EQ(s.clk_core, g.core) << where;
    EXPECT_EQ(s.clk_mem, g.mem) << where;
}

const GpuFigures kDefaults{0.0, 0.0, 16311.0, 0.0, "Gen 4 @ x8", 0.0, "0 MHz", "0 MHz"};

// The real sampler against the real system statistics, with nvidia-smi a script on PATH.
TEST(SamplerGpu, ReadsTheToolThroughTheShell) {
    // Blanks around the pieces are ignored. A line with too few pieces changes nothing, even if
    // those present are numbers, and a non-zero exit status discards a line that is otherwise
    // complete.
    const struct {
        const char* script;
        GpuFigures expected;
    } cases[] = {
        {"printf ' 45, 512, 16311, 61, 4, 8, 120.50, 210, 405 \\n'",
         {45.0, 512.0, 16311.0, 61.0, "Gen 4 @ x8", 120.5, "210 MHz", "405 MHz"}},
        // Power not a number: what came before it stays, the clocks keep their defaults.
        {"echo '30, 1024, 8192, 55, 3, 16, [N/A], 1800, 7000'",
         {30.0, 1024.0, 8192.0, 55.0, "Gen 3 @ x16", 0.0, "0 MHz", "0 MHz"}},
        {"echo '30, 1024, 8192, 55, 3, 16, 99, 1800'", kDefaults},  // 8 pieces
        {"echo ''", kDefaults},
        {"echo 'busy, 1, 2, 3, 4, 5, 6, 7, 8'", kDefaults},
        {"echo '45, 512, 16311, 61, 4, 8, 120.5, 210, 405'; exit 9", kDefaults},
        {"sleep 5", kDefaults},  // beyond the 1 s time-out
        // Two GPUs: the first one's line.
        {"printf '10, 1, 2, 3, 4, 8, 5, 6, 7\\n90, 9, 9, 9, 9, 9, 9, 9, 9\\n'",
         {10.0, 1.0, 2.0, 3.0, "Gen 4 @ x8", 5.0, "6 MHz", "7 MHz"}},
    };
    auto stats = platform::make_system_statistics();
    SystemSampler sampler(*stats, platform::system_command_runner());
    for (const auto& c : cases) {
        // The scripts are set up anew for each case while the sampler stays the same, so a figure
        // left over from the previous case would show up here.
        testing::FakeToolsOnPath tools;
        tools.add("nvidia-smi", c.script);
        const auto snapshot = sampler.take_snapshot();
        ASSERT_TRUE(snapshot);
        expect_gpu(*snapshot, c.expected, c.script);
    }
}

TEST(SamplerGpu, NoToolLeavesEveryDefault) {
    auto stats = platform::make_system_statistics();
    // The runner ignores the command it is handed and starts a program that cannot be found, so
    // the sampler meets a genuine failure result from run_command.
    SystemSampler sampler(*stats, [](const std::string&, double) {
        return platform::run_command("velmora-no-such-program-xyz", 1.0);
    });
    const auto s = sampler.take_snapshot();
    ASSERT_TRUE(s);
    expect_gpu(*s, kDefaults, "missing");
    EXPECT_EQ(s->time.size(), 19u);
    EXPECT_GT(s->ram_total_gb, 0.0);
    EXPECT_GE(s->ram_pct, 0.0);
}

TEST(DecimalPieces, WholePieceMustBeANumber) {
    double v = 0;
    EXPECT_TRUE(parse_decimal("120.50", v));
    EXPECT_EQ(v, 120.5);
    // "12 W", "1,5" and "0x10" begin with digits, so a parser that stopped at the first odd
    // character would wrongly accept them.
    for (const char* bad : {"", "12 W", "N/A", "1,5", "0x10"}) EXPECT_FALSE(parse_decimal(bad, v)) << bad;
}

platform::ProcessEntry proc(std::uint32_t pid, const char* name, std::uint64_t bytes) {
    return {pid, name, bytes};
}

// The limit is strict: 60 MB exactly is left out and one byte more is let in. Four entries
// qualify, but the default count returns three.
TEST(TopProcesses, AboveSixtyMegabytesLargestFirstStable) {
    constexpr std::uint64_t MB = 1048576;
    platform::ProcessList list;
    list.entries = {proc(1, "exactly60", 60 * MB),     proc(2, "justover", 60 * MB + 1),
                    proc(3, "big", 900 * MB),          proc(4, "twinA", 200 * MB),
                    proc(5, "twinB", 200 * MB),        proc(6, "small", 10 * MB)};
    auto top = select_top_processes(list);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].name, "big");
    EXPECT_EQ(top[1].name, "twinA");
    EXPECT_EQ(top[2].name, "twinB");
    EXPECT_EQ(top[0].mem_mb, 900.0);
    EXPECT_EQ(top[0].cpu, 0.0);

    auto all = select_top_processes(list, 10);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3].name, "justover");

    list.complete = false;  // broken-off enumeration: as gathered
    all = select_top_processes(list, 10);
    // "exactly60" stands before "justover" in the list and is still missing, so an incomplete list
    // is filtered but not sorted.
    EXPECT_EQ(all[0].name, "justover");

    EXPECT_TRUE(select_top_processes(platform::ProcessList{{proc(1, "tiny", MB)}, true}).empty());
}

// The 401st append pushes out the first snapshot, leaving 2 to 401. Both all() and last() run from
// oldest to newest, so last(10) starts at 392.
TEST(ActivityRing, KeepsTheNewestFourHundred) {
    ActivityRing ring;
    for (int i = 1; i <= 401; ++i) {
        ActivitySnapshot s;
        s.cpu_pct = i;
        ring.append(s);
    }
    const auto all = ring.all();
    ASSERT_EQ(all.size(), 400u);
    EXPECT_EQ(all.front().cpu_pct, 2.0);
    EXPECT_EQ(all.back().cpu_pct, 401.0);
    const auto last = ring.last(10);
    ASSERT_EQ(last.size(), 10u);
    EXPECT_EQ(last.front().cpu_pct, 392.0);
    EXPECT_EQ(ActivityRing().last(10).size(), 0u);
}

}  // namespace
}  // namespace velmora
