/*
 * Derives every path from one base folder; creating the folders is a separate call that takes the
 * resolved paths.
 */
#include "app_core/app_paths.h"

#include <system_error>

#include "platform/environment.h"

namespace velmora {

AppPaths resolve_app_paths() {
    AppPaths p;
    const auto local = platform::env_var("LOCALAPPDATA");
    // An empty LOCALAPPDATA counts as unset, since it would otherwise give the relative path
    // "Velmora".
    const std::filesystem::path base =
        local && !local->empty() ? platform::path_from_utf8(*local) : platform::home_folder();
    p.data_dir = base / "Velmora";
    p.config_file = p.data_dir / "config.json";
    p.logs_dir = p.data_dir / "logs";
    return p;
}

std::optional<std::string> create_app_folders(const AppPaths& paths) {
    for (const auto& dir : {paths.data_dir, paths.logs_dir}) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // The second test catches a path that exists but is not a folder when ec reports nothing.
        if (ec || !std::filesystem::is_directory(dir)) {
            return "cannot create " + platform::path_to_utf8(dir) + ": " +
                   (ec ? ec.message() : std::string("it is not a folder"));
        }
    }
    return std::nullopt;
}

}  // namespace velmora
