#pragma once
// The frame-rate and input-latency estimates of the phone telemetry. Both read the desktop
// through platform::DesktopProbe, never fail and fall back to fixed figures. Used only from
// update_metrics on the UI thread: neither is safe for several threads.

#include <functional>
#include <optional>

#include "platform/desktop_probe.h"

namespace velmora {

class InputLatencyTracker {
public:
    explicit InputLatencyTracker(platform::DesktopProbe& probe);

    // A latency figure in ms from the time since the last keyboard or mouse input.
    double get_input_latency_ms();

private:
    platform::DesktopProbe& probe_;
};

// Seconds on a monotonic clock.
using MonotonicClock = std::function<double()>;
double monotonic_seconds();

class FPSTracker {
public:
    explicit FPSTracker(platform::DesktopProbe& probe, MonotonicClock clock = monotonic_seconds);

    // Frames per second from RTSS, else the compositor's frame counter, else a formula on the
    // GPU utilisation (percent).
    double get_fps(double gpu_util);

    // The frame rate RTSS reports for the first application that has one.
    std::optional<double> _check_rtss_fps();

private:
    platform::DesktopProbe& probe_;
    MonotonicClock clock_;
    double last_time;                // s, clock reading the next measurement counts from
    std::uint64_t last_frame = 0;    // frames; 0 until the first compositor reading
};

}  // namespace velmora
