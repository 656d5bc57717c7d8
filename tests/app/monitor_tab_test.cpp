// The Live Monitor tab and the header mini-monitor in the real window, refreshed with hand-made
// snapshots.

#include <fmt/format.h>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <cmath>
#include <filesystem>

#include "gui_fixture.h"
#include "sample_snapshot.h"
#include "tabs/monitor_tab.h"
#include "widgets/sparkline.h"

namespace velmora {
namespace {

using testing::gui_application;
using testing::WindowTest;

// Feeds made-up snapshots to the real window and reads back labels, bars, graphs, the process
// table and the activity stream. This helper turns a running second into a clock time, so 75 gives
// 14:01:15, and after an hour the minutes start again at 00. The fixture's `show` appends a
// snapshot to the ring and then refreshes the screen, in that order, because the graphs draw on
// the ring while the texts come from the snapshot passed in. Tests that need only one of the two
// call the window directly.
ActivitySnapshot snapshot_at(int second) {
    ActivitySnapshot s = testing::sample_snapshot(
        fmt::format("2026-03-01 14:{:02}:{:02}", second / 60 % 60, second % 60));
    s.top_procs = {{4242, "VeryLongGameExecutableName.exe", 10240.4, 0.0}};
    return s;
}

QString text_of(QLabel* label) { return label ? label->text() : QString(); }

class MonitorTabTest : public WindowTest {
  protected:
    // What the sampler does with a snapshot, short of measuring it.
    void show(const ActivitySnapshot& s) {
        app->activity_history.append(s);
        app->_update_monitor_ui(s);
    }
    QString label(const char* name) const { return text_of(find<QLabel>(name)); }
    double bar(const char* name) const { return bar_fraction(find<QProgressBar>(name)); }
};

TEST_F(MonitorTabTest, FirstTextsBeforeAnyTick) {
    EXPECT_EQ(label("lbl_cpu_val"), "0%");
    // The core counts depend on the machine running the test, so the expected text is built from
    // the same stats service the window uses.
    EXPECT_EQ(label("lbl_cpu_sub").toStdString(),
              cpu_cores_text(app->services.stats->physical_cores(),
                             app->services.stats->logical_processors()));
    EXPECT_EQ(label("lbl_pcie_sub"), "Clocks: -- MHz / -- MHz");
    EXPECT_EQ(label("lbl_power_val"), "Board: -- W");
    EXPECT_EQ(label("lbl_logging_status"),
              "Status: Logging Idle (Click start before launching games to capture freeze/crash "
              "snapshots)");
    EXPECT_EQ(bar("prog_cpu"), 0.0);
    EXPECT_EQ(find<QPlainTextEdit>("txt_live_activity")->toPlainText(), "");
}

TEST_F(MonitorTabTest, RefreshWritesCardsMiniMonitorTableAndStream) {
    show(snapshot_at(9));
    EXPECT_EQ(label("lbl_mini_row1"),
              "CPU Usage: 12.5% | CPU Power: 38.6W | CPU Temp: 73°C | Sys RAM: 32%");
    // The GPU memory share follows from the two sizes on the card: 0.5 of 8 GB is 6.25 percent,
    // shown as 6%.
    EXPECT_EQ(label("lbl_mini_row2"),
              "GPU Usage: 45.0% | GPU Power: 120.5W | GPU Temp: 61°C | GPU VRAM: 6%");
    EXPECT_EQ(label("lbl_cpu_val"), "12.5%");
    EXPECT_DOUBLE_EQ(bar("prog_cpu"), 0.125);
    EXPECT_EQ(label("lbl_ram_val"), "10.2 / 31.7 GB (32%)");
    EXPECT_EQ(label("lbl_ram_sub"), "32 GB Installed");
    // The bar keeps the fraction that its label rounds away: 0.323 here against 32% in the text.
    EXPECT_DOUBLE_EQ(bar("prog_ram"), 0.323);
    EXPECT_EQ(label("lbl_gpu_val"), "45% | 512 MB");
    EXPECT_EQ(label("lbl_gpu_sub"), "Temp: 61°C | VRAM: 0.5/8GB");
    EXPECT_DOUBLE_EQ(bar("prog_gpu"), 0.45);
    EXPECT_EQ(label("lbl_page_val"), "1.5 / 4.0 GB (38%)");
    EXPECT_EQ(label("lbl_page_sub"), "Commit Limit: 4.0 GB");
    EXPECT_EQ(label("lbl_pcie_val"), "Gen 3 @ x16");
    EXPECT_EQ(label("lbl_power_val"), "Board: 120.5 W");
    EXPECT_EQ(label("lbl_pcie_sub"), "Clock: 210 MHz / 405 MHz");
    // Process names are cut to 24 characters so that the RAM column stays aligned, and 10240.4 MB
    // loses its decimal. The table has no line break after its last row, whereas each stream line
    // below ends with one.
    EXPECT_EQ(find<QPlainTextEdit>("txt_top_procs")->toPlainText(),
              "PID     PROCESS                   RAM (MB)    \n"
              "----------------------------------------------\n"
              "4242    VeryLongGameExecutableNa      10240 MB");
    EXPECT_EQ(
        find<QPlainTextEdit>("txt_live_activity")->toPlainText(),
        "[2026-03-01 14:00:09] CPU: 12.5% | RAM:  32% | GPU:  45% (120W) | PCIe: Gen 3 @ x16\n");

    // The mini-monitor is refreshed while hidden, and shows on the other tabs.
    EXPECT_FALSE(app->header_mini_monitor->isVisibleTo(app.get()));
    app->tabview->setCurrentIndex(6);
    EXPECT_TRUE(app->header_mini_monitor->isVisibleTo(app.get()));
}

TEST_F(MonitorTabTest, GpuCardKeepsItsTextsWithoutGpuMemorySize) {
    show(snapshot_at(1));
    ActivitySnapshot unknown = snapshot_at(2);
    unknown.gpu_util = 99.0;
    unknown.gpu_vram_used = 4096.0;
    // A memory size of zero leaves no share to compute. The whole GPU card is then skipped,
    // including the load of 99 that is valid in itself, while the mini-monitor falls back to 0%.
    unknown.gpu_vram_total = 0.0;
    unknown.cpu_pct = 50.0;
    show(unknown);

    EXPECT_EQ(label("lbl_gpu_val"), "45% | 512 MB");
    EXPECT_EQ(label("lbl_gpu_sub"), "Temp: 61°C | VRAM: 0.5/8GB");
    EXPECT_DOUBLE_EQ(bar("prog_gpu"), 0.45);
    // The ring holds two snapshots by now, but the GPU graph still has only the point from the
    // first refresh.
    EXPECT_EQ(find<Sparkline>("graph_gpu")->values(), std::vector<double>({45.0}));
    // Everything else moves on.
    EXPECT_EQ(label("lbl_cpu_val"), "50.0%");
    EXPECT_EQ(find<Sparkline>("graph_cpu")->values(), std::vector<double>({12.5, 50.0}));
    EXPECT_TRUE(label("lbl_mini_row2").endsWith("| GPU VRAM: 0%"));
}

TEST_F(MonitorTabTest, GraphsFollowTheRing) {
    // 405 samples go into the ring without a refresh, and the single refresh afterwards fills the
    // graph, so its points come from the ring and are not collected one per refresh. The newest
    // 400 remain, samples 5 to 404, which gives 5 at the front and 404 % 100 = 4 at the back.
    for (int i = 0; i < 405; ++i) {
        ActivitySnapshot s = snapshot_at(i);
        s.cpu_pct = i % 100;
        app->activity_history.append(s);
    }
    app->_update_monitor_ui(app->activity_history.all().back());
    const auto& values = find<Sparkline>("graph_cpu")->values();
    ASSERT_EQ(values.size(), 400u);
    EXPECT_EQ(values.front(), 5.0);
    EXPECT_EQ(values.back(), 4.0);  // 404 % 100
    EXPECT_EQ(find<Sparkline>("graph_page")->values().size(), 400u);
}

TEST_F(MonitorTabTest, StreamKeepsTheNewestHour) {
    auto* stream = find<QPlainTextEdit>("txt_live_activity");
    // Five lines over the limit push out seconds 0 to 4, so the oldest line left is the one
    // stamped 14:00:05. The ring is bypassed, since the stream is fed by the snapshot passed to
    // the refresh.
    const int ticks = MonitorTab::kStreamLines + 5;
    for (int i = 0; i < ticks; ++i) app->_update_monitor_ui(snapshot_at(i));

    const QStringList lines = stream->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), MonitorTab::kStreamLines + 1);  // the last is after the final break
    EXPECT_TRUE(lines.front().startsWith("[2026-03-01 14:00:05]")) << lines.front().toStdString();
    // The last piece of the split is the empty text after the final break, so the newest line is
    // the one before it.
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(
        QString::fromStdString("[" + snapshot_at(ticks - 1).time + "]")));
    EXPECT_EQ(lines.back(), "");
}

