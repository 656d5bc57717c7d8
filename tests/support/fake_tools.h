#pragma once
// Fake outside tools: small shell scripts put first on PATH, run as real processes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace velmora::testing {

class FakeToolsOnPath {
public:
    FakeToolsOnPath() {
        const char* old = std::getenv("PATH");
        old_path_ = old ? old : "";
        setenv("PATH", (dir_.path().string() + ":" + old_path_).c_str(), 1);
    }
    ~FakeToolsOnPath() { setenv("PATH", old_path_.c_str(), 1); }

    // Writes an executable script `name` whose body is `script` (run by /bin/sh).
    void add(const std::string& name, const std::string& script) {
        const auto file = dir_.path() / name;
        std::ofstream(file) << "#!/bin/sh\n" << script << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all |
                                               std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
    }

    const std::filesystem::path& dir() const { return dir_.path(); }

private:
    TempDir dir_;
    std::string old_path_;
};

}  // namespace velmora::testing
