#pragma once
// Reading the frame rate out of RivaTuner Statistics Server's shared memory.

#include <cstddef>
#include <optional>

namespace platform {

inline constexpr const char* kRtssMappingName = "RTSSSharedMemoryV2";
inline constexpr std::size_t kRtssMappedBytes = 65536;

// The frame rate of the first application entry (of at most eight) that gives a positive rate,
// from the mapped bytes laid out as RTSS defines them: header signature "RTSS", entry size at 8,
// first entry offset at 12, entry count at 16; in each entry the process id at 0, dwTime0 at 268,
// dwTime1 at 272 and dwFrames at 276 (all unsigned 32-bit little-endian). The rate is
// 1000 * dwFrames / (dwTime1 - dwTime0). An entry smaller than 280 bytes, or a field beyond the
// mapped bytes, ends the search with no value.
std::optional<double> read_rtss_fps(const unsigned char* data, std::size_t size);

}  // namespace platform
