#pragma once
// File operations whose durability guarantees differ per operating system.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Writes `contents` to a temporary file beside `target`, forces it to disk and renames it over
// `target`, so a crash or a full disk never leaves a truncated file. False with a reason on
// failure; `target` is then unchanged.
bool write_file_atomically(const std::filesystem::path& target, std::string_view contents,
                           std::string& reason);

// Flushes the stream's buffer and asks the system to put the file's data on disk.
bool sync_file(std::FILE* file);

// Opens a file for binary writing, replacing it; UTF-8 path on every platform.
std::FILE* open_for_writing(const std::filesystem::path& path);

}  // namespace platform