TEST_F(MonitorTabTest, RenderWithAFewSnapshots) {
    const auto temp = std::filesystem::temp_directory_path();
    app->resize(1080, 760);
    app->show();
    // Pending layout and paint events are handled before the grab, so the picture shows the window
    // at its new size. Only the saving is checked, not what the picture looks like.
    gui_application().processEvents();
    EXPECT_TRUE(app->grab().save(QString::fromStdString((temp / "velmora_idle_min.png").string())));
    app->resize(1260, 890);
    dialogs::start_recording();
    app->_toggle_logging();
    for (int i = 0; i < 120; ++i) {
        ActivitySnapshot s = snapshot_at(i);
        s.cpu_pct = 20 + 15 * std::sin(i / 7.0) + (i % 5);
        // The load passes 90 from i = 101 (90.2) and ends at 93.8 for i = 119, so the last 19 of
        // the 120 lines are above it.
        s.ram_pct = 70 + i / 5.0;  // past 90 near the end: the stream warns
        // Derived from the percentage so that label and bar agree: 93.8 percent of 31.7 GB is
        // about 29.7 GB.
        s.ram_used_gb = s.ram_pct / 100 * 31.7;
        // The load stays at 3 up to i = 40 and then swings between 70 and 90, which puts a clear
        // step in the graph.
        s.gpu_util = i > 40 ? 80 + 10 * std::sin(i / 3.0) : 3;
        s.swap_pct = 30 + i / 4.0;
        s.top_procs = {{4242, "VeryLongGameExecutableName.exe", 10240.4, 0.0},
                       {77, "steamwebhelper.exe", 812.0, 0.0},
                       {901, "Discord.exe", 433.7, 0.0}};
        show(s);
    }
    gui_application().processEvents();
    const auto out = std::filesystem::temp_directory_path() / "velmora_live_monitor.png";
    EXPECT_TRUE(app->grab().save(QString::fromStdString(out.string())));
    app->resize(1080, 760);
    gui_application().processEvents();
    const auto smallest = std::filesystem::temp_directory_path() / "velmora_live_monitor_min.png";
    EXPECT_TRUE(app->grab().save(QString::fromStdString(smallest.string())));
    // Leaves the monitor tab, because the mini-monitor in the header is hidden while that tab is
    // open.
    app->tabview->setCurrentIndex(6);
    gui_application().processEvents();
    const auto header = std::filesystem::temp_directory_path() / "velmora_header_mini.png";
    EXPECT_TRUE(app->grab().save(QString::fromStdString(header.string())));
}

}  // namespace
}  // namespace velmora
