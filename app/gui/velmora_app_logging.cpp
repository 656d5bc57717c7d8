// Session logging and the two exports of the main window. Everything here runs on the UI thread:
// the button handlers, their dialogs and the row written by each sampler tick.

#include <QString>
#include <atomic>

#include "app_core/exports.h"
#include "common/time_format.h"
#include "dialogs.h"
#include "tabs/monitor_tab.h"
#include "velmora_app.h"

namespace velmora {

namespace {

// The two overloads decode differently: a std::string is read as UTF-8, while a path goes through
// UTF-16, so file names outside ASCII do not depend on the system's narrow encoding. path_of makes
// the same trip back.
QString q(const std::string& text) { return QString::fromStdString(text); }
QString q(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }
std::filesystem::path path_of(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

}  // namespace

// Starting builds the file and its writer in locals and moves them into the members only once the
// header is written and flushed, so a failed start leaves logging off and the button free to try
// again.
void VelmoraApp::_toggle_logging() {
    if (!is_logging_to_disk) {
        log_filepath = session_log_path(services.paths.logs_dir, local_time_now(kFileStampFormat));
        std::string reason;
        std::shared_ptr<LogFile> file = LogFile::create(log_filepath, reason);
        auto writer = file ? std::make_shared<CsvWriter>(file) : nullptr;
        // The order matters: writer is null exactly when file is, so testing file first keeps the
        // writerow call off a null pointer. Flushing the header here brings up a write failure now
        // rather than at the first tick.
        if (!file || !writer->writerow(session_log_header(), reason) || !file->flush(reason)) {
            if (file) file->close();
            dialogs::error(this, "Logging Error", q("Could not start log file: " + reason));
            return;
        }
        log_file = std::move(file);
        csv_writer = std::move(writer);
        is_logging_to_disk = true;
        monitor_tab->show_logging_started(q(log_filepath.filename()));
        return;
    }

    // log_filepath outlives the closed file because the tab and the dialog below still name it.
    is_logging_to_disk = false;
    if (log_file) {
        log_file->close();  // failures to flush or close change nothing for the user
        log_file.reset();
    }
    monitor_tab->show_logging_stopped(q(log_filepath.filename()));
    dialogs::information(this, "Log Saved",
                         QStringLiteral("Activity log saved:\n%1").arg(q(log_filepath)));
}

// False means that a row could not be written or flushed; with logging off there is nothing to do
// and the result is true. The flush after each row keeps earlier rows from waiting in the buffer
// for the session to end.
bool VelmoraApp::_write_session_log_row(const ActivitySnapshot& snapshot) {
    if (!is_logging_to_disk || !csv_writer || !log_file) return true;
    std::string reason;
    return csv_writer->writerow(session_log_row(snapshot), reason) && log_file->flush(reason);
}

void VelmoraApp::_export_buffer_csv() {
    // Taken before the save dialog opens, so the rows written and the count reported below come
    // from the same copy, whatever is sampled while the user picks a name.
    const std::vector<ActivitySnapshot> history = activity_history.all();
    if (history.empty()) {
        dialogs::warning(this, "Empty", "No activity data collected yet.");
        return;
    }
    const QString chosen = dialogs::save_file_name(this, "csv", "CSV Files", "*.csv");
    if (chosen.isEmpty()) return;
    if (auto failure = write_export_file(path_of(chosen), buffer_export_csv(history))) {
        dialogs::error(this, "Export Failed", q(*failure));
        return;
    }
    // Each arg() fills the lowest numbered marker left, so the count takes %1 and the path %2.
    // With the path last, a percent sign and digit inside it are not replaced.
    dialogs::information(
        this, "Export Successful",
        QStringLiteral("Exported %1 entries to:\n%2").arg(history.size()).arg(chosen));
}

// Unlike the CSV export, this one goes ahead with an empty buffer, since the profile and drives
// are exported too. The history is read after the dialog closes, so it includes samples taken
// while it was open.
void VelmoraApp::_export_buffer_json() {
    const QString chosen = dialogs::save_file_name(this, "json", "JSON Files", "*.json");
    if (chosen.isEmpty()) return;
    // The scan thread replaces the profile whole; take the one published now.
    const std::shared_ptr<const HardwareProfile> profile = std::atomic_load(&full_hardware_profile);
    // The local shared_ptr keeps the profile alive while the raw pointer is in use, even if the
    // scan publishes another meanwhile.
    const std::string text =
        profile_export_json(profile.get(), available_drives, activity_history.all());
    if (auto failure = write_export_file(path_of(chosen), text)) {
        dialogs::error(this, "Export Failed", q(*failure));
        return;
    }
    dialogs::information(this, "Export Successful",
                         QStringLiteral("Exported profile and buffer to:\n%1").arg(chosen));
}

}  // namespace velmora
