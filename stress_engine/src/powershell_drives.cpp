// The Windows drive list: physical disks from Get-PhysicalDisk, their drive letters from
// Get-Partition, label and free space from Get-Volume.

#include <fmt/format.h>

#include <map>

#include "common/text_format.h"
#include "stress_engine/drive_discovery.h"
#include "tool_json.h"

namespace velmora {
namespace {

using tool_json::Json;

// Stored per drive root. The free space is in whole units of 1073741824 bytes and is 0 when the
// query gave no SizeRemaining.
struct VolumeEntry {
    std::string label;
    std::int64_t free_gb = 0;
};

// 'D' becomes "D:\". The volume map's keys and each drive's path are both built here, so a lookup
// by path finds its volume only while both keep this form.
std::string root_of(char letter) { return std::string(1, letter) + ":\\"; }

// Volume map by root ("D:\"); a later volume with the same root replaces an earlier one.
std::map<std::string, VolumeEntry> read_volumes(std::string_view output) {
    const std::string what = "the volume query";
    std::map<std::string, VolumeEntry> volumes;
    for (const Json& volume : tool_json::object_list(tool_json::parse(output, what), what)) {
        VolumeEntry entry;
        // Read before the letter is checked, so a size that is not a number fails the whole query
        // even for a volume that has no letter.
        entry.free_gb = tool_json::field_gb(volume, "SizeRemaining", what);
        const auto label = volume.find("FileSystemLabel");
        entry.label =
            label != volume.end() && label->is_string() && !label->get<std::string>().empty()
                ? label->get<std::string>()
                : "Local Disk";
        const auto letter = volume.find("DriveLetter");
        if (letter == volume.end()) continue;
        if (auto root = tool_json::drive_letter(*letter)) volumes[root_of(*root)] = entry;
    }
    return volumes;
}

// The lowest drive letter of each disk, by disk number as text.
std::map<std::string, char> read_partition_letters(std::string_view output) {
    const std::string what = "the partition query";
    std::map<std::string, char> letters;
    for (const Json& partition : tool_json::object_list(tool_json::parse(output, what), what)) {
        // Numbers come back as text, so disk number 0 and the string "0" give the same key. That
        // key is later looked up by a disk's DeviceId. A missing or null number skips the
        // partition.
        const auto disk = tool_json::field_text(partition, "DiskNumber", std::nullopt);
        const auto letter_field = partition.find("DriveLetter");
        if (!disk || letter_field == partition.end()) continue;
        const auto letter = tool_json::drive_letter(*letter_field);
        if (!letter) continue;
        // emplace leaves an existing entry alone and returns it. If disk 0 lists E and then C, the
        // second call inserts nothing, and C replaces E because it is lower.
        auto [it, inserted] = letters.emplace(*disk, *letter);
        if (!inserted && *letter < it->second) it->second = *letter;
    }
    return letters;
}

}  // namespace

// Without a reported health the score is 65, the same as for an unhealthy or non-operational disk.
int discovery_health_score(const std::optional<std::string>& health, bool operational) {
    return health && *health == "Healthy" && operational ? 100 : 65;
}

// All three outputs must parse before any disk is built. A failure in any of them returns an empty
// list with the reason, never a partly filled one.
DriveDiscovery parse_powershell_drives(std::string_view disk_output, std::string_view volume_output,
                                       std::string_view partition_output) {
    DriveDiscovery result;
    try {
        const std::string what = "the disk query";
        const std::vector<Json> disks =
            tool_json::object_list(tool_json::parse(disk_output, what), what);
        const auto volumes = read_volumes(volume_output);
        const auto letters = read_partition_letters(partition_output);

        for (const Json& disk : disks) {
            DriveInfo d;
            d.device_id = tool_json::field_text(disk, "DeviceId", std::nullopt).value_or("None");
            // The fallback text stands in only for a missing key. A JSON null yields no value at
            // all, which is why the type text below goes through MaybeText.
            d.name = tool_json::field_text(disk, "FriendlyName", "Storage Device");
            d.type =
                fmt::format("{} ({})", MaybeText{tool_json::field_text(disk, "MediaType", "Disk")},
                            MaybeText{tool_json::field_text(disk, "BusType", "SATA")});
            d.health = tool_json::field_text(disk, "HealthStatus", "Healthy");
            d.size_gb = tool_json::field_gb(disk, "Size", what);
            const auto status = tool_json::field_text(disk, "OperationalStatus", std::nullopt);
            d.health_score = discovery_health_score(d.health, status && *status == "OK");

            // A disk without a lettered partition has nowhere to write the test file.
            const auto letter = letters.find(d.device_id);
            if (letter == letters.end()) continue;
            d.path = root_of(letter->second);
            const auto volume = volumes.find(d.path);
            // A lettered partition without a matching volume still yields a drive, with 0 free and
            // the default label.
            d.free_gb = volume != volumes.end() ? volume->second.free_gb : 0;
            d.label = volume != volumes.end() ? volume->second.label : "Local Disk";
            result.drives.push_back(std::move(d));
        }
    } catch (const tool_json::BadOutput& bad) {
        return DriveDiscovery{{}, bad.reason};
    } catch (const std::exception& e) {
        return DriveDiscovery{{}, std::string("the drive list could not be read: ") + e.what()};
    }
    return result;
}

}  // namespace velmora
