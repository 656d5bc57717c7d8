#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <cstdlib>
#include <gtest/gtest.h>

#include "style.h"
#include "support/temp_dir.h"
#include "velmora_app.h"

namespace velmora {
namespace {

// One application for the whole program, as in the real one.
QApplication& application() {
    static int argc = 1;
    static char name[] = "window_tests";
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
        application();
        AppPaths paths;
        paths.data_dir = dir.path() / "Velmora";
        paths.config_file = paths.data_dir / "config.json";
        paths.logs_dir = paths.data_dir / "logs";
        ASSERT_FALSE(create_app_folders(paths));
        AppServices services = default_app_services(paths);
        services.telemetry_port = 0;
        window = std::make_unique<VelmoraApp>(std::move(services));
        window->show();
    }

    void wait_for(const std::function<bool()>& done, int timeout_ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < timeout_ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    testing::TempDir dir;
    std::unique_ptr<VelmoraApp> window;
};

TEST_F(WindowTest, TitleSizeAndTabsInOrder) {
    EXPECT_EQ(window->windowTitle(), "Velmora & Hardware Benchmark Suite");
    EXPECT_EQ(window->minimumSize(), QSize(1080, 760));
    EXPECT_EQ(window->size(), QSize(1260, 890));
    ASSERT_EQ(window->tabview->count(), 7);
    const char* titles[] = {"📊 Live Monitor",     "📱 Phone Live Monitor",
                            "🧪 Hardware Stress && Drive Health", "💻 Detailed PC Specs",
                            "🚨 Windows Crash Logs", "🤖 Gemini 3.5 AI Troubleshooter",
                            "⚙️ Settings && Export"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(window->tabview->tabText(i), QString(titles[i]));
    EXPECT_EQ(window->tabview->currentIndex(), 0);
}

TEST_F(WindowTest, MiniMonitorShowsOnEveryTabButTheFirst) {
    EXPECT_TRUE(window->header_mini_monitor->isHidden());
    for (int i : {1, 2, 3, 4, 5, 6, 6}) {
        window->tabview->setCurrentIndex(i);
        EXPECT_TRUE(window->header_mini_monitor->isVisible()) << i;
    }
    window->tabview->setCurrentIndex(0);
    EXPECT_TRUE(window->header_mini_monitor->isHidden());
    EXPECT_EQ(window->lbl_mini_row1->text(),
              "CPU Usage: --% | CPU Power: -- W | CPU Temp: --°C | Sys RAM Usage: --%");
}

TEST_F(WindowTest, SamplerTicksIntoTheRing) {
    // First tick 500 ms after construction, then one per second.
    wait_for([&] { return window->activity_history.size() >= 2; }, 6000);
    ASSERT_GE(window->activity_history.size(), 2u);
    const auto last = window->activity_history.last(1).front();
    EXPECT_GT(last.ram_total_gb, 0.0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Velmora" / "config.json"));

    window->tabview->setCurrentIndex(6);
    if (const char* out = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        window->grab().save(QString(out) + "/window_settings.png");
    }
}

}  // namespace
}  // namespace velmora
