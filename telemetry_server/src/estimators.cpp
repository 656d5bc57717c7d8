/*
 * Turns desktop probe readings into two display figures, an input latency and a frame rate. Each
 * estimate tries its best source first and drops to a fixed value or a formula when that source
 * gives nothing. The frame rate keeps the last compositor count and clock time between calls,
 * while the latency keeps no state.
 */
#include "telemetry_server/estimators.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/text_format.h"
#include "platform/rtss_shared_memory.h"

namespace velmora {
namespace {

constexpr double kNoPlatformLatencyMs = 5.0;
constexpr double kFailedCallLatencyMs = 4.2;
constexpr double kIdleLatencyMs = 3.8;
constexpr std::uint32_t kIdleAfterMs = 500;
constexpr double kFramePeriodMs = 16.6;
constexpr double kMinLatencyMs = 1.2;

constexpr double kMinDwmInterval = 0.3;   // s between compositor readings
constexpr std::int64_t kMaxFrameJump = 500;
constexpr double kGpuBusyPct = 5.0;

}  // namespace

InputLatencyTracker::InputLatencyTracker(platform::DesktopProbe& probe) : probe_(probe) {}

double InputLatencyTracker::get_input_latency_ms() {
    if (!probe_.available()) return kNoPlatformLatencyMs;
    const std::uint32_t now = probe_.tick_count_ms();
    const auto last_input = probe_.last_input_tick_ms();
    if (!last_input) return kFailedCallLatencyMs;
    // Unsigned arithmetic keeps the idle time right across the 49.7-day wrap of the tick count.
    const std::uint32_t diff = now - *last_input;
    if (diff > kIdleAfterMs) return kIdleLatencyMs;
    // The remainder within a 16.6 ms frame period: 40 ms gives 6.8, while 100 ms leaves 0.4 and is
    // raised to 1.2.
    return std::max(kMinLatencyMs, std::fmod(static_cast<double>(diff), kFramePeriodMs));
}

double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// clock_ is declared before last_time, so it is already set when this initializer calls it.
FPSTracker::FPSTracker(platform::DesktopProbe& probe, MonotonicClock clock)
    : probe_(probe), clock_(std::move(clock)), last_time(clock_()) {}

std::optional<double> FPSTracker::_check_rtss_fps() {
    if (!probe_.available()) return std::nullopt;
    const auto view = probe_.open_shared_memory(platform::kRtssMappingName, platform::kRtssMappedBytes);
    if (!view) return std::nullopt;
    return platform::read_rtss_fps(view->data(), view->size());
}

double FPSTracker::get_fps(double gpu_util) {
    const double now = clock_();
    const double elapsed = now - last_time;

    if (const auto rtss = _check_rtss_fps(); rtss && *rtss > 0.0) {
        last_time = now;
        return *rtss;
    }

    // A call too soon leaves last_time alone, so the interval keeps growing until it is long
    // enough to measure.
    if (probe_.available() && probe_.has_foreground_window() && elapsed > kMinDwmInterval) {
        if (const auto timing = probe_.composition_timing()) {
            const std::uint64_t cur_frame =
                timing->frame_complete != 0 ? timing->frame_complete : timing->frame;
            if (last_frame > 0) {
                // A counter that went backwards turns negative here and is rejected like a jump of
                // 500 or more. Going from 1000 to 1072 in 0.5 s gives 144.0.
                const auto delta = static_cast<std::int64_t>(cur_frame - last_frame);
                if (delta >= 0 && delta < kMaxFrameJump) {
                    const double measured = static_cast<double>(delta) / elapsed;
                    last_frame = cur_frame;
                    last_time = now;
                    if (gpu_util > kGpuBusyPct) return round_to(measured, 1);
                }
            }
            // The first reading, or a count that jumped, starts the count afresh.
            last_frame = cur_frame;
            last_time = now;
        }
    }

    if (gpu_util < kGpuBusyPct) return 0.0;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return std::nearbyint(std::clamp(60.0 + gpu_util * 1.5, 30.0, 144.0));
}

}  // namespace velmora
