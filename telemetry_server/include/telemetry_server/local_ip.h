#pragma once
// The address through which this machine reaches the Internet.

#include <string>

namespace velmora {

// Any address outside the local network serves: no packet is ever sent to it.
inline constexpr const char* kDefaultRouteProbeAddress = "8.8.8.8";

// The local IPv4 address the system would use to reach `probe_address`; "127.0.0.1" when there
// is no such route or anything fails. Keeps no state; safe on several threads.
std::string get_local_ip(const std::string& probe_address = kDefaultRouteProbeAddress);

}  // namespace velmora
