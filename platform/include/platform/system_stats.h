#pragma once
// Resource counters of the machine: processor, memory, paging file and processes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct MemoryStatus {
    std::uint64_t total_bytes = 0;
    std::uint64_t available_bytes = 0;
};

struct PagingStatus {
    std::uint64_t total_bytes = 0;
    std::uint64_t used_bytes = 0;
    double percent = 0.0;  // 0..100, one decimal
};

struct ProcessEntry {
    std::uint32_t pid = 0;
    std::string name;  // the executable's file name
    std::uint64_t resident_bytes = 0;
};

struct ProcessList {
    std::vector<ProcessEntry> entries;  // in the order the system enumerated them
    bool complete = true;               // false when the enumeration itself broke off
};

class SystemStatistics {
public:
    virtual ~SystemStatistics() = default;

    // Busy percentage over all logical processors since the previous call (or since construction
    // for the first call). Never blocks; nullopt when the counters cannot be read.
    virtual std::optional<double> cpu_percent() = 0;
    virtual std::optional<MemoryStatus> memory() = 0;
    virtual std::optional<PagingStatus> paging() = 0;
    virtual unsigned logical_processors() = 0;
    virtual unsigned physical_cores() = 0;
    // Processes whose resident memory is strictly above min_resident_bytes; names are only looked
    // up for those, which keeps a full sweep cheap. Processes that vanish or refuse access are
    // skipped.
    virtual ProcessList processes(std::uint64_t min_resident_bytes = 0) = 0;
};

// The implementation for the operating system this was built for.
std::unique_ptr<SystemStatistics> make_system_statistics();

}  // namespace platform
