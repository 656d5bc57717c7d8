/*
 * Connects the tests to their listener: steps, progress and metrics go straight to the callbacks
 * given at construction, on the calling thread.
 */
#include "stress_engine/diagnostic_tester.h"

#include <algorithm>

namespace velmora {

// An empty callback becomes a no-op here, so the helpers below call theirs without testing it
// first.
DiagnosticTester::DiagnosticTester(StepCallback step_callback, ProgressCallback progress_callback,
                                   MetricsCallback metrics_callback, TesterServices services_in)
    : services(std::move(services_in)),
      step_callback_(step_callback
                         ? std::move(step_callback)
                         : [](const std::string&, const std::string&, const StepStatus&) {}),
      progress_callback_(progress_callback ? std::move(progress_callback) : [](double) {}),
      metrics_callback_(metrics_callback ? std::move(metrics_callback)
                                         : [](const MetricsUpdate&) {}) {}

void DiagnosticTester::set_step(const std::string& title, const std::string& detail,
                                const StepStatus& status) {
    step_callback_(title, detail, status);
}

void DiagnosticTester::set_progress(double val) {
    // A test may report past its end: 12.3 s of a 12 s run gives 1.025, sent as 1.0.
    progress_callback_(std::min(1.0, std::max(0.0, val)));
}

void DiagnosticTester::update_metrics(const MetricsUpdate& m) { metrics_callback_(m); }

void DiagnosticTester::stop() {
    // Only raises a flag that the test loops poll, so a running batch or product finishes first.
    stop_requested_ = true;
    set_step("Test Aborted", "Stopping active benchmark gracefully...", "WARNING");
}

}  // namespace velmora
