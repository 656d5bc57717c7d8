/*
 * Builds the monitor page as three stacked parts (control bar, a row of five cards, two text
 * panes) and refreshes it from texts prepared elsewhere. The constructor installs the column
 * layout first, because each build step appends its part to frame_->layout(). update_from() writes
 * one snapshot's texts and bar fractions into the widgets, but takes the graphs from the app's
 * activity history, so that history must already hold the snapshot for the graphs to show it. The
 * tab keeps no logging state: the button calls the app, and the show_logging methods change the
 * bar's look.
 */
#include "tabs/monitor_tab.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "style.h"
#include "velmora_app.h"
#include "widgets/fit_label.h"
#include "widgets/sparkline.h"

namespace velmora {

namespace {

constexpr const char* kStartLoggingText = "🔴 Start Session Logging to File";
constexpr const char* kStartLoggingFill = "#D32F2F";
constexpr const char* kStartLoggingHover = "#B71C1C";
constexpr const char* kStopLoggingText = "⏹️ Stop Logging Session";
constexpr const char* kStopLoggingFill = "#388E3C";
constexpr const char* kStopLoggingHover = "#2E7D32";

constexpr int kBarSteps = 1000;  // a bar's resolution: fractions to a thousandth

QString q(const std::string& text) { return QString::fromStdString(text); }

// Values outside 0 to 1 are pinned to the ends, so 1.2 fills the bar. Adding 0.5 before the cast
// rounds to the nearest step: 0.4567 becomes 457.2 and is stored as 457.
void set_fraction(QProgressBar* bar, double fraction) {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    bar->setValue(static_cast<int>(clamped * kBarSteps + 0.5));
}

// The name serves twice, as the object name and as the id in the style sheet's selectors, so the
// two must match for the colours to apply. It therefore has to be a valid style-sheet id.
QProgressBar* make_bar(QWidget* parent, const char* name, const QString& colour) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, kBarSteps);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setStyleSheet(QStringLiteral("QProgressBar#%1 { background: #4A4D50; border: none;"
                                      " border-radius: 4px; }"
                                      "QProgressBar#%1::chunk { background: %2;"
                                      " border-radius: 4px; }")
                           .arg(name, colour));
    return bar;
}

// A label that shrinks its text rather than widening the layout; centred, as on the cards.
QLabel* fitting_label(QWidget* parent, const char* name, const QString& text, int size, bool bold,
                      const QString& colour = {}) {
    auto* label = new FitLabel(text, parent);
    // Card titles pass null and go without an object name.
    if (name != nullptr) label->setObjectName(name);
    QFont f = label->font();
    f.setPointSize(size);
    f.setBold(bold);
    label->setFont(f);
    if (!colour.isEmpty()) style::set_label_colour(label, colour);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A card's frame with its title; the caller adds the rest to the returned column.
QVBoxLayout* make_card(QWidget* parent, QGridLayout* row, int column, const QString& title,
                       QFrame*& card) {
    // Handed back through `card` because the caller needs the frame as parent for the widgets it
    // adds to the column.
    card = style::make_frame(parent, style::kInnerFill, 8);
    // The five columns share the width equally whatever their texts need.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    layout->addWidget(fitting_label(card, nullptr, title, 13, true));
    row->addWidget(card, 0, column);
    return layout;
}

// The monospace face keeps the padded columns of a table aligned. Without wrapping, a long line is
// reached by scrolling sideways.
QPlainTextEdit* make_text_box(QWidget* parent, const char* name, bool wrap) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFont(style::monospace_font(11));
    box->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    return box;
}

}  // namespace

MonitorTab::MonitorTab(VelmoraApp& app, QWidget* frame) : app_(app), frame_(frame) {
    auto* column = new QVBoxLayout(frame_);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);
    // The order of these calls is the order of the parts on the page, top to bottom.
    build_control_bar(frame_);
    build_cards(frame_);
    build_panes(frame_);
}

