// The CPU test: every logical processor evaluates sin²x + cos²x = 1 in batches while the test
// thread watches the counts.
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "common/text_format.h"
#include "stress_engine/diagnostic_tester.h"

namespace velmora {
namespace {

constexpr unsigned kFallbackThreads = 16;
constexpr double kFirstX = 200.0;
constexpr std::size_t kBatchSize = 1000;  // x = 200 … 1199
constexpr double kMonitorPeriod = 0.4;    // s
constexpr auto kJoinWait = std::chrono::milliseconds(1500);

// One worker's published counts, alone on its cache line so workers do not slow each other.
struct alignas(64) WorkerSlot {
    std::atomic<std::uint64_t> ops{0};
    std::atomic<std::uint64_t> errors{0};
};

// Owned jointly by the test and its workers: a worker that outlives its join wait still writes
// into live memory after the test has returned.
struct SharedCounts {
    explicit SharedCounts(unsigned workers) : slots(workers) {}
    std::vector<WorkerSlot> slots;
    std::atomic<bool> stop_event{false};
};

void worker_loop(const std::shared_ptr<SharedCounts>& shared, std::size_t index,
                 IdentityKernel kernel) {
    // Read through a volatile so the compiler cannot know the batch's values and fold the batch
    // into a constant; the kernel is also called through a pointer chosen at run time, so no
    // optimiser can see that batches repeat and hoist one out of the loop.
    volatile double first_x = kFirstX;
    std::array<double, kBatchSize> xs{};
    const double start = first_x;
    for (std::size_t k = 0; k < kBatchSize; ++k) xs[k] = start + static_cast<double>(k);
    std::uint64_t ops = 0;
    std::uint64_t errors = 0;
    WorkerSlot& slot = shared->slots[index];
    while (!shared->stop_event.load(std::memory_order_relaxed)) {
        errors += kernel(xs.data(), xs.size());
        ops += kBatchSize;
        slot.ops.store(ops, std::memory_order_relaxed);
        slot.errors.store(errors, std::memory_order_relaxed);
    }
}

struct Totals {
    std::uint64_t ops = 0;
    std::uint64_t errors = 0;
};

Totals sum_counts(const SharedCounts& shared) {
    Totals t;
    for (const auto& slot : shared.slots) {
        t.ops += slot.ops.load(std::memory_order_relaxed);
        t.errors += slot.errors.load(std::memory_order_relaxed);
    }
    return t;
}

// Waits for each worker in turn, at most kJoinWait each; a worker still busy after that is left
// to finish by itself.
void wait_for_workers(std::vector<std::future<void>>& finished) {
    for (auto& f : finished) {
        if (f.valid()) f.wait_for(kJoinWait);
    }
}

}  // namespace

CpuTestResult DiagnosticTester::run_cpu_test(double duration_sec) {
    stop_requested_ = false;
    std::shared_ptr<SharedCounts> shared;
    std::vector<std::future<void>> finished;
    try {
        set_progress(0.0);
        unsigned threads = services.logical_processors ? services.logical_processors() : 0u;
        if (threads == 0) threads = kFallbackThreads;
        set_step("CPU Stress Benchmark",
                 fmt::format("Spinning up {} worker threads across all physical & logical cores...",
                             threads),
                 "RUNNING");

        shared = std::make_shared<SharedCounts>(threads);
        const IdentityKernel kernel = seams.cpu_kernel ? seams.cpu_kernel : best_identity_kernel();
        finished.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            std::promise<void> done;
            finished.push_back(done.get_future());
            // Detached: a worker never keeps the process alive, and the join below is bounded.
            std::thread([shared, i, kernel, done = std::move(done)]() mutable {
                try {
                    worker_loop(shared, i, kernel);
                } catch (...) {
                    // Nothing in the loop throws; a worker ends quietly whatever happens.
                }
                try {
                    done.set_value();
                } catch (...) {
                }
            }).detach();
        }

        const double start = services.now_seconds();
        for (;;) {
            const double elapsed = services.now_seconds() - start;
            if (!(elapsed < duration_sec) || stop_requested_.load()) break;
            set_progress(elapsed / duration_sec);
            const Totals t = sum_counts(*shared);
            const double rate = static_cast<double>(t.ops) / std::max(0.1, elapsed);
            const auto remaining =
                static_cast<long long>(std::max(0.0, std::trunc(duration_sec - elapsed)));
            update_metrics({
                {"cpu_ops_sec", fmt::format("{:.2f} M Ops/s", rate / 1000000.0)},
                {"cpu_cores_active", fmt::format("{0}/{0} Active", threads)},
                {"cpu_errors", fmt::format("{} Errors", t.errors)},
                {"test_time_remaining", fmt::format("{}s", remaining)},
            });
            services.sleep_seconds(kMonitorPeriod);
        }

        shared->stop_event = true;
        wait_for_workers(finished);
        set_progress(1.0);
        const Totals t = sum_counts(*shared);
        if (t.errors == 0) {
            set_step("CPU Test Passed",
                     fmt::format("Completed {} floating point operations with 0 compute "
                                 "discrepancies across all {} threads.",
                                 group_thousands(std::to_string(t.ops)), threads),
                     "SUCCESS");
            return {true, t.ops, t.errors, true};
        }
        set_step("CPU Arithmetic Fault Detected",
                 fmt::format("Detected {} calculation bit errors! Core voltage (VCore) or CPU "
                             "clock may be unstable.",
                             t.errors),
                 "ERROR");
        return {false, t.ops, t.errors, true};
    } catch (...) {
        // Workers could not be started (or a callback failed): the test ends here without a
        // verdict, and the workers already running are told to stop.
        if (shared) {
            shared->stop_event = true;
            wait_for_workers(finished);
        }
        const Totals t = shared ? sum_counts(*shared) : Totals{};
        return {false, t.ops, t.errors, false};
    }
}

}  // namespace velmora
