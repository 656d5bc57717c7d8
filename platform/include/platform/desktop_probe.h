#pragma once
// The desktop facilities the frame-rate and input-latency estimators read: tick count, last
// input, the foreground window, the compositor's frame counters and named shared memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

struct CompositionTiming {
    std::uint64_t frame_complete = 0;  // cFrameComplete
    std::uint64_t frame = 0;           // cFrame
};

// A read-only view of a named file mapping; unmapped and closed on destruction.
class SharedMemoryView {
public:
    virtual ~SharedMemoryView() = default;
    virtual const unsigned char* data() const = 0;
    virtual std::size_t size() const = 0;
};

class DesktopProbe {
public:
    virtual ~DesktopProbe() = default;

    // False where the platform has none of these calls (Linux); every other call then answers
    // with nothing.
    virtual bool available() const = 0;
    // Milliseconds since system start, wrapping at 2^32 (GetTickCount).
    virtual std::uint32_t tick_count_ms() = 0;
    // Tick count of the last keyboard or mouse input (GetLastInputInfo); nullopt on failure.
    virtual std::optional<std::uint32_t> last_input_tick_ms() = 0;
    // Whether a foreground window exists (GetForegroundWindow).
    virtual bool has_foreground_window() = 0;
    // The compositor's frame counters for the foreground window (DwmGetCompositionTimingInfo);
    // nullopt when the call does not succeed.
    virtual std::optional<CompositionTiming> composition_timing() = 0;
    // Maps the first `size` bytes of an existing named mapping read-only; nullptr when it does
    // not exist or cannot be mapped.
    virtual std::unique_ptr<SharedMemoryView> open_shared_memory(const std::string& name,
                                                                 std::size_t size) = 0;
};

std::unique_ptr<DesktopProbe> make_desktop_probe();

// Milliseconds from the tick `earlier` to the tick `now`, right across the wrap of the 32-bit
// tick count after about 49.7 days (unsigned arithmetic is modulo 2^32).
constexpr std::uint32_t ticks_between(std::uint32_t earlier, std::uint32_t now) {
    return now - earlier;
}

}  // namespace platform
