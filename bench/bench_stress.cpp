// The stress engine's kernels against the plain library routines they compete with: the CPU
// batch against a scalar sin/cos loop, the RAM sweeps against memset and a plain read sweep, the
// first fill with and without huge pages, and one matrix cycle against the product alone.
#include <benchmark/benchmark.h>

#include <chrono>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/large_buffer.h"
#include "stress_engine/identity_kernel.h"
#include "stress_engine/normal_matrix.h"
#include "stress_engine/ram_sweeps.h"

namespace velmora {
namespace {

std::vector<double> batch_values() {
    std::vector<double> xs;
    for (int x = 200; x < 1200; ++x) xs.push_back(x);
    return xs;
}

// The plain loop a first version would write: one std::sin and one std::cos per value.
std::uint64_t __attribute__((noinline)) plain_scalar_batch(const double* xs, std::size_t n) {
    std::uint64_t errors = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = std::sin(xs[i]);
        const double c = std::cos(xs[i]);
        if (std::fabs(s * s + c * c - 1.0) > 1e-09) ++errors;
    }
    return errors;
}

// Each kernel the processor runs, the chosen one first.
void BM_CpuBatch_Kernel(benchmark::State& state, IdentityKernel kernel) {
    const auto xs = batch_values();
    for (auto _ : state) {
        benchmark::DoNotOptimize(xs.data());
        benchmark::DoNotOptimize(kernel(xs.data(), xs.size()));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * xs.size()));
}

const bool kernels_registered = [] {
    for (const auto& [name, kernel] : available_identity_kernels()) {
        benchmark::RegisterBenchmark((std::string("BM_CpuBatch_") + name).c_str(),
                                     BM_CpuBatch_Kernel, kernel);
    }
    return true;
}();

