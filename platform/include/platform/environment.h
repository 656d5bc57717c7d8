#pragma once
// Environment variables, the user's folders, local time and UTF-8 paths.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The variable's value as UTF-8, or nullopt when it is not set.
std::optional<std::string> env_var(const char* name);

// The user's home folder (USERPROFILE on Windows, HOME or the password database on Linux).
std::filesystem::path home_folder();

// The broken-down local time of a calendar time; thread-safe.
std::tm local_time(std::time_t t);

// Paths from and to UTF-8 text, whatever the platform's native encoding.
std::filesystem::path path_from_utf8(const std::string& text);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace platform

namespace platform {

// Whether a desktop session is there to show a window in (always on Windows; on Linux an X11 or
// Wayland display, or a Qt platform chosen explicitly).
bool has_graphical_display();

}  // namespace platform
