/*
 * Runs the CPU test with real worker threads while the recording tester collects the steps,
 * metrics and progress it reports. Replacing the kernel seam lets a test inject errors or hold
 * workers at a chosen batch, and replacing the clock and sleep services makes the first update
 * predictable. Kernels run on the worker threads, so state they share with the test body is atomic
 * and per-worker state is thread_local. The last test calls the real identity kernels directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/text_format.h"
#include "recording_tester.h"
#include "stress_engine/identity_kernel.h"

namespace velmora {
namespace {

using testing::fast_services;
using testing::make_recording_tester;
using testing::Recording;

// Reports one miss for a whole batch, whatever its data, which makes the error total follow from
// the operation count.
std::uint64_t one_error_per_batch(const double*, std::size_t) { return 1; }

TEST(CpuTest, RunsEveryThreadAndPassesOnSoundHardware) {
    Recording r;
    // No processor count from the system: 16 workers.
    auto tester = make_recording_tester(r, fast_services(0, 20.0));
    const CpuTestResult result = tester.run_cpu_test(18);

    EXPECT_TRUE(result.passed);
    EXPECT_TRUE(result.reached_verdict);
    EXPECT_EQ(result.total_err, 0u);
    EXPECT_GT(result.total_ops, 0u);
    // Workers publish whole batches of 1000 evaluations, so the total is a multiple of 1000.
    EXPECT_EQ(result.total_ops % 1000, 0u);

    ASSERT_GE(r.steps.size(), 2u);
    EXPECT_EQ(r.steps.front().title, "CPU Stress Benchmark");
    EXPECT_EQ(r.steps.front().detail,
              "Spinning up 16 worker threads across all physical & logical cores...");
    EXPECT_EQ(r.steps.front().status, "RUNNING");
    EXPECT_EQ(r.steps.back().title, "CPU Test Passed");
    EXPECT_EQ(r.steps.back().status, "SUCCESS");
    EXPECT_EQ(r.steps.back().detail,
              "Completed " + group_thousands(std::to_string(result.total_ops)) +
                  " floating point operations with 0 compute discrepancies across all 16 "
                  "threads.");

    ASSERT_FALSE(r.metrics.empty());
    for (const auto& m : r.metrics) {
        EXPECT_EQ(m.size(), 4u);
        EXPECT_EQ(m.at("cpu_cores_active"), "16/16 Active");
        EXPECT_EQ(m.at("cpu_errors"), "0 Errors");
    }
    EXPECT_EQ(r.progress.front(), 0.0);
    EXPECT_EQ(r.progress.back(), 1.0);
}

TEST(CpuTest, CountsErrorsIntoTheFaultVerdict) {
    Recording r;
    auto tester = make_recording_tester(r, fast_services(2, 20.0));
    tester.seams.cpu_kernel = &one_error_per_batch;
    const CpuTestResult result = tester.run_cpu_test(4);

    EXPECT_FALSE(result.passed);
    // One error per batch of 1000: 5000 operations would give 5 errors.
    EXPECT_EQ(result.total_err, result.total_ops / 1000);
    EXPECT_EQ(r.steps.back().title, "CPU Arithmetic Fault Detected");
    EXPECT_EQ(r.steps.back().status, "ERROR");
    EXPECT_EQ(r.steps.back().detail,
              "Detected " + std::to_string(result.total_err) +
                  " calculation bit errors! Core voltage (VCore) or CPU clock may be unstable.");
}

// The first update is sent the moment the workers run: nothing has elapsed, so the remaining
// time is the whole duration and the rate is divided by 0.1 s. The kernel lets every worker
// publish exactly one batch before the clock starts.
std::atomic<int> parked_workers{0};
std::atomic<bool> release_workers{false};
std::uint64_t park_after_first_batch(const double*, std::size_t) {
    thread_local int calls = 0;
    // The first call returns at once, so its batch is published. The second call proves that this
    // has happened, counts the worker as parked and holds it there until release.
    if (++calls == 2) {
        parked_workers.fetch_add(1);
        while (!release_workers.load()) std::this_thread::yield();
    }
    return 0;
}

TEST(CpuTest, FirstUpdateShowsTheWholeDurationAndARateOverATenthOfASecond) {
    Recording r;
    TesterServices services = fast_services(4, 1.0);
    double virtual_now = 100.0;
    // The first clock reading blocks until all four workers are parked, which fixes the published
    // work at 4 batches. The parked count never falls, so later readings return at once.
    services.now_seconds = [&] {
        while (parked_workers.load() < 4) std::this_thread::yield();
        return virtual_now;
    };
    services.sleep_seconds = [&](double s) {
        // The first update goes out before the first sleep, so releasing here keeps the count
        // exact for that update and still lets the workers finish. No real time is slept.
        release_workers = true;
        virtual_now += s * 10;  // two polls reach the end of an 8 s test
    };
    auto tester = make_recording_tester(r, services);
    tester.seams.cpu_kernel = &park_after_first_batch;
    tester.run_cpu_test(8);

    ASSERT_FALSE(r.metrics.empty());
    EXPECT_EQ(r.metrics.front().at("test_time_remaining"), "8s");
    // 4 workers × 1000 evaluations / 0.1 s = 40000 per second.
    EXPECT_EQ(r.metrics.front().at("cpu_ops_sec"), "0.04 M Ops/s");
    // Virtual time hasn't moved yet, so the second progress report is still 0.
    EXPECT_EQ(r.progress.at(1), 0.0);
}

TEST(CpuTest, AbortEndsOnTheVerdictForTheWorkDone) {
    Recording r;
    auto tester = make_recording_tester(r, fast_services(2, 1.0));
    std::thread aborter([&] {
        // Waits in real time so that the 600 s test is well under way when stop() arrives from the
        // other thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tester.stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const CpuTestResult result = tester.run_cpu_test(600);
    // Joining before the steps are read makes sure that stop() has returned and its report is in.
    aborter.join();

    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(result.passed);
    const auto steps = r.steps_copy();
    ASSERT_GE(steps.size(), 3u);
    // The abort notice comes before the verdict. The test still passes, because the work done up
    // to then had no errors.
    EXPECT_EQ(steps[steps.size() - 2].title, "Test Aborted");
    EXPECT_EQ(steps[steps.size() - 2].status, "WARNING");
    EXPECT_EQ(steps.back().title, "CPU Test Passed");
}

// A worker still busy after its join wait keeps writing its counts after the test returned;
// under AddressSanitizer this fails if those counts were freed with the test.
std::atomic<bool> release_slow_worker{false};
std::atomic<bool> slow_worker_done{false};
std::uint64_t slow_first_batch(const double*, std::size_t) {
    thread_local bool first = true;
    // Holds a worker in its very first batch, so it has published nothing when the test stops
    // waiting for it.
    if (first) {
        first = false;
        while (!release_slow_worker.load()) std::this_thread::yield();
    }
    return 0;
}

TEST(CpuTest, AWorkerOutlivingItsJoinWritesIntoLiveMemory) {
    Recording r;
    auto tester = make_recording_tester(r, fast_services(1, 1.0));
    tester.seams.cpu_kernel = &slow_first_batch;
    const auto started = std::chrono::steady_clock::now();
    const CpuTestResult result = tester.run_cpu_test(0.2);
    // The test itself lasts only 0.2 s; the rest of the 1.5 s is the wait for the stuck worker.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_TRUE(result.passed);
    EXPECT_EQ(result.total_ops, 0u);  // nothing was published within the wait
    release_slow_worker = true;
    // Gives the released worker time to write its counts while the process is still running;
    // without the pause a bad write could go unseen.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST(IdentityKernel, EveryKernelFindsNoMissOnTheBatch) {
    std::vector<double> xs;
    // 200 to 1202 gives 1003 values, which leaves 3 over for vectors of 4 or 8 doubles.
    for (int x = 200; x < 1203; ++x) xs.push_back(x);  // 1003 values: the vector tail runs too
    const auto kernels = available_identity_kernels();
    ASSERT_FALSE(kernels.empty());
    // The list has to start with the kernel that is reported as the best one.
    EXPECT_STREQ(kernels.front().first, best_identity_kernel_name());
    for (const auto& [name, kernel] : kernels) EXPECT_EQ(kernel(xs.data(), xs.size()), 0u) << name;
}

}  // namespace
}  // namespace velmora
