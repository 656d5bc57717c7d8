// Session logging and the two exports, driven through the real window's buttons.

#include <fmt/format.h>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "app_core/exports.h"
#include "common/csv.h"
#include "gui_fixture.h"
#include "tabs/monitor_tab.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::WindowTest;

namespace fs = std::filesystem;

// Presses the real logging and export buttons and compares the files on disk, the labels and the
// recorded message boxes. The logging button is a toggle: one click opens a log and writes its
// header, ticks add rows, and the next click closes it and restores this caption. The tests do not
// pump the event loop themselves but call `_tick_monitor` or `_write_session_log_row` directly, so
// they decide when a row is due. Save dialogs take their answers from a queue that must be filled
// before the click.
constexpr const char* kStartText = "🔴 Start Session Logging to File";

// The directory iterator promises no order, so the paths are sorted to give a repeatable list. A
// missing folder makes it throw, so this is for tests where the logs folder still exists.
std::vector<fs::path> session_logs(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// The expected bytes go through the same header and row functions as the application, so these
// tests check which rows reach the file and when, not the wording of the columns.
std::string header_row() { return csv_row(session_log_header()); }

// Fields left alone keep their defaults, which is why the CSV expected further down shows 0.00 for
// used RAM and Gen 4 @ x8 for the link, next to the 16.00 set here.
ActivitySnapshot made_up(const char* time, double cpu) {
    ActivitySnapshot s;
    s.time = time;
    s.cpu_pct = cpu;
    s.ram_total_gb = 16.0;
    s.top_procs = {{9, "game.exe", 900.0, 0.0}};
    return s;
}

class LoggingTest : public WindowTest {
  protected:
    void click(const char* name) { find<QPushButton>(name)->click(); }
    QString label(const char* name) const { return find<QLabel>(name)->text(); }
    const std::vector<dialogs::ShownBox>& boxes() const { return dialogs::shown_boxes(); }
};

TEST_F(LoggingTest, StartTickStopKeepsEveryRowOnDisk) {
    click("btn_toggle_logging");
    ASSERT_TRUE(app->is_logging_to_disk);
    ASSERT_TRUE(boxes().empty());
    // A copy of the path, because the file is still read after logging has stopped.
    const fs::path log = app->log_filepath;
    EXPECT_EQ(log.parent_path(), paths.logs_dir);
    EXPECT_TRUE(log.filename().string().starts_with("crash_activity_log_"));
    EXPECT_EQ(find<QPushButton>("btn_toggle_logging")->text(), "⏹️ Stop Logging Session");
    EXPECT_EQ(label("lbl_logging_status"),
              QString::fromStdString("Logging Active: " + log.filename().string()));
    // The header is already readable through a second handle while the log is open, so it cannot
    // be waiting in a buffer of the writer.
    EXPECT_EQ(read_bytes(log), header_row());

    // A real tick: the row is on disk when the tick returns, read through another handle.
    app->_tick_monitor();
    ASSERT_EQ(app->activity_history.size(), 1u);
    // Measured values cannot be known in advance, so the expected row is built from the snapshot
    // that the tick stored in the ring.
    const ActivitySnapshot taken = app->activity_history.all().back();
    EXPECT_EQ(read_bytes(log), header_row() + csv_row(session_log_row(taken)));
    EXPECT_EQ(label("lbl_cpu_val").toStdString(), fmt::format("{:.1f}%", taken.cpu_pct));

    click("btn_toggle_logging");
    EXPECT_FALSE(app->is_logging_to_disk);
    EXPECT_FALSE(app->log_file);
    // The writer object outlives the stop although the log file is released, so a non-null
    // `csv_writer` does not mean that logging is on; `is_logging_to_disk` tells that.
    EXPECT_TRUE(app->csv_writer);
    EXPECT_EQ(find<QPushButton>("btn_toggle_logging")->text(), kStartText);
    EXPECT_EQ(label("lbl_logging_status"),
              QString::fromStdString("Saved log: " + log.filename().string()));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].kind, dialogs::Kind::information);
    EXPECT_EQ(boxes()[0].title, "Log Saved");
    EXPECT_EQ(boxes()[0].text, QString::fromStdString("Activity log saved:\n" + log.string()));

    // No rows once stopped.
    app->_tick_monitor();
    EXPECT_EQ(read_bytes(log), header_row() + csv_row(session_log_row(taken)));
}

