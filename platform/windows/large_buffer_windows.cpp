#include <windows.h>

#include <utility>

#include "platform/large_buffer.h"

namespace platform {

// Large pages on Windows need the "Lock pages in memory" privilege, which ordinary users lack, so
// the block keeps normal pages and `huge_pages` is ignored.
std::optional<LargeBuffer> LargeBuffer::allocate(std::size_t bytes, bool /*huge_pages*/) {
    if (bytes == 0) return LargeBuffer(nullptr, 0);
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p == nullptr) return std::nullopt;
    return LargeBuffer(p, bytes);
}

void LargeBuffer::release() noexcept {
    if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
    data_ = nullptr;
    bytes_ = 0;
}

}  // namespace platform
