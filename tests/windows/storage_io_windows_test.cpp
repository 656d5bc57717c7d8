// The storage benchmark's Windows pieces: where a drive's test file goes, the system's random
// source, reserving space and reading a real file back without the cache.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/files.h"
#include "platform/storage_io.h"
#include "windows_test_support.h"

namespace {

namespace fs = std::filesystem;
using velmora_test::ScopedVariable;

// Zoë Łukasz, in UTF-16: a user name outside ASCII.
const std::wstring kUserWide = L"Zo\u00eb \u0141ukasz";

// Checks the file work under the storage benchmark, from choosing the test folder to reading a
// file back in chunks. The folder tests change LOCALAPPDATA through ScopedVariable, which restores
// it afterwards, and compare the resulting paths. The others write real files in temporary
// folders, some with non-ASCII names. Random bytes serve as file contents in the read test, so a
// chunk that is lost, repeated or out of order shows up in the comparison.
TEST(StorageIoWindows, ListsDrivesThroughPowerShell) {
    EXPECT_EQ(platform::native_drive_listing(), platform::DriveListing::powershell_queries);
}

TEST(StorageIoWindows, TestFolderIsInLocalAppDataOnTheSystemDriveAndAtTheRootElsewhere) {
    const std::wstring local = L"C:\\Users\\" + kUserWide + L"\\AppData\\Local";
    ScopedVariable set(L"LOCALAPPDATA", local.c_str());
    struct Case {
        const char* drive;
        std::wstring folder;
    };
    // Any path on C: leads to the local application data folder, while other drives use their root
    // whatever folder was given. The comparison is on the exact text, so "d:" keeps its small
    // letter and gains the backslash.
    const Case cases[] = {
        {"C:\\", local + L"\\VelmoraTemp"},
        {"c:", local + L"\\VelmoraTemp"},
        {"C:\\Games", local + L"\\VelmoraTemp"},
        {"D:\\", L"D:\\VelmoraTemp"},
        {"d:", L"d:\\VelmoraTemp"},
        {"E:\\Games\\Library", L"E:\\VelmoraTemp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::storage_test_folder(c.drive, "0", "ignored").native(), c.folder)
            << c.drive;
    }
}

TEST(StorageIoWindows, TestFolderOnTheSystemDriveFallsBackToTheTemporaryFolder) {
    const fs::path expected = fs::temp_directory_path() / L"VelmoraTemp";
    {
        // A null value removes the variable. The block ends its life before the next one is set,
        // so the second check starts from the original environment.
        ScopedVariable unset(L"LOCALAPPDATA", nullptr);
        EXPECT_EQ(platform::storage_test_folder("C:\\", "0", "ignored"), expected);
    }
    ScopedVariable empty(L"LOCALAPPDATA", L"");
    EXPECT_EQ(platform::storage_test_folder("c:\\", "0", "ignored"), expected);
}

TEST(StorageIoWindows, RandomBytesDifferBetweenCallsAndFillLargeBlocks) {
    std::string reason;
    std::vector<unsigned char> a(4096);
    std::vector<unsigned char> b(4096);
    ASSERT_TRUE(platform::fill_random_bytes(a.data(), a.size(), reason)) << reason;
    ASSERT_TRUE(platform::fill_random_bytes(b.data(), b.size(), reason)) << reason;
    // Two equal blocks of 4096 random bytes are practically impossible, so equality would mean a
    // fixed or unfilled result.
    EXPECT_NE(a, b);
    EXPECT_TRUE(platform::fill_random_bytes(nullptr, 0, reason)) << reason;

    // The whole block, to its last page, not just a first piece.
    std::vector<unsigned char> large(64u << 20, 0);
    ASSERT_TRUE(platform::fill_random_bytes(large.data(), large.size(), reason)) << reason;
    const auto last_page = large.end() - 4096;
    // The block starts out as zeros, so a page that was never filled would count 4096 of them.
    // Random bytes give about 4096 / 256 = 16, and the chance of none at all is around one in nine
    // million.
    EXPECT_GT(std::count(last_page, large.end(), 0), 0);
    EXPECT_LT(std::count(last_page, large.end(), 0), 200);
}

TEST(StorageIoWindows, ReservedSpaceLeavesTheWrittenFileItsTrueSize) {
    velmora_test::TempFolder folder(L"velmora-reserve");
    const fs::path file = folder.path() / L"reserved.bin";
    std::FILE* f = platform::open_for_writing(file);
    ASSERT_NE(f, nullptr);
    // A hint: Windows reserves the clusters, Wine does not implement the call.
    platform::reserve_file_space(f, 4u << 20);
    EXPECT_FALSE(platform::reserve_file_space(nullptr, 4u << 20));
    const std::vector<char> block((1u << 20) + 100, 'x');
    // Writes 1048676 bytes, fewer than the 4 MiB reserved, so space left over from the reservation
    // would show in the file size.
    ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
    // Closing flushes the stream's buffer; before that the size on disk could lack the last bytes.
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(fs::file_size(file), block.size());
}

TEST(StorageIoWindows, ColdReaderReadsTheFileBackInWholeSectorsThenEnds) {
    struct Case {
        std::size_t file_bytes;
        std::size_t chunk_bytes;
        std::vector<std::size_t> chunks;
    };
    // The last chunk carries only what is left: 196708 bytes in chunks of 65536 give three full
    // ones and one of 100. An empty file ends at the first read.
    const Case cases[] = {
        {3 * 65536, 65536, {65536, 65536, 65536}},
        {3 * 65536 + 100, 65536, {65536, 65536, 65536, 100}},
        {4096 + 1, 4096, {4096, 1}},
        {0, 65536, {}},
    };
    velmora_test::TempFolder folder(kUserWide);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_bytes);
        const fs::path file = folder.path() / (kUserWide + L".bin");
        std::vector<unsigned char> written(c.file_bytes);
        std::string reason;
        ASSERT_TRUE(platform::fill_random_bytes(written.data(), written.size(), reason)) << reason;
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(written.data()),
                      static_cast<std::streamsize>(written.size()));
            // The stream closes at the end of this block, so the data is written out before the
            // reader opens the file.
            ASSERT_TRUE(out.good());
        }

        auto reader = platform::open_cold_reader(file, c.chunk_bytes, reason);
        ASSERT_NE(reader, nullptr) << reason;
        // Unbuffered reads on Windows need a buffer aligned to the sector size; 4096 suits sectors
        // of 512 and of 4096 bytes.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(reader->chunk()) % 4096, 0u);
        std::vector<unsigned char> read;
        std::vector<std::size_t> sizes;
        for (;;) {
            const auto n = reader->read_chunk(reason);
            ASSERT_TRUE(n.has_value()) << reason;
            if (*n == 0) break;
            // Bounds the loop if the reader never reports the end. One chunk too many is still
            // recorded, so that the comparison of sizes below can show it.
            ASSERT_LE(sizes.size(), c.chunks.size());
            sizes.push_back(*n);
            read.insert(read.end(), reader->chunk(), reader->chunk() + *n);
        }
        EXPECT_EQ(sizes, c.chunks);
        EXPECT_EQ(read, written);
        // Reading on past the end keeps saying so.
        EXPECT_EQ(reader->read_chunk(reason), std::optional<std::size_t>(0));
    }
}

TEST(StorageIoWindows, ColdReaderOnAMissingFileGivesAOneLineReason) {
    velmora_test::TempFolder folder(L"velmora-missing");
    const fs::path file = folder.path() / L"missing.bin";
    std::string reason;
    EXPECT_EQ(platform::open_cold_reader(file, 65536, reason), nullptr);
    EXPECT_EQ(reason.rfind("cannot open ", 0), 0u) << reason;
    EXPECT_NE(reason.find("missing.bin: "), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    // "cannot open " and the path are followed by ": ", which is the 2. A strictly greater length
    // means that some explanation comes after it.
    EXPECT_GT(reason.size(), std::string("cannot open ").size() + file.string().size() + 2)
        << reason;
}

}  // namespace
