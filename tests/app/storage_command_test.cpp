// --drives and --test storage --drive PATH through a stand-in lsblk on PATH.

#include <gtest/gtest.h>

#include <regex>

#include <fstream>
#include <sstream>

#include "app_core/storage_command.h"
#include "support/fake_tools.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error. Binary mode keeps line ends as
// they are, so comparisons are byte for byte.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Calls the command functions in this process, with string streams in place of standard output and
// error. The leading :: is needed because velmora::testing would otherwise hide GoogleTest's
// namespace.
class StorageCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // No real smartctl may look at the real disks behind the fixture's names.
        tools.add("smartctl", "exit 2");
    }
    void lsblk_prints(const std::string& json) {
        // The stream is a temporary that closes at the end of this statement, so the JSON is
        // complete before the script can print it. Going through a file also avoids quoting JSON
        // for the shell.
        std::ofstream(dir.path() / "lsblk.json") << json;
        tools.add("lsblk", "cat '" + (dir.path() / "lsblk.json").string() + "'");
    }
    testing::TempDir dir;
    testing::FakeToolsOnPath tools;
    std::ostringstream out, err;
    std::atomic<bool> interrupt{false};
};

TEST_F(StorageCommand, DrivesPrintsTheListAsIndentedJson) {
    lsblk_prints(read_text(fs::path(VELMORA_TEST_DATA_DIR) / "drives/lsblk.json"));
    EXPECT_EQ(run_drives_command(out, err), 0);
    EXPECT_EQ(out.str(), read_text(fs::path(VELMORA_TEST_DATA_DIR) / "drives/expected_lsblk.json"));
    EXPECT_EQ(err.str(), "");
}

TEST_F(StorageCommand, DrivesReportsAFailedListingOnStandardError) {
    tools.add("lsblk", "exit 1");
    EXPECT_EQ(run_drives_command(out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "No drives could be listed: lsblk failed: the command exited with status 1\n");
}

class StorageTestCommand : public StorageCommand {
  protected:
    void SetUp() override {
        StorageCommand::SetUp();
        mount = dir.path() / "mnt";
        fs::create_directories(mount);
        lsblk_prints(R"({"blockdevices": [{"name": "fake0", "type": "disk", "model": "Fake Disk",
            "rota": false, "tran": "nvme", "mountpoints": [")" +
                     mount.string() + R"("],
            "fssize": 1073741824, "fsavail": 536870912, "label": "scratch"}]})");
    }
    fs::path mount;
    // Kept apart from the mount point so that a test can look for leftovers in both places.
    testing::TempDir data;
};

TEST_F(StorageTestCommand, BenchmarksTheListedDriveAndPrintsStepsAndFigures) {
    // The path is given with a trailing slash that lsblk does not list; it must still match, and
    // the output shows it without the slash.
    EXPECT_EQ(run_storage_test_command(mount.string() + "/", data.path(), out, err, interrupt), 0)
        << err.str();
    std::istringstream lines(out.str());
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 5u) << out.str();
    const std::string p = mount.string();
    EXPECT_EQ(got[0], "[RUNNING] Benchmarking Storage: " + p +
                          " (Fake Disk): Allocating 128 MB "
                          "sequential test payload...");
    EXPECT_EQ(got[1], "[RUNNING] Testing Sequential Write Speed: " + p +
                          ": Writing 128 MB to Fake Disk...");
    EXPECT_EQ(got[2], "[RUNNING] Testing Sequential Read Speed: " + p +
                          ": Reading back 128 MB from Fake Disk...");
    // The last two lines hold measured speeds, so only their beginnings are compared. With a start
    // position of 0, rfind can match nowhere but at the front.
    EXPECT_EQ(got[3].rfind("[SUCCESS] Drive Verified: " + p + " (Fake Disk): Write: ", 0), 0u)
        << got[3];
    EXPECT_EQ(got[4].rfind(
                  "[METRICS] disk_name: Fake Disk | disk_path: " + p + " | read_speed_live: ", 0),
              0u)
        << got[4];
    // Health "Unknown" scores 60, less 15 when this NVMe drive read below 200 MB/s just now.
    std::smatch read;
    ASSERT_TRUE(std::regex_search(got[4], read, std::regex(R"(read_speed_live: ([0-9.]+) MB/s)")))
        << got[4];
    // The expected score follows from the speed just printed: 150 MB/s gives 60 - 15 = 45, and 450
    // MB/s leaves 60.
    const char* score = std::stod(read[1].str()) < 200 ? "| health_score: 45%" : "| health_score: 60%";
    EXPECT_NE(got[4].find(score), std::string::npos) << got[4];
    // Nothing is left behind in either folder the drive's test folder can be.
    EXPECT_FALSE(fs::exists(mount / "VelmoraTemp" / "velmora_temp_speed_test.bin"));
    EXPECT_FALSE(fs::exists(data.path() / "VelmoraTemp" / "velmora_temp_speed_test.bin"));
}

TEST_F(StorageTestCommand, APathThatIsNotListedIsABadArgument) {
    // The path is refused before any step is printed, and the message names the drives that could
    // have been chosen.
    EXPECT_EQ(run_storage_test_command("/not/listed", data.path(), out, err, interrupt), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "velmora: no listed drive has the path '/not/listed'; listed: " +
                             mount.string() + "\n");
}

TEST_F(StorageTestCommand, AnInterruptAbortsWithoutAVerdict) {
    // Set before the call, so the run finds the flag at its first check. The abort gives status 1,
    // and its warning goes to standard output like the other steps.
    interrupt = true;
    EXPECT_EQ(run_storage_test_command(mount.string(), data.path(), out, err, interrupt), 1);
    EXPECT_EQ(out.str().find("[SUCCESS]"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("[WARNING] Test Aborted: Stopping active benchmark gracefully..."),
              std::string::npos)
        << out.str();
}

}  // namespace
}  // namespace velmora
