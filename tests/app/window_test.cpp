/*
 * Checks the main window from outside: its title, sizes and tabs, the small header monitor, and
 * the sampler that fills the activity history. The window must be shown, because visibility is
 * tested, and samples arrive only while the event loop is pumped.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <cstdlib>
#include <gtest/gtest.h>

#include "gui_fixture.h"

namespace velmora {
namespace {

// The shared fixture, with the window shown as a user would see it.
class MainWindowTest : public testing::WindowTest {
protected:
    // The base class has to go first, as it prepares the window shown here.
    void SetUp() override {
        testing::WindowTest::SetUp();
        app->show();
    }

    // Pumps events until the condition holds or time runs out. It does not report a timeout, so
    // callers check the condition again.
    void wait_for(const std::function<bool()>& done, int timeout_ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < timeout_ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
};

TEST_F(MainWindowTest, TitleSizeAndTabsInOrder) {
    EXPECT_EQ(app->windowTitle(), "Velmora & Hardware Benchmark Suite");
    EXPECT_EQ(app->minimumSize(), QSize(1080, 760));
    EXPECT_EQ(app->size(), QSize(1260, 890));
    ASSERT_EQ(app->tabview->count(), 7);
    // "&&" is how Qt writes a literal ampersand in a tab label, and tabText() returns it
    // undivided.
    const char* titles[] = {"📊 Live Monitor",     "📱 Phone Live Monitor",
                            "🧪 Hardware Stress && Drive Health", "💻 Detailed PC Specs",
                            "🚨 Windows Crash Logs", "🤖 Gemini 3.5 AI Troubleshooter",
                            "⚙️ Settings && Export"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(app->tabview->tabText(i), QString(titles[i]));
    EXPECT_EQ(app->tabview->currentIndex(), 0);
}

TEST_F(MainWindowTest, MiniMonitorShowsOnEveryTabButTheFirst) {
    EXPECT_TRUE(app->header_mini_monitor->isHidden());
    // The repeated 6 selects the tab that is already current, which must not hide the monitor.
    for (int i : {1, 2, 3, 4, 5, 6, 6}) {
        app->tabview->setCurrentIndex(i);
        EXPECT_TRUE(app->header_mini_monitor->isVisible()) << i;
    }
    app->tabview->setCurrentIndex(0);
    EXPECT_TRUE(app->header_mini_monitor->isHidden());
    EXPECT_EQ(app->lbl_mini_row1->text(),
              "CPU Usage: --% | CPU Power: -- W | CPU Temp: --°C | Sys RAM Usage: --%");
}

TEST_F(MainWindowTest, SamplerTicksIntoTheRing) {
    // First tick 500 ms after construction, then one per second.
    wait_for([&] { return app->activity_history.size() >= 2; }, 6000);
    ASSERT_GE(app->activity_history.size(), 2u);
    const auto last = app->activity_history.last(1).front();
    EXPECT_GT(last.ram_total_gb, 0.0);
    // Sampling alone must not write a configuration file.
    EXPECT_FALSE(std::filesystem::exists(paths.config_file));

    app->tabview->setCurrentIndex(6);
    // The picture is taken only when the variable is set, and whether saving worked is not
    // checked.
    if (const char* out = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        app->grab().save(QString(out) + "/window_settings.png");
    }
}

}  // namespace
}  // namespace velmora
