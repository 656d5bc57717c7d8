/*
 * Overlays two values from the saved configuration on the given telemetry settings. A key that is
 * absent, not a string or empty leaves the base value as it was.
 */
#include "app_core/telemetry_settings_config.h"

#include "platform/environment.h"

namespace velmora {
namespace {

// The pointer refers into config, so it is valid only while config lives unchanged.
const std::string* text_of(const AppConfig& config, const char* key) {
    const auto it = config.find(key);
    if (it == config.end() || !it->is_string()) return nullptr;
    const auto* text = it->get_ptr<const std::string*>();
    return text->empty() ? nullptr : text;
}

}  // namespace

TelemetryServerSettings telemetry_settings_from(const AppConfig& config, TelemetryServerSettings base) {
    if (!config.is_object()) return base;
    if (const auto* probe = text_of(config, "telemetry_route_probe_address")) {
        base.route_probe_address = *probe;
    }
    if (const auto* folder = text_of(config, "apk_user_folder")) {
        base.apk_user_folder = platform::path_from_utf8(*folder);
    }
    return base;
}

}  // namespace velmora
