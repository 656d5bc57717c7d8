// The RTSS reader against a real named mapping created here, opened through the desktop probe
// exactly as the frame-rate estimator opens the one RTSS creates.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/desktop_probe.h"
#include "platform/rtss_shared_memory.h"

namespace {

using platform::kRtssMappedBytes;
using platform::kRtssMappingName;

// Builds RTSS-style tables in a named mapping and compares the frame rate read back with the
// expected one. NamedMapping owns the memory and writes the header and the Entry values at raw
// byte offsets; read_through_probe then opens the same mapping by name through a desktop probe and
// hands the bytes to the reader. One mapping serves the whole table of cases, so it is zeroed
// before each. A second test covers a name nobody created and a mapping smaller than the view
// asked for.
struct Entry {
    std::uint32_t pid = 0;
    std::uint32_t time0 = 0;
    std::uint32_t time1 = 0;
    std::uint32_t frames = 0;
};

// A named mapping owned by the test; closed (and gone) on destruction.
class NamedMapping {
public:
    NamedMapping(const wchar_t* name, std::size_t size) {
        handle_ = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       static_cast<DWORD>(size), name);
        // CreateFileMappingW also succeeds when the name is taken and returns a handle to the
        // existing mapping. Only the last error tells the two apart, so it must be read before
        // another API call replaces it.
        already_existed_ = handle_ != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS;
        if (handle_ != nullptr) {
            view_ = static_cast<unsigned char*>(
                ::MapViewOfFile(handle_, FILE_MAP_WRITE, 0, 0, size));
        }
        size_ = size;
    }
    ~NamedMapping() {
        if (view_ != nullptr) ::UnmapViewOfFile(view_);
        if (handle_ != nullptr) ::CloseHandle(handle_);
    }
    NamedMapping(const NamedMapping&) = delete;
    NamedMapping& operator=(const NamedMapping&) = delete;

    // A mapping that existed before counts as not ok even though its view is valid, because its
    // contents belong to another process.
    bool ok() const { return view_ != nullptr && !already_existed_; }
    bool already_existed() const { return already_existed_; }