void BM_CpuBatch_PlainScalar(benchmark::State& state) {
    const auto xs = batch_values();
    for (auto _ : state) {
        benchmark::DoNotOptimize(xs.data());
        benchmark::DoNotOptimize(plain_scalar_batch(xs.data(), xs.size()));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_CpuBatch_PlainScalar);

// The same comparison interleaved inside each iteration, so a machine whose load drifts during
// the run skews neither side: counters "<kernel>_x" are the speed-ups over the plain loop.
void BM_CpuBatch_SpeedupOverPlainScalar(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto xs = batch_values();
    const auto kernels = available_identity_kernels();
    std::vector<double> kernel_seconds(kernels.size(), 0.0);
    double scalar_seconds = 0.0;
    auto time_batches = [&](auto&& batch) {
        const auto start = Clock::now();
        for (int i = 0; i < 50; ++i) {
            benchmark::DoNotOptimize(xs.data());
            benchmark::DoNotOptimize(batch(xs.data(), xs.size()));
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        for (std::size_t k = 0; k < kernels.size(); ++k) {
            kernel_seconds[k] += time_batches(kernels[k].second);
        }
        scalar_seconds += time_batches(plain_scalar_batch);
    }
    for (std::size_t k = 0; k < kernels.size(); ++k) {
        state.counters[std::string(kernels[k].first) + "_x"] = scalar_seconds / kernel_seconds[k];
    }
}
BENCHMARK(BM_CpuBatch_SpeedupOverPlainScalar)->MinTime(2.0);

constexpr std::size_t kGiB = 1ULL << 30;

// One 1 GiB buffer, touched once, shared by the later-fill and read benchmarks.
std::uint64_t* shared_buffer() {
    static auto buffer = [] {
        auto b = platform::LargeBuffer::allocate(kGiB);
        std::memset(b->data(), 0, kGiB);
        return std::move(*b);
    }();
    return static_cast<std::uint64_t*>(buffer.data());
}

void BM_Ram_Fill(benchmark::State& state) {
    std::uint64_t* words = shared_buffer();
    for (auto _ : state) {
        fill_words(words, kGiB / 8, 0x5555555555555555ULL);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kGiB));
}
BENCHMARK(BM_Ram_Fill)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Ram_Memset(benchmark::State& state) {
    std::uint64_t* words = shared_buffer();
    for (auto _ : state) {
        std::memset(words, 0x55, kGiB);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kGiB));
}
BENCHMARK(BM_Ram_Memset)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Ram_Verify(benchmark::State& state) {
    std::uint64_t* words = shared_buffer();
    fill_words(words, kGiB / 8, 0x5555555555555555ULL);
    for (auto _ : state) {
        benchmark::DoNotOptimize(count_mismatches(words, kGiB / 8, 0x5555555555555555ULL));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kGiB));
}
BENCHMARK(BM_Ram_Verify)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A plain read sweep: every word folded into one value, which the compiler vectorises freely.
void BM_Ram_PlainReadSweep(benchmark::State& state) {
    const std::uint64_t* words = shared_buffer();
    for (auto _ : state) {
        std::uint64_t folded = 0;
        for (std::size_t i = 0; i < kGiB / 8; ++i) folded |= words[i] ^ 0x5555555555555555ULL;
        benchmark::DoNotOptimize(folded);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kGiB));
}
BENCHMARK(BM_Ram_PlainReadSweep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The first fill of a fresh buffer also pays for the first touch of every page.
void BM_Ram_FirstFill(benchmark::State& state) {
    const bool huge_pages = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto buffer = platform::LargeBuffer::allocate(kGiB, huge_pages);
        state.ResumeTiming();
        fill_words(static_cast<std::uint64_t*>(buffer->data()), kGiB / 8, 0x5555555555555555ULL);
        benchmark::ClobberMemory();
        state.PauseTiming();
        buffer.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kGiB));
    state.SetLabel(huge_pages ? "huge pages asked for" : "4 KiB pages");
}
BENCHMARK(BM_Ram_FirstFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

constexpr std::size_t kOrder = 4096;

struct Matrices {
    std::vector<float> a = std::vector<float>(kOrder * kOrder);
    std::vector<float> b = std::vector<float>(kOrder * kOrder);
    std::vector<float> c = std::vector<float>(kOrder * kOrder);
};

unsigned threads() { return std::max(1u, std::thread::hardware_concurrency()); }

void BM_Matrix_FullCycle(benchmark::State& state) {
    Matrices m;
    for (auto _ : state) {
        fill_standard_normal(m.a, threads());
        fill_standard_normal(m.b, threads());
        multiply_square(m.a.data(), m.b.data(), m.c.data(), kOrder);
        benchmark::DoNotOptimize(has_non_finite(m.c, threads()));
    }
}
BENCHMARK(BM_Matrix_FullCycle)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Matrix_ProductOnly(benchmark::State& state) {
    Matrices m;
    fill_standard_normal(m.a, threads());
    fill_standard_normal(m.b, threads());
    for (auto _ : state) {
        multiply_square(m.a.data(), m.b.data(), m.c.data(), kOrder);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Matrix_ProductOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Matrix_DrawOnly(benchmark::State& state) {
    Matrices m;
    for (auto _ : state) {
        fill_standard_normal(m.a, threads());
        fill_standard_normal(m.b, threads());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Matrix_DrawOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Both interleaved in each iteration, robust to a load that drifts: "cycle_over_product" is the
// full cycle's time over the product's alone.
void BM_Matrix_CycleOverProduct(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Matrices m;
    fill_standard_normal(m.a, threads());
    fill_standard_normal(m.b, threads());
    double product_seconds = 0.0;
    double cycle_seconds = 0.0;
    for (auto _ : state) {
        auto start = Clock::now();
        multiply_square(m.a.data(), m.b.data(), m.c.data(), kOrder);
        benchmark::ClobberMemory();
        product_seconds += std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        fill_standard_normal(m.a, threads());
        fill_standard_normal(m.b, threads());
        multiply_square(m.a.data(), m.b.data(), m.c.data(), kOrder);
        benchmark::DoNotOptimize(has_non_finite(m.c, threads()));
        cycle_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["cycle_over_product"] = cycle_seconds / product_seconds;
}
BENCHMARK(BM_Matrix_CycleOverProduct)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
