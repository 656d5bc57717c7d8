#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <utility>

namespace platform {

std::optional<LargeBuffer> LargeBuffer::allocate(std::size_t bytes, bool huge_pages) {
    if (bytes == 0) return LargeBuffer(nullptr, 0);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return std::nullopt;
    // Transparent huge pages are a hint: a kernel without them answers EINVAL and the block
    // simply keeps its 4 KiB pages.
    if (huge_pages) (void)madvise(p, bytes, MADV_HUGEPAGE);
    return LargeBuffer(p, bytes);
}

void LargeBuffer::release() noexcept {
    if (data_ != nullptr) munmap(data_, bytes_);
    data_ = nullptr;
    bytes_ = 0;
}

}  // namespace platform
