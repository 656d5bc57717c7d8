/*
 * Gives each test a real server whose files all sit under a fresh temporary folder. SetUp only
 * fills in the settings, so a test can still change them or write files before start_server builds
 * the server from them and returns the port to connect to. TearDown destroys the server before it
 * deletes the folder.
 */
#pragma once
// A real telemetry server on 127.0.0.1 with a port the system picks and its own folders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "telemetry_server/local_telemetry_server.h"

namespace velmora::testing {

inline std::filesystem::path make_temp_folder(const std::string& stem) {
    std::random_device rd;
    auto folder = std::filesystem::temp_directory_path() /
                  (stem + "_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    return folder;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = make_temp_folder("velmora_telemetry_test");
        profile = root / "profile";
        std::filesystem::create_directories(profile);
        ::setenv("USERPROFILE", profile.c_str(), 1);
        settings.bind_address = "127.0.0.1";
        settings.route_probe_address = "127.0.0.1";
        settings.page_folder = root / "bin";
        settings.apk_user_folder = root / "users" / "gamer";
        // Kept short because tests wait for this limit to pass; the stalled-client test expects
        // the cut-off well within 3.5 seconds.
        settings.request_timeout = std::chrono::milliseconds(1000);
        settings.write_timeout = std::chrono::milliseconds(2000);
    }
    void TearDown() override {
        server.reset();
        // With an error code, a folder that cannot be deleted does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    unsigned short start_server() {
        server = std::make_unique<LocalTelemetryServer>(0, settings);
        server->start();
        // EXPECT rather than ASSERT, since ASSERT macros cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(server->is_running()) << server->start_error();
        return server->port();
    }

    std::filesystem::path root;
    std::filesystem::path profile;
    TelemetryServerSettings settings;
    std::unique_ptr<LocalTelemetryServer> server;
};

}  // namespace velmora::testing
