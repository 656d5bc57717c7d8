#pragma once
// What the server answers to one request: the route table of the phone telemetry server.
// It keeps nothing between requests; it reads SHARED_TELEMETRY and the disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "telemetry_server/telemetry_settings.h"

namespace velmora {

inline constexpr const char* kServerSoftware = "VelmoraTelemetry/1.0";
inline constexpr const char* kPageFileName = "mobile_web_app.html";
inline constexpr const char* kFallbackPage = "<h1>Tidewell Server Running</h1>";
inline constexpr const char* kManifest =
    "{\"name\": \"Tidewell\", \"short_name\": \"Tidewell\", \"start_url\": \"/\", "
    "\"display\": \"standalone\", \"background_color\": \"#0B0F19\", \"theme_color\": \"#0F172A\"}";
inline constexpr const char* kApkMissingReason = "APK not found on desktop.";
inline constexpr std::size_t kDownloadPieceBytes = 65536;

struct HttpReply {
    int status = 200;
    std::string reason;  // the standard phrase unless a route names its own
    // Headers after Server and Date, in the order they are sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // A file streamed after the headers instead of `body`.
    std::optional<std::filesystem::path> file;
    // The headers go out, then the connection ends: the body could not be made.
    bool abort_after_headers = false;
};

// The standard reason phrase of a status code.
std::string_view reason_phrase(int status);

// An error reply: Connection close, an HTML type, its length and a short page.
HttpReply error_reply(int status, std::string reason = {});

class TelemetryHTTPHandler {
public:
    explicit TelemetryHTTPHandler(TelemetryServerSettings settings);

    // The reply to one request; `target` is compared exactly, query string included.
    HttpReply respond(std::string_view method, std::string_view target) const;

    // The package candidates, in the order they are tried.
    std::vector<std::filesystem::path> apk_candidates() const;

private:
    HttpReply telemetry() const;
    HttpReply qr() const;
    HttpReply apk() const;
    HttpReply page() const;

    TelemetryServerSettings settings_;
};

}  // namespace velmora
