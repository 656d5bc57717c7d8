#include "platform/storage_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Deeper stacks of device mapper or md devices than this are not followed.
constexpr int kMaxStackDepth = 8;

std::optional<std::string> disk_of_device(unsigned major_number, unsigned minor_number, int depth) {
    std::error_code ec;
    const fs::path device = fs::canonical(
        "/sys/dev/block/" + std::to_string(major_number) + ":" + std::to_string(minor_number), ec);
    if (ec) return std::nullopt;
    // A partition sits in its disk's folder.
    if (fs::exists(device / "partition", ec)) return device.parent_path().filename().string();
    // Device mapper (LVM, dm-crypt) and md devices: the disk under the first device beneath.
    const fs::path below = device / "slaves";
    if (depth < kMaxStackDepth && fs::is_directory(below, ec)) {
        for (const auto& entry : fs::directory_iterator(below, ec)) {
            std::ifstream dev_file(entry.path() / "dev");
            unsigned below_major = 0;
            unsigned below_minor = 0;
            char colon = 0;
            if (dev_file >> below_major >> colon >> below_minor && colon == ':') {
                if (auto disk = disk_of_device(below_major, below_minor, depth + 1)) return disk;
            }
        }
    }
    return device.filename().string();
}

// The stat of the path, or of its nearest existing parent.
std::optional<struct stat> stat_nearest(fs::path path) {
    struct stat st {};
    for (;;) {
        if (::stat(path.c_str(), &st) == 0) return st;
        if (!path.has_relative_path()) return std::nullopt;
        path = path.parent_path();
    }
}

// The kernel name of the whole disk that holds `path`; nullopt for filesystems that sit on no
// block device (overlay, tmpfs, network shares, btrfs subvolumes).
std::optional<std::string> disk_holding(const fs::path& path) {
    const auto st = stat_nearest(path);
    if (!st) return std::nullopt;
    return disk_of_device(major(st->st_dev), minor(st->st_dev), 0);
}

// Whether `path` (or its nearest existing parent) lies on the filesystem mounted at
// `mount_point`.
bool on_filesystem_of(const fs::path& path, const fs::path& mount_point) {
    const auto sa = stat_nearest(path);
    struct stat sb {};
    return sa && ::stat(mount_point.c_str(), &sb) == 0 && sa->st_dev == sb.st_dev;
}

class LinuxColdFileReader : public ColdFileReader {
  public:
    LinuxColdFileReader(int fd, unsigned char* buffer, std::size_t chunk_size)
        : fd_(fd), buffer_(buffer), chunk_size_(chunk_size) {}
    ~LinuxColdFileReader() override {
        ::close(fd_);
        std::free(buffer_);
    }
    LinuxColdFileReader(const LinuxColdFileReader&) = delete;
    LinuxColdFileReader& operator=(const LinuxColdFileReader&) = delete;

    std::optional<std::size_t> read_chunk(std::string& reason) override {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_, chunk_size_);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno == EINTR) continue;
            reason = std::string("read error: ") + std::strerror(errno);
            return std::nullopt;
        }
    }
    const unsigned char* chunk() const override { return buffer_; }

  private:
    int fd_;
    unsigned char* buffer_;
    std::size_t chunk_size_;
};

}  // namespace

DriveListing native_drive_listing() { return DriveListing::lsblk; }

fs::path storage_test_folder(const std::string& drive_path, const std::string& device_id,
                             const fs::path& data_dir) {
    const auto data_disk = disk_holding(data_dir);
    const bool holds_data_folder =
        data_disk ? *data_disk == device_id : on_filesystem_of(data_dir, drive_path);
    return (holds_data_folder ? data_dir : fs::path(drive_path)) / "VelmoraTemp";
}

bool fill_random_bytes(void* out, std::size_t size, std::string& reason) {
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::getrandom(bytes + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = std::string("the system's random source failed: ") + std::strerror(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool reserve_file_space(std::FILE* file, std::uint64_t bytes) {
    if (file == nullptr || bytes == 0) return false;
    // The system call itself: glibc's posix_fallocate would fall back to writing zeros.
    return ::fallocate(::fileno(file), 0, 0, static_cast<off_t>(bytes)) == 0;
}

std::unique_ptr<ColdFileReader> open_cold_reader(const fs::path& path, std::size_t chunk_size,
                                                 std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = "cannot open " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // The file was forced to disk, so its cached pages are clean and can all be dropped; the
    // reads that follow then come from the drive.
    if (const int error = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); error != 0) {
        ::close(fd);
        reason = std::string("cannot drop the file's cached pages: ") + std::strerror(error);
        return nullptr;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // a hint only: larger read-ahead
    chunk_size = std::max<std::size_t>(chunk_size, 4096);
    const std::size_t rounded = (chunk_size + 4095) / 4096 * 4096;
    auto* buffer = static_cast<unsigned char*>(std::aligned_alloc(4096, rounded));
    if (buffer == nullptr) {
        ::close(fd);
        reason = "out of memory for the read buffer";
        return nullptr;
    }
    return std::make_unique<LinuxColdFileReader>(fd, buffer, chunk_size);
}

}  // namespace platform
