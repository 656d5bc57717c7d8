// The parts of LargeBuffer that are the same everywhere: ownership moves with the block.

#include <utility>

#include "platform/large_buffer.h"

namespace platform {

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

LargeBuffer::~LargeBuffer() { release(); }

}  // namespace platform
