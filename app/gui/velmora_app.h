#pragma once
// The main window: header with the mini-monitor, seven tabs, the sampler's tick and the state the
// tabs share. Each tab's widgets live in its own class under tabs/.

#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "app_core/activity_ring.h"
#include "app_core/app_config.h"
#include "app_core/app_paths.h"
#include "app_core/session_log.h"
#include "app_core/background_thread.h"
#include "app_core/full_system_run.h"
#include "app_core/system_sampler.h"
#include "common/records.h"
#include "stress_engine/diagnostic_tester.h"
#include "telemetry_server/local_telemetry_server.h"
#include "ui_task_queue.h"

namespace velmora {

class MonitorTab;
class MobileTab;
class TesterTab;
class SpecsTab;
class EventsTab;
class AiTab;
class SettingsTab;

// What the window needs from the machine; tests hand in their own.
struct AppServices {
    AppPaths paths;
    std::shared_ptr<platform::SystemStatistics> stats;
    platform::CommandRunner run_command;
    std::uint16_t telemetry_port = kTelemetryPort;
    // The phone server's settings before the settings file's overrides.
    TelemetryServerSettings telemetry_settings;
};

// The folder of the program's executable; a QCoreApplication must exist.
std::filesystem::path program_folder();

AppServices default_app_services(const AppPaths& paths);

class VelmoraApp : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kWindowTitle = "Velmora & Hardware Benchmark Suite";
    static constexpr int kTabCount = 7;

    explicit VelmoraApp(AppServices services, QWidget* parent = nullptr);
    ~VelmoraApp() override;

    // Runs `task` once on the UI thread no sooner than `delay_ms`; callable from any thread.
    void after(int delay_ms, TaskSchedule::Task task);

    // One sampler tick: measure, append to the ring, log, feed the phone server, refresh.
    void _tick_monitor();
    // The tab view's change callback: the mini-monitor shows on every tab but the first.
    void _on_tab_changed();

    // Live figures of the last tick for the Live Monitor tab and the mini-monitor.
    void _update_monitor_ui(const ActivitySnapshot& snapshot);

    // Session logging and the exports (velmora_app_logging.cpp).
    // Starts session logging when it is off, stops it when it is on.
    void _toggle_logging();
    // While logging: the snapshot's row, forced to disk. False when that failed.
    bool _write_session_log_row(const ActivitySnapshot& snapshot);
    // The ring as CSV, to a file the user picks.
    void _export_buffer_csv();
    // Hardware profile, drives and ring as JSON, to a file the user picks.
    void _export_buffer_json();

    // The tab titles, in order, exactly as the user reads them.
    static const std::vector<QString>& tab_titles();

    // State the tabs share (see the table of fields of the main window).
    AppServices services;
    AppConfig config;
    std::unique_ptr<SettingsFile> settings_file;
    bool is_logging_to_disk = false;
    std::shared_ptr<LogFile> log_file;      // the open session log; null when none is open
    std::shared_ptr<CsvWriter> csv_writer;  // stays set after logging stops
    std::filesystem::path log_filepath;     // the current or last session log; empty at first
    ActivityRing activity_history;
    std::shared_ptr<const HardwareProfile> full_hardware_profile;
    std::vector<DriveInfo> available_drives;
    std::unique_ptr<LocalTelemetryServer> telemetry_server;
    std::unique_ptr<DiagnosticTester> tester;
    // The last test thread started; detached, so it never keeps the process alive.
    std::shared_ptr<BackgroundThread> active_test_thread;

    // Widgets of the layout.
    QFrame* header = nullptr;
    QFrame* header_mini_monitor = nullptr;
    QLabel* lbl_mini_row1 = nullptr;
    QLabel* lbl_mini_row2 = nullptr;
    QTabWidget* tabview = nullptr;
    QWidget* tab_monitor = nullptr;
    QWidget* tab_mobile = nullptr;
    QWidget* tab_tester = nullptr;
    QWidget* tab_specs = nullptr;
    QWidget* tab_events = nullptr;
    QWidget* tab_ai = nullptr;
    QWidget* tab_settings = nullptr;

    std::unique_ptr<MonitorTab> monitor_tab;
    std::unique_ptr<MobileTab> mobile_tab;
    std::unique_ptr<TesterTab> tester_tab;
    std::unique_ptr<SpecsTab> specs_tab;
    std::unique_ptr<EventsTab> events_tab;
    std::unique_ptr<AiTab> ai_tab;
    std::unique_ptr<SettingsTab> settings_tab;

    // The test console's three callbacks; each posts to the UI thread and returns at once.
    void _update_graphical_step(const std::string& title, const std::string& detail,
                                const StepStatus& status);
    void _update_graphical_progress(double val);
    void _update_live_test_gauges(const MetricsUpdate& m);

    // The test console's buttons (velmora_app_console.cpp).
    void _stop_test_action();
    void _start_cpu_test();
    void _start_ram_test();
    void _start_gpu_test();
    void _start_all_tests();
    // The one-at-a-time rule: shows the "Busy" box while the last test thread runs, otherwise
    // starts `body` on a new test thread. True when it started.
    bool _start_test_thread(std::function<void()> body);
    // The full run's storage step, made on the UI thread from the drive list as it is now.
    StorageStep _full_run_storage_step();

private:
    void _create_layout();
    void _create_header(QWidget* parent);

    UiTaskQueue task_queue_;
    std::unique_ptr<SystemSampler> sampler_;
};

}  // namespace velmora
