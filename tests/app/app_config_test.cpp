/*
 * Checks how SettingsFile loads and saves the configuration, and how the application's folders are
 * found and created. The fixture gives each test its own temporary folder, shared by the settings
 * file and the secret store. Tests often compare the exact text on disk as well as the parsed
 * record, since layout and key order are part of what is kept. The last test works through
 * environment variables and puts the earlier values back.
 */
#include "app_core/app_config.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "app_core/app_paths.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// The member order matters: file and settings are initialised from dir, so dir has to come first.
class SettingsFileTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    std::filesystem::path file = dir.path() / "config.json";
    SettingsFile settings{file, platform::SecretStore(dir.path())};
};

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndCreatesNothing) {
    const AppConfig c = settings.load_config();
    EXPECT_EQ(c.dump(), R"({"gemini_api_key":"","api_key_verified":false,"log_interval_sec":1.0})");
    // Loading must not write the defaults to disk; only a save creates the file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SettingsFileTest, DefaultRecordIsWrittenAsFiveLines) {
    ASSERT_TRUE(settings.save_config(default_config()));
    // Two braces and three keys make five lines, indented by two spaces and with no newline at the
    // end.
    EXPECT_EQ(read_file(file),
              "{\n  \"gemini_api_key\": \"\",\n  \"api_key_verified\": false,\n"
              "  \"log_interval_sec\": 1.0\n}");
}

TEST_F(SettingsFileTest, UnreadableContentGivesDefaultsAndLeavesTheFile) {
    // Broken JSON, valid JSON that is not an object, and an empty file are treated alike. The file
    // must keep its content, so a user can still repair it by hand.
    for (const char* content : {"{not json", "[1, 2]", "\"text\"", ""}) {
        write_file(file, content);
        EXPECT_EQ(settings.load_config(), default_config()) << content;
        EXPECT_EQ(read_file(file), content);
    }
}

TEST_F(SettingsFileTest, KeyIsStoredSealedAndReadBack) {
    AppConfig c = default_config();
    c["gemini_api_key"] = "AIza-secret";
    ASSERT_TRUE(settings.save_config(c));
    const std::string text = read_file(file);
    // The key must not appear in clear anywhere in the file, not just under its own name; the
    // prefix then shows that the sealed form was stored.
    EXPECT_EQ(text.find("AIza-secret"), std::string::npos);
    EXPECT_NE(text.find("\"gemini_api_key\": \"sealed:"), std::string::npos);
    EXPECT_EQ(api_key_of(settings.load_config()), "AIza-secret");
}

TEST_F(SettingsFileTest, PlainKeyFromAnOlderFileIsReadAndSealedAtTheNextSave) {
    write_file(file, R"({"gemini_api_key": "plain-key"})");
    AppConfig c = settings.load_config();
    // An existing file is taken as it is: absent keys are not filled in from the defaults, and the
    // accessor answers false for the missing flag.
    EXPECT_EQ(c.size(), 1u);
    EXPECT_EQ(api_key_of(c), "plain-key");
    EXPECT_FALSE(api_key_verified_of(c));

    c["api_key_verified"] = false;  // what saving a key does
    ASSERT_TRUE(settings.save_config(c));
    const AppConfig reread = settings.load_config();
    // One key read plus one set makes two; the save must not add log_interval_sec either.
    ASSERT_EQ(reread.size(), 2u);
    EXPECT_EQ(api_key_of(reread), "plain-key");
    EXPECT_FALSE(reread.contains("log_interval_sec"));
    EXPECT_EQ(read_file(file).find("plain-key"), std::string::npos);
}

TEST_F(SettingsFileTest, UnknownKeysSurviveInTheirPlace) {
    write_file(file, R"({"gemini_api_key": "", "theme_extra": {"a": [1, 2.5]}, "api_key_verified": true})");
    AppConfig c = settings.load_config();
    c["api_key_verified"] = false;
    ASSERT_TRUE(settings.save_config(c));
    // The unknown entry stays between its two neighbours with its nested values intact, although
    // the layout is redone with one array element per line.
    EXPECT_EQ(read_file(file),
              "{\n  \"gemini_api_key\": \"\",\n  \"theme_extra\": {\n    \"a\": [\n      1,\n"
              "      2.5\n    ]\n  },\n  \"api_key_verified\": false\n}");
}

TEST_F(SettingsFileTest, KeySealedElsewhereReadsAsNoKeyAndLeavesTheFile) {
    const std::string text =
        R"({"gemini_api_key": "sealed:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "api_key_verified": true})";
    write_file(file, text);
    const AppConfig c = settings.load_config();
    // A sealed value that this folder's store cannot open reads as an empty key, while the
    // verified flag next to it is passed through unchanged. Loading must not overwrite the sealed
    // text.
    EXPECT_EQ(api_key_of(c), "");
    EXPECT_TRUE(api_key_verified_of(c));
    EXPECT_EQ(read_file(file), text);
}

TEST_F(SettingsFileTest, FailedSaveSaysWhyAndKeepsTheOldFile) {
    write_file(file, R"({"gemini_api_key": ""})");
    // The parent folder does not exist and saving does not create it, which makes the write fail.
    SettingsFile nowhere(dir.path() / "missing-folder" / "config.json", platform::SecretStore(dir.path()));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(nowhere.save_config(default_config()));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // rfind with position 0 matches only at the start, so this tests for a prefix. With the
    // newline count below, the message has to be exactly one line.
    EXPECT_EQ(printed.rfind("Failed to save config: ", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);

    // A good save leaves no temporary file behind.
    ASSERT_TRUE(settings.save_config(default_config()));
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u);  // config.json alone: an empty key needs no sealing key
}

TEST(AppPaths, DataFolderUnderLocalAppDataOrHome) {
    testing::TempDir dir;
    const char* old_local = std::getenv("LOCALAPPDATA");
    // Copied at once, because the pointer from getenv may become invalid when the variable is
    // changed.
    const std::string saved_local = old_local ? old_local : "";
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";

    setenv("LOCALAPPDATA", (dir.path() / "local").c_str(), 1);
    AppPaths p = resolve_app_paths();
    EXPECT_EQ(p.data_dir, dir.path() / "local" / "Velmora");
    EXPECT_EQ(p.config_file, p.data_dir / "config.json");
    EXPECT_EQ(p.logs_dir, p.data_dir / "logs");
    // The result holds an error text when something failed, so false means success. Only folders
    // are created, not the settings file.
    EXPECT_FALSE(create_app_folders(p));
    EXPECT_TRUE(std::filesystem::is_directory(p.logs_dir));
    EXPECT_FALSE(std::filesystem::exists(p.config_file));

    // With LOCALAPPDATA gone, the data folder falls back to the home folder.
    unsetenv("LOCALAPPDATA");
    setenv("HOME", dir.path().c_str(), 1);
    EXPECT_EQ(resolve_app_paths().data_dir, dir.path() / "Velmora");

    // A file where the data folder should be: start-up must say why it cannot go on.
    write_file(dir.path() / "Velmora", "in the way");
    const auto error = create_app_folders(resolve_app_paths());
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("Velmora"), std::string::npos);

    setenv("HOME", saved_home.c_str(), 1);
    if (old_local) setenv("LOCALAPPDATA", saved_local.c_str(), 1);
}

}  // namespace
}  // namespace velmora
