// The RTSS shared-memory reader on byte images of the mapping.

#include <gtest/gtest.h>

#include "platform/rtss_shared_memory.h"
#include "telemetry_server/fake_desktop_probe.h"

namespace {

using velmora::testing::RtssMemory;

std::optional<double> read(RtssMemory& memory, std::size_t size = 65536) {
    return platform::read_rtss_fps(memory.bytes().data(), size);
}

TEST(RtssSharedMemory, RateFromTheFirstEntryThatHasOne) {
    RtssMemory memory(1024, 3);
    // A real entry holds a millisecond time stamp at 268; it must never read as a frame rate.
    memory.entry(0, 0, 0, 0, 0).entry(1, 4242, 123456789, 123458789, 330).entry(2, 7, 0, 1000, 60);
    EXPECT_EQ(read(memory), 165.0);
}

TEST(RtssSharedMemory, EntriesWithoutAPositiveRateAreSkipped) {
    RtssMemory memory(1024, 4);
    memory.entry(0, 1, 1000, 2000, 0)      // no frames
        .entry(1, 2, 2000, 2000, 50)       // empty time window
        .entry(2, 3, 3000, 1000, 50);      // window backwards
    EXPECT_EQ(read(memory), std::nullopt);
    memory.entry(3, 4, 0, 500, 72);
    EXPECT_EQ(read(memory), 144.0);
}

TEST(RtssSharedMemory, OnlyTheFirstEightEntriesCount) {
    RtssMemory memory(512, 20);
    memory.entry(8, 9, 0, 1000, 240);
    EXPECT_EQ(read(memory), std::nullopt);
    memory.entry(7, 8, 0, 1000, 240);
    EXPECT_EQ(read(memory), 240.0);
}

TEST(RtssSharedMemory, ForeignOrTruncatedLayoutsGiveNoValue) {
    {
        RtssMemory memory(1024, 1);
        memory.entry(0, 1, 0, 1000, 60);
        memory.bytes()[0] = 'X';
        EXPECT_EQ(read(memory), std::nullopt) << "signature";
    }
    {
        // An entry too small for its counters stops the search, even with a good entry after it.
        RtssMemory memory(276, 2);
        memory.put(64, 1);
        memory.entry(1, 2, 0, 1000, 60);
        EXPECT_EQ(read(memory), std::nullopt) << "entry of 276 bytes";
    }
    {
        // The second entry's counters would lie past the mapped bytes.
        RtssMemory memory(1024, 2, 65536 - 1024 - 100);
        memory.put(65536 - 1024 - 100 + 1024, 5);
        EXPECT_EQ(read(memory), std::nullopt) << "past the mapping";
    }
    {
        // Entries past the end of the mapping altogether.
        RtssMemory memory(1024, 8, 0x7FFFFFFF);
        EXPECT_EQ(read(memory), std::nullopt) << "first entry outside";
    }
    RtssMemory header_only(1024, 1);
    EXPECT_EQ(read(header_only, 16), std::nullopt) << "shorter than the header";
    EXPECT_EQ(platform::read_rtss_fps(nullptr, 65536), std::nullopt);
}

}  // namespace
