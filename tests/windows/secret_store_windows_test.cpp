// The API key protected with DPAPI for the current user.

#include <gtest/gtest.h>

#include "platform/secret_store.h"
#include "windows_test_support.h"

namespace {

using platform::SecretStore;

// Takes keys through protect and unprotect and checks both the stored text and what comes back.
// The fixture gives each test a fresh folder and a store on it; the folder is declared first
// because the store is built from its path. Damaged or foreign values must give nullopt rather
// than wrong text, while text without a tag passes through unchanged. The tag check is tested by
// itself, without a store.
class SecretStoreWindows : public testing::Test {
protected:
    velmora_test::TempFolder folder_{L"velmora-secret"};
    SecretStore store_{folder_.path()};
};

TEST_F(SecretStoreWindows, ProtectsAndOpensAgain) {
    // The samples cover plain ASCII, multi-byte UTF-8, a long key and an embedded zero byte. The
    // explicit length 9 keeps the text after that zero, which would otherwise end the string at
    // four characters.
    for (const std::string& plain :
         {std::string("AIzaSyD-example_key_0123456789"), std::string("cl\xC3\xA9 \xF0\x9F\x94\x91"),
          std::string(3000, 'k'), std::string("with\0zero", 9)}) {
        const auto stored = store_.protect(plain);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->rfind("dpapi:", 0), 0u) << *stored;
        EXPECT_TRUE(SecretStore::is_protected_form(*stored));
        EXPECT_EQ(stored->find(plain), std::string::npos);
        EXPECT_EQ(stored->find('\n'), std::string::npos);
        EXPECT_EQ(store_.unprotect(*stored), plain);
    }
    EXPECT_EQ(store_.protect(""), "");
    EXPECT_EQ(store_.unprotect(""), "");
    // A key from an older settings file is still read as it is.
    EXPECT_EQ(store_.unprotect("AIzaSyPlainOldKey"), "AIzaSyPlainOldKey");
}

TEST_F(SecretStoreWindows, ValuesThatCannotBeOpenedGiveNothing) {
    const auto good = store_.protect("AIzaSyD-example_key_0123456789");
    ASSERT_TRUE(good.has_value());
    // A changed byte in the encrypted data or its signature, both near the end of the blob.
    std::string tampered = *good;
    char& changed = tampered[tampered.size() * 3 / 4];
    // Picks a letter that differs from the present one, so the value is changed in every case and
    // still uses base64 characters.
    changed = changed == 'A' ? 'B' : 'A';
    const std::string truncated = good->substr(0, good->size() - 8);

    for (const std::string& stored : {
             std::string("dpapi:"),
             std::string("dpapi:***not base64***"),
             std::string("dpapi:bm90IGEgRFBBUEkgYmxvYiBhdCBhbGw="),  // "not a DPAPI blob at all"
             tampered,
             truncated,
             std::string("sealed:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
         }) {
        EXPECT_EQ(store_.unprotect(stored), std::nullopt) << stored;
    }
}

TEST(SecretStoreForms, TagsAreTheSameOnEveryPlatform) {
    struct Case {
        const char* stored;
        bool is_protected;
    };
    // The tag must match exactly and from the first character: capitals, a leading blank or a
    // missing colon make it plain text. What follows the colon does not matter here, so a bare tag
    // counts as protected although unprotect refuses it.
    for (const Case& c : {Case{"dpapi:AQID", true}, Case{"sealed:AQID", true}, Case{"dpapi:", true},
                          Case{"AIzaSyPlain", false}, Case{"", false}, Case{"DPAPI:AQID", false},
                          Case{" dpapi:AQID", false}, Case{"dpapi", false}}) {
        EXPECT_EQ(SecretStore::is_protected_form(c.stored), c.is_protected) << c.stored;
    }
}

}  // namespace
