// One sampler tick's measurement work on this machine's real /proc: processor, memory, paging
// file, the process sweep and the top three (no nvidia-smi). The machine is topped up to 500
// processes with idle children, as on a desktop with a browser and a game launcher open.

#include <benchmark/benchmark.h>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

#include "app_core/system_sampler.h"

extern char** environ;

namespace {

class IdleChildren {
public:
    explicit IdleChildren(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const char* argv[] = {"/bin/sleep", "120", nullptr};
            pid_t pid = 0;
            if (posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, const_cast<char* const*>(argv),
                            environ) == 0) {
                pids_.push_back(pid);
            }
        }
    }
    ~IdleChildren() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids_;
};

void BM_SamplerTickWithoutGpu(benchmark::State& state) {
    auto stats = platform::make_system_statistics();
    const std::size_t target = static_cast<std::size_t>(state.range(0));
    const std::size_t existing = stats->processes(0).entries.size();
    IdleChildren children(existing < target ? target - existing : 0);

    velmora::SystemSampler sampler(*stats, platform::system_command_runner());
    for (auto _ : state) {
        auto snapshot = sampler.take_snapshot(/*query_gpu=*/false);
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["processes"] = static_cast<double>(stats->processes(0).entries.size());
}
BENCHMARK(BM_SamplerTickWithoutGpu)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
