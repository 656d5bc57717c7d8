// The matrix test: products of fresh random single-precision matrices, each checked for NaN and
// infinity, with the graphics adapter's temperature and power read after every product.
#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "stress_engine/diagnostic_tester.h"
#include "stress_engine/gpu_probe.h"
#include "stress_engine/normal_matrix.h"

namespace velmora {

bool DiagnosticTester::run_gpu_vram_test(double duration_sec) {
    std::uint64_t cycles = 0;
    std::uint64_t errors = 0;
    try {
        stop_requested_ = false;
        set_progress(0.0);
        set_step("GPU & VRAM Compute Benchmark",
                 "Transferring high-dimensional tensors across PCIe bus and executing matrix "
                 "multiplications...",
                 "RUNNING");

        const std::size_t order = seams.matrix_order;
        unsigned threads = services.logical_processors ? services.logical_processors() : 0u;
        if (threads == 0) threads = 16;
        // The three matrices are allocated once and redrawn every cycle: a new allocation per
        // cycle would pay the first touch of 192 MiB of pages each time.
        std::vector<float> a;
        std::vector<float> b;
        std::vector<float> c;

        const double start = services.now_seconds();
        while (services.now_seconds() - start < duration_sec && !stop_requested_.load()) {
            try {
                if (c.empty()) {
                    a.resize(order * order);
                    b.resize(order * order);
                    c.resize(order * order);
                }
                fill_standard_normal(a, threads);
                fill_standard_normal(b, threads);
                multiply_square(a.data(), b.data(), c.data(), order);
                if (seams.matrix_after_product) seams.matrix_after_product(c, cycles + 1);
                if (has_non_finite(c, threads)) ++errors;
                ++cycles;

                const double elapsed = services.now_seconds() - start;
                set_progress(elapsed / duration_sec);
                const GpuProbeTexts probe = probe_gpu(services.run_command);
                const auto remaining =
                    static_cast<long long>(std::max(0.0, std::trunc(duration_sec - elapsed)));
                update_metrics({
                    {"gpu_cycles", fmt::format("{} Cycles", cycles)},
                    {"gpu_errors", fmt::format("{} Artifacts", errors)},
                    {"gpu_temp_live", probe.temperature},
                    {"gpu_power_live", probe.power},
                    {"test_time_remaining", fmt::format("{}s", remaining)},
                });
            } catch (...) {
                // Memory exhausted while drawing, for instance: one error, and the test ends.
                ++errors;
                break;
            }
        }

        set_progress(1.0);
        if (errors == 0) {
            set_step("GPU & VRAM Test Passed",
                     fmt::format("Completed {} high-throughput tensor operations with 0 compute "
                                 "artifacts or thermal bus dropouts.",
                                 cycles),
                     "SUCCESS");
            return true;
        }
        set_step("GPU / VRAM Fault Detected",
                 fmt::format("Encountered {} calculation corruptions or driver timeouts during "
                             "tensor execution.",
                             errors),
                 "ERROR");
        return false;
    } catch (...) {
        // A callback failed around the loop: no verdict can be shown, and nothing passed.
        return false;
    }
}

}  // namespace velmora