TEST_F(LoggingTest, TwoStartsInOneSecondKeepBothFiles) {
    click("btn_toggle_logging");
    // The row gives the first file something beyond its header, so a second start that reopened
    // and truncated the same file would be noticed.
    ASSERT_TRUE(app->_write_session_log_row(made_up("2026-03-01 14:05:09", 1.0)));
    const fs::path first = app->log_filepath;
    // This click stops the first session, the next starts the second and the last one stops it.
    // `log_filepath` changes with each start, which is why the first path was copied before.
    click("btn_toggle_logging");
    click("btn_toggle_logging");
    const fs::path second = app->log_filepath;
    click("btn_toggle_logging");

    EXPECT_NE(first, second);
    EXPECT_EQ(session_logs(paths.logs_dir).size(), 2u);
    EXPECT_EQ(read_bytes(first),
              header_row() + csv_row(session_log_row(made_up("2026-03-01 14:05:09", 1.0))));
    EXPECT_EQ(read_bytes(second), header_row());
}

TEST_F(LoggingTest, StartWithTheLogsFolderGone) {
    fs::remove_all(paths.logs_dir);
    // The status line is kept for comparison, since a failed start must leave it as it was and
    // must not create the folder again.
    const QString status = label("lbl_logging_status");
    click("btn_toggle_logging");

    EXPECT_FALSE(app->is_logging_to_disk);
    EXPECT_FALSE(app->log_file);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].kind, dialogs::Kind::error);
    EXPECT_EQ(boxes()[0].title, "Logging Error");
    EXPECT_TRUE(boxes()[0].text.startsWith("Could not start log file: "))
        << boxes()[0].text.toStdString();
    EXPECT_TRUE(boxes()[0].text.contains("No such file or directory"));
    EXPECT_EQ(find<QPushButton>("btn_toggle_logging")->text(), kStartText);
    EXPECT_EQ(label("lbl_logging_status"), status);
    EXPECT_FALSE(fs::exists(paths.logs_dir));

    // Opening the missing folder does nothing, and says nothing.
    app->monitor_tab->open_logs_folder();
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(LoggingTest, UnwritableRowEndsTheTickButLoggingStaysOn) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    std::string reason;
    // Opening /dev/full succeeds and only writing fails. The three members are set by hand to the
    // state of a running session, because a normal start would choose its own file in the logs
    // folder.
    app->log_file = LogFile::create("/dev/full", reason);
    ASSERT_TRUE(app->log_file) << reason;
    app->csv_writer = std::make_shared<CsvWriter>(app->log_file);
    app->is_logging_to_disk = true;
    const QString mini = label("lbl_mini_row1");

    // The order within a tick shows here: the snapshot goes into the ring first, then the row is
    // written, and the screen is refreshed last. The failed write ends the tick before the
    // refresh, so the labels keep their earlier texts.
    app->_tick_monitor();
    EXPECT_EQ(app->activity_history.size(), 1u);  // the snapshot stays in the ring
    EXPECT_EQ(label("lbl_cpu_val"), "0%");        // but the screen was not refreshed
    EXPECT_EQ(label("lbl_mini_row1"), mini);
    EXPECT_TRUE(app->is_logging_to_disk);

    click("btn_toggle_logging");  // stopping still reports the log as saved
    EXPECT_FALSE(app->is_logging_to_disk);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Log Saved");
}

