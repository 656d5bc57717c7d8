#pragma once
// The real main window, offscreen, on a data folder of its own, with message boxes and save
// dialogs answered through the dialogs seam.

#include <gtest/gtest.h>
#include <QApplication>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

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

// Runs posted tasks and other events until `done` holds, at most `seconds`.
inline bool wait_until(const std::function<bool()>& done, double seconds = 20.0) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Runs every task posted so far with 0 ms: a marker posted now runs right after them.
inline void drain(VelmoraApp& app) {
    auto reached = std::make_shared<std::atomic<bool>>(false);
    app.after(0, [reached] { *reached = true; });
    EXPECT_TRUE(wait_until([reached] { return reached->load(); }));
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
