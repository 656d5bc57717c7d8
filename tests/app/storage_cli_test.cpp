// velmora --drives and --test storage as a user types them, with a stand-in lsblk on PATH.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/command.h"
#include "support/fake_tools.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Standard error is merged into the output so that messages can be checked as well. The arguments
// go into the shell command as they are, so a path among them must bring its own quotes.
std::string velmora(const std::string& args) {
    return std::string(VELMORA_EXECUTABLE) + " " + args + " 2>&1";
}

TEST(StorageCli, DrivesAndOneDrivesBenchmark) {
    velmora::testing::TempDir dir;
    velmora::testing::FakeToolsOnPath tools;
    fs::create_directories(dir.path() / "mnt");
    // A rotating disk on USB is what should be listed as "HDD (USB)".
    std::ofstream(dir.path() / "lsblk.json")
        << R"({"blockdevices": [{"name": "fake0", "type": "disk", "model": "Fake Disk",
              "rota": true, "tran": "usb", "mountpoints": [")"
        << (dir.path() / "mnt").string() << R"("], "fssize": 2147483648, "fsavail": 1610612736,
              "label": "Backup"}]})";
    tools.add("lsblk", "cat '" + (dir.path() / "lsblk.json").string() + "'");
    tools.add("smartctl", "exit 2");
    // As a prefix the variable applies to that one command only, and the trailing space separates
    // it from the program's path.
    const std::string env = "LOCALAPPDATA='" + (dir.path() / "local").string() + "' ";

    const auto listed = platform::run_command(env + velmora("--drives"), 20.0);
    ASSERT_TRUE(listed.ok()) << listed.reason << listed.output;
    EXPECT_NE(listed.output.find("\"type\": \"HDD (USB)\",\n    \"health\": \"Unknown\""),
              std::string::npos)
        << listed.output;

    // The benchmark really writes to and reads from the folder, hence a longer time-out than for
    // the listings.
    const auto run = platform::run_command(
        env + velmora("--test storage --drive '" + (dir.path() / "mnt").string() + "'"), 60.0);
    ASSERT_TRUE(run.ok()) << run.reason << run.output;
    EXPECT_NE(run.output.find("[SUCCESS] Drive Verified: "), std::string::npos) << run.output;
    // Health "Unknown" scores 60; an HDD that read below 20 MB/s just now loses another 20.
    EXPECT_TRUE(run.output.find("| health_score: 60%\n") != std::string::npos ||
                run.output.find("| health_score: 40%\n") != std::string::npos)
        << run.output;

    // An unlisted path ends with status 2, whereas a failed listing below ends with 1.
    const auto unlisted =
        platform::run_command(env + velmora("--test storage --drive /nope"), 20.0);
    EXPECT_EQ(unlisted.exit_code, 2) << unlisted.output;

    // From here the new script answers for lsblk, and the message must be the entire output.
    tools.add("lsblk", "exit 1");
    const auto failed = platform::run_command(env + velmora("--drives"), 20.0);
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_EQ(failed.output,
              "No drives could be listed: lsblk failed: the command exited with status 1\n");
}

}  // namespace
