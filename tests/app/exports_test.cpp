// The buffer export (CSV) and the profile export (JSON), byte for byte.

#include <gtest/gtest.h>

#include "app_core/exports.h"
#include "file_bytes.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::TempDir;

// Pins the exact text of both exports and the behaviour of the function that puts them on disk.
// The ring made here feeds the CSV and JSON tests: its first snapshot has most fields set, while
// the second keeps the defaults for all but time and CPU load, so the defaults show up in the
// expected output. The builders return plain strings and touch no file; `write_export_file` is
// tested apart from them, in a temporary folder, and returns an empty result on success or a
// message on failure.
std::vector<ActivitySnapshot> small_ring() {
    ActivitySnapshot a;
    a.time = "2026-03-01 14:05:09";
    a.cpu_pct = 3.0;
    a.ram_used_gb = 10.256;
    a.ram_total_gb = 31.7;
    a.ram_pct = 32.3;
    a.swap_used_gb = 1.5;
    a.swap_total_gb = 4.0;
    a.swap_pct = 37.5;
    a.gpu_util = 45.0;
    a.power_w = 120.5;
    a.pcie_link = "Gen 3 @ x16";
    a.top_procs = {{4242, "Spiel, das.exe", 2048.5, 0.0}};
    ActivitySnapshot b;
    b.time = "2026-03-01 14:05:10";
    b.cpu_pct = 12.5;
    return {a, b};
}

TEST(BufferExport, HeaderAndOneRowPerSnapshot) {
    // Each column has its own precision: RAM of 10.256 is written as 10.26, while CPU load of 3.0
    // keeps one decimal. The second row is mostly defaults, among them the link text Gen 4 @ x8.
    // Rows end in CR LF, the last one included.
    EXPECT_EQ(buffer_export_csv(small_ring()),
              "Timestamp,CPU_Percent,RAM_Used_GB,RAM_Total_GB,RAM_Percent,Pagefile_Used_GB,"
              "GPU_Util_Percent,PCIe_Link,Power_W\r\n"
              "2026-03-01 14:05:09,3.0,10.26,31.70,32.3,1.50,45.0,Gen 3 @ x16,120.5\r\n"
              "2026-03-01 14:05:10,12.5,0.00,0.00,0.0,0.00,0.0,Gen 4 @ x8,0.0\r\n");
}

TEST(ProfileExport, EmptyProfileAndDrivesWithTheRing) {
    const std::vector<ActivitySnapshot> ring = {small_ring()[0]};
    // A null profile becomes an empty object, not null. Unlike the CSV, the JSON keeps full
    // precision (10.256 stays 10.256) and includes the process list, and the text ends without a
    // line break.
    EXPECT_EQ(profile_export_json(nullptr, {}, ring),
              "{\n"
              "  \"system_profile\": {},\n"
              "  \"drives\": [],\n"
              "  \"history\": [\n"
              "    {\n"
              "      \"time\": \"2026-03-01 14:05:09\",\n"
              "      \"cpu_pct\": 3.0,\n"
              "      \"ram_used_gb\": 10.256,\n"
              "      \"ram_total_gb\": 31.7,\n"
              "      \"ram_pct\": 32.3,\n"
              "      \"swap_used_gb\": 1.5,\n"
              "      \"swap_total_gb\": 4.0,\n"
              "      \"swap_pct\": 37.5,\n"
              "      \"gpu_util\": 45.0,\n"
              "      \"gpu_vram_used\": 0.0,\n"
              "      \"gpu_vram_total\": 16311.0,\n"
              "      \"gpu_temp\": 0.0,\n"
              "      \"pcie_link\": \"Gen 3 @ x16\",\n"
              "      \"power_w\": 120.5,\n"
              "      \"clk_core\": \"0 MHz\",\n"
              "      \"clk_mem\": \"0 MHz\",\n"
              "      \"top_procs\": [\n"
              "        {\n"
              "          \"pid\": 4242,\n"
              "          \"name\": \"Spiel, das.exe\",\n"
              "          \"mem_mb\": 2048.5,\n"
              "          \"cpu\": 0.0\n"
              "        }\n"
              "      ]\n"
              "    }\n"
              "  ]\n"
              "}");
}

TEST(ProfileExport, ProfileAndDrivesAsTheyStand) {
    HardwareProfile profile = HardwareProfile::object();
    profile["Processor (CPU)"]["Model / Product"] = "Ryzen™ 7";
    profile["Processor (CPU)"]["Physical Cores"] = 8;
    DriveInfo drive;
    drive.device_id = "0";
    drive.name = "Samsung SSD";
    drive.path = "C:\\";
    drive.type = "SSD";
    drive.health = "Healthy";
    drive.health_score = 100;
    drive.size_gb = 931;
    drive.free_gb = 402;
    drive.label = "C: (Windows)";
    EXPECT_EQ(profile_export_json(&profile, {drive}, {}),
              "{\n"
              "  \"system_profile\": {\n"
              "    \"Processor (CPU)\": {\n"
              "      \"Model / Product\": \"Ryzen\\u2122 7\",\n"
              "      \"Physical Cores\": 8\n"
              "    }\n"
              "  },\n"
              "  \"drives\": [\n"
              "    {\n"
              "      \"device_id\": \"0\",\n"
              "      \"name\": \"Samsung SSD\",\n"
              "      \"path\": \"C:\\\\\",\n"
              "      \"type\": \"SSD\",\n"
              "      \"health\": \"Healthy\",\n"
              "      \"health_score\": 100,\n"
              "      \"size_gb\": 931,\n"
              "      \"free_gb\": 402,\n"
              "      \"label\": \"C: (Windows)\"\n"
              "    }\n"
              "  ],\n"
              "  \"history\": []\n"
              "}");
}

TEST(ExportFile, WritesReplacesAndReportsFailures) {
    TempDir folder;
    const auto path = folder.path() / "out.csv";
    // The first content is longer than the second, so a write that did not truncate the file would
    // leave a tail behind the 8 bytes of the second one.
    ASSERT_FALSE(write_export_file(path, "a much longer first content\r\n"));
    ASSERT_FALSE(write_export_file(path, "second\r\n"));
    EXPECT_EQ(read_bytes(path), "second\r\n");

    // The parent folder does not exist and is not created for the caller; the system's reason
    // comes back in a message that has to fit on one line.
    const auto failure = write_export_file(folder.path() / "missing" / "out.csv", "x");
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("No such file or directory"), std::string::npos) << *failure;
    EXPECT_EQ(failure->find('\n'), std::string::npos);

    // On Linux /dev/full opens normally and refuses the data with "no space left". With buffered
    // output that error may surface only at the flush or close, so success cannot be judged from
    // the open alone.
    if (std::filesystem::exists("/dev/full")) {
        const auto full = write_export_file("/dev/full", "x");
        ASSERT_TRUE(full);
        EXPECT_NE(full->find("No space left on device"), std::string::npos) << *full;
    }
}

}  // namespace
}  // namespace velmora
