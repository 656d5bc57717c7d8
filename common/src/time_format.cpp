/*
 * Formats through a fixed 128-byte buffer and builds the result from the length strftime returns,
 * so text that does not fit comes back empty.
 */
#include "common/time_format.h"

#include "platform/environment.h"

namespace velmora {

std::string format_local_time(std::time_t t, const char* pattern) {
    const std::tm tm = platform::local_time(t);
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
    return std::string(buffer, n);
}

std::string local_time_now(const char* pattern) { return format_local_time(std::time(nullptr), pattern); }

}  // namespace velmora
