#pragma once
// Small helpers the Windows tests share: this program's path, a temporary folder and a scoped
// environment variable.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace velmora_test {

inline std::wstring own_executable() {
    std::wstring path(32768, L'\0');
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

// A fresh folder under the temporary folder, removed with everything in it on destruction.
// `name` may hold any letters: the tests use it to put non-ASCII text into paths.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& name) {
        path_ = std::filesystem::temp_directory_path() /
                (name + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                 std::to_wstring(::GetTickCount64()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets a variable for the duration of a test and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
        wchar_t buffer[32768];
        const DWORD n = ::GetEnvironmentVariableW(name, buffer, 32768);
        if (n > 0 && n < 32768) old_ = std::wstring(buffer, n);
        ::SetEnvironmentVariableW(name, value);
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

}  // namespace velmora_test
