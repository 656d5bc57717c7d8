/*
 * Assembles the main window and drives two flows through it. A repeating tick takes a snapshot and
 * passes it to the ring, the session log, the phone server and the labels, in that order; the
 * tester's callbacks are turned into tasks that update the tester tab. Both go through after(), so
 * widgets are touched on the UI thread only. Construction order matters: the settings load before
 * the server that uses them, and the tester exists before the tabs, one of which reads it.
 */
#include "velmora_app.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app_core/monitor_texts.h"
#include "app_core/telemetry_feed.h"
#include "app_core/telemetry_settings_config.h"
#include "platform/environment.h"
#include "style.h"
#include "tabs/ai_tab.h"
#include "tabs/events_tab.h"
#include "tabs/mobile_tab.h"
#include "tabs/monitor_tab.h"
#include "tabs/settings_tab.h"
#include "tabs/specs_tab.h"
#include "tabs/tester_tab.h"

namespace velmora {

AppServices default_app_services(const AppPaths& paths) {
    AppServices s;
    s.paths = paths;
    s.stats = platform::make_system_statistics();
    s.run_command = platform::system_command_runner();
    // Calls program_folder(), so the application object must exist before the default services are
    // made.
    s.telemetry_settings.page_folder = program_folder();
    return s;
}

std::filesystem::path program_folder() {
    // The text is UTF-8 at this point. Building a path from a plain std::string would read it in
    // the ANSI code page on Windows and break folders with other characters.
    return platform::path_from_utf8(QCoreApplication::applicationDirPath().toStdString());
}

// Built on the first call and kept for the whole run, so the reference stays valid. The order must
// match the frame table in _create_layout(), and the count must be kTabCount.
const std::vector<QString>& VelmoraApp::tab_titles() {
    static const std::vector<QString> titles = {
        QStringLiteral("📊 Live Monitor"),
        QStringLiteral("📱 Phone Live Monitor"),
        QStringLiteral("🧪 Hardware Stress & Drive Health"),
        QStringLiteral("💻 Detailed PC Specs"),
        QStringLiteral("🚨 Windows Crash Logs"),
        QStringLiteral("🤖 Gemini 3.5 AI Troubleshooter"),
        QStringLiteral("⚙️ Settings & Export"),
    };
    return titles;
}

VelmoraApp::VelmoraApp(AppServices app_services, QWidget* parent)
    : QMainWindow(parent), services(std::move(app_services)) {
    setWindowTitle(kWindowTitle);
    resize(1260, 890);
    setMinimumSize(1080, 760);

    // From here on use the member `services`; the parameter app_services has been moved from.
    settings_file = std::make_unique<SettingsFile>(services.paths.config_file,
                                                   platform::SecretStore(services.paths.data_dir));
    config = settings_file->load_config();
    sampler_ = std::make_unique<SystemSampler>(*services.stats, services.run_command);

    telemetry_server = std::make_unique<LocalTelemetryServer>(
        services.telemetry_port, telemetry_settings_from(config, services.telemetry_settings));
    telemetry_server->start();

    // The tester may call these from its own thread, so each one only posts a task and touches no
    // widget itself.
    tester = std::make_unique<DiagnosticTester>(
        [this](const std::string& t, const std::string& d, const StepStatus& s) {
            _update_graphical_step(t, d, s);
        },
        [this](double v) { _update_graphical_progress(v); },
        [this](const MetricsUpdate& m) { _update_live_test_gauges(m); });

    // Comes after the tester because the tester tab reads its services while building the button
    // texts.
    _create_layout();

    // Posted last, so the widgets, sampler and server that the tick uses are in place.
    after(500, [this] { _tick_monitor(); });
}

VelmoraApp::~VelmoraApp() {
    // A test thread posts into this window; let it end before the window goes away.
    if (active_test_thread && active_test_thread->running()) {
        // Asks the test to stop, then waits in short slices until its thread has ended. The wait
        // handles no events, so tasks posted meanwhile do not run; they are dropped with the
        // queue, which is a member of this window.
        tester->stop();
        while (!active_test_thread->wait_for(0.05)) {
        }
    }
}

void VelmoraApp::after(int delay_ms, TaskSchedule::Task task) {
    // The task never runs inside this call, even with a delay of 0; it waits for the event loop.
    task_queue_.post(delay_ms, std::move(task));
}

void VelmoraApp::_create_header(QWidget* parent) {
    header = style::make_frame(parent, style::kFrameFill, 10);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);

    auto* title_box = new QWidget(header);
    title_box->setAttribute(Qt::WA_TranslucentBackground);
    auto* titles = new QVBoxLayout(title_box);
    titles->setContentsMargins(16, 10, 16, 10);
    titles->setSpacing(2);
    titles->addWidget(style::make_label(title_box, "⚡ VELMORA & SYSTEM STABILITY", 18, true));
    titles->addWidget(style::make_label(
        title_box, "Hardware Stress Engine • APPCRASH Harvester • Gemini 3.5 Flash", 11, false,
        "gray"));
    row->addWidget(title_box, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Pushes the mini-monitor to the right edge.
    row->addStretch(1);

    header_mini_monitor = style::make_frame(header, "#1E293B", 8);
    header_mini_monitor->setObjectName("header_mini_monitor");
    header_mini_monitor->setStyleSheet(
        "QFrame#header_mini_monitor { background: #1E293B; border-radius: 8px; }");
    auto* mini = new QVBoxLayout(header_mini_monitor);
    mini->setContentsMargins(12, 4, 12, 4);
    mini->setSpacing(2);
    // Placeholder texts, shown until a tick gets as far as _update_monitor_ui().
    lbl_mini_row1 = style::make_label(
        header_mini_monitor,
        "CPU Usage: --% | CPU Power: -- W | CPU Temp: --°C | Sys RAM Usage: --%", 11, true,
        "#60A5FA");
    lbl_mini_row2 = style::make_label(
        header_mini_monitor,
        "GPU Usage: --% | GPU Power: -- W | GPU Temp: --°C | GPU VRAM: --%", 11, true, "#34D399");
    lbl_mini_row1->setObjectName("lbl_mini_row1");
    lbl_mini_row2->setObjectName("lbl_mini_row2");
    lbl_mini_row1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_mini_row2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mini->addWidget(lbl_mini_row1);
    mini->addWidget(lbl_mini_row2);
    // Its place is fixed at the header's right; the tab-change rule shows or hides it there.
    row->addWidget(header_mini_monitor, 0, Qt::AlignRight | Qt::AlignVCenter);
    row->setContentsMargins(0, 8, 14, 8);
    // The window opens on the first tab, where the mini-monitor is not shown, and
    // _on_tab_changed() does not run during construction.
    header_mini_monitor->hide();
}

void VelmoraApp::_create_layout() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(14, 12, 14, 6);
    column->setSpacing(12);

