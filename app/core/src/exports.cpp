/*
 * Builds both exports as complete strings in memory, and separately writes a finished string to a
 * file. The CSV text joins one header row with a row per snapshot, while the JSON text is printed
 * from an ordered object, so its keys keep the order of insertion. The writer knows nothing of
 * either format and reports the first step that failed.
 */
#include "app_core/exports.h"

#include <fmt/format.h>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "common/csv.h"
#include "common/json_text.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace velmora {

namespace {

std::string fixed(double value, int decimals) { return fmt::format("{:.{}f}", value, decimals); }

// An error number of 0 means the C library named no cause, and the fallback text is used instead.
std::string failure_text(const char* action, const std::filesystem::path& path, int error_number,
                         const char* fallback) {
    return fmt::format(
        "Cannot {} {}: {}", action, platform::path_to_utf8(path),
        error_number != 0 ? std::generic_category().message(error_number) : std::string(fallback));
}

}  // namespace

std::vector<std::string> buffer_export_header() {
    return {"Timestamp",        "CPU_Percent",      "RAM_Used_GB", "RAM_Total_GB", "RAM_Percent",
            "Pagefile_Used_GB", "GPU_Util_Percent", "PCIe_Link",   "Power_W"};
}

// The order must follow buffer_export_header, as nothing else ties values to columns. Fixed
// formatting rounds: a power of 87.26 W is written as "87.3".
std::vector<std::string> buffer_export_row(const ActivitySnapshot& s) {
    return {s.time,
            repr_double(s.cpu_pct),
            fixed(s.ram_used_gb, 2),
            fixed(s.ram_total_gb, 2),
            fixed(s.ram_pct, 1),
            fixed(s.swap_used_gb, 2),
            fixed(s.gpu_util, 1),
            s.pcie_link,
            fixed(s.power_w, 1)};
}

std::string buffer_export_csv(const std::vector<ActivitySnapshot>& history) {
    std::string text = csv_row(buffer_export_header());
    for (const auto& s : history) text += csv_row(buffer_export_row(s));
    return text;
}

nlohmann::ordered_json profile_export_object(const HardwareProfile* profile,
                                             const std::vector<DriveInfo>& drives,
                                             const std::vector<ActivitySnapshot>& history) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["system_profile"] = profile != nullptr ? *profile : nlohmann::ordered_json::object();
    // Set up as an array before the loop so that an empty drive list is exported as [] and not as
    // null.
    out["drives"] = nlohmann::ordered_json::array();
    for (const auto& d : drives) out["drives"].push_back(to_json(d));
    out["history"] = nlohmann::ordered_json::array();
    for (const auto& s : history) out["history"].push_back(to_json(s));
    return out;
}

std::string profile_export_json(const HardwareProfile* profile,
                                const std::vector<DriveInfo>& drives,
                                const std::vector<ActivitySnapshot>& history) {
    return json_text(profile_export_object(profile, drives, history), 2);
}

std::optional<std::string> write_export_file(const std::filesystem::path& path,
                                             std::string_view text) {
    // Successful library calls need not reset errno, so it is cleared before each step to keep a
    // stale value from being reported as the cause.
    errno = 0;
    std::FILE* file = platform::open_for_writing(path);
    if (file == nullptr) return failure_text("create", path, errno, "unknown error");
    errno = 0;
    // fwrite may only fill the stream's buffer, so the flush belongs to the test: a full disk may
    // show up only there.
    const bool written =
        std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    // Saved now because the fclose below, which runs even after a failed write to release the
    // file, may change errno.
    const int write_error = errno;
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (!written) return failure_text("write", path, write_error, "write failed");
    if (!closed) return failure_text("write", path, errno, "close failed");
    return std::nullopt;
}

}  // namespace velmora
