#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end
// of the test; and a way to put stand-in programs first on PATH.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace velmora::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Copies `script` to `bin_dir/name`, executable, and puts `bin_dir` first on PATH for the rest
// of this test process.
inline void install_tool(const std::filesystem::path& script, const std::filesystem::path& bin_dir,
                         const std::string& name) {
    std::filesystem::create_directories(bin_dir);
    std::filesystem::copy_file(script, bin_dir / name,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(bin_dir / name, std::filesystem::perms::owner_all |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::group_exec);
    const char* old_path = std::getenv("PATH");
    const std::string dir = bin_dir.string();
    const std::string current = old_path ? old_path : "";
    if (current.rfind(dir + ":", 0) != 0) ::setenv("PATH", (dir + ":" + current).c_str(), 1);
}

}  // namespace velmora::testing
