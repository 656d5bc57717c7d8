#include "stress_engine/tester_services.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/system_stats.h"

namespace velmora {

TesterServices default_tester_services() {
    // The statistics object keeps state between calls; the test thread and the window may both
    // hold these services, so calls go through one lock.
    struct SharedStats {
        std::mutex lock;
        std::unique_ptr<platform::SystemStatistics> stats = platform::make_system_statistics();
    };
    auto shared = std::make_shared<SharedStats>();

    TesterServices s;
    s.run_command = platform::system_command_runner();
    s.logical_processors = [shared] {
        std::lock_guard guard(shared->lock);
        return shared->stats ? shared->stats->logical_processors() : 0u;
    };
    s.available_memory_bytes = [shared]() -> std::optional<std::uint64_t> {
        std::lock_guard guard(shared->lock);
        if (!shared->stats) return std::nullopt;
        const auto memory = shared->stats->memory();
        if (!memory) return std::nullopt;
        return memory->available_bytes;
    };
    s.now_seconds = [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
    s.sleep_seconds = [](double seconds) {
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
    return s;
}

}  // namespace velmora
