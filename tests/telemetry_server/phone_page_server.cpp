// The telemetry server on 127.0.0.1 driven over standard input, for the browser test of the
// phone page. Prints the port, then obeys one command per line:
//   update <k>   every figure of the record becomes k (pcie_link "Gen k @ x16")
//   stop         the server stops listening (the phone should see the PC go away)
//   start        it listens again on the same port
//   quit

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "telemetry_server/local_telemetry_server.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: phone_page_server <folder of mobile_web_app.html>\n";
        return 2;
    }
    velmora::TelemetryServerSettings settings;
    settings.bind_address = "127.0.0.1";
    settings.route_probe_address = "127.0.0.1";
    settings.page_folder = argv[1];

    std::uint16_t port = 0;
    auto server = std::make_unique<velmora::LocalTelemetryServer>(port, settings);
    server->start();
    if (!server->is_running()) {
        std::cerr << "cannot listen: " << server->start_error() << "\n";
        return 1;
    }
    port = server->port();
    std::cout << port << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "update") {
            double k = 0;
            words >> k;
            velmora::TelemetryInputs in;
            in.cpu_pct = in.ram_pct = in.ram_used_gb = in.ram_total_gb = in.gpu_pct = k;
            in.gpu_power_w = in.gpu_temp_c = in.gpu_vram_used_mb = in.commit_pct = k;
            in.gpu_vram_total_mb = 16384;
            in.pcie_link = "Gen " + std::to_string(static_cast<int>(k)) + " @ x16";
            if (server) server->update_metrics(in);
        } else if (command == "stop") {
            server.reset();
        } else if (command == "start") {
            server = std::make_unique<velmora::LocalTelemetryServer>(port, settings);
            server->start();
        } else if (command == "quit") {
            break;
        }
        std::cout << "ok " << command << (server && server->is_running() ? " running" : " stopped")
                  << std::endl;
    }
    return 0;
}
