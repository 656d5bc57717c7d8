#pragma once
// The settings record and its file.

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/secret_store.h"

namespace velmora {

// An ordered map, exactly the object the settings file holds; unknown keys are carried along.
using AppConfig = nlohmann::ordered_json;

// gemini_api_key "", api_key_verified false, log_interval_sec 1.0, in that order.
AppConfig default_config();

class SettingsFile {
public:
    SettingsFile(std::filesystem::path config_file, platform::SecretStore secrets);

    // The record in the file, with a protected key turned back into the key; the defaults when
    // the file is missing, unreadable or not a JSON object. A protected key that cannot be
    // turned back reads as no key. Never fails, never writes.
    AppConfig load_config() const;

    // Writes the whole record with the key protected, replacing the file atomically. A failure
    // prints one "Failed to save config: <reason>" line and returns false.
    bool save_config(const AppConfig& config) const;

private:
    std::filesystem::path config_file_;
    platform::SecretStore secrets_;
};

// The key in use: a missing or non-text value counts as "".
std::string api_key_of(const AppConfig& config);
// A missing or non-boolean value counts as false.
bool api_key_verified_of(const AppConfig& config);

}  // namespace velmora
