#pragma once
// The real main window, offscreen, on a data folder of its own, with message boxes and save
// dialogs answered through the dialogs seam.

#include <gtest/gtest.h>
#include <QApplication>
#include <memory>

#include "dialogs.h"
#include "style.h"
#include "file_bytes.h"
#include "support/temp_dir.h"
#include "velmora_app.h"

namespace velmora::testing {

inline QApplication& gui_application() {
    static int argc = 1;
    static char name[] = "velmora-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        style::apply_dark_theme(*a);
        return a;
    }();
    return *app;
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gui_application();
        paths.data_dir = folder.path() / "Velmora";
        paths.config_file = paths.data_dir / "config.json";
        paths.logs_dir = paths.data_dir / "logs";
        ASSERT_FALSE(create_app_folders(paths));
        AppServices services = default_app_services(paths);
        services.telemetry_port = 0;  // any free port: tests run side by side
        app = std::make_unique<VelmoraApp>(std::move(services));
        dialogs::start_recording();
        dialogs::clear_shown_boxes();
    }
    void TearDown() override {
        dialogs::stop_recording();
        dialogs::clear_shown_boxes();
    }

    template <typename T>
    T* find(const char* name) const {
        T* widget = app->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    TempDir folder;
    AppPaths paths;
    std::unique_ptr<VelmoraApp> app;
};

}  // namespace velmora::testing
