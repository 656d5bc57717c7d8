// System statistics from /proc and /sys.

#include "platform/system_stats.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unistd.h>
#include <utility>

#include "procfs_parsers.h"

namespace platform {
namespace {

// Reads a small /proc file relative to a directory descriptor with one read call per 4 KiB.
bool read_small_file(int dir_fd, const char* relative, std::string& out) {
    const int fd = ::openat(dir_fd, relative, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        // The test follows the append, so the text can pass 1 MiB by up to one buffer; a longer
        // file is cut there and still counts as a success.
        if (out.size() > (1u << 20)) break;
    }
    ::close(fd);
    return true;
}

// An absolute path makes openat ignore the descriptor. The read result is dropped, so a file that
// cannot be opened gives an empty string, which count_physical_cores relies on.
std::string read_text_file(const char* path) {
    std::string text;
    read_small_file(AT_FDCWD, path, text);
    return text;
}

double one_decimal(double v) { return std::round(v * 10.0) / 10.0; }

// Queries read kernel text afresh, but three things persist between calls: the last CPU reading,
// the core count, and a cache of open statm descriptors stamped with a sweep number.
class LinuxSystemStatistics final : public SystemStatistics {
public:
    LinuxSystemStatistics() : page_size_(static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))) {
        // Takes a baseline, so the first cpu_percent call covers the time since construction.
        if (auto t = procfs::parse_cpu_times(read_text_file("/proc/stat"))) previous_ = *t;
    }

    std::optional<double> cpu_percent() override {
        const auto now = procfs::parse_cpu_times(read_text_file("/proc/stat"));
        if (!now) return std::nullopt;
        // Replaces the baseline before any comparison, so the next call measures from this reading
        // even when this one returns 0.0. A failed read returns earlier and keeps the old
        // baseline.
        const procfs::CpuTimes before = std::exchange(previous_, *now);
        // The differences are unsigned and would wrap if a counter went backwards, and equal
        // totals would divide by zero. Going from total 1000, busy 300 to total 1200, busy 350
        // gives 50 of 200, so 25.0.
        if (now->total <= before.total || now->busy < before.busy) return 0.0;
        const std::uint64_t total = now->total - before.total;
        const std::uint64_t busy = now->busy - before.busy;
        return one_decimal(100.0 * static_cast<double>(busy) / static_cast<double>(total));
    }

    std::optional<MemoryStatus> memory() override {
        const std::string text = read_text_file("/proc/meminfo");
        const auto total = procfs::meminfo_bytes(text, "MemTotal");
        const auto available = procfs::meminfo_bytes(text, "MemAvailable");
        if (!total || !available || *total == 0) return std::nullopt;
        return MemoryStatus{*total, *available};
    }

    std::optional<PagingStatus> paging() override {
        const std::string text = read_text_file("/proc/meminfo");
        const auto total = procfs::meminfo_bytes(text, "SwapTotal");
        const auto free = procfs::meminfo_bytes(text, "SwapFree");
        if (!total || !free) return std::nullopt;
        PagingStatus s;
        s.total_bytes = *total;
        // Clamped at zero because the subtraction is unsigned. With 8 GiB total and 6 GiB free, 2
        // GiB is used and the percentage is 25.0; a machine without swap gets 0.0 rather than no
        // answer.
        s.used_bytes = *total > *free ? *total - *free : 0;
        s.percent = s.total_bytes == 0
                        ? 0.0
                        : one_decimal(100.0 * static_cast<double>(s.used_bytes) /
                                      static_cast<double>(s.total_bytes));
        return s;
    }

    unsigned logical_processors() override {
        const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
        return n > 0 ? static_cast<unsigned>(n) : 1u;
    }

    unsigned physical_cores() override {
        std::call_once(cores_once_, [this] { physical_cores_ = count_physical_cores(); });
        return physical_cores_;
    }

    ProcessList processes(std::uint64_t min_resident_bytes) override {
        // Held for the whole sweep, since read_statm and forget_ended_processes both change the
        // descriptor cache and depend on a stable sweep number.
        std::lock_guard<std::mutex> guard(sweep_lock_);
        ProcessList list;
        DIR* dir = ::opendir("/proc");
        if (dir == nullptr) {
            list.complete = false;
            return list;
        }
        const int proc_fd = ::dirfd(dir);
        // Advanced before any process is read, so a descriptor still carrying an older number at
        // the end was not used in this sweep.
        ++sweep_;
        std::string text;
        for (;;) {
            // readdir returns null both at the end and on an error; only errno tells them apart,
            // so it must be cleared before each call. After an error the entries gathered so far
            // are still returned, marked incomplete.
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) {
                if (errno != 0) list.complete = false;
                break;
            }
            const char* name = entry->d_name;
            // Keeps only process directories: names such as "self" fail here, and one with
            // trailing letters fails the end-pointer test below.
            if (name[0] < '1' || name[0] > '9') continue;
            char* end = nullptr;
            const unsigned long pid = std::strtoul(name, &end, 10);
            if (end == nullptr || *end != '\0') continue;

            if (!read_statm(proc_fd, name, static_cast<std::uint32_t>(pid), text)) continue;
            const auto pages = procfs::statm_resident_pages(text);
            if (!pages) continue;
            const std::uint64_t resident = *pages * page_size_;
            // The limit is exclusive. With 4096-byte pages, 2560 resident pages make 10485760
            // bytes, which a limit of exactly that size leaves out. Filtering before process_name
            // spares small processes the name lookups.
            if (resident <= min_resident_bytes) continue;

            ProcessEntry e;
            e.pid = static_cast<std::uint32_t>(pid);
            e.resident_bytes = resident;
            e.name = process_name(proc_fd, name);
            list.entries.push_back(std::move(e));
        }
        ::closedir(dir);
        forget_ended_processes();
        return list;
    }

    ~LinuxSystemStatistics() override {
        for (auto& [pid, cached] : statm_files_) ::close(cached.fd);
    }

