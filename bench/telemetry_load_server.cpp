// The telemetry server on 127.0.0.1 with its record updated once a second, for load tests with
// an outside client: bench/telemetry_wrk.sh runs wrk against it.
//
//   telemetry_load_server [port] [seconds]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "telemetry_server/local_telemetry_server.h"

int main(int argc, char** argv) {
    const auto port = static_cast<std::uint16_t>(argc > 1 ? std::atoi(argv[1]) : 0);
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;

    velmora::TelemetryServerSettings settings;
    settings.bind_address = "127.0.0.1";
    velmora::LocalTelemetryServer server(port, settings);
    server.start();
    if (!server.is_running()) {
        std::fprintf(stderr, "cannot listen: %s\n", server.start_error().c_str());
        return 1;
    }
    std::printf("%u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);

    velmora::TelemetryInputs in;
    in.pcie_link = "Gen 4 @ x16";
    for (int i = 0; i < seconds; ++i) {
        in.cpu_pct = 10.0 + i % 80;
        in.gpu_pct = 20.0 + i % 70;
        in.ram_pct = 40.0 + i % 30;
        server.update_metrics(in);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return 0;
}
