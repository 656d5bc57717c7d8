// The telemetry server over real connections on 127.0.0.1.

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <nlohmann/json.hpp>
#include <thread>

#include "raw_http_client.h"
#include "server_fixture.h"
#include "telemetry_server/shared_telemetry.h"

namespace velmora {
namespace {

using testing::send_raw;
using testing::get;
using testing::RawResponse;
using testing::ServerTest;
using testing::write_file;

// Compared byte for byte with the body, so the order of the keys, the space after each colon and
// comma, and the form 0.0 instead of 0 are all part of what is checked. It has 16 fields, the
// count the concurrency test also expects.
constexpr const char* kInitialRecord =
    R"({"timestamp": "", "cpu_pct": 0.0, "cpu_power_w": 0.0, "cpu_temp_c": 0.0, "ram_pct": 0.0, )"
    R"("ram_used_gb": 0.0, "ram_total_gb": 32.0, "gpu_pct": 0.0, "gpu_power_w": 0.0, )"
    R"("gpu_temp_c": 0.0, "gpu_vram_used_mb": 0.0, "gpu_vram_total_mb": 16311.0, "fps": 144.0, )"
    R"("input_latency_ms": 3.8, "commit_pct": 0.0, "pcie_link": "Gen 4 @ x8"})";

// Keeps the order in which the headers arrived, so comparing with a list checks the order and also
// that no extra header was sent.
std::vector<std::string> header_names(const RawResponse& r) {
    std::vector<std::string> names;
    for (const auto& h : r.headers) names.push_back(h.first);
    return names;
}

// The match is case-sensitive and the first header of that name wins. An absent header gives a
// marker text, so a failed comparison tells it apart from a header with an empty value.
std::string header(const RawResponse& r, const std::string& name) {
    for (const auto& h : r.headers)
        if (h.first == name) return h.second;
    return "<missing>";
}

// Runs first in a fresh process (CTest runs every case on its own), before any update.
TEST_F(ServerTest, InitialRecordIsServedBeforeTheFirstUpdate) {
    const auto port = start_server();
    const auto r = get(port, "/api/telemetry");
    EXPECT_TRUE(r.closed_by_server);
    EXPECT_EQ(r.status_line, "HTTP/1.0 200 OK");
    // The list has no Content-Length, so the client can only know the body is complete when the
    // server closes the connection. That is why closed_by_server is checked as well.
    EXPECT_EQ(header_names(r), (std::vector<std::string>{"Server", "Date", "Content-Type",
                                                         "Access-Control-Allow-Origin",
                                                         "Cache-Control"}));
    EXPECT_EQ(header(r, "Content-Type"), "application/json");
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header(r, "Cache-Control"), "no-cache, no-store, must-revalidate");
    EXPECT_TRUE(std::regex_match(header(r, "Date"),
                                 std::regex(R"([A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT)")))
        << header(r, "Date");
    EXPECT_EQ(r.body, kInitialRecord);
}

// Only the root path accepts a query: "/?" and "/?source=pwa" get the page, while "/qr?x" and
// "/api/telemetry?t=1" get 404. Matching is also case-sensitive. No page or package file is
// written here, so the cases show the answers given without them.
TEST_F(ServerTest, RouteTableMatchesTargetsExactly) {
    const auto port = start_server();
    struct Case {
        const char* target;
        const char* status_line;
        const char* content_type;
    };
    // The built-in page is sent with "text/html; charset=utf-8" and error pages with
    // "text/html;charset=utf-8", without the space. The comparison is exact, so the two forms must
    // not be merged. A missing package also has its own reason phrase in place of "Not Found".
    const Case cases[] = {
        {"/api/telemetry", "HTTP/1.0 200 OK", "application/json"},
        {"/api/telemetry?t=1", "HTTP/1.0 404 Not Found", "text/html;charset=utf-8"},
        {"/qr", "HTTP/1.0 200 OK", "image/png"},
        {"/qr?x", "HTTP/1.0 404 Not Found", "text/html;charset=utf-8"},
        {"/manifest.json", "HTTP/1.0 200 OK", "application/manifest+json"},
        {"/", "HTTP/1.0 200 OK", "text/html; charset=utf-8"},
        {"/?source=pwa", "HTTP/1.0 200 OK", "text/html; charset=utf-8"},
        {"/?", "HTTP/1.0 200 OK", "text/html; charset=utf-8"},
        {"/index.html", "HTTP/1.0 404 Not Found", "text/html;charset=utf-8"},
        {"/download/app.apk", "HTTP/1.0 404 APK not found on desktop.", "text/html;charset=utf-8"},
        {"/Tidewell.apk", "HTTP/1.0 404 APK not found on desktop.", "text/html;charset=utf-8"},
        {"/API/TELEMETRY", "HTTP/1.0 404 Not Found", "text/html;charset=utf-8"},
    };
    for (const auto& c : cases) {
        const auto r = get(port, c.target);
        EXPECT_TRUE(r.closed_by_server) << c.target;
        EXPECT_EQ(r.status_line, c.status_line) << c.target;
        EXPECT_EQ(header(r, "Content-Type"), c.content_type) << c.target;
        // An ASSERT, because the next lines index the first two headers and would read past the
        // end of a shorter list.
        ASSERT_GE(r.headers.size(), 2u) << c.target;
        EXPECT_EQ(r.headers[0].first, "Server") << c.target;
        EXPECT_EQ(r.headers[1].first, "Date") << c.target;
    }

    const auto manifest = get(port, "/manifest.json");
    EXPECT_EQ(manifest.body,
              R"({"name": "Tidewell", "short_name": "Tidewell", "start_url": "/", "display": )"
              R"("standalone", "background_color": "#0B0F19", "theme_color": "#0F172A"})");
    EXPECT_EQ(header_names(manifest), (std::vector<std::string>{"Server", "Date", "Content-Type"}));

    const auto page = get(port, "/");
    // The page folder holds no mobile_web_app.html in this test, so the server answers with its
    // built-in line.
    EXPECT_EQ(page.body, "<h1>Tidewell Server Running</h1>");
    EXPECT_EQ(header_names(page), (std::vector<std::string>{"Server", "Date", "Content-Type",
                                                            "X-Content-Type-Options", "Cache-Control"}));
    EXPECT_EQ(header(page, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(header(page, "Cache-Control"), "no-cache, private");

    const auto missing = get(port, "/index.html");
    // Unlike the page and the manifest, an error answer states its length and says that the
    // connection closes.
    EXPECT_EQ(header_names(missing), (std::vector<std::string>{"Server", "Date", "Connection",
                                                               "Content-Type", "Content-Length"}));
    EXPECT_EQ(header(missing, "Connection"), "close");
    EXPECT_EQ(header(missing, "Content-Length"), std::to_string(missing.body.size()));
    EXPECT_NE(missing.body.find("404"), std::string::npos);
    EXPECT_NE(missing.body.find("Not Found"), std::string::npos);
}

// Both writes use the same path, the second one while the server is running. The second request
// must see the new content, so a page cached at start would fail here.
TEST_F(ServerTest, ThePageFileIsServedWhenItIsThere) {
    const std::string page = "<!DOCTYPE html><title>Live</title><p>Température ✓ 📱</p>\n";
    write_file(settings.page_folder / "mobile_web_app.html", page);
    const auto port = start_server();
    EXPECT_EQ(get(port, "/").body, page);
    EXPECT_EQ(get(port, "/?source=pwa").body, page);

    // A page that is not UTF-8: the headers went out, then the connection ends.
    write_file(settings.page_folder / "mobile_web_app.html", "<p>\xff\xfe</p>");
    const auto broken = get(port, "/");
    EXPECT_TRUE(broken.closed_by_server);
    EXPECT_EQ(broken.status_line, "HTTP/1.0 200 OK");
    // The status is still 200 because it was sent before the bad bytes were found. The only sign
    // of failure left to the client is the empty body.
    EXPECT_EQ(broken.body, "");
}

// The method decides before the target does: known paths such as /qr get 501 too, and so does the
// made-up method BREW. HEAD is treated like the others and receives the error body, which is why
// its Content-Length can be compared with the bytes received.
TEST_F(ServerTest, OtherMethodsGet501) {
    const auto port = start_server();
    const std::string requests[] = {
        "POST /api/telemetry HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\n\r\nhello=world",
        "HEAD /api/telemetry HTTP/1.1\r\nHost: x\r\n\r\n",
        "PUT / HTTP/1.0\r\n\r\n",
        "BREW /qr HTTP/1.0\r\n\r\n",
    };
    for (const auto& request : requests) {
        const auto r = send_raw(port, request);
        EXPECT_EQ(r.status_line, "HTTP/1.0 501 Not Implemented") << request;
        EXPECT_EQ(header(r, "Connection"), "close") << request;
        EXPECT_EQ(header(r, "Content-Length"), std::to_string(r.body.size())) << request;
        EXPECT_NE(r.body.find("501"), std::string::npos) << request;
    }
}

// Three ways to fail: a first line that is no HTTP request line, a header line without a colon,
// and a header of 9000 characters that goes over the size limit. Each must still get a readable
// status line before the connection closes.
TEST_F(ServerTest, MalformedOrOversizedRequestsGet400) {
    const auto port = start_server();
    const std::string requests[] = {
        "this is not http\r\n\r\n",
        "GET /api/telemetry HTTP/1.1\r\nBroken header line\r\n\r\n",
        "GET /api/telemetry HTTP/1.1\r\nX-Fill: " + std::string(9000, 'a') + "\r\n\r\n",
    };
    for (const auto& request : requests) {
        const auto r = send_raw(port, request);
        EXPECT_TRUE(r.closed_by_server) << request.substr(0, 40);
        EXPECT_EQ(r.status_line, "HTTP/1.0 400 Bad Request") << request.substr(0, 40);
    }
}

TEST_F(ServerTest, PackageComesFromTheFirstCandidateThatExists) {
    std::string package(200000, '\0');
    // The pattern repeats every 251 bytes, a prime, so it does not line up with blocks of a
    // power-of-two size and a lost or repeated block changes the content. It also includes zero
    // bytes and values above 127: i = 1 gives 7, i = 35 gives 245, i = 36 gives 252 % 251 = 1.
    for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 7 % 251);
    write_file(settings.apk_user_folder / "AndroidStudioProjects" / "MyApplication" / "app" /
                   "build" / "outputs" / "apk" / "debug" / "app-debug.apk",
               package);
    const auto port = start_server();
    for (const char* target : {"/download/app.apk", "/Tidewell.apk"}) {
        const auto r = get(port, target);
        EXPECT_EQ(r.status_line, "HTTP/1.0 200 OK") << target;
        EXPECT_EQ(header_names(r),
                  (std::vector<std::string>{"Server", "Date", "Content-Type", "Content-Disposition",
                                            "Content-Length"}));
        EXPECT_EQ(header(r, "Content-Type"), "application/vnd.android.package-archive");
        EXPECT_EQ(header(r, "Content-Disposition"), "attachment; filename=\"Tidewell.apk\"");
        EXPECT_EQ(header(r, "Content-Length"), "200000");
        // EXPECT_TRUE on the comparison keeps a failure from printing 200000 binary bytes; the
        // received size is shown instead.
        EXPECT_TRUE(r.body == package) << target << ": " << r.body.size() << " bytes";
    }

    // The desktop copy comes first.
    write_file(profile / "Desktop" / "Tidewell.apk", "desktop build");
    // The server was already running when the desktop file appeared, so the candidates must be
    // looked up for each request. The older package is still in place and must now lose.
    EXPECT_EQ(get(port, "/Tidewell.apk").body, "desktop build");
}

// One client sends half a request line and the other sends nothing. The first is answered with 400
// when its time runs out, while the second is closed without a single byte.
TEST_F(ServerTest, StalledClientsAreCutOffWhileOthersAreServed) {
    const auto port = start_server();
    std::atomic<bool> partial_closed{false};
    std::string partial_status;
    std::atomic<bool> silent_closed{false};
    std::string silent_bytes;
    const auto started = std::chrono::steady_clock::now();
    std::thread partial([&] {
        // The client waits four seconds against the server's one. If the server never cut it off,
        // the read would end by the client's own limit and closed_by_server would stay false.
        const auto r = send_raw(port, "GET /api/tele", std::chrono::seconds(4));
        partial_status = r.status_line;
        partial_closed = r.closed_by_server;
    });
    std::thread silent([&] {
        const auto r = send_raw(port, "", std::chrono::seconds(4));
        silent_bytes = r.bytes;
        silent_closed = r.closed_by_server;
    });
    // Served at once while the two above hang on.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(get(port, "/api/telemetry").status_line, "HTTP/1.0 200 OK");
    // The two strings are plain, not atomic, so they may only be read after both threads have been
    // joined.
    partial.join();
    silent.join();
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(partial_closed);
    EXPECT_EQ(partial_status, "HTTP/1.0 400 Bad Request");
    EXPECT_TRUE(silent_closed);
    EXPECT_EQ(silent_bytes, "");
    // The limit is one second here; four would mean the server never cut them off.
    EXPECT_LT(waited, std::chrono::milliseconds(3500));
}

TEST_F(ServerTest, ConnectionsBeyondTheCapAreClosedUnanswered) {
    settings.max_connections = 2;
    // Must stay longer than the 300 ms pause below, or the idle connections would be cut off and
    // free their places before the third client arrives. It must also stay below the three seconds
    // that the idle clients wait.
    settings.request_timeout = std::chrono::milliseconds(1500);
    const auto port = start_server();
    std::thread idle1([&] { send_raw(port, "", std::chrono::seconds(3)); });
    std::thread idle2([&] { send_raw(port, "", std::chrono::seconds(3)); });
    // Gives the server time to accept both idle connections, so that the request below is the one
    // over the cap.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto refused = get(port, "/api/telemetry");
    EXPECT_TRUE(refused.closed_by_server);
    // Being refused means no status line at all, not an error page.
    EXPECT_EQ(refused.bytes, "");
    idle1.join();
    idle2.join();
    // Both idle connections have ended by now, so their places must have been given back.
    EXPECT_EQ(get(port, "/api/telemetry").status_line, "HTTP/1.0 200 OK");
}

// A spare connection that hangs up without a request is reset, so the client's side keeps no
// TIME_WAIT for it; a load generator opening such connections would otherwise run short of ports.
TEST_F(ServerTest, AConnectionThatCarriedNoRequestIsReset) {
    namespace net = boost::asio;
    const auto port = start_server();
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    boost::system::error_code ec;
    socket.connect({net::ip::make_address_v4("127.0.0.1"), port}, ec);
    ASSERT_FALSE(ec) << ec.message();
    // Closes only the sending direction. The server sees the end of the input, while this side can
    // still read and so learn how the server ends the connection.
    socket.shutdown(net::ip::tcp::socket::shutdown_send, ec);
    char byte = 0;
    boost::system::error_code read_error;
    std::thread reader([&] { socket.read_some(net::buffer(&byte, 1), read_error); });
    reader.join();
    // An ordinary close would show up here as end of file; only a reset gives this error.
    EXPECT_EQ(read_error, net::error::connection_reset) << read_error.message();
    EXPECT_EQ(get(port, "/api/telemetry").status_line, "HTTP/1.0 200 OK");
}

// Gives every figure the same number, so a record mixed from two updates shows itself: cpu_pct 7
// beside ram_pct 8 cannot come from a single call.
TelemetryInputs inputs_numbered(int k) {
    TelemetryInputs in;
    const double v = k;
    in.cpu_pct = v;
    in.ram_pct = v;
    in.ram_used_gb = v;
    in.ram_total_gb = v;
    in.gpu_pct = v;
    in.gpu_power_w = v;
    in.gpu_temp_c = v;
    in.gpu_vram_used_mb = v;
    in.gpu_vram_total_mb = v;
    in.commit_pct = v;
    in.pcie_link = "Gen " + std::to_string(k) + " @ x16";
    return in;
}

TEST_F(ServerTest, ConcurrentReadersEachSeeOneWholeUpdate) {
    const auto port = start_server();
    // Needed before the readers start: the initial record holds unequal figures, such as cpu_pct
    // 0.0 and ram_total_gb 32.0, and would be counted as torn.
    server->update_metrics(inputs_numbered(0));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // The remainder keeps the numbers between 0 and 99, however long the writer runs.
        for (int k = 1; !stop; ++k) server->update_metrics(inputs_numbered(k % 100));
    });
    std::atomic<int> whole{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                const auto r = get(port, "/api/telemetry");
                // The last argument turns exceptions off, so a bad body gives a discarded value.
                // An exception leaving a reader thread would end the whole process.
                const auto j = nlohmann::json::parse(r.body, nullptr, false);
                // A skipped answer is not counted, so it makes the final total fall short and the
                // test fail.
                if (j.is_discarded() || j.size() != 16) continue;
                const double k = j["cpu_pct"].get<double>();
                bool same = true;
                // Lists just the figures that inputs_numbered sets. The timestamp, the CPU power
                // and temperature, fps and the input latency do not follow k, so they are left
                // out.
                for (const char* f : {"ram_pct", "ram_used_gb", "ram_total_gb", "gpu_pct", "gpu_power_w",
                                      "gpu_temp_c", "gpu_vram_used_mb", "gpu_vram_total_mb", "commit_pct"}) {
                    same = same && j[f].get<double>() == k;
                }
                same = same && j["pcie_link"] == "Gen " + std::to_string(static_cast<int>(k)) + " @ x16";
                if (same) ++whole;
            }
        });
    }
    // The readers are joined before stop is set, so the writer keeps changing the record during
    // every read.
    for (auto& r : readers) r.join();
    stop = true;
    writer.join();
    // Eight readers with 40 requests each: all 320 answers must be whole, and one torn or failed
    // answer is enough to fail.
    EXPECT_EQ(whole.load(), 8 * 40);
}