private:
    // Tries the exe link, then the command line, then comm, moving on when a source fails or
    // yields no name. Kernel threads have an empty command line and so end at comm. The result is
    // empty if the process vanishes in between.
    static std::string process_name(int proc_fd, const char* pid_text) {
        char relative[320];
        char target[4096];
        std::snprintf(relative, sizeof relative, "%s/exe", pid_text);
        // readlinkat adds no terminator, so the returned length alone bounds the text.
        const ssize_t n = ::readlinkat(proc_fd, relative, target, sizeof target - 1);
        if (n > 0) {
            std::string name = procfs::name_from_exe_target(std::string_view(target, n));
            if (!name.empty()) return name;
        }
        // Other users' processes refuse the exe link; their command line is still readable.
        std::string text;
        std::snprintf(relative, sizeof relative, "%s/cmdline", pid_text);
        if (read_small_file(proc_fd, relative, text)) {
            std::string name = procfs::name_from_cmdline(text);
            if (!name.empty()) return name;
        }
        std::snprintf(relative, sizeof relative, "%s/comm", pid_text);
        if (read_small_file(proc_fd, relative, text)) {
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            return text;
        }
        return {};
    }

    // Reads /proc/<pid>/statm. The file stays open between sweeps: re-reading an open file costs
    // one system call where opening it costs three, and a sweep touches every process.
    bool read_statm(int proc_fd, const char* pid_text, std::uint32_t pid, std::string& out) {
        auto it = statm_files_.find(pid);
        if (it != statm_files_.end()) {
            if (pread_all(it->second.fd, out)) {
                it->second.seen_in_sweep = sweep_;
                return true;
            }
            // The process ended; its number may already belong to a new one.
            ::close(it->second.fd);
            // Erased before falling through to a fresh open, so that a new process with the same
            // number gets its own descriptor and is still counted in this sweep.
            statm_files_.erase(it);
        }
        char relative[320];
        std::snprintf(relative, sizeof relative, "%s/statm", pid_text);
        const int fd = ::openat(proc_fd, relative, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = pread_all(fd, out);
        // When the cache is full the reading is still returned; that process just pays for an open
        // and a close in each sweep until room appears.
        if (ok && statm_files_.size() < kMaxCachedFiles) {
            statm_files_.emplace(pid, CachedFile{fd, sweep_});
        } else {
            ::close(fd);
        }
        return ok;
    }

    static bool pread_all(int fd, std::string& out) {
        char buffer[256];
        for (;;) {
            // Reading at offset 0 leaves the file position alone, so a descriptor kept from an
            // earlier sweep yields current figures without a seek. An error or an empty result
            // tells read_statm that the descriptor is of no more use.
            const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            out.assign(buffer, static_cast<std::size_t>(n));
            return true;
        }
    }

    // Must run after the directory loop, once living processes have been stamped. Those under the
    // size limit are stamped too, because read_statm runs before that filter. After a listing cut
    // short, unvisited processes merely lose their descriptor and are reopened later.
    void forget_ended_processes() {
        for (auto it = statm_files_.begin(); it != statm_files_.end();) {
            if (it->second.seen_in_sweep != sweep_) {
                ::close(it->second.fd);
                it = statm_files_.erase(it);
            } else {
                ++it;
            }
        }
    }

    unsigned count_physical_cores() {
        // Threads of one core share a package and core id, so the set collapses them: 8 logical
        // processors with two threads per core leave 4 pairs. The package is part of the key
        // because core ids can repeat across packages.
        std::set<std::pair<std::string, std::string>> cores;
        const unsigned logical = logical_processors();
        for (unsigned cpu = 0; cpu < 4096 && cores.size() < logical * 2; ++cpu) {
            const std::string base =
                "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
            const std::string package = read_text_file((base + "physical_package_id").c_str());
            const std::string core = read_text_file((base + "core_id").c_str());
            if (core.empty()) {
                // Processor numbers can have gaps, for instance where one is offline, so a missing
                // entry below the logical count is skipped; from that count upwards it ends the
                // scan.
                if (cpu >= logical) break;
                continue;
            }
            cores.emplace(package, core);
        }
        return cores.empty() ? logical : static_cast<unsigned>(cores.size());
    }

    // Holds a plain descriptor with no destructor, so whoever erases an entry must close it first.
    struct CachedFile {
        int fd;
        std::uint64_t seen_in_sweep;
    };
    // Bounded well below the usual 1024 descriptors per process.
    static constexpr std::size_t kMaxCachedFiles = 640;

    std::uint64_t page_size_;
    std::mutex sweep_lock_;
    std::uint64_t sweep_ = 0;
    std::unordered_map<std::uint32_t, CachedFile> statm_files_;
    procfs::CpuTimes previous_;
    std::once_flag cores_once_;
    unsigned physical_cores_ = 0;
};

}  // namespace

std::unique_ptr<SystemStatistics> make_system_statistics() {
    return std::make_unique<LinuxSystemStatistics>();
}

}  // namespace platform
