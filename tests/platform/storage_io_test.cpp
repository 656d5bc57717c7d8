// The storage benchmark's platform pieces on real files: reading back past the cache, reserving
// space, the random source.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/storage_io.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ColdFileReader, ReadsTheWholeFileBackInChunksThenEnds) {
    velmora::testing::TempDir dir;
    const fs::path file = dir.path() / "data.bin";
    // 196,708 bytes: three full chunks and a tail of 100, so the last read is a short one.
    std::vector<unsigned char> written(3 * 65536 + 100);
    std::string reason;
    ASSERT_TRUE(platform::fill_random_bytes(written.data(), written.size(), reason)) << reason;
    // The temporary stream closes at the end of this statement, which flushes the data before the
    // reader opens the file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(written.data()),
               static_cast<std::streamsize>(written.size()));

    auto reader = platform::open_cold_reader(file, 65536, reason);
    ASSERT_NE(reader, nullptr) << reason;
    std::vector<unsigned char> read;
    std::vector<std::size_t> sizes;
    for (;;) {
        // An empty optional means a read error, with its text in reason; zero means the end of the
        // file.
        const auto n = reader->read_chunk(reason);
        ASSERT_TRUE(n.has_value()) << reason;
        if (*n == 0) break;
        sizes.push_back(*n);
        // Copied out before the next read_chunk call, so the comparison below doesn't depend on
        // how long chunk() stays valid.
        read.insert(read.end(), reader->chunk(), reader->chunk() + *n);
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{65536, 65536, 65536, 100}));
    EXPECT_EQ(read, written);
}

TEST(ColdFileReader, MissingFileGivesAReason) {
    std::string reason;
    EXPECT_EQ(platform::open_cold_reader("/nonexistent/velmora/file.bin", 65536, reason), nullptr);
    EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
}

TEST(ReserveFileSpace, LeavesTheWrittenFileItsTrueSize) {
    velmora::testing::TempDir dir;
    const fs::path file = dir.path() / "reserved.bin";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    platform::reserve_file_space(f, 1 << 20);  // a hint: some filesystems cannot
    const std::vector<char> block(1 << 20, 'x');
    ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
    ASSERT_EQ(std::fclose(f), 0);
    // Measured after fclose, when buffered data has been written out. A reservation that moved the
    // write position would give more than 1,048,576 bytes here.
    EXPECT_EQ(fs::file_size(file), block.size());
}

}  // namespace
