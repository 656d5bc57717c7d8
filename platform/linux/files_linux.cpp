/*
 * Replaces whole files through a temporary sibling and offers small stdio helpers for writing and
 * syncing. The replacement runs in a fixed order: write, fsync, close, rename, then fsync of the
 * folder; a failure up to and including the rename removes the temporary file.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace platform {

bool write_file_atomically(const std::filesystem::path& target, std::string_view contents,
                           std::string& reason) {
    std::random_device rd;
    // Staying in the target's folder keeps both names on one filesystem, which rename needs to
    // swap them in a single step.
    const std::filesystem::path temp =
        target.parent_path() / (target.filename().string() + ".tmp" + std::to_string(rd()));
    // O_EXCL refuses a name that already exists. The 0600 mode travels with the rename, so the
    // target ends up owner-only whatever its mode was before.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (!ok) reason = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dir_fd = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return true;
}

bool sync_file(std::FILE* file) {
    if (file == nullptr || std::fflush(file) != 0) return false;
    return ::fsync(::fileno(file)) == 0;
}

std::FILE* open_for_writing(const std::filesystem::path& path) {
    return std::fopen(path.c_str(), "wb");
}

}  // namespace platform
