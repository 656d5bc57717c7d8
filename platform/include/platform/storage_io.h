#pragma once
// What the drive listing and the storage benchmark need from the operating system: how drives
// are listed, where a drive's test file goes, the system's random source and reading a file back
// from the disk instead of from the memory cache.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The outside tools that list this system's physical drives.
enum class DriveListing {
    powershell_queries,  // Get-PhysicalDisk, Get-Volume and Get-Partition (Windows)
    lsblk,               // lsblk from util-linux, smartctl for health where it answers (Linux)
};

DriveListing native_drive_listing();

// The folder ("VelmoraTemp") the storage benchmark writes its test file into for a drive.
// Windows: for a drive whose path begins with "C:" (any case) the folder inside LOCALAPPDATA (the
// temporary folder when that is not set), otherwise directly under the drive's root. Linux: the
// folder inside `data_dir` when the drive (`device_id`, a kernel disk name) holds the data folder,
// otherwise under the drive's mount point `drive_path`. Creates nothing.
std::filesystem::path storage_test_folder(const std::string& drive_path,
                                          const std::string& device_id,
                                          const std::filesystem::path& data_dir);

// Fills `size` bytes at `out` from the operating system's random source (getrandom on Linux,
// BCryptGenRandom on Windows). False with a reason when the source fails.
bool fill_random_bytes(void* out, std::size_t size, std::string& reason);

// Reserves `bytes` for a file about to be written in full, where the filesystem can do that
// without writing anything (fallocate on Linux), as disk benchmarks do before they write. A hint:
// false when it was not done; the writes then allocate as they go and report any real failure.
bool reserve_file_space(std::FILE* file, std::uint64_t bytes);

// A file read in sequence from the disk itself. The reader owns its buffer, aligned as the
// system needs for reading past the cache. On Linux the file's cached pages are dropped when it
// is opened (posix_fadvise POSIX_FADV_DONTNEED; the file must already be on disk); on Windows the
// handle is opened with FILE_FLAG_NO_BUFFERING and read in whole sectors.
class ColdFileReader {
  public:
    virtual ~ColdFileReader() = default;

    // Reads the next chunk of at most the chunk size into chunk(); 0 at the end of the file,
    // nullopt with a reason on a read error.
    virtual std::optional<std::size_t> read_chunk(std::string& reason) = 0;
    // The bytes of the last chunk read.
    virtual const unsigned char* chunk() const = 0;
};

// Opens `path` for reading in chunks of `chunk_size` bytes (a multiple of 4096); nullptr with a
// reason when the file cannot be opened or its cached pages cannot be dropped.
std::unique_ptr<ColdFileReader> open_cold_reader(const std::filesystem::path& path,
                                                 std::size_t chunk_size, std::string& reason);

}  // namespace platform
