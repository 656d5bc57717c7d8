#pragma once
// Pure parsers over the text of /proc files, kept apart from the reads so they can be tested on
// fixture text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::procfs {

struct CpuTimes {
    std::uint64_t busy = 0;
    std::uint64_t total = 0;
};

// The aggregate "cpu " line of /proc/stat.
std::optional<CpuTimes> parse_cpu_times(std::string_view proc_stat);

// A "Key:   value kB" field of /proc/meminfo, in bytes.
std::optional<std::uint64_t> meminfo_bytes(std::string_view meminfo, std::string_view key);

// The resident page count, the second field of /proc/<pid>/statm.
std::optional<std::uint64_t> statm_resident_pages(std::string_view statm);

// The program name from a /proc/<pid>/exe link target: its last component, without the
// " (deleted)" the kernel appends once the file is gone.
std::string name_from_exe_target(std::string_view target);

// The program name from /proc/<pid>/cmdline: the last component of the first argument.
std::string name_from_cmdline(std::string_view cmdline);

}  // namespace platform::procfs
