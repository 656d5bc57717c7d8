/*
 * Drives the GPU and VRAM test on small 64 × 64 matrices, with a simulated clock and simulated
 * nvidia-smi answers. ticking_services ties the number of cycles to the number of clock readings,
 * so cycle counts and remaining times are exact. The matrix_after_product seam runs between the
 * product and its check, which is where faults are injected. The remaining tests call the probe
 * parser, the random fill, the multiplication and the non-finite check on their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "recording_tester.h"
#include "stress_engine/gpu_probe.h"
#include "stress_engine/normal_matrix.h"

namespace velmora {
namespace {

using testing::fast_services;
using testing::make_recording_tester;
using testing::Recording;

// A clock that moves one second per reading: each cycle reads it twice (loop test, elapsed),
// so a 6 s test runs exactly three cycles.
TesterServices ticking_services(platform::CommandRunner runner) {
    TesterServices s = fast_services(4, 1.0);
    // Starts at -1 so that the first reading is 0. For a 6 s test the cycles then read 1 and 2, 3
    // and 4, 5 and 6, leaving 4, 2 and 0 s; the next loop test reads 7 and ends the run. The
    // shared pointer makes all copies of the clock advance one counter.
    auto t = std::make_shared<double>(-1.0);
    s.now_seconds = [t] { return *t += 1.0; };
    s.run_command = std::move(runner);
    return s;
}

platform::CommandRunner answering(std::string output, std::vector<std::string>* lines = nullptr) {
    return [output, lines](const std::string& line, double timeout) {
        // Records the timeout along with the command, so a test can check both in one string;
        // std::to_string writes 1.0 as 1.000000. The vector belongs to the caller and must outlive
        // the runner.
        if (lines) lines->push_back(line + " @" + std::to_string(timeout));
        platform::CommandResult r;
        r.output = output;
        return r;
    };
}

platform::CommandRunner missing_tool() {
    // Imitates a shell that can't find the program, which is how a machine without nvidia-smi
    // answers.
    return [](const std::string&, double) {
        platform::CommandResult r;
        r.failure = platform::CommandFailure::missing_program;
        r.exit_code = 127;
        return r;
    };
}

TEST(MatrixTest, ANaNInOneProductCountsOneArtifactAndLaterCyclesStillRun) {
    Recording r;
    auto tester = make_recording_tester(r, ticking_services(missing_tool()));
    tester.seams.matrix_order = 64;
    tester.seams.matrix_after_product = [](std::span<float> c, std::uint64_t cycle) {
        // Spoils only the last of the 4096 elements, and only in cycle 1, so a check that stopped
        // short of the end would miss it.
        if (cycle == 1) c[c.size() - 1] = std::numeric_limits<float>::quiet_NaN();
    };
    EXPECT_FALSE(tester.run_gpu_vram_test(6));

    ASSERT_EQ(r.metrics.size(), 3u);
    const char* remaining[] = {"4s", "2s", "0s"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.metrics[i].at("gpu_cycles"), std::to_string(i + 1) + " Cycles");
        // The count is a running total: cycle 1 adds the one artifact, and cycles 2 and 3 add none
        // but still show it.
        EXPECT_EQ(r.metrics[i].at("gpu_errors"), "1 Artifacts");
        EXPECT_EQ(r.metrics[i].at("gpu_power_live"), "--");
        EXPECT_EQ(r.metrics[i].at("gpu_temp_live"), "--");
        EXPECT_EQ(r.metrics[i].at("test_time_remaining"), remaining[i]);
    }
    EXPECT_EQ(r.steps.front().title, "GPU & VRAM Compute Benchmark");
    EXPECT_EQ(r.steps.back().title, "GPU / VRAM Fault Detected");
    EXPECT_EQ(r.steps.back().detail,
              "Encountered 1 calculation corruptions or driver timeouts during tensor execution.");
    EXPECT_EQ(r.steps.back().status, "ERROR");
    EXPECT_EQ(r.progress.back(), 1.0);
}

TEST(MatrixTest, CleanProductsPassAndShowTheProbe) {
    Recording r;
    std::vector<std::string> lines;
    auto tester = make_recording_tester(r, ticking_services(answering("61, 88.20\n", &lines)));
    tester.seams.matrix_order = 64;
    EXPECT_TRUE(tester.run_gpu_vram_test(4));

    // A 4 s test runs two cycles on this clock, and each one asks the probe once.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "nvidia-smi --query-gpu=temperature.gpu,power.draw --format=csv,noheader,nounits "
              "@1.000000");
    EXPECT_EQ(r.metrics.back().at("gpu_temp_live"), "61 °C");
    EXPECT_EQ(r.metrics.back().at("gpu_power_live"), "88.20 W");
    EXPECT_EQ(r.metrics.back().at("gpu_errors"), "0 Artifacts");
    EXPECT_EQ(r.steps.back().title, "GPU & VRAM Test Passed");
    EXPECT_EQ(r.steps.back().detail,
              "Completed 2 high-throughput tensor operations with 0 compute artifacts or thermal "
              "bus dropouts.");
}

TEST(MatrixTest, AFailureInTheFirstCycleEndsOnOneError) {
    Recording r;
    auto tester = make_recording_tester(r, ticking_services(missing_tool()));
    tester.seams.matrix_order = 64;
    tester.seams.matrix_after_product = [](std::span<float>, std::uint64_t) {
        // Thrown before the first cycle can report, so no metrics arrive. The exception counts as
        // one error and ends the 18 s test.
        throw std::bad_alloc();
    };
    EXPECT_FALSE(tester.run_gpu_vram_test(18));
    EXPECT_TRUE(r.metrics.empty());
    EXPECT_EQ(r.steps.back().detail,
              "Encountered 1 calculation corruptions or driver timeouts during tensor execution.");
}

TEST(GpuProbe, ReadsTemperatureAndPowerFromTheFirstAdapter) {
    struct Case {
        const char* output;
        const char* temperature;
        const char* power;
    };
    const Case cases[] = {
        {"", "--", "--"},
        {"  \n", "--", "--"},
        {"45\n", "45 °C", "--"},
        {" 45 , 120.5 \n", "45 °C", "120.5 W"},
        {"45, [N/A]", "45 °C", "[N/A] W"},
        {"50, 200.1\n61, 88.2\n", "50 °C", "200.1 W"},
    };
    for (const Case& c : cases) {
        // Fields are trimmed and passed on as text without being read as numbers, hence "[N/A] W".
        // A missing field becomes "--", and only the first line is used.
        const GpuProbeTexts t = parse_gpu_probe(c.output);
        EXPECT_EQ(t.temperature, c.temperature) << c.output;
        EXPECT_EQ(t.power, c.power) << c.output;
    }
    const GpuProbeTexts none = probe_gpu(missing_tool());
    EXPECT_EQ(none.temperature + " | " + none.power, "-- | --");
}

TEST(NormalMatrix, SamplesAreStandardNormalAndFreshEveryDraw) {
    std::vector<float> first(1 << 20);
    std::vector<float> second(first.size());
    fill_standard_normal(first, 4);
    fill_standard_normal(second, 4);
    EXPECT_NE(first, second);

    double sum = 0;
    double squares = 0;
    std::size_t beyond_three = 0;
    for (float v : first) {
        sum += v;
        squares += static_cast<double>(v) * v;
        beyond_three += std::fabs(v) > 3.0f;
    }
    const double n = static_cast<double>(first.size());
    // With 1,048,576 samples the mean has a standard error of about 0.001, so the tolerance is
    // roughly five of them and a chance failure is very unlikely.
    EXPECT_NEAR(sum / n, 0.0, 0.005);
    EXPECT_NEAR(squares / n, 1.0, 0.01);
    // P(|x| > 3) = 0.0027 for the standard normal; the tail layer must be drawn right.
    EXPECT_NEAR(static_cast<double>(beyond_three) / n, 0.0027, 0.0004);
}

TEST(NormalMatrix, ProductAndCheckAreRight) {
    const std::size_t n = 3;
    const std::vector<float> a = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<float> b = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    std::vector<float> c(n * n);
    multiply_square(a.data(), b.data(), c.data(), n);
    // Row-major order; the first element is 1·9 + 2·6 + 3·3 = 30.
    EXPECT_EQ(c, (std::vector<float>{30, 24, 18, 84, 69, 54, 138, 114, 90}));

    std::vector<float> values(1001, 1.0f);
    EXPECT_FALSE(has_non_finite(values, 4));
    // The largest finite float must not be taken for an infinity.
    values[500] = std::numeric_limits<float>::max();
    EXPECT_FALSE(has_non_finite(values, 4));
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        // Checks both ends. With 1001 values, index 1000 is the one left over after any split into
        // blocks of 4 or 8.
        for (std::size_t at : {std::size_t{0}, std::size_t{1000}}) {
            std::vector<float> v = values;
            v[at] = bad;
            EXPECT_TRUE(has_non_finite(v, 4)) << at;
        }
    }
}

}  // namespace
}  // namespace velmora
