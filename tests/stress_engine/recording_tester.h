#pragma once
// A DiagnosticTester whose callbacks record everything, with services a test controls.

#include <mutex>
#include <string>
#include <vector>

#include "stress_engine/diagnostic_tester.h"

namespace velmora::testing {

struct Step {
    std::string title;
    std::string detail;
    std::string status;
};

struct Recording {
    std::mutex lock;
    std::vector<Step> steps;
    std::vector<double> progress;
    std::vector<MetricsUpdate> metrics;

    std::vector<Step> steps_copy() {
        std::lock_guard g(lock);
        return steps;
    }
};

inline DiagnosticTester make_recording_tester(Recording& r, TesterServices services) {
    return DiagnosticTester(
        [&r](const std::string& t, const std::string& d, const StepStatus& s) {
            std::lock_guard g(r.lock);
            r.steps.push_back({t, d, s});
        },
        [&r](double v) {
            std::lock_guard g(r.lock);
            r.progress.push_back(v);
        },
        [&r](const MetricsUpdate& m) {
            std::lock_guard g(r.lock);
            r.metrics.push_back(m);
        },
        std::move(services));
}

// The real machine with a given processor count and a clock that runs `speed` times faster, so
// an 18 s test takes 18 / speed real seconds and behaves otherwise as shipped.
inline TesterServices fast_services(unsigned processors, double speed) {
    TesterServices s = default_tester_services();
    auto real_now = s.now_seconds;
    auto real_sleep = s.sleep_seconds;
    s.logical_processors = [processors] { return processors; };
    s.now_seconds = [real_now, speed] { return real_now() * speed; };
    s.sleep_seconds = [real_sleep, speed](double seconds) { real_sleep(seconds / speed); };
    return s;
}

}  // namespace velmora::testing
