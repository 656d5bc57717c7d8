// Protecting the API key with DPAPI under the current Windows user's credentials.

#include "platform/secret_store.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

namespace platform {
namespace {

// Marks the text protect() produces. unprotect() drops exactly this prefix before decoding, so
// with a different tag, values already stored would no longer be recognised and would come back as
// if they were plain text.
constexpr std::string_view kDpapiTag = "dpapi:";
constexpr std::string_view kSealedTag = "sealed:";

// Frees a buffer DPAPI allocated, wiping it first when it held the secret.
class LocalBlob {
public:
    explicit LocalBlob(bool secret) : secret_(secret) {}
    ~LocalBlob() {
        // The pointer stays null from its initializer until DPAPI fills it, so an early return
        // frees nothing.
        if (blob.pbData == nullptr) return;
        // The wipe has to come before the free, and SecureZeroMemory is used because the compiler
        // may not optimise it away.
        if (secret_) ::SecureZeroMemory(blob.pbData, blob.cbData);
        ::LocalFree(blob.pbData);
    }
    // A copy would free the same buffer twice.
    LocalBlob(const LocalBlob&) = delete;
    LocalBlob& operator=(const LocalBlob&) = delete;

    DATA_BLOB blob{};

private:
    bool secret_;
};

std::optional<std::string> to_base64(const BYTE* data, DWORD size) {
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    // With no buffer this call only reports the length, which counts the terminating null; the
    // second call sets it to the characters written without the null. Three bytes give 5, then 4,
    // hence the final resize.
    if (!::CryptBinaryToStringA(data, size, flags, nullptr, &length)) return std::nullopt;
    std::string text(length, '\0');
    if (!::CryptBinaryToStringA(data, size, flags, text.data(), &length)) return std::nullopt;
    text.resize(length);
    return text;
}

std::optional<std::vector<BYTE>> from_base64(std::string_view text) {
    // A length of zero would make the API look for a terminating null, which a string_view doesn't
    // promise.
    if (text.empty()) return std::nullopt;
    DWORD size = 0;
    if (!::CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                                nullptr, &size, nullptr, nullptr)) {
        return std::nullopt;
    }
    std::vector<BYTE> bytes(size);
    if (!::CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                                bytes.data(), &size, nullptr, nullptr)) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace

SecretStore::SecretStore(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

bool SecretStore::is_protected_form(std::string_view stored) {
    return stored.substr(0, kSealedTag.size()) == kSealedTag ||
           stored.substr(0, kDpapiTag.size()) == kDpapiTag;
}

std::optional<std::string> SecretStore::protect(std::string_view plain) const {
    // An empty secret stays empty and untagged, and unprotect() hands it back unchanged.
    if (plain.empty()) return std::string();
    DATA_BLOB in{static_cast<DWORD>(plain.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    LocalBlob out(false);
    if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out.blob)) {
        return std::nullopt;
    }
    auto text = to_base64(out.blob.pbData, out.blob.cbData);
    if (!text) return std::nullopt;
    return std::string(kDpapiTag) + *text;
}

std::optional<std::string> SecretStore::unprotect(std::string_view stored) const {
    // Text without a tag is returned as it is, so a value stored in plain form still reads.
    if (!is_protected_form(stored)) return std::string(stored);
    // A sealed text comes from Linux and its key file; DPAPI cannot open it.
    if (stored.substr(0, kDpapiTag.size()) != kDpapiTag) return std::nullopt;
    auto blob = from_base64(stored.substr(kDpapiTag.size()));
    if (!blob) return std::nullopt;
    DATA_BLOB in{static_cast<DWORD>(blob->size()), blob->data()};
    // This buffer receives the plain secret, so it is wiped once the returned string has been
    // built.
    LocalBlob out(true);
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &out.blob)) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

}  // namespace platform
