#pragma once
// Small helpers the Windows tests share: this program's path and a temporary folder.

#include <windows.h>

#include <filesystem>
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

}  // namespace velmora_test
