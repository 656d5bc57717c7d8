/*
 * Writes the per-session CSV log: session_log_path picks a file name, LogFile owns the open
 * stream, and CsvWriter turns a list of fields into one line of it. Header and row are built
 * separately and match only by position, so both need the same 16 columns in the same order.
 * Writing and syncing are separate steps, and failures come back as a return value with a text in
 * reason.
 */
#include "app_core/session_log.h"

#include <fmt/format.h>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/csv.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace velmora {

namespace {

std::string error_text(int error_number) { return std::generic_category().message(error_number); }

std::string fixed(double value, int decimals) { return fmt::format("{:.{}f}", value, decimals); }

// A missing process gives an empty field rather than none, which keeps the row at 16 columns. A
// process "abc" with 512.4 MB becomes "abc:512MB".
std::string process_field(const std::vector<TopProcess>& procs, std::size_t index) {
    if (index >= procs.size()) return {};
    return fmt::format("{}:{:.0f}MB", procs[index].name, procs[index].mem_mb);
}

}  // namespace

std::shared_ptr<LogFile> LogFile::create(const std::filesystem::path& path, std::string& reason) {
    // Cleared first, so that an error left by an earlier call is not reported as the cause of this
    // one. The same goes for write and flush.
    errno = 0;
    std::FILE* file = platform::open_for_writing(path);
    if (file == nullptr) {
        reason = fmt::format("cannot create {}: {}", platform::path_to_utf8(path),
                             errno != 0 ? error_text(errno) : "unknown error");
        return nullptr;
    }
    return std::make_shared<LogFile>(file);
}

// The file is shared through shared_ptr, so it closes when the last owner lets go, unless close
// was called before.
LogFile::~LogFile() { close(); }

// True means only that the stream took the whole text; it may still sit in a buffer until flush.
// After a short write, part of the text may already be in the file.
bool LogFile::write(std::string_view text, std::string& reason) {
    if (file_ == nullptr) {
        reason = "the log file is closed";
        return false;
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        reason = errno != 0 ? error_text(errno) : "write failed";
        return false;
    }
    return true;
}

bool LogFile::flush(std::string& reason) {
    if (file_ == nullptr) {
        reason = "the log file is closed";
        return false;
    }
    errno = 0;
    // A mere flush leaves the row in the system's cache, which a hard freeze or power cut loses.
    if (!platform::sync_file(file_)) {
        reason = errno != 0 ? error_text(errno) : "flush failed";
        return false;
    }
    return true;
}

// May be called repeatedly: the null pointer marks the file as closed, and write and flush then
// refuse with a reason instead of using a freed stream.
void LogFile::close() {
    if (file_ == nullptr) return;
    std::fflush(file_);
    std::fclose(file_);
    file_ = nullptr;
}

bool CsvWriter::writerow(const std::vector<std::string>& fields, std::string& reason) {
    if (!file_) {
        reason = "no log file";
        return false;
    }
    return file_->write(csv_row(fields), reason);
}

std::filesystem::path session_log_path(const std::filesystem::path& logs_dir,
                                       const std::string& stamp) {
    const std::string base = kSessionLogPrefix + stamp;
    std::filesystem::path candidate = logs_dir / (base + ".csv");
    std::error_code ec;
    // The first choice has no number; if it exists, "_2", "_3" and so on are tried. When the check
    // itself fails, exists returns false and the loop ends with the current name.
    for (int n = 2; std::filesystem::exists(candidate, ec); ++n) {
        candidate = logs_dir / fmt::format("{}_{}.csv", base, n);
    }
    return candidate;
}

std::vector<std::string> session_log_header() {
    return {"Timestamp",        "CPU_Percent",      "RAM_Used_GB",       "RAM_Total_GB",
            "RAM_Percent",      "Commit_Used_GB",   "Commit_Total_GB",   "Commit_Percent",
            "GPU_Util_Percent", "GPU_VRAM_Used_MB", "GPU_VRAM_Total_MB", "GPU_Temp_C",
            "PCIe_Link",        "GPU_Power_W",      "Top_Process_1",     "Top_Process_2"};
}

// The order must follow session_log_header. Percentages and watts get one decimal, gigabytes two,
// VRAM megabytes and the GPU temperature none.
std::vector<std::string> session_log_row(const ActivitySnapshot& s) {
    return {s.time,
            fixed(s.cpu_pct, 1),
            fixed(s.ram_used_gb, 2),
            fixed(s.ram_total_gb, 2),
            fixed(s.ram_pct, 1),
            fixed(s.swap_used_gb, 2),
            fixed(s.swap_total_gb, 2),
            fixed(s.swap_pct, 1),
            fixed(s.gpu_util, 1),
            fixed(s.gpu_vram_used, 0),
            fixed(s.gpu_vram_total, 0),
            fixed(s.gpu_temp, 0),
            s.pcie_link,
            fixed(s.power_w, 1),
            process_field(s.top_procs, 0),
            process_field(s.top_procs, 1)};
}

}  // namespace velmora
