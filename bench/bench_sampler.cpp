// One sampler tick's measurement work on this machine's real /proc: processor, memory, paging
// file, the process sweep and the top three (no nvidia-smi).

#include <benchmark/benchmark.h>

#include "app_core/system_sampler.h"

namespace {

void BM_SamplerTickWithoutGpu(benchmark::State& state) {
    auto stats = platform::make_system_statistics();
    velmora::SystemSampler sampler(*stats, platform::system_command_runner());
    std::size_t processes = 0;
    for (auto _ : state) {
        auto snapshot = sampler.take_snapshot(/*query_gpu=*/false);
        benchmark::DoNotOptimize(snapshot);
    }
    processes = stats->processes(0).entries.size();
    state.counters["processes"] = static_cast<double>(processes);
}
BENCHMARK(BM_SamplerTickWithoutGpu)->Unit(benchmark::kMicrosecond);

void BM_ProcessSweepAllNames(benchmark::State& state) {
    auto stats = platform::make_system_statistics();
    for (auto _ : state) {
        auto list = stats->processes(0);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_ProcessSweepAllNames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
