/*
 * Runs the tests one after another and folds their results into one flag, asking the tester before
 * each later stage whether a stop was requested.
 */
#include "app_core/full_system_run.h"

namespace velmora {

bool run_full_system(DiagnosticTester& tester, const StepCallback& console_step,
                     const StorageStep& storage_step, const FullRunArguments& args) {
    console_step("Full Stability Run", "Testing CPU multi-core arithmetic precision...", "RUNNING");
    const CpuTestResult cpu = tester.run_cpu_test(args.cpu_seconds);
    if (!cpu.reached_verdict) return false;
    bool all_passed = cpu.passed;

    if (!tester.stop_requested()) {
        // The test call stands left of && on purpose: with all_passed first, an earlier failure
        // would short-circuit and skip the test.
        all_passed = tester.run_ram_test(args.ram_gb, args.ram_passes) && all_passed;
    }
    if (!tester.stop_requested()) {
        all_passed = tester.run_gpu_vram_test(args.gpu_seconds) && all_passed;
    }
    if (!tester.stop_requested() && storage_step) {
        // An empty result leaves the flag alone, so having no drive to test does not fail the run.
        if (const std::optional<bool> storage_ok = storage_step()) {
            all_passed = *storage_ok && all_passed;
        }
    }
    if (tester.stop_requested() || !all_passed) return false;
    console_step("Full Stability Run Complete",
                 "All components passed without math corruption or bus crashes.", "SUCCESS");
    return true;
}

}  // namespace velmora
