#pragma once
// One measurement of the machine: processor, memory, paging file, GPU and the largest processes.

#include <optional>
#include <vector>

#include "common/records.h"
#include "platform/command.h"
#include "platform/system_stats.h"

namespace velmora {

inline constexpr std::uint64_t kTopProcessThreshold = 60ull * 1048576ull;  // bytes: above 60 MB

// Processes above 60 MB, largest resident memory first; equal sizes keep their enumeration order;
// an enumeration that broke off is used as gathered, unsorted. At most `limit` entries.
std::vector<TopProcess> select_top_processes(const platform::ProcessList& list,
                                             std::size_t limit = 3);

class SystemSampler {
public:
    SystemSampler(platform::SystemStatistics& stats, platform::CommandRunner run);

    // A snapshot of now. The GPU and process readings absorb their own failures into defaults;
    // nullopt when the processor, memory or paging figures cannot be read.
    std::optional<ActivitySnapshot> take_snapshot(bool query_gpu = true);

private:
    platform::SystemStatistics& stats_;
    platform::CommandRunner run_;
};

}  // namespace velmora
