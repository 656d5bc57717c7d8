/*
 * Checks the system figures at two levels. The procfs parsers get fixed text with known answers,
 * so their arithmetic and name rules can be tested exactly. The live statistics object can only be
 * held to ranges and relations, such as used not above total, and to finding the test's own
 * process in the list.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/system_stats.h"
#include "procfs_parsers.h"

namespace platform {
namespace {

TEST(ProcfsParsers, ReadTheFieldsTheCountersNeed) {
    const auto t = procfs::parse_cpu_times("cpu  100 5 50 800 20 3 2 0 7 0\ncpu0 1 2 3 4\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->total, 980u);
    // Busy is 100 + 5 + 50 + 3 + 2 + 0 = 160. Idle 800 and I/O wait 20 bring the total to 980; the
    // guest figure 7 is left out of both because Linux already counts it in user time.
    EXPECT_EQ(t->busy, 160u);
    EXPECT_FALSE(procfs::parse_cpu_times("intr 1 2 3"));

    const char* meminfo = "MemTotal:       16384 kB\nMemFree: 1 kB\nMemAvailable:    8192 kB\n";
    EXPECT_EQ(procfs::meminfo_bytes(meminfo, "MemTotal"), 16384u * 1024u);
    EXPECT_EQ(procfs::meminfo_bytes(meminfo, "MemAvailable"), 8192u * 1024u);
    // The whole field name has to match; a mere prefix of MemTotal finds nothing.
    EXPECT_FALSE(procfs::meminfo_bytes(meminfo, "Mem"));
    EXPECT_FALSE(procfs::meminfo_bytes(meminfo, "SwapTotal"));

    EXPECT_EQ(procfs::statm_resident_pages("12345 678 90 1 0 2 0\n"), 678u);
    EXPECT_FALSE(procfs::statm_resident_pages(""));
}

TEST(ProcfsParsers, ProcessNamesAreWholeExecutableNames) {
    EXPECT_EQ(procfs::name_from_exe_target("/usr/lib/firefox/firefox-bin"), "firefox-bin");
    // Linux appends " (deleted)" to the link target once the executable is unlinked, so it must be
    // cut off.
    EXPECT_EQ(procfs::name_from_exe_target("/opt/game/VeryLongGameClientName.x86_64 (deleted)"),
              "VeryLongGameClientName.x86_64");
    // The explicit length 24 keeps the NUL separators in the string; built from a plain literal it
    // would end after python3.
    EXPECT_EQ(procfs::name_from_cmdline(std::string("/usr/bin/python3\0-m\0http", 24)), "python3");
    // A process may overwrite its arguments with a title that holds spaces, so the name also ends
    // at the first space.
    EXPECT_EQ(procfs::name_from_cmdline("/usr/sbin/sshd -D [listener]"), "sshd");
}

TEST(SystemStatistics, FiguresOfThisMachineAreSane) {
    auto stats = make_system_statistics();
    const auto cpu = stats->cpu_percent();
    ASSERT_TRUE(cpu);
    EXPECT_GE(*cpu, 0.0);
    EXPECT_LE(*cpu, 100.0);

    const auto memory = stats->memory();
    ASSERT_TRUE(memory);
    EXPECT_GT(memory->total_bytes, 256u * 1048576u);
    EXPECT_LE(memory->available_bytes, memory->total_bytes);

    const auto paging = stats->paging();
    ASSERT_TRUE(paging);
    EXPECT_LE(paging->used_bytes, paging->total_bytes);
    EXPECT_GE(paging->percent, 0.0);
    EXPECT_LE(paging->percent, 100.0);

    EXPECT_GE(stats->logical_processors(), 1u);
    EXPECT_GE(stats->physical_cores(), 1u);
    EXPECT_LE(stats->physical_cores(), stats->logical_processors());
}

TEST(SystemStatistics, ProcessListFindsThisProcessByItsFullName) {
    auto stats = make_system_statistics();
    for (int sweep = 0; sweep < 2; ++sweep) {  // the second sweep reads through kept files
        // A threshold of 0 filters nothing out by size, so this process has to be listed in both
        // sweeps.
        const auto list = stats->processes(0);
        EXPECT_TRUE(list.complete);
        bool found = false;
        for (const auto& p : list.entries) {
            if (p.pid == static_cast<std::uint32_t>(::getpid())) {
                found = true;
                EXPECT_EQ(p.name, "platform_tests");  // longer than the kernel's 15 characters
                EXPECT_GT(p.resident_bytes, 0u);
            }
        }
        EXPECT_TRUE(found);
    }
    // A threshold above everything lists nothing.
    EXPECT_TRUE(stats->processes(~0ull >> 1).entries.empty());
}

}  // namespace
}  // namespace platform
