#pragma once
// Local date and time texts.

#include <ctime>
#include <string>

namespace velmora {

inline constexpr const char* kSnapshotTimeFormat = "%Y-%m-%d %H:%M:%S";
inline constexpr const char* kFileStampFormat = "%Y%m%d_%H%M%S";

// The local time of `t` in a strftime pattern.
std::string format_local_time(std::time_t t, const char* pattern);

// The local time now in a strftime pattern.
std::string local_time_now(const char* pattern);

}  // namespace velmora
