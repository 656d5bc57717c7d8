// The Linux drive list: whole disks from lsblk with the filesystems mounted on them or on their
// partitions (and the volumes stacked on those).

#include <algorithm>
#include <map>

#include "stress_engine/drive_discovery.h"
#include "tool_json.h"

namespace velmora {
namespace {

using tool_json::Json;

// `node` points into the parsed listing, so an entry must not outlive that Json value.
struct MountedFilesystem {
    std::string mount_point;
    const Json* node = nullptr;  // the lsblk entry the filesystem sits on
};

// Mount points of the node and everything below it, in lsblk's order. Swap ("[SWAP]") and
// other entries that are not folders are left out.
void collect_mounts(const Json& node, std::vector<MountedFilesystem>& out) {
    const auto add = [&](const Json& value) {
        if (value.is_string()) {
            const auto text = value.get<std::string>();
            if (!text.empty() && text[0] == '/') out.push_back({text, &node});
        }
    };
    // Unmounted entries can hold null inside the array; `add` skips anything that is not a string.
    // The older key is read only when there is no such array.
    if (const auto it = node.find("mountpoints"); it != node.end() && it->is_array()) {
        for (const auto& m : *it) add(m);
    } else if (const auto old = node.find("mountpoint"); old != node.end()) {
        add(*old);  // lsblk before 2.37 had one mount point per entry
    }
    // A node's own mounts are added before its children's, so the first element of `out` is the
    // first mount met going down the tree.
    if (const auto children = node.find("children");
        children != node.end() && children->is_array()) {
        for (const auto& child : *children) {
            if (child.is_object()) collect_mounts(child, out);
        }
    }
}

// A field without text comes back as an empty string, so callers need only one test for missing
// and blank values.
std::string trimmed_text(const Json& node, const char* key) {
    const auto text = tool_json::field_text(node, key, std::nullopt).value_or("");
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Lowercasing first makes the lookup ignore case. A bus missing from the table is shown in
// capitals, so "xyz" becomes "XYZ".
std::string bus_label(std::string bus) {
    std::transform(bus.begin(), bus.end(), bus.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::map<std::string, std::string> kLabels = {
        {"nvme", "NVMe"},     {"sata", "SATA"}, {"ata", "ATA"},     {"usb", "USB"},
        {"sas", "SAS"},       {"scsi", "SCSI"}, {"spi", "SCSI"},    {"mmc", "MMC"},
        {"virtio", "Virtio"}, {"fc", "FC"},     {"iscsi", "iSCSI"}, {"ieee1394", "FireWire"}};
    if (const auto it = kLabels.find(bus); it != kLabels.end()) return it->second;
    std::transform(bus.begin(), bus.end(), bus.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return bus;
}

// The transport, or for disks that report none (virtual disks) the first bus below "block" in
// the subsystem chain, such as "block:virtio:pci".
std::string transport_of(const Json& disk) {
    if (auto tran = trimmed_text(disk, "tran"); !tran.empty()) return bus_label(tran);
    const std::string chain = trimmed_text(disk, "subsystems");
    std::size_t start = 0;
    while (start <= chain.size()) {
        // The min turns "no more colons" into the end of the text, so the last part is still
        // examined and `start` then passes the size, ending the loop. In "block:virtio:pci" the
        // first part is skipped, `start` becomes 6 and the part up to 12, "virtio", gives
        // "Virtio".
        const std::size_t end = std::min(chain.find(':', start), chain.size());
        const std::string part = chain.substr(start, end - start);
        if (!part.empty() && part != "block") return bus_label(part);
        start = end + 1;
    }
    return "Unknown";
}

// A missing or null flag counts as not rotational, so such a disk is listed as an SSD.
bool is_rotational(const Json& disk) {
    const auto it = disk.find("rota");
    if (it == disk.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    return it->is_string() && it->get<std::string>() == "1";  // lsblk before 2.37
}

}  // namespace

DriveDiscovery parse_lsblk_drives(std::string_view lsblk_output) {
    DriveDiscovery result;
    try {
        const std::string what = "lsblk";
        const Json listing = tool_json::parse(lsblk_output, what);
        const auto devices = listing.find("blockdevices");
        // The end test must come before the dereference in is_array.
        if (!listing.is_object() || devices == listing.end() || !devices->is_array()) {
            throw tool_json::BadOutput{"lsblk did not list any block devices"};
        }
        for (const Json& disk : *devices) {
            // Only top-level entries of type "disk" become drives; partitions and stacked volumes
            // are reached through collect_mounts.
            if (!disk.is_object() || trimmed_text(disk, "type") != "disk") continue;
            std::vector<MountedFilesystem> mounts;
            collect_mounts(disk, mounts);
            // A disk with nothing mounted has no folder to offer as its path, so it is left out.
            if (mounts.empty()) continue;
            // The root filesystem wins over earlier mounts: a disk with "/boot/efi" and then "/"
            // is listed under "/". Without a root, the first mount is taken.
            const auto root = std::find_if(mounts.begin(), mounts.end(),
                                           [](const auto& m) { return m.mount_point == "/"; });
            const MountedFilesystem& chosen = root != mounts.end() ? *root : mounts.front();

            DriveInfo d;
            d.device_id = trimmed_text(disk, "name");
            const std::string model = trimmed_text(disk, "model");
            d.name = model.empty() ? "Storage Device" : model;
            d.path = chosen.mount_point;
            d.type =
                std::string(is_rotational(disk) ? "HDD" : "SSD") + " (" + transport_of(disk) + ")";
            d.health = "Unknown";
            // Provisional: discover_with_lsblk replaces health and score when smartctl gives a
            // verdict.
            d.health_score = discovery_health_score(d.health, false);
            // lsblk writes null for sizes it cannot read; the filesystem then counts as empty.
            const Json& fs = *chosen.node;
            // Sizes and label come from the entry holding the chosen mount, not from the disk, so
            // they describe that filesystem and not the drive's full capacity. An absent key gives
            // 0, as null does.
            const auto gb = [&](const char* key) {
                const auto it = fs.find(key);
                return it == fs.end() || it->is_null() ? 0 : tool_json::field_gb(fs, key, what);
            };
            d.size_gb = gb("fssize");
            d.free_gb = gb("fsavail");
            const std::string label = trimmed_text(fs, "label");
            d.label = label.empty() ? "Local Disk" : label;
            result.drives.push_back(std::move(d));
        }
    } catch (const tool_json::BadOutput& bad) {
        // One unreadable entry discards the drives already collected, so a result carries either
        // an error or the complete list.
        return DriveDiscovery{{}, bad.reason};
    } catch (const std::exception& e) {
        return DriveDiscovery{{}, std::string("the drive list could not be read: ") + e.what()};
    }
    return result;
}

std::optional<std::string> parse_smartctl_health(std::string_view smartctl_output) {
    // With exceptions switched off, malformed text yields a discarded value, which is not an
    // object and so ends as nullopt on the next line.
    const Json report = Json::parse(smartctl_output.begin(), smartctl_output.end(), nullptr, false);
    if (!report.is_object()) return std::nullopt;
    const auto status = report.find("smart_status");
    if (status == report.end() || !status->is_object()) return std::nullopt;
    const auto passed = status->find("passed");
    // Only a real boolean counts as a verdict; a missing or differently typed field means unknown,
    // never "Unhealthy".
    if (passed == status->end() || !passed->is_boolean()) return std::nullopt;
    return passed->get<bool>() ? "Healthy" : "Unhealthy";
}

}  // namespace velmora