void MonitorTab::build_control_bar(QWidget* parent) {
    QFrame* bar = style::make_frame(parent, style::kInnerFill, 8);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(12);

    btn_toggle_logging = style::make_button(bar, kStartLoggingText, kStartLoggingFill,
                                            kStartLoggingHover, 230, 36, true);
    btn_toggle_logging->setObjectName("btn_toggle_logging");
    // A click only asks the app to toggle. The button's text and colours change in
    // show_logging_started() and show_logging_stopped(), not here.
    QObject::connect(btn_toggle_logging, &QPushButton::clicked, bar,
                     [this] { app_._toggle_logging(); });
    row->addWidget(btn_toggle_logging);

    // The idle text is long: on a narrow window it shrinks rather than losing its end.
    lbl_logging_status =
        fitting_label(bar, "lbl_logging_status",
                      "Status: Logging Idle (Click start before launching games to "
                      "capture freeze/crash snapshots)",
                      12, false);
    // Replaces the centring that fitting_label() sets.
    lbl_logging_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch gives the status text all the width between the two buttons.
    row->addWidget(lbl_logging_status, 1);

    btn_open_logs = style::make_button(bar, "📂 Open Logs Folder", style::kAccentBlue,
                                       style::kAccentBlueHover, 140, 36);
    btn_open_logs->setObjectName("btn_open_logs");
    QObject::connect(btn_open_logs, &QPushButton::clicked, bar, [this] { open_logs_folder(); });
    row->addWidget(btn_open_logs);

    // The cast relies on the constructor having installed a QVBoxLayout on the frame; the other
    // two build steps depend on it in the same way.
    static_cast<QVBoxLayout*>(frame_->layout())->addWidget(bar);
}

void MonitorTab::build_cards(QWidget* parent) {
    auto* cards = new QWidget(parent);
    cards->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QGridLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setHorizontalSpacing(10);
    // Equal stretch, together with the ignored width hint set in make_card(), keeps the five cards
    // equally wide when a text grows.
    for (int c = 0; c < 5; ++c) row->setColumnStretch(c, 1);

    // One table row per gauge card: its starting texts, sizes and colour, and the addresses of the
    // members that receive the new widgets. One loop can then build all four cards and fill the
    // tab's pointers.
    struct GaugeCard {
        const char* title;
        const char* value_name;
        const char* value_text;
        int value_size;
        const char* colour;
        const char* bar_name;
        const char* sub_name;
        QString sub_text;
        QLabel** value;
        QProgressBar** bar;
        QLabel** sub;
        Sparkline** graph;
    };
    const GaugeCard gauges[] = {
        {"CPU Usage", "lbl_cpu_val", "0%", 24, "#2196F3", "prog_cpu", "lbl_cpu_sub",
         q(cpu_cores_text(app_.services.stats->physical_cores(),
                          app_.services.stats->logical_processors())),
         &lbl_cpu_val, &prog_cpu, &lbl_cpu_sub, &graph_cpu},
        // Installed memory and the commit limit are unknown until the first measurement.
        {"System RAM", "lbl_ram_val", "0 GB (0%)", 18, "#FF9800", "prog_ram", "lbl_ram_sub",
         "-- GB Installed", &lbl_ram_val, &prog_ram, &lbl_ram_sub, &graph_ram},
        {"GPU & VRAM", "lbl_gpu_val", "0% | 0 MB", 18, "#4CAF50", "prog_gpu", "lbl_gpu_sub",
         "Temp: -- °C | -- GB VRAM", &lbl_gpu_val, &prog_gpu, &lbl_gpu_sub, &graph_gpu},
        {"Virtual Commit (Pagefile)", "lbl_page_val", "0 GB (0%)", 18, "#E91E63", "prog_page",
         "lbl_page_sub", "Commit Limit: -- GB", &lbl_page_val, &prog_page, &lbl_page_sub,
         &graph_page},
    };
    // Indexed by the card's column, so it must keep the same order and length as `gauges`.
    static const char* graph_names[] = {"graph_cpu", "graph_ram", "graph_gpu", "graph_page"};

    int column = 0;
    // Stacks the title, value, bar, sub-line and graph in each card. The graph is given the
    // activity ring's capacity, since refresh_graphs() hands it the whole ring.
    for (const GaugeCard& g : gauges) {
        QFrame* card = nullptr;
        QVBoxLayout* layout = make_card(cards, row, column, g.title, card);
        *g.value = fitting_label(card, g.value_name, g.value_text, g.value_size, true, g.colour);
        layout->addWidget(*g.value);
        *g.bar = make_bar(card, g.bar_name, g.colour);
        layout->addWidget(*g.bar);
        *g.sub = fitting_label(card, g.sub_name, g.sub_text, 10, false, "gray");
        layout->addWidget(*g.sub);
        *g.graph = new Sparkline(card, QColor(g.colour), ActivityRing::kCapacity);
        (*g.graph)->setObjectName(graph_names[column]);
        layout->addWidget(*g.graph);
        // Takes the spare height, so the content stays at the top of a card that is stretched to
        // match a taller one.
        layout->addStretch(1);
        ++column;
    }

    // The fifth card has neither bar nor graph, so it is built outside the table. `column` is 4
    // here, the last of the five.
    QFrame* card = nullptr;
    QVBoxLayout* layout = make_card(cards, row, column, "PCIe & Board Power", card);
    lbl_pcie_val = fitting_label(card, "lbl_pcie_val", "Gen 4 @ x8", 18, true, "#00BCD4");
    layout->addWidget(lbl_pcie_val);
    lbl_power_val = fitting_label(card, "lbl_power_val", "Board: -- W", 11, true, "#E0E0E0");
    layout->addWidget(lbl_power_val);
    lbl_pcie_sub =
        fitting_label(card, "lbl_pcie_sub", "Clocks: -- MHz / -- MHz", 10, false, "gray");
    layout->addWidget(lbl_pcie_sub);
    layout->addStretch(1);

    static_cast<QVBoxLayout*>(frame_->layout())->addWidget(cards);
}

