// The memory tests' block straight from VirtualAlloc.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/large_buffer.h"

namespace {

using platform::LargeBuffer;

// Takes a 64 MiB block, fills it, moves it to a second owner and checks that the contents went
// along, then tries the two extreme sizes, zero and nearly the whole address space.
TEST(LargeBufferWindows, GivesWritablePageAlignedMemoryAndHandsItOn) {
    constexpr std::size_t kBytes = 64u << 20;
    auto buffer = LargeBuffer::allocate(kBytes);
    ASSERT_TRUE(buffer.has_value());
    ASSERT_NE(buffer->data(), nullptr);
    EXPECT_EQ(buffer->size(), kBytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->data()) % 4096, 0u);
    // Writing the full length touches each page, so memory that was merely reserved and not
    // committed would fault here.
    std::memset(buffer->data(), 0xA5, kBytes);
    const auto* bytes = static_cast<const unsigned char*>(buffer->data());
    EXPECT_EQ(bytes[0], 0xA5);
    EXPECT_EQ(bytes[kBytes - 1], 0xA5);

    // The source must let go of the pointer, or two owners would hold one block.
    LargeBuffer moved = std::move(*buffer);
    EXPECT_EQ(buffer->data(), nullptr);
    EXPECT_EQ(buffer->size(), 0u);
    EXPECT_EQ(static_cast<const unsigned char*>(moved.data())[kBytes - 1], 0xA5);

    const auto empty = LargeBuffer::allocate(0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->size(), 0u);
    // More than a 64-bit address space can hold is refused, not thrown.
    EXPECT_FALSE(LargeBuffer::allocate(~std::size_t{0} - 4096).has_value());
}

}  // namespace
