/*
 * Turns a request's method and target into an HttpReply without touching a socket. respond picks
 * the route, and the chosen step fills the body from the shared telemetry text, a freshly drawn QR
 * code, a constant or the page file, wrapped by ok or error_reply. A package download differs: the
 * reply carries a path and a length instead of the bytes. The methods used here are const and keep
 * nothing between requests.
 */
#include "telemetry_server/telemetry_http_handler.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "telemetry_server/local_telemetry_server.h"
#include "telemetry_server/qr_code.h"
#include "telemetry_server/shared_telemetry.h"
#include "platform/environment.h"

namespace velmora {
namespace fs = std::filesystem;

std::string_view reason_phrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        default: return "Unknown";
    }
}

// An empty reason falls back to the standard phrase, so error_reply(404) says "Not Found". The
// same reason goes into the status line field and the page body.
HttpReply error_reply(int status, std::string reason) {
    HttpReply reply;
    reply.status = status;
    reply.reason = reason.empty() ? std::string(reason_phrase(status)) : std::move(reason);
    reply.body = fmt::format(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Error {0}</title>"
        "</head>\n<body>\n<h1>Error {0}</h1>\n<p>{1}</p>\n</body>\n</html>\n",
        status, reply.reason);
    reply.headers = {{"Connection", "close"},
                     {"Content-Type", "text/html;charset=utf-8"},
                     {"Content-Length", std::to_string(reply.body.size())}};
    return reply;
}

namespace {

// Adds no Content-Length; a route that wants one passes it in, as apk does.
HttpReply ok(std::vector<std::pair<std::string, std::string>> headers, std::string body = {}) {
    HttpReply reply;
    reply.status = 200;
    reply.reason = "OK";
    reply.headers = std::move(headers);
    reply.body = std::move(body);
    return reply;
}

// The error_code overload makes an unreadable or missing path count as no file instead of
// throwing.
bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Walks the text one character at a time: the lead byte gives the number of continuation bytes,
// each of which adds six bits. For C3 A9, extra is 1 and cp goes from 3 to 0xE9.
bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t cp = 0;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        // The last continuation byte would sit at i + extra, so a sequence cut off by the end of
        // the text is refused before anything is read past it.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr char32_t kMinOf[] = {0, 0x80, 0x800, 0x10000};
        // Indexed by the number of continuation bytes: C0 80 decodes to 0, below the 0x80 a
        // two-byte form must reach, and is refused.
        if (cp < kMinOf[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

TelemetryHTTPHandler::TelemetryHTTPHandler(TelemetryServerSettings settings)
    : settings_(std::move(settings)) {}

HttpReply TelemetryHTTPHandler::respond(std::string_view method, std::string_view target) const {
    // Checked before the target, so another method gets 501 even for an unknown path.
    if (method != "GET") return error_reply(501);
    if (target == "/api/telemetry") return telemetry();
    if (target == "/qr") return qr();
    if (target == "/download/app.apk" || target == "/Tidewell.apk") return apk();
    if (target == "/manifest.json") return ok({{"Content-Type", "application/manifest+json"}}, kManifest);
    // Only the page tolerates a query: "/?a=1" is served, while "/qr?a=1" matches nothing and gets
    // 404. An empty target is fine for substr at position 0.
    if (target == "/" || target.substr(0, 2) == "/?") return page();
    return error_reply(404);
}

HttpReply TelemetryHTTPHandler::telemetry() const {
    return ok({{"Content-Type", "application/json"},
               {"Access-Control-Allow-Origin", "*"},
               {"Cache-Control", "no-cache, no-store, must-revalidate"}},
              SHARED_TELEMETRY.json());
}

HttpReply TelemetryHTTPHandler::qr() const {
    // The address always names the standard port, whatever port this server listens on.
    const std::string url =
        fmt::format("http://{}:{}", get_local_ip(settings_.route_probe_address), kTelemetryPort);
    const auto image = make_qr_image(url);
    const auto png = image ? encode_png(*image) : std::nullopt;
    // Covers both failures, a symbol that could not be made and an image that could not be
    // encoded.
    if (!png) return error_reply(500);
    return ok({{"Content-Type", "image/png"}, {"Access-Control-Allow-Origin", "*"}}, *png);
}

std::vector<fs::path> TelemetryHTTPHandler::apk_candidates() const {
    const auto profile = platform::env_var("USERPROFILE");
    // Without USERPROFILE the path is relative and so depends on the current folder.
    fs::path desktop = profile ? platform::path_from_utf8(*profile) / "Desktop" : fs::path("Desktop");
    const fs::path user = settings_.apk_user_folder.empty() ? platform::home_folder()
                                                            : settings_.apk_user_folder;
    return {
        desktop / "Tidewell.apk",
        fs::path("C:\\Velmora\\installer_output\\Tidewell.apk"),
        user / "AndroidStudioProjects" / "MyApplication" / "app" / "build" / "outputs" / "apk" /
            "debug" / "app-debug.apk",
    };
}

HttpReply TelemetryHTTPHandler::apk() const {
    // The order of the candidates is the priority: the first regular file whose size can be read
    // wins, and one that fails is passed over.
    for (const auto& candidate : apk_candidates()) {
        if (!is_file(candidate)) continue;
        std::error_code ec;
        const auto size = fs::file_size(candidate, ec);
        if (ec) continue;
        HttpReply reply = ok({{"Content-Type", "application/vnd.android.package-archive"},
                              {"Content-Disposition", "attachment; filename=\"Tidewell.apk\""},
                              {"Content-Length", std::to_string(size)}});
        reply.file = candidate;
        return reply;
    }
    return error_reply(404, kApkMissingReason);
}

HttpReply TelemetryHTTPHandler::page() const {
    HttpReply reply = ok({{"Content-Type", "text/html; charset=utf-8"},
                          {"X-Content-Type-Options", "nosniff"},
                          {"Cache-Control", "no-cache, private"}});
    const fs::path file = settings_.page_folder / kPageFileName;
    // A missing page file is a normal case and gets the built-in page, unlike a file that exists
    // but cannot be read.
    if (!is_file(file)) {
        reply.body = kFallbackPage;
        return reply;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in.is_open()) text << in.rdbuf();
    if (!in.is_open() || in.bad()) {
        // The status stays 200 and the body empty; this flag is what tells the sender that the
        // page failed.
        reply.abort_after_headers = true;
        return reply;
    }
    reply.body = text.str();
    if (!valid_utf8(reply.body)) {
        // Drops the whole text, so that no part of a wrongly encoded page is left in the reply.
        reply.body.clear();
        reply.abort_after_headers = true;
    }
    return reply;
}

}  // namespace velmora
