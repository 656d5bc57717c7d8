/*
 * Answers questions about the user's environment, converting between UTF-8 strings and Windows
 * wide text at the boundary. The home folder lookup builds on the variable reader and the path
 * conversion. Nothing is cached, so each call sees the current state.
 */
#include "platform/environment.h"

#include <windows.h>

#include "wide_text.h"

namespace platform {

// The wide-character variable block is the real one; the narrow C runtime copy would mangle a
// user name outside the ANSI code page.
std::optional<std::string> env_var(const char* name) {
    const std::wstring wide_name = win::widen(name);
    std::wstring value(256, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                       static_cast<DWORD>(value.size()));
        // Zero means either an empty value or a failure; only "not found" becomes nullopt.
        if (length == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        // On success the length excludes the terminator. A 300-character value first reports 301,
        // the buffer grows to that, and the next call returns 300.
        if (length < value.size()) {
            value.resize(length);
            return win::narrow(value);
        }
        value.resize(length);  // the size it needs, terminator included
    }
}

std::filesystem::path home_folder() {
    if (auto profile = env_var("USERPROFILE"); profile && !profile->empty()) {
        return path_from_utf8(*profile);
    }
    const auto drive = env_var("HOMEDRIVE");
    const auto folder = env_var("HOMEPATH");
    if (drive && folder && !folder->empty()) return path_from_utf8(*drive + *folder);
    std::error_code ec;
    // Last resort; the error_code overload gives an empty path instead of throwing.
    return std::filesystem::current_path(ec);
}

std::tm local_time(std::time_t t) {
    std::tm out{};
    ::localtime_s(&out, &t);
    return out;
}

std::filesystem::path path_from_utf8(const std::string& text) {
    return std::filesystem::path(win::widen(text));
}

std::string path_to_utf8(const std::filesystem::path& path) { return win::narrow(path.native()); }

bool has_graphical_display() { return true; }

}  // namespace platform
