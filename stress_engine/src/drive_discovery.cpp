// Running the drive queries and turning their failures into the discovery's error.

#include "stress_engine/drive_discovery.h"

#include <algorithm>

#include "stress_engine/diagnostic_tester.h"

namespace velmora {
namespace {

// Callers test `error`, not `output`: a query that answered with nothing still counts as answered.
struct QueryOutput {
    std::string output;
    std::string error;  // empty when the query answered
};

// Turns a failed command and a thrown std::exception alike into text, so callers have one failure
// path. A failure without a reason reads "lsblk failed: no answer".
QueryOutput run_query(const platform::CommandRunner& run, const std::string& line,
                      const std::string& what) {
    try {
        platform::CommandResult r = run(line, kDriveQueryTimeout);
        if (!r.ok()) return {{}, what + " failed: " + (r.reason.empty() ? "no answer" : r.reason)};
        return {std::move(r.output), {}};
    } catch (const std::exception& e) {
        return {{}, what + " failed: " + e.what()};
    }
}

// Kernel names go into a shell command line, so only plain names are asked about.
bool is_plain_device_name(const std::string& name) {
    // The empty check comes first because name[0] is read at the end. "nvme0n1" passes; a name
    // with a slash or space does not, and that disk simply gets no verdict.
    return !name.empty() &&
           std::all_of(name.begin(), name.end(),
                       [](unsigned char c) {
                           // The unsigned char parameter matters: std::isalnum is undefined for
                           // negative values, which bytes above 127 would be as plain char.
                           return std::isalnum(c) || c == '-' || c == '_' || c == '.';
                       }) &&
           name[0] != '.' && name[0] != '-';
}

// smartctl answers only where it is installed and allowed to open the disk; a report with a
// verdict counts even when its exit status flags other findings.
std::optional<std::string> smart_health(const platform::CommandRunner& run,
                                        const std::string& device_id) {
    if (!is_plain_device_name(device_id)) return std::nullopt;
    try {
        const platform::CommandResult r =
            run("smartctl -H --json /dev/" + device_id, kDriveQueryTimeout);
        if (r.failure != platform::CommandFailure::none &&
            r.failure != platform::CommandFailure::nonzero_exit) {
            return std::nullopt;
        }
        // Output without a verdict also gives nullopt, so a nonzero exit with no usable report
        // changes nothing.
        return parse_smartctl_health(r.output);
    } catch (...) {
        // Health is an extra: a failure here must not cost the caller the drive list.
        return std::nullopt;
    }
}

// The parser needs all three answers, so the first failure ends the discovery with no drives
// rather than a partial list. The queries run one after another, each with its own time limit.
DriveDiscovery discover_with_powershell(const platform::CommandRunner& run) {
    const QueryOutput disks = run_query(run, kDiskQuery, "the disk query");
    if (!disks.error.empty()) return {{}, disks.error};
    const QueryOutput volumes = run_query(run, kVolumeQuery, "the volume query");
    if (!volumes.error.empty()) return {{}, volumes.error};
    const QueryOutput partitions = run_query(run, kPartitionQuery, "the partition query");
    if (!partitions.error.empty()) return {{}, partitions.error};
    return parse_powershell_drives(disks.output, volumes.output, partitions.output);
}

DriveDiscovery discover_with_lsblk(const platform::CommandRunner& run) {
    const QueryOutput listing = run_query(run, kLsblkQuery, "lsblk");
    if (!listing.error.empty()) return {{}, listing.error};
    DriveDiscovery result = parse_lsblk_drives(listing.output);
    // After a parse failure the list is empty, so this loop does nothing and the parser's error
    // passes through.
    for (DriveInfo& d : result.drives) {
        if (auto health = smart_health(run, d.device_id)) {
            d.health = *health;
            // The parser scored the drive as "Unknown"; the score has to be redone whenever the
            // health text is replaced.
            d.health_score = discovery_health_score(d.health, true);
        }
    }
    return result;
}

}  // namespace

// Parsing runs outside run_query's try block, so a std::exception from there is caught here and
// reported as an error with no drives.
DriveDiscovery discover_drives(platform::DriveListing listing, const platform::CommandRunner& run) {
    try {
        return listing == platform::DriveListing::powershell_queries ? discover_with_powershell(run)
                                                                     : discover_with_lsblk(run);
    } catch (const std::exception& e) {
        return {{}, std::string("the drives could not be listed: ") + e.what()};
    }
}

DriveDiscovery DiagnosticTester::get_available_storage_drives(const platform::CommandRunner& run) {
    return discover_drives(platform::native_drive_listing(), run);
}

}  // namespace velmora