    _create_header(central);
    header->setMinimumHeight(64);
    column->addWidget(header);

    tabview = new QTabWidget(central);
    tabview->setObjectName("tabview");
    tabview->setDocumentMode(false);
    column->addWidget(tabview, 1);
    setCentralWidget(central);

    // This table, the names below and tab_titles() are read with the same index, so a tab has to
    // be added or moved in all three.
    QWidget** ordered[kTabCount] = {&tab_monitor, &tab_mobile, &tab_tester, &tab_specs,
                                    &tab_events,  &tab_ai,     &tab_settings};
    const char* names[kTabCount] = {"tab_monitor", "tab_mobile", "tab_tester", "tab_specs",
                                    "tab_events",  "tab_ai",     "tab_settings"};
    for (int i = 0; i < kTabCount; ++i) {
        auto* frame = new QWidget(tabview);
        frame->setObjectName(names[i]);
        *ordered[i] = frame;
        // Qt reads a single & in a tab text as a shortcut mark, and the last title contains one,
        // so the titles pass through literal_text.
        tabview->addTab(frame, style::literal_text(tab_titles()[static_cast<std::size_t>(i)]));
    }

    // The tab objects fill the frames made above; each needs its frame pointer set first.
    monitor_tab = std::make_unique<MonitorTab>(*this, tab_monitor);
    mobile_tab = std::make_unique<MobileTab>(*this, tab_mobile);
    tester_tab = std::make_unique<TesterTab>(*this, tab_tester);
    specs_tab = std::make_unique<SpecsTab>(*this, tab_specs);
    events_tab = std::make_unique<EventsTab>(*this, tab_events);
    ai_tab = std::make_unique<AiTab>(*this, tab_ai);
    settings_tab = std::make_unique<SettingsTab>(*this, tab_settings);

    tabview->setCurrentIndex(0);
    // Connected last, so the change signals sent while tabs are being added do not reach the
    // handler.
    connect(tabview, &QTabWidget::currentChanged, this, [this](int) { _on_tab_changed(); });
}

void VelmoraApp::_on_tab_changed() {
    const int index = tabview->currentIndex();
    // The index is -1 when the tab view has no current page, and would not be a valid position in
    // the titles.
    if (index < 0) return;
    const bool on_live_monitor = tab_titles()[static_cast<std::size_t>(index)] == tab_titles()[0];
    header_mini_monitor->setVisible(!on_live_monitor);
}

void VelmoraApp::_tick_monitor() {
    try {
        // An empty result means there is nothing to record: ring, log, phone and screen are all
        // left alone for this tick.
        if (auto snapshot = sampler_->take_snapshot()) {
            activity_history.append(*snapshot);
            // A row that cannot be written ends the tick here: the ring keeps the snapshot,
            // the phone and the screen wait for a tick whose row is on disk.
            if (_write_session_log_row(*snapshot)) {
                telemetry_server->update_metrics(telemetry_inputs_from(*snapshot));
                _update_monitor_ui(*snapshot);
            }
        }
    } catch (...) {
        // The rest of this tick is abandoned; the next one still comes.
    }
    // Outside the try block, so a tick that throws still schedules its successor. The delay counts
    // from the end of the work, which makes the period 1000 ms plus the time the tick took.
    after(1000, [this] { _tick_monitor(); });
}

void VelmoraApp::_update_monitor_ui(const ActivitySnapshot& snapshot) {
    const MonitorTexts texts = build_monitor_texts(snapshot);
    // The mini-monitor is refreshed whether it is shown or not.
    lbl_mini_row1->setText(QString::fromStdString(texts.mini_row1));
    // Both rows and the monitor tab use the same texts, so they always show the same snapshot.
    lbl_mini_row2->setText(QString::fromStdString(texts.mini_row2));
    monitor_tab->update_from(texts);
}

void VelmoraApp::_update_graphical_step(const std::string& title, const std::string& detail,
                                        const StepStatus& status) {
    // The strings and status are captured by copy: the caller's references may be gone when the
    // task runs.
    after(0, [this, title, detail, status] { tester_tab->show_step(title, detail, status); });
}

void VelmoraApp::_update_graphical_progress(double val) {
    after(0, [this, val] { tester_tab->show_progress(val); });
}

void VelmoraApp::_update_live_test_gauges(const MetricsUpdate& m) {
    // Copies the whole update, so the tester can change or drop its own before the gauges are
    // drawn.
    after(0, [this, m] { tester_tab->show_metrics(m); });
}

}  // namespace velmora
