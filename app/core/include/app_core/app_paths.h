#pragma once
// Where the program keeps its files.

#include <filesystem>
#include <optional>
#include <string>

namespace velmora {

struct AppPaths {
    std::filesystem::path data_dir;     // Velmora under LOCALAPPDATA, else under the home folder
    std::filesystem::path config_file;  // config.json in the data folder
    std::filesystem::path logs_dir;     // logs in the data folder
};

AppPaths resolve_app_paths();

// Creates the data folder and the logs folder with any missing parents; the reason when that is
// impossible.
std::optional<std::string> create_app_folders(const AppPaths& paths);

}  // namespace velmora
