// Drive discovery through stand-in powershell, lsblk and smartctl programs on PATH.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/json_text.h"
#include "stress_engine/diagnostic_tester.h"
#include "stress_engine/drive_discovery.h"
#include "stress_engine_test_files.h"
#include "support/fake_tools.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const fs::path kData = fs::path(VELMORA_TEST_DATA_DIR) / "drives";

// Renders drives as indented JSON text for comparison with an expected file. ordered_json keeps
// keys in the order they arrive, so these comparisons are sensitive to the order of the fields as
// well as of the drives.
std::string drives_json(const std::vector<DriveInfo>& drives) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& d : drives) list.push_back(to_json(d));
    return json_text(list, 2);
}

// Takes the text by value and strips trailing newlines and spaces, so an expected file may end in
// a newline that the generated JSON lacks. The empty check comes first because back() on an empty
// string is undefined.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The real command runner, with the query time-out shortened so a hanging query is cut off
// quickly; records the time-outs asked for.
struct ShortTimeoutRunner {
    // Borrowed from the caller and must outlive the runner. Being a pointer, it lets the const
    // call operator append to the list.
    std::vector<double>* asked;
    platform::CommandResult operator()(const std::string& line, double timeout_s) const {
        asked->push_back(timeout_s);
        // Caps the limit without ever raising it: a request for 6.0 s is recorded as 6.0 but runs
        // with 0.5, while one for 0.2 s would keep 0.2.
        return platform::run_command(line, std::min(timeout_s, 0.5));
    }
};

// Each test gets a new temporary folder that holds both the canned answers and the script's call
// log. The script finds that folder through FAKE_TOOL_DIR, while its own file sits in a separate
// folder put first on PATH.
class PowerShellDiscovery : public ::testing::Test {
  protected:
    void SetUp() override {
        tools_.add("powershell", testing::read_text(kData / "fake_powershell.sh"));
        ::setenv("FAKE_TOOL_DIR", temp_.path().c_str(), 1);
    }
    void use_fixtures(const std::string& set) {
        for (const char* q : {"disks", "volumes", "partitions"}) {
            fs::copy_file(kData / set / (std::string(q) + ".json"),
                          temp_.path() / (std::string(q) + ".json"),
                          fs::copy_options::overwrite_existing);
        }
    }
    DriveDiscovery discover() {
        return discover_drives(platform::DriveListing::powershell_queries,
                               ShortTimeoutRunner{&timeouts_});
    }
    TempDir temp_;
    testing::FakeToolsOnPath tools_;
    std::vector<double> timeouts_;
};

TEST_F(PowerShellDiscovery, ArraysGiveEveryLetteredDiskWithItsVolume) {
    use_fixtures("array");
    const DriveDiscovery found = discover();
    ASSERT_TRUE(found.ok()) << found.error;
    // Number and text DeviceIds, null fields written as null, absent ones defaulted, 476.5 GB
    // to 476 and 477.5 GB to 478, an empty label as "Local Disk", the later of two D: volumes,
    // the lowest letter of a disk with two, and the disk without a letter left out.
    EXPECT_EQ(drives_json(found.drives),
              trimmed(testing::read_text(kData / "array/expected.json")));
    // The runner notes the limit before shortening it, so this checks the 6 s that discovery asks
    // for each of its three queries.
    EXPECT_EQ(timeouts_, (std::vector<double>{6.0, 6.0, 6.0}));
    EXPECT_EQ(testing::read_text(temp_.path() / "calls.log"), "disks\nvolumes\npartitions\n");
}

TEST_F(PowerShellDiscovery, LoneObjectsCountAsListsOfOne) {
    use_fixtures("bare");
    const DriveDiscovery found = discover();
    ASSERT_TRUE(found.ok()) << found.error;
    ASSERT_EQ(found.drives.size(), 1u);
    const DriveInfo& d = found.drives[0];
    EXPECT_EQ(d.device_id, "2");
    EXPECT_EQ(d.path, "C:\\");
    EXPECT_EQ(d.name, "TEAM TM8FP6512G");
    EXPECT_EQ(d.type, "SSD (NVMe)");
    EXPECT_EQ(d.health_score, 65);  // "Healthy" but not "OK"
    EXPECT_EQ(d.size_gb, 477);
    EXPECT_EQ(d.free_gb, 111);
    EXPECT_EQ(d.label, "OS Drive");
}

