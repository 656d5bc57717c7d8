#include "platform/storage_io.h"

#include <windows.h>
#include <bcrypt.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <system_error>

#include "platform/environment.h"
#include "unique_handle.h"
#include "wide_text.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Reads past the cache must be whole sectors into sector-aligned memory; 4096 bytes covers the
// sector size of today's drives, and VirtualAlloc hands out page-aligned blocks.
constexpr std::size_t kSectorBytes = 4096;
// The most one ReadFile call is asked for: its count is a DWORD. A whole number of sectors.
constexpr std::size_t kMaxReadBytes = std::size_t{1} << 30;

// The root folder of the drive `drive` ("D:\" for "D:", "D:\" or "D:\Games").
fs::path drive_root(const fs::path& drive) {
    if (drive.has_root_directory()) return drive.root_path();
    if (drive.has_root_name()) return drive.root_name().native() + L"\\";
    return drive;
}

bool is_system_drive(const std::string& drive_path) {
    return drive_path.size() >= 2 && (drive_path[0] == 'C' || drive_path[0] == 'c') &&
           drive_path[1] == ':';
}

std::string hex_status(NTSTATUS status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
    return text;
}

class WindowsColdFileReader : public ColdFileReader {
  public:
    WindowsColdFileReader(win::UniqueHandle file, unsigned char* buffer, std::size_t chunk_size)
        : file_(std::move(file)), buffer_(buffer), chunk_size_(chunk_size) {}
    ~WindowsColdFileReader() override { ::VirtualFree(buffer_, 0, MEM_RELEASE); }
    WindowsColdFileReader(const WindowsColdFileReader&) = delete;
    WindowsColdFileReader& operator=(const WindowsColdFileReader&) = delete;

    // Without buffering the request is whole sectors; at the end of a file whose size is not a
    // sector multiple the system still returns only the bytes the file has.
    std::optional<std::size_t> read_chunk(std::string& reason) override {
        const DWORD wanted = static_cast<DWORD>(std::min(chunk_size_, kMaxReadBytes));
        DWORD got = 0;
        if (!::ReadFile(file_.get(), buffer_, wanted, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) return 0;
            reason = "read error: " + win::error_text(error);
            return std::nullopt;
        }
        return static_cast<std::size_t>(got);
    }
    const unsigned char* chunk() const override { return buffer_; }

  private:
    win::UniqueHandle file_;
    unsigned char* buffer_;
    std::size_t chunk_size_;
};

}  // namespace

DriveListing native_drive_listing() { return DriveListing::powershell_queries; }

// The system drive's root is writable only with administrator rights, so its test file goes into
// the user's own local data folder, which lies on that drive.
fs::path storage_test_folder(const std::string& drive_path, const std::string& /*device_id*/,
                             const fs::path& /*data_dir*/) {
    const fs::path root = drive_root(fs::path(win::widen(drive_path)));
    if (!is_system_drive(drive_path)) return root / L"VelmoraTemp";
    if (const auto local = env_var("LOCALAPPDATA"); local && !local->empty()) {
        return fs::path(win::widen(*local)) / L"VelmoraTemp";
    }
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    // Without a temporary folder the root is the one place left that is surely on the drive.
    return (ec || temp.empty() ? root : temp) / L"VelmoraTemp";
}

bool fill_random_bytes(void* out, std::size_t size, std::string& reason) {
    auto* bytes = static_cast<unsigned char*>(out);
    while (size > 0) {
        const ULONG piece =
            static_cast<ULONG>(std::min<std::size_t>(size, std::numeric_limits<ULONG>::max()));
        const NTSTATUS status =
            ::BCryptGenRandom(nullptr, bytes, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status)) {
            reason = "the system's random source failed: status " + hex_status(status);
            return false;
        }
        bytes += piece;
        size -= piece;
    }
    return true;
}

// Sets the allocation size only: the clusters are reserved, the end of the file stays where the
// writes put it and nothing is zero-filled.
bool reserve_file_space(std::FILE* file, std::uint64_t bytes) {
    if (file == nullptr || bytes == 0) return false;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE) return false;
    FILE_ALLOCATION_INFO info{};
    info.AllocationSize.QuadPart = static_cast<LONGLONG>(bytes);
    return ::SetFileInformationByHandle(handle, FileAllocationInfo, &info, sizeof info) != FALSE;
}

std::unique_ptr<ColdFileReader> open_cold_reader(const fs::path& path, std::size_t chunk_size,
                                                 std::string& reason) {
    win::UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        reason =
            "cannot open " + win::narrow(path.native()) + ": " + win::error_text(::GetLastError());
        return nullptr;
    }
    chunk_size = std::max(chunk_size, kSectorBytes);
    const std::size_t rounded = (chunk_size + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
    auto* buffer = static_cast<unsigned char*>(
        ::VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (buffer == nullptr) {
        reason = "out of memory for the read buffer";
        return nullptr;
    }
    return std::make_unique<WindowsColdFileReader>(std::move(file), buffer, rounded);
}

}  // namespace platform
