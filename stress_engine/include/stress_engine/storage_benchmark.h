#pragma once
// The storage benchmark's records and rules: where its file goes, what it gives, how it scores.
// The benchmark itself is DiagnosticTester::run_storage_benchmark.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/records.h"

namespace velmora {

inline constexpr const char* kSpeedTestFileName = "velmora_temp_speed_test.bin";

// The block written again and again, and the most read at once. // bytes
inline constexpr std::size_t kBenchmarkBlockBytes = 1048576;

struct StorageBenchmarkResult {
    bool ok = false;
    double write_speed = 0.0;  // MB/s
    double read_speed = 0.0;   // MB/s
    int health_score = 0;
};

struct StorageBenchmarkOptions {
    // The program's data folder: on Linux the drive that holds it gets its test folder there.
    std::filesystem::path data_folder;
    // Test seam: the test folder for a drive in place of the platform's rule.
    std::function<std::filesystem::path(const DriveInfo&)> folder_for_drive;
    // Test seam: replaces the measured read speed (MB/s) before it is scored and reported.
    std::function<double(double measured)> read_speed_seam;
};

// The folder ("VelmoraTemp") the benchmark of `drive` writes into, by the platform's rule.
std::filesystem::path storage_test_folder_for(const DriveInfo& drive,
                                              const std::filesystem::path& data_folder);

// The score of a benchmark: 100 for a drive whose health is exactly "Healthy", 60 otherwise;
// less 15 for an NVMe drive reading below 200 MB/s, or else less 20 for an HDD reading below
// 20 MB/s.
int storage_health_score(const std::optional<std::string>& health, const std::string& type,
                         double read_speed);

}  // namespace velmora
