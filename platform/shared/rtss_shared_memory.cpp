#include "platform/rtss_shared_memory.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kMaxEntries = 8;
constexpr std::size_t kPidOffset = 0;
constexpr std::size_t kTime0Offset = 268;
constexpr std::size_t kTime1Offset = 272;
constexpr std::size_t kFramesOffset = 276;
constexpr std::size_t kMinEntryBytes = 280;

std::uint32_t read_u32_le(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::optional<double> read_rtss_fps(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size < kHeaderBytes) return std::nullopt;
    if (std::memcmp(data, "RTSS", 4) != 0) return std::nullopt;

    const std::uint64_t entry_size = read_u32_le(data + 8);
    const std::uint64_t first_entry = read_u32_le(data + 12);
    const std::uint64_t entry_count = read_u32_le(data + 16);

    for (std::uint64_t i = 0; i < entry_count && i < kMaxEntries; ++i) {
        const std::uint64_t entry = first_entry + i * entry_size;
        // The process id must lie inside the mapping and inside the entry.
        if (entry_size < kPidOffset + 4 || entry + kPidOffset + 4 > size) return std::nullopt;
        if (read_u32_le(data + entry + kPidOffset) == 0) continue;
        // An entry that holds a process but is too small for its frame counters is not the layout
        // we know; stop rather than read a neighbour's bytes.
        if (entry_size < kMinEntryBytes || entry + kMinEntryBytes > size) return std::nullopt;
        const std::uint32_t time0 = read_u32_le(data + entry + kTime0Offset);
        const std::uint32_t time1 = read_u32_le(data + entry + kTime1Offset);
        const std::uint32_t frames = read_u32_le(data + entry + kFramesOffset);
        if (time1 <= time0 || frames == 0) continue;
        return 1000.0 * static_cast<double>(frames) / static_cast<double>(time1 - time0);
    }
    return std::nullopt;
}

}  // namespace platform
