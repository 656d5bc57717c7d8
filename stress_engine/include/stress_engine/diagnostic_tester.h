#pragma once
// The engine that runs the hardware tests and reports through three callbacks.

#include <atomic>
#include <functional>
#include <map>
#include <string>

namespace velmora {

// "RUNNING", "SUCCESS", "ERROR" or "WARNING"; anything else is shown like "RUNNING".
using StepStatus = std::string;

// Display texts by key; an update carries only the keys the test has at that moment.
using MetricsUpdate = std::map<std::string, std::string>;

using StepCallback =
    std::function<void(const std::string& title, const std::string& detail, const StepStatus&)>;
using ProgressCallback = std::function<void(double fraction)>;
using MetricsCallback = std::function<void(const MetricsUpdate&)>;

class DiagnosticTester {
public:
    DiagnosticTester(StepCallback step_callback = {}, ProgressCallback progress_callback = {},
                     MetricsCallback metrics_callback = {});

    void set_step(const std::string& title, const std::string& detail,
                  const StepStatus& status = "RUNNING");
    // Hands the fraction, clamped to 0..1, to the progress callback.
    void set_progress(double val);
    void update_metrics(const MetricsUpdate& m);
    // Asks the running test to stop at its next poll; waits for nothing.
    void stop();

    bool stop_requested() const { return stop_requested_.load(); }

private:
    StepCallback step_callback_;
    ProgressCallback progress_callback_;
    MetricsCallback metrics_callback_;
    std::atomic<bool> stop_requested_{false};
};

}  // namespace velmora
