/*
 * Looks up the user's surroundings: variables, home folder, local time, path text and signs of a
 * graphical session. The home and display checks both go through env_var and treat an empty
 * variable like an unset one.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::optional<std::string> env_var(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::filesystem::path home_folder() {
    if (auto home = env_var("HOME"); home && !home->empty()) return *home;
    // getpwuid_r puts the entry's strings into this buffer, so pw_dir must be copied into the
    // returned path before the buffer goes away.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return std::filesystem::current_path();
}

std::tm local_time(std::time_t t) {
    std::tm out{};
    ::localtime_r(&t, &out);
    return out;
}

std::filesystem::path path_from_utf8(const std::string& text) { return std::filesystem::path(text); }

std::string path_to_utf8(const std::filesystem::path& path) { return path.string(); }

}  // namespace platform

namespace platform {

bool has_graphical_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (auto v = env_var(name); v && !v->empty()) return true;
    }
    return false;
}

}  // namespace platform
