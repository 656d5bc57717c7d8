#pragma once
// Protection of the user's API key at rest, readable back only by the same user.
//
// Stored forms are tagged texts: "dpapi:" + base64 of a DPAPI blob (Windows) or "sealed:" + base64
// of nonce and secretbox (Linux, per-user key file in the data folder, mode 0600). Any other text
// is a plain key from an older settings file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class SecretStore {
public:
    explicit SecretStore(std::filesystem::path data_dir);

    // The tagged protected text; "" for an empty secret; nullopt when protection failed.
    std::optional<std::string> protect(std::string_view plain) const;

    // The secret behind a stored text: plain texts come back unchanged, tagged texts are opened;
    // nullopt when a tagged text cannot be opened by this user on this machine.
    std::optional<std::string> unprotect(std::string_view stored) const;

    static bool is_protected_form(std::string_view stored);

private:
    std::filesystem::path data_dir_;
};

}  // namespace platform