// A second start on a running server must keep the same port and go on serving. A start that fails
// does not throw; the caller learns of it from is_running, port_in_use and start_error.
TEST_F(ServerTest, StartIsIdempotentAndABusyPortLeavesTheServerOff) {
    const auto port = start_server();
    server->start();
    EXPECT_TRUE(server->is_running());
    EXPECT_EQ(server->port(), port);
    EXPECT_EQ(get(port, "/api/telemetry").status_line, "HTTP/1.0 200 OK");

    // Asks for the port that the fixture's server is still holding.
    LocalTelemetryServer second(port, settings);
    second.start();
    EXPECT_FALSE(second.is_running());
    EXPECT_TRUE(second.port_in_use());
    EXPECT_FALSE(second.start_error().empty());
}

TEST(UpdateMetrics, EstimatesAndArgumentsReplaceTheRecord) {
    struct Case {
        double cpu, gpu, power, temp;
    };
    // The expected values fit power = 18 + 0.6 * cpu and temperature = 44 + 0.35 * cpu while gpu
    // is at most 15, with 45 and 62 as the bases above that. For cpu 50 and gpu 20 this gives 45 +
    // 30 = 75 and 62 + 17.5 = 79.5. The pair 15.0 and 15.1 pins the limit: 15.0 still belongs to
    // the lower bases.
    const Case cases[] = {
        {50, 20, 75.0, 79.5}, {50, 15.0, 48.0, 61.5}, {50, 15.1, 75.0, 79.5}, {100, 100, 105.0, 97.0},
        {0, 0, 18.0, 44.0},
    };
    // Never started, since update_metrics must work without a listening server; the check after
    // the loop confirms that it did not start one.
    LocalTelemetryServer server(0);
    for (const auto& c : cases) {
        TelemetryInputs in;
        in.cpu_pct = c.cpu;
        in.gpu_pct = c.gpu;
        in.ram_total_gb = 15.5;
        in.pcie_link = "Gen 3 @ x16";
        server.update_metrics(in);
        // The record is read from the shared object rather than from the server, which is where
        // the HTTP answers of other tests would show the same update.
        const auto r = SHARED_TELEMETRY.record();
        EXPECT_DOUBLE_EQ(r.cpu_power_w, c.power) << c.cpu << "/" << c.gpu;
        EXPECT_DOUBLE_EQ(r.cpu_temp_c, c.temp) << c.cpu << "/" << c.gpu;
        EXPECT_EQ(r.ram_total_gb, 15.5);
        EXPECT_EQ(r.pcie_link, "Gen 3 @ x16");
        EXPECT_TRUE(std::regex_match(r.timestamp, std::regex(R"(\d\d:\d\d:\d\d)"))) << r.timestamp;
    }
    EXPECT_FALSE(server.is_running());
}

}  // namespace
}  // namespace velmora