    void put_u32(std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            // Lowest byte first, whatever the alignment of the offset: 0x1000 is stored as 00 10
            // 00 00.
            view_[offset + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    }
    void clear() { std::memset(view_, 0, size_); }
    void header(const char* signature, std::uint32_t entry_size, std::uint32_t first_entry,
                std::uint32_t count) {
        std::memcpy(view_, signature, 4);
        put_u32(8, entry_size);
        put_u32(12, first_entry);
        put_u32(16, count);
    }
    // Writes the fields of an entry that fit in the mapping; the rest would lie beyond it.
    void entry(std::size_t offset, const Entry& e) {
        // Byte offsets within an entry. The last counter starts at 276 and takes four bytes, so an
        // entry needs 280 bytes to hold them all.
        const std::pair<std::size_t, std::uint32_t> fields[] = {
            {0, e.pid}, {268, e.time0}, {272, e.time1}, {276, e.frames}};
        for (const auto& [at, value] : fields) {
            // With 65536 bytes mapped and an entry at 65436, the pid fits, but time0 would start
            // at 65704 and is left out.
            if (offset + at + 4 <= size_) put_u32(offset + at, value);
        }
    }

private:
    HANDLE handle_ = nullptr;
    unsigned char* view_ = nullptr;
    std::size_t size_ = 0;
    bool already_existed_ = false;
};

std::optional<double> read_through_probe() {
    auto probe = platform::make_desktop_probe();
    auto view = probe->open_shared_memory(kRtssMappingName, kRtssMappedBytes);
    if (!view) return std::nullopt;
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(view->size(), kRtssMappedBytes);
    return platform::read_rtss_fps(view->data(), view->size());
}

constexpr std::uint32_t kEntrySize = 0x1000;  // what RTSS itself uses; anything from 280 works
constexpr std::uint32_t kFirstEntry = 0x100;
const Entry kIdle{4242, 1000, 2000, 0};       // a running application, no frames yet
const Entry k165fps{4343, 10000, 11000, 165};  // 165 frames over 1000 ms

TEST(RtssSharedMemoryWindows, ReadsTheFrameRateOutOfARealMapping) {
    NamedMapping mapping(L"RTSSSharedMemoryV2", kRtssMappedBytes);
    // Leaves before anything is written, so the table of a running RTSS is not overwritten.
    if (mapping.already_existed()) GTEST_SKIP() << "a real RTSS is running on this machine";
    ASSERT_TRUE(mapping.ok());

    struct Case {
        const char* what;
        const char* signature;
        std::uint32_t entry_size;
        std::uint32_t first_entry;
        std::uint32_t count;
        std::vector<std::pair<std::uint32_t, Entry>> entries;  // index, entry
        std::optional<double> fps;
    };
    // Most cases sit on either side of a limit. Entries of 1024 bytes put entry 9 at 256 + 9 *
    // 1024 = 9472, well inside the mapping, so the missing rate there comes from a cap on the
    // entries looked at, not from the size. Near 2^32, 32-bit sums would wrap: 0xFFFFFFF0 + 0x100
    // becomes 0xF0, which looks like a valid offset.
    const std::vector<Case> cases = {
        {"first entry empty, second at 165 fps", "RTSS", kEntrySize, kFirstEntry, 2,
         {{1, k165fps}}, 165.0},
        {"bad signature", "RTSX", kEntrySize, kFirstEntry, 2, {{1, k165fps}}, std::nullopt},
        {"every entry at zero frames", "RTSS", kEntrySize, kFirstEntry, 3,
         {{0, kIdle}, {1, kIdle}, {2, kIdle}}, std::nullopt},
        {"count 20, the only rate in entry 9", "RTSS", 1024, kFirstEntry, 20, {{9, k165fps}},
         std::nullopt},
        {"count 20, the only rate in entry 7", "RTSS", 1024, kFirstEntry, 20, {{7, k165fps}},
         165.0},
        {"entry size 279", "RTSS", 279, kFirstEntry, 2, {{0, k165fps}}, std::nullopt},
        {"entry size 272", "RTSS", 272, kFirstEntry, 2, {{0, k165fps}}, std::nullopt},
        {"entry size 280", "RTSS", 280, kFirstEntry, 2, {{0, k165fps}}, 165.0},
        {"first entry at 65536", "RTSS", kEntrySize, 65536, 1, {}, std::nullopt},
        {"counters past 65536", "RTSS", 280, 65536 - 100, 1, {{0, k165fps}}, std::nullopt},
        {"entry offset near 2^32", "RTSS", kEntrySize, 0xFFFFFF00u, 8, {}, std::nullopt},
        {"entry size near 2^32", "RTSS", 0xFFFFFFF0u, kFirstEntry, 8, {{0, kIdle}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, entries of an earlier case would survive: the first case leaves a 165 fps
        // entry at 0x1100, just where the zero-frames case has its second entry.
        mapping.clear();
        mapping.header(c.signature, c.entry_size, c.first_entry, c.count);
        for (const auto& [index, e] : c.entries) {
            mapping.entry(c.first_entry + std::size_t{index} * c.entry_size, e);
        }
        EXPECT_EQ(read_through_probe(), c.fps);
    }
}

TEST(RtssSharedMemoryWindows, NoMappingOrAShortOneGivesNoView) {
    auto probe = platform::make_desktop_probe();
    EXPECT_EQ(probe->open_shared_memory("VelmoraNoSuchMapping-4711", kRtssMappedBytes), nullptr);

    NamedMapping short_mapping(L"VelmoraShortMapping-4711", 4096);
    ASSERT_TRUE(short_mapping.ok());
    // The name exists this time, but a view cannot be larger than its mapping. The next call asks
    // for the 4096 bytes there are and must succeed.
    EXPECT_EQ(probe->open_shared_memory("VelmoraShortMapping-4711", kRtssMappedBytes), nullptr);
    EXPECT_NE(probe->open_shared_memory("VelmoraShortMapping-4711", 4096), nullptr);
}

}  // namespace
