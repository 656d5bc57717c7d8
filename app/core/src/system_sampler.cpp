/*
 * Collects one activity snapshot from the system statistics, an external GPU query and the process
 * list. CPU, memory and paging figures are required, and without one of them there is no snapshot.
 * The GPU query and the process list are optional: if they fail, the snapshot is still returned
 * without their data.
 */
#include "app_core/system_sampler.h"

#include <algorithm>

#include "app_core/gpu_query.h"
#include "common/text_format.h"
#include "common/time_format.h"

namespace velmora {

namespace {
constexpr double kGB = 1073741824.0;
constexpr double kMB = 1048576.0;
}  // namespace

// Keeps processes above 60 MB, exactly 60 being left out. Only a complete list is sorted by size,
// with ties in their original order; an incomplete one keeps the order it came in.
std::vector<TopProcess> select_top_processes(const platform::ProcessList& list, std::size_t limit) {
    std::vector<TopProcess> entries;
    for (const auto& p : list.entries) {
        const double mem_mb = static_cast<double>(p.resident_bytes) / kMB;
        if (mem_mb > 60.0) entries.push_back(TopProcess{p.pid, p.name, mem_mb, 0.0});
    }
    if (list.complete) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const TopProcess& a, const TopProcess& b) { return a.mem_mb > b.mem_mb; });
    }
    // Has to follow the sort, or the largest processes could be cut off.
    if (entries.size() > limit) entries.resize(limit);
    return entries;
}

SystemSampler::SystemSampler(platform::SystemStatistics& stats, platform::CommandRunner run)
    : stats_(stats), run_(std::move(run)) {}

std::optional<ActivitySnapshot> SystemSampler::take_snapshot(bool query_gpu) {
    ActivitySnapshot s;
    s.time = local_time_now(kSnapshotTimeFormat);

    const auto cpu = stats_.cpu_percent();
    if (!cpu) return std::nullopt;
    s.cpu_pct = round_to(*cpu, 1);

    const auto memory = stats_.memory();
    if (!memory || memory->total_bytes == 0) return std::nullopt;
    // The min keeps the difference from falling below zero if more memory is reported available
    // than there is in total. With 16 GB in total and 4 GB available, 12 GB are used, or 75.0%.
    const double used = static_cast<double>(memory->total_bytes - std::min(memory->available_bytes,
                                                                            memory->total_bytes));
    s.ram_used_gb = used / kGB;
    s.ram_total_gb = static_cast<double>(memory->total_bytes) / kGB;
    s.ram_pct = round_to(used / static_cast<double>(memory->total_bytes) * 100.0, 1);

    const auto paging = stats_.paging();
    if (!paging) return std::nullopt;
    s.swap_used_gb = static_cast<double>(paging->used_bytes) / kGB;
    s.swap_total_gb = static_cast<double>(paging->total_bytes) / kGB;
    s.swap_pct = paging->percent;

    if (query_gpu) {
        try {
            const platform::CommandResult r = run_(kSamplerGpuQuery, kSamplerGpuTimeout);
            if (r.ok()) apply_gpu_query_output(r.output, s);
        } catch (...) {
            // The GPU figures keep their defaults.
        }
    }

    try {
        s.top_procs = select_top_processes(stats_.processes(kTopProcessThreshold));
    } catch (...) {
        s.top_procs.clear();
    }
    return s;
}

}  // namespace velmora
