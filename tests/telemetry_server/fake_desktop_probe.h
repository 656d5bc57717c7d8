#pragma once
// Desktop readings set by the test: the Win32 calls behind DesktopProbe do not exist here.

#include <cstring>
#include <vector>

#include "platform/desktop_probe.h"

namespace velmora::testing {

class BytesView final : public platform::SharedMemoryView {
public:
    explicit BytesView(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    const unsigned char* data() const override { return bytes_.data(); }
    std::size_t size() const override { return bytes_.size(); }

private:
    std::vector<unsigned char> bytes_;
};

struct FakeDesktopProbe final : platform::DesktopProbe {
    bool is_available = true;
    std::uint32_t tick = 0;
    std::optional<std::uint32_t> last_input;
    bool foreground = false;
    std::optional<platform::CompositionTiming> timing;
    std::optional<std::vector<unsigned char>> rtss;  // the mapping's bytes, when it exists
    int rtss_opens = 0;

    bool available() const override { return is_available; }
    std::uint32_t tick_count_ms() override { return tick; }
    std::optional<std::uint32_t> last_input_tick_ms() override { return last_input; }
    bool has_foreground_window() override { return foreground; }
    std::optional<platform::CompositionTiming> composition_timing() override { return timing; }
    std::unique_ptr<platform::SharedMemoryView> open_shared_memory(const std::string& name,
                                                                   std::size_t size) override {
        ++rtss_opens;
        if (!rtss || name != "RTSSSharedMemoryV2") return nullptr;
        std::vector<unsigned char> mapped = *rtss;
        mapped.resize(size, 0);
        return std::make_unique<BytesView>(std::move(mapped));
    }
};

// RTSS shared memory with the header filled in and room for `count` entries of `entry_size`.
class RtssMemory {
public:
    RtssMemory(std::uint32_t entry_size, std::uint32_t count, std::uint32_t first_entry = 64)
        : entry_size_(entry_size), first_entry_(first_entry), bytes_(65536, 0) {
        std::memcpy(bytes_.data(), "RTSS", 4);
        put(8, entry_size);
        put(12, first_entry);
        put(16, count);
    }
    // Entry i with a process, a time window in ms and the frames counted in it.
    RtssMemory& entry(std::uint32_t i, std::uint32_t pid, std::uint32_t time0, std::uint32_t time1,
                      std::uint32_t frames) {
        const std::size_t at = first_entry_ + i * entry_size_;
        put(at, pid);
        put(at + 268, time0);
        put(at + 272, time1);
        put(at + 276, frames);
        return *this;
    }
    void put(std::size_t at, std::uint32_t v) {
        for (int b = 0; b < 4; ++b) bytes_[at + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    std::vector<unsigned char>& bytes() { return bytes_; }

private:
    std::uint32_t entry_size_;
    std::uint32_t first_entry_;
    std::vector<unsigned char> bytes_;
};

}  // namespace velmora::testing
