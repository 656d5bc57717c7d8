/*
 * Reads and writes whole files in binary mode, so the bytes pass unchanged; a file that cannot be
 * opened reads as an empty string.
 */
#pragma once
// Reading and writing small test files.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velmora::testing {

inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace velmora::testing
