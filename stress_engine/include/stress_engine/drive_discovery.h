#pragma once
// Drive discovery: the physical disks with a place to write to, from the PowerShell queries on
// Windows and from lsblk on Linux. The parsers are pure functions over the tools' output; the
// discovery runs the tools through a command runner.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"
#include "platform/command.h"
#include "platform/storage_io.h"

namespace velmora {

// The result of listing the drives: the drives in the order the system listed the disks, or why
// the listing failed. A failure never comes with drives.
struct DriveDiscovery {
    std::vector<DriveInfo> drives;
    std::string error;  // one line; empty when the listing worked

    bool ok() const { return error.empty(); }
};

// Each query runs with this time-out. // s
inline constexpr double kDriveQueryTimeout = 6.0;

inline constexpr const char* kDiskQuery =
    "powershell -NoProfile -Command \"Get-PhysicalDisk | Select-Object DeviceId, FriendlyName, "
    "MediaType, HealthStatus, OperationalStatus, Size, BusType | ConvertTo-Json\"";
inline constexpr const char* kVolumeQuery =
    "powershell -NoProfile -Command \"Get-Volume | Where-Object { $_.DriveLetter -ne $null } | "
    "Select-Object DriveLetter, FileSystemLabel, SizeRemaining, Size | ConvertTo-Json\"";
// The letters a disk really carries: the lowest lettered partition of a disk is its path.
inline constexpr const char* kPartitionQuery =
    "powershell -NoProfile -Command \"Get-Partition | Where-Object { $_.DriveLetter } | "
    "Select-Object DiskNumber, DriveLetter | ConvertTo-Json\"";
inline constexpr const char* kLsblkQuery =
    "lsblk --json --bytes --output "
    "NAME,TYPE,MODEL,ROTA,TRAN,SUBSYSTEMS,MOUNTPOINTS,FSSIZE,FSAVAIL,LABEL";

// The score a drive gets at discovery: 100 when its health is exactly "Healthy" and it is
// operational ("OK"), 65 otherwise.
int discovery_health_score(const std::optional<std::string>& health, bool operational);

// The Windows drives from the outputs of the disk, volume and partition queries.
DriveDiscovery parse_powershell_drives(std::string_view disk_output, std::string_view volume_output,
                                       std::string_view partition_output);

// The Linux drives from `lsblk --json --bytes` output: whole disks with at least one mounted
// filesystem, health "Unknown" until smartctl says otherwise.
DriveDiscovery parse_lsblk_drives(std::string_view lsblk_output);

// "Healthy" or "Unhealthy" from `smartctl -H --json` output; nullopt when it gives no verdict.
std::optional<std::string> parse_smartctl_health(std::string_view smartctl_output);

// Runs the queries of `listing` through `run` and parses their output. Never throws.
DriveDiscovery discover_drives(platform::DriveListing listing, const platform::CommandRunner& run);

}  // namespace velmora
