// System statistics from the Win32 counters.

#include "platform/system_stats.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "unique_handle.h"
#include "wide_text.h"

namespace platform {
namespace {

using win::UniqueHandle;

double one_decimal(double v) { return std::round(v * 10.0) / 10.0; }

std::uint64_t ticks(const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

struct CpuTimes {
    std::uint64_t idle = 0;
    std::uint64_t total = 0;  // kernel time already includes the idle time
};

std::optional<CpuTimes> read_cpu_times() {
    FILETIME idle{}, kernel{}, user{};
    if (!::GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
    return CpuTimes{ticks(idle), ticks(kernel) + ticks(user)};
}

struct ProcessorCounts {
    unsigned logical = 0;
    unsigned physical = 0;
};

// One record per physical core; its group masks hold one bit per logical processor of that core.
ProcessorCounts count_processors() {
    ProcessorCounts counts;
    DWORD size = 0;
    ::GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &size);
    std::vector<unsigned char> buffer(size);
    if (size > 0 && ::GetLogicalProcessorInformationEx(
                        RelationProcessorCore,
                        reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buffer.data()),
                        &size)) {
        for (DWORD offset = 0; offset < size;) {
            const auto* entry =
                reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data() +
                                                                                 offset);
            if (entry->Size == 0) break;
            if (entry->Relationship == RelationProcessorCore) {
                ++counts.physical;
                for (WORD g = 0; g < entry->Processor.GroupCount; ++g) {
                    const KAFFINITY mask = entry->Processor.GroupMask[g].Mask;
                    counts.logical +=
                        static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(mask)));
                }
            }
            offset += entry->Size;
        }
    }
    if (counts.logical == 0) counts.logical = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    if (counts.logical == 0) counts.logical = 1;
    if (counts.physical == 0) counts.physical = counts.logical;
    return counts;
}

// The working set is what Windows keeps resident for the process; a process that refuses even
// limited query access (system and protected processes) has no figure.
std::optional<std::uint64_t> working_set_bytes(DWORD pid) {
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return std::nullopt;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(process.get(), &counters, sizeof counters)) return std::nullopt;
    return static_cast<std::uint64_t>(counters.WorkingSetSize);
}

class WindowsSystemStatistics final : public SystemStatistics {
public:
    WindowsSystemStatistics() {
        if (auto t = read_cpu_times()) previous_ = *t;
    }

    std::optional<double> cpu_percent() override {
        const auto now = read_cpu_times();
        if (!now) return std::nullopt;
        const CpuTimes before = std::exchange(previous_, *now);
        if (now->total <= before.total || now->idle < before.idle) return 0.0;
        const std::uint64_t total = now->total - before.total;
        const std::uint64_t idle = std::min(now->idle - before.idle, total);
        return one_decimal(100.0 * static_cast<double>(total - idle) / static_cast<double>(total));
    }

    std::optional<MemoryStatus> memory() override {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        if (!::GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return std::nullopt;
        return MemoryStatus{status.ullTotalPhys, status.ullAvailPhys};
    }

    // Windows backs memory with RAM and the paging files together: a program's allocation fails
    // when the commit charge reaches the commit limit, not when one of them is full. The figures
    // here are therefore the commit limit (RAM plus paging files, ullTotalPageFile) and the
    // commit charge (limit minus ullAvailPageFile), the same pair the task manager shows as
    // "Committed". How much of one paging file is in use is only available through the
    // performance-counter library, and says less about an imminent out-of-memory crash.
    std::optional<PagingStatus> paging() override {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        if (!::GlobalMemoryStatusEx(&status)) return std::nullopt;
        PagingStatus s;
        s.total_bytes = status.ullTotalPageFile;
        s.used_bytes = status.ullTotalPageFile > status.ullAvailPageFile
                           ? status.ullTotalPageFile - status.ullAvailPageFile
                           : 0;
        s.percent = s.total_bytes == 0
                        ? 0.0
                        : one_decimal(100.0 * static_cast<double>(s.used_bytes) /
                                      static_cast<double>(s.total_bytes));
        return s;
    }

    unsigned logical_processors() override { return counts().logical; }
    unsigned physical_cores() override { return counts().physical; }

    ProcessList processes(std::uint64_t min_resident_bytes) override {
        ProcessList list;
        UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot) {
            list.complete = false;
            return list;
        }
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        BOOL more = ::Process32FirstW(snapshot.get(), &entry);
        while (more) {
            if (const auto bytes = working_set_bytes(entry.th32ProcessID);
                bytes && *bytes > min_resident_bytes) {
                list.entries.push_back({static_cast<std::uint32_t>(entry.th32ProcessID),
                                        win::narrow(entry.szExeFile), *bytes});
            }
            more = ::Process32NextW(snapshot.get(), &entry);
        }
        if (::GetLastError() != ERROR_NO_MORE_FILES) list.complete = false;
        return list;
    }

private:
    const ProcessorCounts& counts() {
        std::call_once(counts_once_, [this] { counts_ = count_processors(); });
        return counts_;
    }

    CpuTimes previous_;
    std::once_flag counts_once_;
    ProcessorCounts counts_;
};

}  // namespace

std::unique_ptr<SystemStatistics> make_system_statistics() {
    return std::make_unique<WindowsSystemStatistics>();
}

}  // namespace platform
