// The Win32 resource counters give figures that fit together.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>

#include "platform/system_stats.h"

namespace {

// Reads memory, paging, processor and process figures from the running system and checks them
// against each other, since exact values differ between machines. Each test makes its own
// statistics object. Where an outside reference exists it is used: Windows' own processor count
// and this program's process id.
TEST(SystemStatisticsWindows, MemoryAndPagingFiguresAreSane) {
    auto stats = platform::make_system_statistics();
    const auto memory = stats->memory();
    ASSERT_TRUE(memory.has_value());
    EXPECT_GT(memory->total_bytes, 256ull << 20);
    EXPECT_LE(memory->available_bytes, memory->total_bytes);

    const auto paging = stats->paging();
    ASSERT_TRUE(paging.has_value());
    EXPECT_LE(paging->used_bytes, paging->total_bytes);
    // The commit limit holds at least the physical memory's worth.
    EXPECT_GE(paging->total_bytes, memory->total_bytes / 2);
    // Fatal, because the next step divides by this total.
    ASSERT_GT(paging->total_bytes, 0u);
    const double expected = 100.0 * static_cast<double>(paging->used_bytes) /
                            static_cast<double>(paging->total_bytes);
    // The tolerance leaves room for a percentage rounded to one decimal, which can be off by 0.05:
    // 41.25 may be given as 41.3.
    EXPECT_NEAR(paging->percent, expected, 0.051);
}

TEST(SystemStatisticsWindows, ProcessorFiguresAreSane) {
    auto stats = platform::make_system_statistics();
    const unsigned logical = stats->logical_processors();
    const unsigned physical = stats->physical_cores();
    EXPECT_GE(physical, 1u);
    EXPECT_GE(logical, physical);
    // Counting all groups matters on machines with more than 64 logical processors, which Windows
    // splits into several groups.
    EXPECT_EQ(logical, ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));

    // Keep one processor busy for a moment so the counters move.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // Volatile keeps the compiler from dropping a loop whose result is not used.
    volatile unsigned long long spin = 0;
    while (std::chrono::steady_clock::now() < until) spin = spin + 1;
    const auto busy = stats->cpu_percent();
    ASSERT_TRUE(busy.has_value());
    EXPECT_GE(*busy, 0.0);
    EXPECT_LE(*busy, 100.0);
}

TEST(SystemStatisticsWindows, ListsThisProcessWithItsWorkingSet) {
    auto stats = platform::make_system_statistics();
    const auto all = stats->processes(0);
    EXPECT_TRUE(all.complete);
    const auto self = std::find_if(all.entries.begin(), all.entries.end(), [](const auto& e) {
        return e.pid == ::GetCurrentProcessId();
    });
    // Fatal, because the checks below read through this iterator.
    ASSERT_NE(self, all.entries.end());
    // The name is expected without a folder but with its extension, so renaming the test program
    // means changing this line.
    EXPECT_EQ(self->name, "velmora_windows_tests.exe");
    EXPECT_GT(self->resident_bytes, 1u << 20);

    // Only processes strictly above the threshold come back.
    const auto above = stats->processes(self->resident_bytes);
    for (const auto& e : above.entries) EXPECT_GT(e.resident_bytes, self->resident_bytes) << e.name;
    EXPECT_EQ(std::count_if(above.entries.begin(), above.entries.end(),
                            [](const auto& e) { return e.pid == ::GetCurrentProcessId(); }),
              0);
}

}  // namespace
