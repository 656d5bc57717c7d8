/*
 * Exercises sealing and opening of secrets against key files in temporary directories. Each
 * SecretStore works from the directory it is given, so two directories stand for two users. One
 * test follows a round trip and inspects the key file, the other feeds in stored forms that must
 * pass through or be refused.
 */
#include "platform/secret_store.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace platform {
namespace {

TEST(SecretStore, SealsAndOpensForTheSameUser) {
    velmora::testing::TempDir dir;
    SecretStore store(dir.path());
    const auto sealed = store.protect("AIzaSy-example-key");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->rfind("sealed:", 0), 0u);
    EXPECT_EQ(sealed->find("AIzaSy"), std::string::npos);
    EXPECT_EQ(store.unprotect(*sealed), "AIzaSy-example-key");
    // Fresh nonce each time.
    EXPECT_NE(*store.protect("AIzaSy-example-key"), *sealed);

    const auto key_file = dir.path() / "secret.key";
    EXPECT_EQ(std::filesystem::file_size(key_file), 32u);
    const auto perms = std::filesystem::status(key_file).permissions();
    // Masks out the owner's bits: no group or other permission may be set on the key file.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

TEST(SecretStore, StoredFormsThatCannotBeOpened) {
    velmora::testing::TempDir dir;
    velmora::testing::TempDir other;
    SecretStore store(dir.path());
    const auto sealed = store.protect("secret");
    ASSERT_TRUE(sealed);

    // A value without a known prefix comes back unchanged.
    EXPECT_EQ(store.unprotect("plain-old-key"), "plain-old-key");
    EXPECT_EQ(store.protect(""), "");
    EXPECT_FALSE(SecretStore(other.path()).unprotect(*sealed));  // another user's key file
    EXPECT_FALSE(store.unprotect("sealed:not base64!"));
    EXPECT_FALSE(store.unprotect("sealed:AAAA"));
    EXPECT_FALSE(store.unprotect("dpapi:AQAAANCMnd8BFdERjHoAwE"));  // made on Windows
    std::string tampered = *sealed;
    // Picks a replacement that surely differs: 'A' becomes 'B', anything else becomes 'A'. The
    // third character from the end can't be base64 padding, which takes at most two.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(store.unprotect(tampered));
}

}  // namespace
}  // namespace platform
