#pragma once
// A large block of memory straight from the operating system, for bulk memory tests.

#include <cstddef>
#include <optional>

namespace platform {

// Page-aligned, uninitialised memory that is returned to the system when the object goes away.
class LargeBuffer {
public:
    // nullopt when the system refuses the memory. With `huge_pages` the system is asked to back
    // the block with huge pages where it offers them (quietly ignored where it does not); that
    // makes the first touch of every page far cheaper.
    static std::optional<LargeBuffer> allocate(std::size_t bytes, bool huge_pages = true);

    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;
    ~LargeBuffer();

    void* data() const { return data_; }
    std::size_t size() const { return bytes_; }  // bytes

private:
    LargeBuffer(void* data, std::size_t bytes) : data_(data), bytes_(bytes) {}
    void release() noexcept;

    void* data_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace platform
