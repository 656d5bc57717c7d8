/*
 * Loads and saves the settings as one JSON object in which the API key is held in protected form.
 * Loading unprotects the key after parsing and saving protects it in a copy before writing, so
 * callers work with the plain key in memory. The two readers at the end check the value's type
 * themselves, because a parsed file may hold anything under a known key.
 */
#include "app_core/app_config.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "common/json_text.h"
#include "platform/files.h"

namespace velmora {

namespace {
constexpr const char* kKeyField = "gemini_api_key";
}

AppConfig default_config() {
    AppConfig c = AppConfig::object();
    c[kKeyField] = "";
    c["api_key_verified"] = false;
    c["log_interval_sec"] = 1.0;
    return c;
}

SettingsFile::SettingsFile(std::filesystem::path config_file, platform::SecretStore secrets)
    : config_file_(std::move(config_file)), secrets_(std::move(secrets)) {}

AppConfig SettingsFile::load_config() const {
    try {
        std::ifstream in(config_file_, std::ios::binary);
        if (!in) return default_config();
        std::stringstream text;
        text << in.rdbuf();
        AppConfig config = AppConfig::parse(text.str());
        // Valid JSON need not be an object: a file holding [1, 2] parses without throwing and is
        // replaced by the defaults here.
        if (!config.is_object()) return default_config();
        auto key = config.find(kKeyField);
        if (key != config.end() && key->is_string()) {
            // A key sealed for another user or machine is unusable here: no key.
            *key = secrets_.unprotect(key->get<std::string>()).value_or("");
        }
        // The defaults are not merged in, so a file without log_interval_sec gives a record
        // without it.
        return config;
    } catch (...) {
        return default_config();
    }
}

bool SettingsFile::save_config(const AppConfig& config) const {
    std::string reason;
    try {
        // Sealing a copy leaves the plain key in the caller's record.
        AppConfig stored = config;
        auto key = stored.find(kKeyField);
        if (key != stored.end() && key->is_string()) {
            const auto sealed = secrets_.protect(key->get<std::string>());
            if (!sealed) {
                reason = "the API key could not be protected";
            } else {
                *key = *sealed;
            }
        }
        // A filled reason means sealing failed; skipping the write then keeps the plain key out of
        // the file.
        if (reason.empty() &&
            platform::write_file_atomically(config_file_, json_text(stored, 2), reason)) {
            return true;
        }
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown error";
    }
    std::cout << "Failed to save config: " << reason << std::endl;
    return false;
}

std::string api_key_of(const AppConfig& config) {
    if (!config.is_object()) return "";
    auto it = config.find(kKeyField);
    return it != config.end() && it->is_string() ? it->get<std::string>() : "";
}

bool api_key_verified_of(const AppConfig& config) {
    if (!config.is_object()) return false;
    auto it = config.find("api_key_verified");
    return it != config.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace velmora