TEST_F(LoggingTest, BufferExportToCsv) {
    const fs::path target = folder.path() / "buffer.csv";
    dialogs::queue_save_file_name(QString::fromStdString(target.string()));
    click("btn_export_csv");
    ASSERT_EQ(boxes().size(), 1u);  // an empty ring: only the warning, no dialog
    EXPECT_EQ(boxes()[0].kind, dialogs::Kind::warning);
    EXPECT_EQ(boxes()[0].title, "Empty");
    EXPECT_EQ(boxes()[0].text, "No activity data collected yet.");
    EXPECT_FALSE(fs::exists(target));
    // The empty ring ended the export before a dialog could take the queued name. Left in the
    // queue, that name would answer the next dialog, and the cancel case below would write a file.
    dialogs::stop_recording();  // drop the unused answer
    dialogs::start_recording();
    dialogs::clear_shown_boxes();

    app->activity_history.append(made_up("2026-03-01 14:05:09", 3.0));
    app->activity_history.append(made_up("2026-03-01 14:05:10", 12.5));
    dialogs::queue_save_file_name("");  // cancelled
    click("btn_export_csv");
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(fs::exists(target));

    dialogs::queue_save_file_name(QString::fromStdString(target.string()));
    click("btn_export_csv");
    // Both snapshots are written oldest first, and 12.5 and 3.0 keep one decimal while the memory
    // columns have two.
    EXPECT_EQ(read_bytes(target),
              "Timestamp,CPU_Percent,RAM_Used_GB,RAM_Total_GB,RAM_Percent,Pagefile_Used_GB,"
              "GPU_Util_Percent,PCIe_Link,Power_W\r\n"
              "2026-03-01 14:05:09,3.0,0.00,16.00,0.0,0.00,0.0,Gen 4 @ x8,0.0\r\n"
              "2026-03-01 14:05:10,12.5,0.00,16.00,0.0,0.00,0.0,Gen 4 @ x8,0.0\r\n");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].kind, dialogs::Kind::information);
    EXPECT_EQ(boxes()[0].title, "Export Successful");
    EXPECT_EQ(boxes()[0].text,
              QString::fromStdString("Exported 2 entries to:\n" + target.string()));

    // Cleared so that the count below covers the failed export alone.
    dialogs::clear_shown_boxes();
    const fs::path nowhere = folder.path() / "missing" / "buffer.csv";
    dialogs::queue_save_file_name(QString::fromStdString(nowhere.string()));
    click("btn_export_csv");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].kind, dialogs::Kind::error);
    EXPECT_EQ(boxes()[0].title, "Export Failed");
    EXPECT_TRUE(boxes()[0].text.contains("No such file or directory"));
}

TEST_F(LoggingTest, ProfileExportToJson) {
    const fs::path target = folder.path() / "profile.json";
    dialogs::queue_save_file_name("");  // cancelled
    click("btn_export_json");
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(fs::exists(target));

    // Before any scan or drive listing, with an empty ring.
    dialogs::queue_save_file_name(QString::fromStdString(target.string()));
    click("btn_export_json");
    EXPECT_EQ(read_bytes(target),
              "{\n  \"system_profile\": {},\n  \"drives\": [],\n  \"history\": []\n}");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Export Successful");
    EXPECT_EQ(boxes()[0].text,
              QString::fromStdString("Exported profile and buffer to:\n" + target.string()));

    // The window's profile, drives and ring as they stand.
    HardwareProfile profile = HardwareProfile::object();
    profile["Processor (CPU)"]["Model / Product"] = "Test CPU";
    // The window gets its own copy behind a pointer to const, so the local profile can still serve
    // for the expected text.
    app->full_hardware_profile = std::make_shared<const HardwareProfile>(profile);
    DriveInfo drive;
    drive.name = "Test Drive";
    app->available_drives = {drive};
    app->activity_history.append(made_up("2026-03-01 14:05:09", 3.0));
    dialogs::queue_save_file_name(QString::fromStdString(target.string()));
    click("btn_export_json");
    // The expected text comes from the export function itself, so this checks that the window
    // passes on its own profile, drives and ring. The shorter file written earlier to the same
    // target is replaced.
    EXPECT_EQ(read_bytes(target),
              profile_export_json(&profile, {drive}, app->activity_history.all()));
}

}  // namespace
}  // namespace velmora
