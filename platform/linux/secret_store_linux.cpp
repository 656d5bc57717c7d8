// Sealing the API key with libsodium under a per-user key kept in the data folder (mode 0600).

#include "platform/secret_store.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr std::string_view kSealedTag = "sealed:";
constexpr std::string_view kDpapiTag = "dpapi:";
constexpr const char* kKeyFileName = "secret.key";

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool sodium_ready() {
    // The static runs the initialisation once, even with several threads. sodium_init returns 1
    // when the library was already initialised, so only negative values count as failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A read may deliver fewer bytes than asked, so it is repeated until the size is reached; end of
// file before that counts as failure.
bool read_exact(int fd, unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_all(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<Key> read_key(const std::filesystem::path& file) {
    // O_NOFOLLOW makes the open fail when the key file's own name is a symbolic link.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    Key key{};
    unsigned char extra = 0;
    // The extra one-byte read must hit end of file, so a key file that is too long is rejected
    // just like one that is too short.
    const bool ok = read_exact(fd, key.data(), key.size()) && ::read(fd, &extra, 1) == 0;
    ::close(fd);
    if (!ok) return std::nullopt;
    return key;
}

// The user's key, created on first use. Creation is exclusive, so two processes starting at once
// end up with the same key.
std::optional<Key> load_or_create_key(const std::filesystem::path& data_dir) {
    const std::filesystem::path file = data_dir / kKeyFileName;
    if (auto key = read_key(file)) return key;
    Key key{};
    randombytes_buf(key.data(), key.size());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // EEXIST means that another process created the file in the meantime, or that the file was
    // there but read_key rejected it. It is read again and never overwritten, since a new key
    // could not open texts sealed with the old one.
    if (fd < 0) return errno == EEXIST ? read_key(file) : std::nullopt;
    const bool ok = write_all(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // A partly written key file has to go: read_key would reject it, and the exclusive create
    // would then fail on each later call.
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        return std::nullopt;
    }
    return key;
}

std::string to_base64(const std::vector<unsigned char>& bytes) {
    // The length from libsodium includes the terminating NUL, which the resize below cuts off: 3
    // bytes need a buffer of 5 and leave 4 characters.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.find('\0'));
    return out;
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
    // Decoded data is never longer than its base64 text, so the text's size is enough room until
    // the real length is known.
    std::vector<unsigned char> bytes(text.size());
    std::size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

}  // namespace

SecretStore::SecretStore(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

bool SecretStore::is_protected_form(std::string_view stored) {
    return stored.substr(0, kSealedTag.size()) == kSealedTag ||
           stored.substr(0, kDpapiTag.size()) == kDpapiTag;
}

std::optional<std::string> SecretStore::protect(std::string_view plain) const {
    if (plain.empty()) return std::string();
    if (!sodium_ready()) return std::nullopt;
    auto key = load_or_create_key(data_dir_);
    if (!key) return std::nullopt;
    // The layout is nonce, authentication tag, ciphertext: 24 + 16 + 10 = 50 bytes for a 10-byte
    // secret. unprotect takes it apart by the same offsets.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      plain.size());
    unsigned char* nonce = sealed.data();
    // A nonce must not repeat under one key, so each call draws a new one; sealing the same secret
    // twice gives different texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          key->data());
    // Wipes this copy of the key as soon as it is no longer needed, in a way the compiler may not
    // optimise out.
    sodium_memzero(key->data(), key->size());
    return std::string(kSealedTag) + to_base64(sealed);
}

std::optional<std::string> SecretStore::unprotect(std::string_view stored) const {
    if (!is_protected_form(stored)) return std::string(stored);
    if (stored.substr(0, kSealedTag.size()) != kSealedTag) return std::nullopt;  // a Windows blob
    if (!sodium_ready()) return std::nullopt;
    const auto sealed = from_base64(stored.substr(kSealedTag.size()));
    // Besides rejecting cut-off data, this keeps the unsigned subtractions below from wrapping
    // around.
    if (!sealed || sealed->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    // Only reads the key and never creates one, because a fresh key could not open an existing
    // text.
    auto key = read_key(data_dir_ / kKeyFileName);
    if (!key) return std::nullopt;
    const std::size_t box_size = sealed->size() - crypto_secretbox_NONCEBYTES;
    std::string plain(box_size - crypto_secretbox_MACBYTES, '\0');
    const int rc = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(plain.data()),
        sealed->data() + crypto_secretbox_NONCEBYTES, box_size, sealed->data(), key->data());
    sodium_memzero(key->data(), key->size());
    // The tag did not match: the text was sealed under another key or has changed since. The
    // contents of plain are then discarded.
    if (rc != 0) return std::nullopt;
    return plain;
}

}  // namespace platform
