#pragma once
// The engine that runs the hardware tests and reports through three callbacks.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "stress_engine/tester_services.h"

namespace velmora {

// "RUNNING", "SUCCESS", "ERROR" or "WARNING"; anything else is shown like "RUNNING".
using StepStatus = std::string;

// Display texts by key; an update carries only the keys the test has at that moment.
using MetricsUpdate = std::map<std::string, std::string>;

using StepCallback =
    std::function<void(const std::string& title, const std::string& detail, const StepStatus&)>;
using ProgressCallback = std::function<void(double fraction)>;
using MetricsCallback = std::function<void(const MetricsUpdate&)>;

// What run_cpu_test gives: the verdict and the counts it covers.
struct CpuTestResult {
    bool passed = false;
    std::uint64_t total_ops = 0;  // evaluations of the identity
    std::uint64_t total_err = 0;
    // False when the test broke off before its verdict (its workers could not be started); no
    // step was shown for that, and a sequence of tests ends there.
    bool reached_verdict = true;
};

class DiagnosticTester {
public:
    DiagnosticTester(StepCallback step_callback = {}, ProgressCallback progress_callback = {},
                     MetricsCallback metrics_callback = {},
                     TesterServices services = default_tester_services());

    void set_step(const std::string& title, const std::string& detail,
                  const StepStatus& status = "RUNNING");
    // Hands the fraction, clamped to 0..1, to the progress callback.
    void set_progress(double val);
    void update_metrics(const MetricsUpdate& m);
    // Asks the running test to stop at its next poll; waits for nothing.
    void stop();

    bool stop_requested() const { return stop_requested_.load(); }

    // The tests. Each runs on the caller's thread until it ends, reports through the callbacks,
    // clears the stop flag as it begins and never throws.

    // Every logical processor evaluates sin²x + cos²x = 1 for duration_sec (s).
    CpuTestResult run_cpu_test(double duration_sec = 15);
    // Fills a buffer of size_gb GB with three bit patterns per pass and reads each back; true
    // when every word read back as written.
    bool run_ram_test(double size_gb = 4.0, int passes = 2);
    // Multiplies fresh random matrices for duration_sec (s), checking every product; true when
    // no product held NaN or infinity and nothing failed.
    bool run_gpu_vram_test(double duration_sec = 15);

    // Set before a test starts, never while one runs.
    TesterServices services;
    TesterSeams seams;

private:
    bool run_ram_test_unguarded(double size_gb, int passes);

    StepCallback step_callback_;
    ProgressCallback progress_callback_;
    MetricsCallback metrics_callback_;
    std::atomic<bool> stop_requested_{false};
};

}  // namespace velmora
