#pragma once
// Velmora without a window: the sampler and the phone server, until asked to stop.

#include <atomic>
#include <iosfwd>

#include "app_core/app_paths.h"
#include "telemetry_server/telemetry_settings.h"

namespace velmora {

// Samples once a second into the ring and the phone server until `stop` becomes true; prints a
// short status line to `out` first. The phone server starts from `telemetry` with the settings
// file's overrides. Returns the process exit status.
int run_headless(const AppPaths& paths, const std::atomic<bool>& stop, std::ostream& out,
                 const TelemetryServerSettings& telemetry = {});

}  // namespace velmora
