#pragma once
// What the telemetry server may be told; every field has the value the program runs with.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "telemetry_server/local_ip.h"

namespace velmora {

struct TelemetryServerSettings {
    // Every IPv4 interface, so phones on the LAN reach it.
    std::string bind_address = "0.0.0.0";
    // Address whose route picks the interface shown in the QR code.
    std::string route_probe_address = kDefaultRouteProbeAddress;
    // Folder that holds mobile_web_app.html: the program's own folder.
    std::filesystem::path page_folder;
    // The Windows user profile whose Android Studio build output is the third package
    // candidate; empty means the current user's own profile folder.
    std::filesystem::path apk_user_folder;
    // A request must be complete within this long, or its connection ends.
    std::chrono::milliseconds request_timeout{10000};
    // Every piece of a response must be taken by the client within this long.
    std::chrono::milliseconds write_timeout{30000};
    // Connections served at once; more are closed unanswered until one ends.
    std::size_t max_connections = 256;
};

}  // namespace velmora