void MonitorTab::build_panes(QWidget* parent) {
    auto* bottom = new QWidget(parent);
    bottom->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    // Makes a framed pane with a heading above a text box that fills the remaining height, and
    // returns the box. Both panes have stretch 1 and so share the width evenly.
    const auto add_pane = [&](const QString& heading, const char* name, bool wrap) {
        QFrame* pane = style::make_frame(bottom, style::kInnerFill, 8);
        auto* column = new QVBoxLayout(pane);
        column->setContentsMargins(10, 8, 10, 10);
        column->setSpacing(6);
        column->addWidget(style::make_label(pane, heading, 12, true), 0, Qt::AlignLeft);
        QPlainTextEdit* box = make_text_box(pane, name, wrap);
        column->addWidget(box, 1);
        row->addWidget(pane, 1);
        return box;
    };
    // The table keeps its columns; a stream line wider than its pane wraps rather than hiding
    // its end behind a scroll bar.
    txt_top_procs =
        add_pane("🔥 Top Memory Consuming Processes (Games & Apps)", "txt_top_procs", false);
    txt_live_activity =
        add_pane("⏱️ Real-Time Telemetry Stream & Warnings", "txt_live_activity", true);
    // One line per tick; older lines fall off the top (the last block is the empty one after
    // the final line break).
    txt_live_activity->setMaximumBlockCount(kStreamLines + 1);

    // The only part added with a stretch: extra window height goes to the text panes, while the
    // control bar and cards keep the height they need.
    static_cast<QVBoxLayout*>(frame_->layout())->addWidget(bottom, 1);
}

