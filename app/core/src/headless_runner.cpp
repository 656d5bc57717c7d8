/*
 * Samples the system without a window and feeds a telemetry server until the caller's stop flag is
 * set. The loop runs on the calling thread: each snapshot goes into the ring first and is then
 * turned into metrics for the server. The server is started before the first sample.
 */
#include "app_core/headless_runner.h"

#include <chrono>
#include <ostream>
#include <thread>

#include "app_core/activity_ring.h"
#include "app_core/system_sampler.h"
#include "app_core/telemetry_feed.h"
#include "app_core/telemetry_settings_config.h"
#include "app_core/app_config.h"
#include "platform/environment.h"
#include "telemetry_server/local_telemetry_server.h"

namespace velmora {

int run_headless(const AppPaths& paths, const std::atomic<bool>& stop, std::ostream& out,
                 const TelemetryServerSettings& telemetry) {
    auto stats = platform::make_system_statistics();
    SystemSampler sampler(*stats, platform::system_command_runner());
    ActivityRing ring;
    const AppConfig config =
        SettingsFile(paths.config_file, platform::SecretStore(paths.data_dir)).load_config();
    LocalTelemetryServer server(kTelemetryPort, telemetry_settings_from(config, telemetry));
    server.start();

    out << "Velmora is running without a window (headless): sampling once a second";
    // Sampling goes on whether or not the server came up; only the printed line differs.
    if (server.is_running()) {
        out << ", phone telemetry on port " << server.port();
    } else {
        out << "; the phone server is not running";
    }
    out << ". Data folder: " << platform::path_to_utf8(paths.data_dir) << ". Press Ctrl+C to stop." << std::endl;

    using Clock = std::chrono::steady_clock;
    auto next_tick = Clock::now() + std::chrono::milliseconds(500);
    while (!stop.load()) {
        if (Clock::now() < next_tick) {
            // The short sleep keeps a set stop flag from waiting out the whole second: it is seen
            // within about 50 ms, or once a running snapshot ends.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        try {
            if (auto snapshot = sampler.take_snapshot()) {
                ring.append(*snapshot);
                server.update_metrics(telemetry_inputs_from(*snapshot));
            }
        } catch (...) {
            // A failed tick is skipped, as in the window.
        }
        // Counted from the end of the tick, so a 300 ms snapshot gives a period of about 1.3 s and
        // late ticks are never made up in a burst.
        next_tick = Clock::now() + std::chrono::milliseconds(1000);
    }
    out << "Velmora stopped." << std::endl;
    return 0;
}

}  // namespace velmora
