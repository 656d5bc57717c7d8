#include "telemetry_server/local_telemetry_server.h"

namespace velmora {

LocalTelemetryServer::LocalTelemetryServer(std::uint16_t port) : port_(port) {}

LocalTelemetryServer::~LocalTelemetryServer() = default;

// The server itself is not built yet; the window runs without it.
void LocalTelemetryServer::start() {}

void LocalTelemetryServer::update_metrics(const TelemetryInputs&) {}

}  // namespace velmora
