// The storage benchmark's write and read figures against fio on the same folder, in one run:
// fio --rw=write --bs=1M --size=128M --fsync_on_close=1, then a cold-cache fio --rw=read of the
// same file. Both work in "VelmoraTemp" inside a data folder: VELMORA_BENCH_DATA_DIR when set,
// otherwise a fresh folder under the temporary folder (never the user's home).

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/command.h"
#include "stress_engine/diagnostic_tester.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSizeMb = 128;

fs::path bench_data_folder() {
    if (const char* given = std::getenv("VELMORA_BENCH_DATA_DIR"); given && *given) return given;
    std::string pattern = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return fs::temp_directory_path() / "velmora-bench";
    return pattern;
}

// The listed drive whose test folder is the data folder's, or a stand-in record for it.
velmora::DriveInfo drive_holding(const fs::path& data_folder) {
    const auto found = velmora::DiagnosticTester::get_available_storage_drives();
    for (const auto& d : found.drives) {
        if (velmora::storage_test_folder_for(d, data_folder) == data_folder / "VelmoraTemp") {
            return d;
        }
    }
    velmora::DriveInfo d;
    d.path = data_folder.string();
    d.name = "Data folder";
    d.type = "Unknown";
    d.health = "Unknown";
    return d;
}

// fio's bandwidth of one job in MB/s (fio reports KiB/s), or nullopt when fio did not run.
std::optional<double> run_fio(const fs::path& folder, const std::string& rw,
                              const std::string& extra) {
    const std::string line = "fio --name=velmora_" + rw + " --filename='" +
                             (folder / "fio_speed_test.bin").string() + "' --rw=" + rw +
                             " --bs=1M --size=" + std::to_string(kSizeMb) + "M " + extra +
                             " --output-format=json";
    const auto r = platform::run_command(line, 120.0);
    if (!r.ok()) return std::nullopt;
    const auto report = nlohmann::json::parse(r.output, nullptr, false);
    if (report.is_discarded()) return std::nullopt;
    try {
        const auto& job = report.at("jobs").at(0);
        return job.at(rw == "write" ? "write" : "read").at("bw").get<double>() / 1024.0;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void BM_StorageBenchmarkAgainstFio(benchmark::State& state) {
    const fs::path data_folder = bench_data_folder();
    const velmora::DriveInfo drive = drive_holding(data_folder);
    const fs::path folder = data_folder / "VelmoraTemp";
    fs::create_directories(folder);

    velmora::DiagnosticTester tester;
    velmora::StorageBenchmarkOptions options;
    options.data_folder = data_folder;
    options.folder_for_drive = [folder](const velmora::DriveInfo&) { return folder; };
    tester.set_storage_options(options);

    double ours_write = 0, ours_read = 0, fio_write = 0, fio_read = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto ours = tester.run_storage_benchmark(drive, kSizeMb);
        const auto fw = run_fio(folder, "write", "--fsync_on_close=1");
        const auto fr = run_fio(folder, "read", "--invalidate=1");
        fs::remove(folder / "fio_speed_test.bin");
        if (!ours.ok || !fw || !fr) {
            state.SkipWithError(ours.ok ? "fio did not run (is it installed?)"
                                        : "the storage benchmark failed");
            break;
        }
        ours_write += ours.write_speed;
        ours_read += ours.read_speed;
        fio_write += *fw;
        fio_read += *fr;
        ++runs;
    }
    if (runs > 0) {
        state.counters["velmora_write_MBps"] = ours_write / runs;
        state.counters["fio_write_MBps"] = fio_write / runs;
        state.counters["write_ratio"] = ours_write / fio_write;
        state.counters["velmora_read_MBps"] = ours_read / runs;
        state.counters["fio_read_MBps"] = fio_read / runs;
        state.counters["read_ratio"] = ours_read / fio_read;
    }
    if (!std::getenv("VELMORA_BENCH_DATA_DIR")) {
        std::error_code ignored;
        fs::remove_all(data_folder, ignored);
    }
}
BENCHMARK(BM_StorageBenchmarkAgainstFio)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
