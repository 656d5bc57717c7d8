#pragma once
// The full system run: CPU, RAM, matrix and storage tests in turn on one test thread.

#include <functional>
#include <optional>

#include "stress_engine/diagnostic_tester.h"

namespace velmora {

struct FullRunArguments {
    double cpu_seconds = 14;  // s
    double ram_gb = 3.5;      // GB
    int ram_passes = 1;
    double gpu_seconds = 14;  // s
};

// The storage step: the benchmark's ok value, or nullopt when there is no drive to test.
using StorageStep = std::function<std::optional<bool>()>;

// Runs the sequence on the caller's thread. `console_step` shows the run's own opening and
// closing steps. A failed test does not end the run; an abort does, and so does a CPU test that
// broke off before its verdict. True when the closing step was shown: not aborted and every test
// that ran passed.
bool run_full_system(DiagnosticTester& tester, const StepCallback& console_step,
                     const StorageStep& storage_step, const FullRunArguments& args = {});

}  // namespace velmora
