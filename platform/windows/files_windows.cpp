/*
 * Writes files so that their contents reach the disk, either by replacing a whole file in one step
 * or by flushing a stream that is still open. Replacement goes through a temporary file beside the
 * target, so a failed write leaves the old contents untouched.
 */
#include "platform/files.h"

#include <windows.h>
#include <io.h>
#include <share.h>

#include <algorithm>
#include <random>

#include "unique_handle.h"
#include "wide_text.h"

namespace platform {
namespace {

bool write_all(HANDLE file, std::string_view contents) {
    while (!contents.empty()) {
        // WriteFile takes a 32-bit count, so larger contents go out in pieces of at most 1 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, contents.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        contents.remove_prefix(written);
    }
    return true;
}

}  // namespace

bool write_file_atomically(const std::filesystem::path& target, std::string_view contents,
                           std::string& reason) {
    std::random_device rd;
    std::filesystem::path temp = target;
    temp += L".tmp" + std::to_wstring(rd());
    // CREATE_NEW refuses an existing name, so a clash is reported instead of overwriting another
    // file.
    win::UniqueHandle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        reason = win::error_text(::GetLastError());
        return false;
    }
    bool ok = write_all(file.get(), contents) && ::FlushFileBuffers(file.get());
    if (!ok) reason = win::error_text(::GetLastError());
    // The handle was opened without sharing, so it must be closed before the file can be moved or
    // deleted.
    file.reset();
    if (ok && !::MoveFileExW(temp.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        reason = win::error_text(::GetLastError());
    }
    if (!ok) ::DeleteFileW(temp.c_str());
    return ok;
}

bool sync_file(std::FILE* file) {
    // Empties the C runtime's buffer first; FlushFileBuffers only sees data already handed to
    // Windows.
    if (file == nullptr || std::fflush(file) != 0) return false;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle) != FALSE;
}

// Shared for reading, so the user can open a session log in another program while it grows.
std::FILE* open_for_writing(const std::filesystem::path& path) {
    return ::_wfsopen(path.c_str(), L"wb", _SH_DENYNO);
}

}  // namespace platform
