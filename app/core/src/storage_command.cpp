/*
 * Implements two console commands: one lists the drives as JSON, the other benchmarks one of them.
 * Both begin with the same drive discovery and return 1 if it fails. The benchmark blocks the
 * calling thread while a watcher thread turns the interrupt flag into a stop request, so output
 * and metrics share one lock.
 */
#include "app_core/storage_command.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include "app_core/metrics_line.h"
#include "common/json_text.h"
#include "stress_engine/diagnostic_tester.h"

namespace velmora {
namespace {

// "D:\", "D:" and "d:" name the same drive; a mount point is named with or without a
// trailing slash.
std::string comparable_path(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    // The loop above keeps at least one character, so "/" survives. Only a bare drive letter is
    // folded to upper case; "/mnt/Data/" becomes "/mnt/Data" and stays case-sensitive.
    if (path.size() == 2 && path[1] == ':' && path[0] >= 'a' && path[0] <= 'z') {
        path[0] = static_cast<char>(path[0] - 'a' + 'A');
    }
    return path;
}


}  // namespace

int run_drives_command(std::ostream& out, std::ostream& err, const platform::CommandRunner& run) {
    const DriveDiscovery found = DiagnosticTester::get_available_storage_drives(run);
    if (!found.ok()) {
        err << "No drives could be listed: " << found.error << std::endl;
        return 1;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const DriveInfo& d : found.drives) list.push_back(to_json(d));
    out << json_text(list, 2) << std::endl;
    return 0;
}

int run_storage_test_command(const std::string& drive_path,
                             const std::filesystem::path& data_folder, std::ostream& out,
                             std::ostream& err, const std::atomic<bool>& interrupt,
                             const platform::CommandRunner& run) {
    const DriveDiscovery found = DiagnosticTester::get_available_storage_drives(run);
    if (!found.ok()) {
        err << "No drives could be listed: " << found.error << std::endl;
        return 1;
    }
    const DriveInfo* drive = nullptr;
    for (const DriveInfo& d : found.drives) {
        // Both sides are normalised for the comparison only; the benchmark gets the drive as
        // listed. The pointer refers into found, which must therefore stay alive and unchanged
        // until the run is over.
        if (comparable_path(d.path) == comparable_path(drive_path)) drive = &d;
    }
    if (drive == nullptr) {
        err << "velmora: no listed drive has the path '" << drive_path << "'; listed:";
        if (found.drives.empty()) err << " none";
        for (const DriveInfo& d : found.drives) err << " " << d.path;
        err << std::endl;
        // 2 tells an unknown path apart from 1, a failed discovery or benchmark.
        return 2;
    }

    std::mutex out_lock;  // the interrupt watcher prints the abort step from its own thread
    MetricsLine metrics;
    DiagnosticTester tester(
        [&](const std::string& title, const std::string& detail, const StepStatus& status) {
            std::lock_guard guard(out_lock);
            out << "[" << status << "] " << title << ": " << detail << std::endl;
        },
        [](double) {},
        [&](const MetricsUpdate& m) {
            // The metrics are guarded by the same lock as the output, since they are merged in
            // callbacks and read at the end.
            std::lock_guard guard(out_lock);
            metrics.merge(m);
        });
    StorageBenchmarkOptions options;
    options.data_folder = data_folder;
    tester.set_storage_options(options);

    std::atomic<bool> finished{false};
    // run_storage_benchmark does not return until it is done, so the interrupt has to be polled
    // from a second thread, about every 100 ms.
    std::thread watcher([&] {
        while (!finished.load()) {
            if (interrupt.load() && !tester.stop_requested()) tester.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const StorageBenchmarkResult result = tester.run_storage_benchmark(*drive, 128);
    // Must be set before the join, or the watcher would never leave its loop. Once it has joined,
    // it can no longer print an abort step after the metrics.
    finished = true;
    watcher.join();

    std::lock_guard guard(out_lock);
    out << metrics.text() << std::endl;
    return result.ok ? 0 : 1;
}

}  // namespace velmora
