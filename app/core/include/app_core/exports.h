#pragma once
// The two exports of the Settings & Export tab: the activity ring as CSV, and the hardware
// profile, the drives and the ring together as JSON.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"

namespace velmora {

// The 9 column names of the buffer export.
std::vector<std::string> buffer_export_header();
// The 9 fields of one snapshot.
std::vector<std::string> buffer_export_row(const ActivitySnapshot& s);
// Header and one row per snapshot, oldest first, each ended by CR LF.
std::string buffer_export_csv(const std::vector<ActivitySnapshot>& history);

// {"system_profile", "drives", "history"}; a null profile is an empty object.
nlohmann::ordered_json profile_export_object(const HardwareProfile* profile,
                                             const std::vector<DriveInfo>& drives,
                                             const std::vector<ActivitySnapshot>& history);
// The object as JSON text with two-space indentation and no final line break.
std::string profile_export_json(const HardwareProfile* profile,
                                const std::vector<DriveInfo>& drives,
                                const std::vector<ActivitySnapshot>& history);

// Creates or replaces the file and writes the text to it. The reason when that fails; whatever
// was written before the failure stays in the file.
std::optional<std::string> write_export_file(const std::filesystem::path& path,
                                             std::string_view text);

}  // namespace velmora