// Writes to widgets, so it has to run on the GUI thread.
void MonitorTab::update_from(const MonitorTexts& t) {
    // lbl_cpu_sub is left alone: the core counts in it were set when the card was built.
    lbl_cpu_val->setText(q(t.cpu_val));
    set_fraction(prog_cpu, t.cpu_bar);

    lbl_ram_val->setText(q(t.ram_val));
    set_fraction(prog_ram, t.ram_bar);
    lbl_ram_sub->setText(q(t.ram_sub));

    // Without a GPU reading, the card's value, bar and sub-line stay as they were last shown.
    if (t.gpu_refresh) {
        lbl_gpu_val->setText(q(t.gpu_val));
        set_fraction(prog_gpu, t.gpu_bar);
        lbl_gpu_sub->setText(q(t.gpu_sub));
    }

    lbl_page_val->setText(q(t.page_val));
    set_fraction(prog_page, t.page_bar);
    lbl_page_sub->setText(q(t.page_sub));

    lbl_pcie_val->setText(q(t.pcie_val));
    lbl_power_val->setText(q(t.power_val));
    lbl_pcie_sub->setText(q(t.pcie_sub));

    // Passing the same flag makes the GPU graph pause and resume together with the figures above
    // it.
    refresh_graphs(t.gpu_refresh);

    // Replaces the whole table, so a selection made in it is lost at each update.
    txt_top_procs->setPlainText(q(t.process_table));

    // A separate cursor on the document appends the line without moving the box's own cursor, so
    // text selected in the stream stays selected. insertText() adds no line break, so stream_line
    // has to bring its own; otherwise the lines would run together and the block limit would not
    // count them.
    QTextCursor end(txt_live_activity->document());
    end.movePosition(QTextCursor::End);
    end.insertText(q(t.stream_line));
    QScrollBar* scroll = txt_live_activity->verticalScrollBar();
    // Runs after the insert, when the maximum includes the new line. The view goes to the newest
    // line at each update, even if the reader had scrolled up.
    scroll->setValue(scroll->maximum());
}

void MonitorTab::refresh_graphs(bool include_gpu) {
    // One copy of the history serves all the graphs, so they cover the same samples.
    const std::vector<ActivitySnapshot> ring = app_.activity_history.all();
    // Picks one field out of each snapshot through a member pointer, in the ring's order: with
    // cpu_pct it returns the list of CPU percentages.
    const auto series = [&](double ActivitySnapshot::*field) {
        std::vector<double> values;
        values.reserve(ring.size());
        for (const auto& s : ring) values.push_back(s.*field);
        return values;
    };
    graph_cpu->set_values(series(&ActivitySnapshot::cpu_pct));
    graph_ram->set_values(series(&ActivitySnapshot::ram_pct));
    // The GPU card keeps what it showed when a snapshot knows no GPU; its graph with it.
    if (include_gpu) graph_gpu->set_values(series(&ActivitySnapshot::gpu_util));
    // The commit card's graph is drawn from swap_pct.
    graph_page->set_values(series(&ActivitySnapshot::swap_pct));
}

// Changes just the display: the button turns into the green stop button and the status names the
// file. It does not start logging itself.
void MonitorTab::show_logging_started(const QString& file_name) {
    btn_toggle_logging->setText(style::literal_text(kStopLoggingText));
    style::set_button_colours(btn_toggle_logging, kStopLoggingFill, kStopLoggingHover, true);
    lbl_logging_status->setText(QStringLiteral("Logging Active: %1").arg(file_name));
}

// Restores the red start button, but the status goes on naming the saved file instead of returning
// to the idle text.
void MonitorTab::show_logging_stopped(const QString& file_name) {
    btn_toggle_logging->setText(style::literal_text(kStartLoggingText));
    style::set_button_colours(btn_toggle_logging, kStartLoggingFill, kStartLoggingHover, true);
    lbl_logging_status->setText(QStringLiteral("Saved log: %1").arg(file_name));
}

void MonitorTab::open_logs_folder() {
    const std::filesystem::path& folder = app_.services.paths.logs_dir;
    // The error_code overload makes a path that cannot be examined count as "not a directory"
    // instead of throwing out of the click handler.
    std::error_code ec;
    // A missing folder would only make the file manager complain; nothing is reported.
    if (!std::filesystem::is_directory(folder, ec)) return;
    // The generic form has forward slashes on each platform, as URLs do, and going through UTF-16
    // keeps non-ASCII folder names intact on Windows.
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QString::fromStdU16String(folder.generic_u16string())));
}

// The reverse of set_fraction(), for bars from make_bar(), whose range is 0 to kBarSteps. The
// rounding remains: a bar set to 0.4567 gives back 0.457.
double bar_fraction(const QProgressBar* bar) {
    return static_cast<double>(bar->value()) / kBarSteps;
}

}  // namespace velmora
