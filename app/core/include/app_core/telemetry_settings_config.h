#pragma once
// The phone server's settings as the settings file may override them.

#include "app_core/app_config.h"
#include "telemetry_server/telemetry_settings.h"

namespace velmora {

// Optional keys: "telemetry_route_probe_address" (the public address whose route picks the
// interface shown to the phone) and "apk_user_folder" (the Windows user profile whose Android
// Studio build is the third package candidate). Missing or non-text values keep `base`.
TelemetryServerSettings telemetry_settings_from(const AppConfig& config,
                                                TelemetryServerSettings base = {});

}  // namespace velmora
