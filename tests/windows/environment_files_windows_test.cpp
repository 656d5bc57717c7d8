// Environment variables, the home folder and file writes with a user name outside ASCII.

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>

#include "platform/environment.h"
#include "platform/files.h"
#include "windows_test_support.h"

namespace {

// Zoë Łukasz Женя, in UTF-8 and in UTF-16.
const std::string kUserUtf8 = "Zo\xC3\xAB \xC5\x81ukasz \xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F";
const std::wstring kUserWide = L"Zo\u00eb \u0141ukasz \u0416\u0435\u043d\u044f";

// Binary mode keeps Windows from turning CR LF into LF, so comparisons see the bytes as they are
// on disk.
std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using velmora_test::ScopedVariable;

// A variable that is not set and one set to an empty text must stay distinct: the first gives
// nullopt, the second an empty string.
TEST(EnvironmentWindows, VariablesComeBackAsUtf8) {
    {
        ScopedVariable unset(L"VELMORA_TEST_VARIABLE", nullptr);
        EXPECT_EQ(platform::env_var("VELMORA_TEST_VARIABLE"), std::nullopt);
    }
    {
        ScopedVariable empty(L"VELMORA_TEST_VARIABLE", L"");
        EXPECT_EQ(platform::env_var("VELMORA_TEST_VARIABLE"), std::optional<std::string>(""));
    }
    // The value has 9 + 15 + 1 + 600 = 625 UTF-16 units but 631 bytes in UTF-8, so neither a fixed
    // 260-character buffer nor a byte count taken from the wide length would be enough.
    const std::wstring long_value = L"C:\\Users\\" + kUserWide + L"\\" + std::wstring(600, L'a');
    ScopedVariable set(L"LOCALAPPDATA", long_value.c_str());
    EXPECT_EQ(platform::env_var("LOCALAPPDATA"),
              "C:\\Users\\" + kUserUtf8 + "\\" + std::string(600, 'a'));
}

TEST(EnvironmentWindows, HomeFolderFollowsUserProfile) {
    const std::wstring profile = L"C:\\Users\\" + kUserWide;
    ScopedVariable set(L"USERPROFILE", profile.c_str());
    // On Windows native() is the wide string, so this compares without a conversion that could
    // hide an error.
    EXPECT_EQ(platform::home_folder().native(), profile);
    EXPECT_EQ(platform::path_to_utf8(platform::home_folder()), "C:\\Users\\" + kUserUtf8);
    EXPECT_EQ(platform::path_from_utf8("C:\\Users\\" + kUserUtf8).native(), profile);
}

TEST(FilesWindows, WritesIntoAFolderWithANonAsciiName) {
    velmora_test::TempFolder folder(kUserWide);
    const std::filesystem::path config =
        platform::path_from_utf8(platform::path_to_utf8(folder.path())) / L"config.json";

    std::string reason;
    ASSERT_TRUE(platform::write_file_atomically(config, "{\"first\": 1}", reason)) << reason;
    // The target exists this time, so the write has to replace it.
    ASSERT_TRUE(platform::write_file_atomically(config, "{\"second\": 2}", reason)) << reason;
    EXPECT_EQ(read_all(config), "{\"second\": 2}");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left behind

    // The parent folder is not created on the way; the call returns false and fills in the reason.
    EXPECT_FALSE(platform::write_file_atomically(folder.path() / L"missing" / L"config.json", "x",
                                                 reason));
    EXPECT_FALSE(reason.empty());

    const std::filesystem::path log = folder.path() / (kUserWide + L".csv");
    std::FILE* file = platform::open_for_writing(log);
    ASSERT_NE(file, nullptr);
    std::fputs("time,cpu_pct\n", file);
    // The text must be readable through a second handle while this one is still open, so the sync
    // has to push out the buffered output first.
    EXPECT_TRUE(platform::sync_file(file));
    EXPECT_EQ(read_all(log), "time,cpu_pct\n");
    std::fclose(file);
}

}  // namespace