TEST_F(PowerShellDiscovery, AnyFailingQueryGivesNoDrivesAndTheReason) {
    struct Case {
        const char* name;
        const char* file;  // written into the tool folder after the fixtures
        const char* contents;
        const char* reason_part;
    };
    // An empty .fail or .hang file acts by its presence alone; the other rows replace one fixture
    // with output that cannot be used.
    const Case cases[] = {
        {"disk query fails", "disks.fail", "", "the disk query failed"},
        {"volume query hangs", "volumes.hang", "",
         "the volume query failed: the command did not finish"},
        {"partition query fails", "partitions.fail", "", "the partition query failed"},
        {"empty output", "disks.json", "  \n", "the disk query printed nothing"},
        {"not JSON", "volumes.json", "Get-Volume : Access denied",
         "the volume query did not answer with JSON"},
        {"size not a number", "disks.json", R"({"DeviceId": 0, "Size": "big"})",
         "Size that is not a number"},
        {"null free space", "volumes.json", R"({"DriveLetter": "C", "SizeRemaining": null})",
         "SizeRemaining"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker such as disks.fail left from one row would make the disk query fail in the
        // following rows too and hide their own reasons.
        for (const auto& entry : fs::directory_iterator(temp_.path())) {
            if (entry.is_regular_file()) fs::remove(entry.path());
        }
        // Fixtures go first: rows such as "empty output" replace disks.json, and copying
        // afterwards would put the good answer back.
        use_fixtures("array");
        testing::write_text(temp_.path() / c.file, c.contents);
        const DriveDiscovery found = discover();
        EXPECT_TRUE(found.drives.empty());
        EXPECT_NE(found.error.find(c.reason_part), std::string::npos) << found.error;
    }
}

TEST(LsblkDrives, WholeDisksWithAMountedFilesystem) {
    const DriveDiscovery found = parse_lsblk_drives(testing::read_text(kData / "lsblk.json"));
    ASSERT_TRUE(found.ok()) << found.error;
    // Loop devices, optical drives, disks with nothing mounted and swap are left out; "/" wins
    // over the disk's first mount point and sizes come from that filesystem.
    EXPECT_EQ(drives_json(found.drives),
              trimmed(testing::read_text(kData / "expected_lsblk.json")));
}

TEST(LsblkDrives, OutputThatIsNoListingFails) {
    for (const char* text : {"", "lsblk: unknown column", R"({"devices": []})"}) {
        const DriveDiscovery found = parse_lsblk_drives(text);
        EXPECT_FALSE(found.ok()) << text;
        EXPECT_TRUE(found.drives.empty());
    }
    // A listing with no devices is a valid answer, whereas the missing "blockdevices" key above is
    // a failure.
    EXPECT_TRUE(parse_lsblk_drives(R"({"blockdevices": []})").ok());
}

TEST(LsblkDiscovery, SmartctlVerdictsSetHealthWhereTheyAnswer) {
    TempDir temp;
    testing::FakeToolsOnPath tools;
    tools.add("lsblk", testing::read_text(kData / "fake_lsblk.sh"));
    tools.add("smartctl", testing::read_text(kData / "fake_smartctl.sh"));
    ::setenv("FAKE_TOOL_DIR", temp.path().c_str(), 1);
    fs::copy_file(kData / "lsblk.json", temp.path() / "lsblk.json");
    fs::copy_file(kData / "smart_passed.json", temp.path() / "smart_nvme0n1.json");
    fs::copy_file(kData / "smart_failing.json", temp.path() / "smart_sda.json");
    // Gives the failing disk exit status 8 beside its JSON, so the verdict has to be read even
    // though the command did not end with 0.
    testing::write_text(temp.path() / "smart_sda.status", "8");

    const DriveDiscovery found =
        discover_drives(platform::DriveListing::lsblk, platform::system_command_runner());
    ASSERT_TRUE(found.ok()) << found.error;
    ASSERT_EQ(found.drives.size(), 3u);
    EXPECT_EQ(found.drives[0].health, "Unhealthy");  // sda: a failing verdict, exit status 8
    EXPECT_EQ(found.drives[0].health_score, 65);
    EXPECT_EQ(found.drives[1].health, "Healthy");  // nvme0n1
    EXPECT_EQ(found.drives[1].health_score, 100);
    EXPECT_EQ(found.drives[2].health, "Unknown");  // vda: smartctl could not open it
    EXPECT_EQ(found.drives[2].health_score, 65);
    const std::string calls = testing::read_text(temp.path() / "calls.log");
    // Adding 6 to the pointer skips as many characters as "lsblk " has, so the log is searched for
    // the command name followed by the query's own arguments.
    EXPECT_NE(calls.find(std::string("lsblk ") + (kLsblkQuery + 6)), std::string::npos) << calls;
    EXPECT_NE(calls.find("smartctl -H --json /dev/nvme0n1"), std::string::npos) << calls;
}

TEST(LsblkDiscovery, MissingLsblkIsAFailure) {
    // Ignores the command it is given and runs a path that does not exist, so the failure comes
    // from the real command runner and does not depend on whether this machine has lsblk.
    const auto missing = [](const std::string&, double) {
        return platform::run_command("exec /nonexistent/lsblk", 1.0);
    };
    const DriveDiscovery found = discover_drives(platform::DriveListing::lsblk, missing);
    EXPECT_TRUE(found.drives.empty());
    EXPECT_NE(found.error.find("lsblk failed"), std::string::npos) << found.error;
}

TEST(SmartctlHealth, VerdictOrNothing) {
    EXPECT_EQ(parse_smartctl_health(R"({"smart_status": {"passed": true}})"), "Healthy");
    EXPECT_EQ(parse_smartctl_health(R"({"smart_status": {"passed": false}})"), "Unhealthy");
    // No verdict is kept apart from a bad one: nullopt covers both JSON without smart_status and
    // text that is not JSON.
    EXPECT_EQ(parse_smartctl_health(R"({"smartctl": {"exit_status": 2}})"), std::nullopt);
    EXPECT_EQ(parse_smartctl_health("Permission denied"), std::nullopt);
}

TEST(NativeDiscovery, ListsThisMachinesDrivesWithoutFailing) {
    // Whatever the machine has; a listing that fails must say why and list nothing.
    const DriveDiscovery found = DiagnosticTester::get_available_storage_drives();
    if (!found.ok()) {
        EXPECT_TRUE(found.drives.empty());
    }
    // An empty list with no error is a valid result, so this loop may check nothing.
    for (const DriveInfo& d : found.drives) {
        EXPECT_FALSE(d.path.empty());
        EXPECT_TRUE(d.health_score == 100 || d.health_score == 65);
    }
}

}  // namespace
}  // namespace velmora
