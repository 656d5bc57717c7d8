/*
 * Builds the stress-test page and turns the tester's steps, progress and metrics into widget
 * changes. The build methods each append to the column the constructor puts on the frame, so their
 * call order is the order on screen. Clicks go out to the window's methods; results come back
 * through show_step, show_progress and show_metrics. Those three touch widgets directly and so
 * must run on the UI thread, which is why the window posts them there.
 */
#include "tabs/tester_tab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "style.h"
#include "velmora_app.h"

namespace velmora {
namespace {

// Gauge 3 starts in this green and the colour rules return to it, so both uses have to share the
// constant.
constexpr const char* kGreen = "#00E676";
constexpr const char* kRed = "#F44336";

// Gauge 3's colour rule: green when the count its text begins with is zero.
bool leading_count_is_zero(const std::string& text) {
    // Ends as the length of the run of ASCII digits at the start of the text.
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // Text without a leading number, the empty text included, does not count as zero and so turns
    // the gauge red.
    if (digits == 0) return false;
    // True when no character before the end of the digits differs from '0'. "0 Errors" has 1 digit
    // and its first other character at 1, so it is zero; "10 Errors" has 2 digits but the '1' at
    // 0, so it is not. For "00" the search gives npos, which is also past the digits.
    return text.find_first_not_of('0', 0) >= digits;
}

// Both pointers refer to string literals, so a returned copy stays valid.
struct StatusColours {
    const char* card;
    const char* title;
};

// Matches the status text exactly; any other status gets the neutral pair that the card also
// starts with.
StatusColours colours_for(const StepStatus& status) {
    if (status == "SUCCESS") return {"#1B5E20", "#A5D6A7"};
    if (status == "ERROR") return {"#B71C1C", "#FFCDD2"};
    if (status == "WARNING") return {"#E65100", "#FFE0B2"};
    return {"#263238", "#81D4FA"};
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TesterTab::TesterTab(VelmoraApp& app, QWidget* frame) : app_(app), frame_(frame) {
    // Has to come before the build calls, since each of them adds its part through
    // parent->layout().
    auto* column = new QVBoxLayout(frame_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    build_top_bar(frame_);
    build_buttons(frame_);
    build_status_card(frame_);
    build_gauges(frame_);
    build_storage(frame_);
}

void TesterTab::build_top_bar(QWidget* parent) {
    auto* bar = style::make_frame(parent, style::kInnerFill, 8);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 8, 10, 8);
    row->addWidget(style::make_label(
        bar, "🧪 Interactive Hardware Stress & Storage Health Benchmarks", 15, true));
    row->addStretch(1);
    btn_stop_test = style::make_button(bar, "🛑 Abort Test", "#B71C1C", "#7F0000", 130, 34);
    btn_stop_test->setObjectName("btn_stop_test");
    // The lambda reaches the window through this tab object, so the tab must outlive any click on
    // the button.
    QObject::connect(btn_stop_test, &QPushButton::clicked, [this] { app_._stop_test_action(); });
    row->addWidget(btn_stop_test);
    parent->layout()->addWidget(bar);
}

void TesterTab::build_buttons(QWidget* parent) {
    auto* cells = new QWidget(parent);
    cells->setAttribute(Qt::WA_TranslucentBackground);
    auto* grid = new QGridLayout(cells);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);

    // The same count the CPU test starts its workers with.
    const auto& count = app_.tester->services.logical_processors;
    // An empty callback and a count of 0 both lead to the fallback of 16 below. The tester must
    // already exist when this tab is built, and the number in the button text is not refreshed
    // afterwards.
    unsigned threads = count ? count() : 0u;
    if (threads == 0) threads = 16;
    // One row per button. `button` points at the member that receives the widget and `action` at
    // the window method a click runs, so a single loop can create, store and connect all four.
    struct ButtonLayout {
        QPushButton** button;
        const char* name;
        QString text;
        const char* fill;
        const char* hover;
        void (VelmoraApp::*action)();
    };
    const ButtonLayout buttons[] = {
        {&btn_cpu_test, "btn_cpu_test",
         QStringLiteral("🧠 CPU Stress Test\n(%1 Threads Floating Point)").arg(threads),
         "#1976D2", "#0D47A1", &VelmoraApp::_start_cpu_test},
        {&btn_ram_test, "btn_ram_test", "⚡ RAM Pattern Stability\n(Multi-Pass Bit-Flip Detection)",
         "#E65100", "#BF360C", &VelmoraApp::_start_ram_test},
        {&btn_gpu_test, "btn_gpu_test", "🎮 GPU & VRAM Benchmark\n(Tensor Ops & Compute Bus)",
         "#2E7D32", "#1B5E20", &VelmoraApp::_start_gpu_test},
        {&btn_all_tests, "btn_all_tests",
         "🔥 Full System Stability Run\n(Sequential All-Components)", "#880E4F", "#4A148C",
         &VelmoraApp::_start_all_tests},
    };
    int column = 0;
    for (const ButtonLayout& layout : buttons) {
        auto* button = style::make_button(cells, layout.text, layout.fill, layout.hover, 0, 50, true);
        button->setObjectName(layout.name);
        // Expanding width together with the equal column stretch below shares the row evenly,
        // whatever the length of the texts.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Copied out because the table is local to this method: a lambda holding a reference to
        // `layout` would dangle by the time of a click.
        const auto action = layout.action;
        QObject::connect(button, &QPushButton::clicked, [this, action] { (app_.*action)(); });
        *layout.button = button;
        grid->addWidget(button, 0, column);
        grid->setColumnStretch(column, 1);
        ++column;
    }
    parent->layout()->addWidget(cells);
}

void TesterTab::build_status_card(QWidget* parent) {
    card_test_status = new QFrame(parent);
    // set_card_colours() selects the card by this name; if the two differ, the card loses its
    // background.
    card_test_status->setObjectName("card_test_status");
    auto* column = new QVBoxLayout(card_test_status);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(6);
    lbl_graphical_title = style::make_label(card_test_status, "Diagnostic Status: Ready", 14, true);
    lbl_graphical_title->setObjectName("lbl_graphical_title");
    lbl_graphical_detail = style::make_label(
        card_test_status, "Choose any hardware component to begin diagnostic benchmarking.", 12);
    lbl_graphical_detail->setObjectName("lbl_graphical_detail");
    lbl_graphical_detail->setWordWrap(true);
    lbl_graphical_detail->setStyleSheet("background: transparent;");
    graphical_prog_bar = new QProgressBar(card_test_status);
    graphical_prog_bar->setObjectName("graphical_prog_bar");
    // QProgressBar counts in integers, so a fraction is shown in steps of a thousandth.
    graphical_prog_bar->setRange(0, kProgressScale);
    graphical_prog_bar->setValue(0);
    graphical_prog_bar->setTextVisible(false);
    graphical_prog_bar->setFixedHeight(14);
    graphical_prog_bar->setStyleSheet(
        "QProgressBar { max-height: 14px; border-radius: 7px; }"
        "QProgressBar::chunk { border-radius: 7px; }");
    column->addWidget(lbl_graphical_title, 0, Qt::AlignLeft);
    column->addWidget(lbl_graphical_detail);
    column->addWidget(graphical_prog_bar);
    // Needs the card and the title label, so it comes after both are made.
    set_card_colours("#263238", "#81D4FA");
    parent->layout()->addWidget(card_test_status);
}

void TesterTab::build_gauges(QWidget* parent) {
    auto* cells = new QWidget(parent);
    cells->setAttribute(Qt::WA_TranslucentBackground);
    auto* grid = new QGridLayout(cells);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    struct GaugeLayout {
        const char* title;
        const char* value;
        const char* colour;
    };
    // The position in this table is the gauge number less one. "0 Errors" starts green in line
    // with the leading-zero rule, and the fourth title is the one no metric replaces.
    const GaugeLayout gauges[4] = {
        {"Throughput / Speed", "--", "#4CAF50"},
        {"Active Cores / Pass", "--", "#2196F3"},
        {"Discrepancies / Bit Flips", "0 Errors", kGreen},
        {"Time Remaining", "--", "#FF9800"},
    };
    for (int i = 0; i < 4; ++i) {
        auto* gauge = style::make_frame(cells, style::kInnerFill, 8);
        auto* column = new QVBoxLayout(gauge);
        column->setContentsMargins(12, 10, 12, 12);
        column->setSpacing(4);
        auto* title = style::make_label(gauge, gauges[i].title, 11, true, "gray");
        auto* value = style::make_label(gauge, gauges[i].value, 18, true, gauges[i].colour);
        // Object names count from 1 while the arrays count from 0: lbl_g1_title is
        // gauge_titles[0]. set_gauge() makes the same shift.
        title->setObjectName(QStringLiteral("lbl_g%1_title").arg(i + 1));
        value->setObjectName(QStringLiteral("lbl_g%1_val").arg(i + 1));
        title->setAlignment(Qt::AlignCenter);
        value->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        column->addWidget(value);
        gauge_titles[static_cast<std::size_t>(i)] = title;
        gauge_values[static_cast<std::size_t>(i)] = value;
        grid->addWidget(gauge, 0, i);
        grid->setColumnStretch(i, 1);
    }
    parent->layout()->addWidget(cells);
}

void TesterTab::build_storage(QWidget* parent) {
    auto* header = style::make_frame(parent, style::kInnerFill, 8);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 8, 10, 8);
    row->addWidget(style::make_label(
        header, "💾 Storage Devices: Individual Benchmark & SMART Health Scores", 14, true));
    row->addStretch(1);
    btn_benchmark_all_drives = style::make_button(header, "🚀 Benchmark All Drives Sequentially",
                                                  "#6A1B9A", "#4A148C", 0, 32);
    btn_benchmark_all_drives->setObjectName("btn_benchmark_all_drives");
    QObject::connect(btn_benchmark_all_drives, &QPushButton::clicked,
                     [this] { app_._benchmark_all_drives(); });
    row->addWidget(btn_benchmark_all_drives);
    parent->layout()->addWidget(header);

    drives_container = new QScrollArea(parent);
    drives_container->setObjectName("drives_container");
    // Lets the scroll area resize the list to the viewport, so the list follows the tab's width.
    drives_container->setWidgetResizable(true);
    drives_container->setMinimumHeight(190);
    drives_container->setFrameShape(QFrame::NoFrame);
    // Both selectors go by object name, which keeps this background off other widgets placed in
    // the list.
    drives_container->setStyleSheet(
        QStringLiteral("QScrollArea#drives_container, QWidget#drives_list { background: %1;"
                       " border-radius: 8px; }")
            .arg(style::kInnerFill));
    drives_list = new QWidget(drives_container);
    drives_list->setObjectName("drives_list");
    auto* list = new QVBoxLayout(drives_list);
    list->setContentsMargins(8, 8, 8, 8);
    list->setSpacing(8);
    // Holds the spare height at the end of the list. A drive card has to be inserted before it to
    // sit at the top.
    list->addStretch(1);
    drives_container->setWidget(drives_list);
    // QLayout::addWidget takes no stretch, hence the cast; it holds because the constructor
    // installs a QVBoxLayout on the frame. The other parts have stretch 0, so the drive list gets
    // the extra height.
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(drives_container, 1);
}

// setStyleSheet replaces the card's whole sheet, so the corner radius has to be repeated with
// every colour change.
void TesterTab::set_card_colours(const QString& card, const QString& title) {
    card_test_status->setStyleSheet(
        QStringLiteral("QFrame#card_test_status { background: %1; border-radius: 8px; }")
            .arg(card));
    style::set_label_colour(lbl_graphical_title, title);
}

// Sets the text and colours together and leaves the progress bar and gauges as they are.
void TesterTab::show_step(const std::string& title, const std::string& detail,
                          const StepStatus& status) {
    lbl_graphical_title->setText(qs("Status: " + title));
    lbl_graphical_detail->setText(qs(detail));
    const StatusColours c = colours_for(status);
    set_card_colours(c.card, c.title);
}

// Expects a fraction from 0 to 1: 0.256 becomes step 256 of 1000. QProgressBar ignores a value
// outside its range, so the bar would then keep its last position.
void TesterTab::show_progress(double fraction) {
    graphical_prog_bar->setValue(static_cast<int>(std::lround(fraction * kProgressScale)));
}

// `gauge` runs from 1 to 4 and is not checked; 0 would wrap to a huge index. A null title or
// colour leaves the present one in place.
void TesterTab::set_gauge(int gauge, const QString* title, const std::string& value,
                          const QString* colour) {
    const auto i = static_cast<std::size_t>(gauge - 1);
    if (title) gauge_titles[i]->setText(*title);
    gauge_values[i]->setText(qs(value));
    if (colour) style::set_label_colour(gauge_values[i], *colour);
}

// An update may hold just some of the keys: a gauge without a matching key keeps what it shows.
void TesterTab::show_metrics(const MetricsUpdate& m) {
    struct Rule {
        const char* key;
        int gauge;
        const char* title;  // nullptr keeps the title
        enum { keep, count_rule, always_green } colour;
    };
    // The tests share the first three gauges, so a rule sets the title along with the value to
    // relabel the gauge for the test now reporting. Rows are applied from top to bottom; if one
    // update holds two keys for the same gauge, the later row wins.
    static const Rule rules[] = {
        {"cpu_ops_sec", 1, "Throughput (Compute)", Rule::keep},
        {"cpu_cores_active", 2, "Active Threads", Rule::keep},
        {"cpu_errors", 3, "Bit Discrepancies", Rule::count_rule},
        {"ram_status", 1, "RAM Buffer Action", Rule::keep},
        {"ram_pass", 2, "Pattern Verification", Rule::keep},
        {"ram_flips", 3, "RAM Bit-Flips", Rule::count_rule},
        {"gpu_cycles", 1, "Tensor Cycles", Rule::keep},
        {"gpu_power_live", 2, "Live GPU Power / Temp", Rule::keep},
        {"gpu_errors", 3, "Compute Artifacts", Rule::count_rule},
        {"write_speed_live", 1, "Sequential Write", Rule::keep},
        {"read_speed_live", 2, "Sequential Read", Rule::keep},
        {"health_score", 3, "Calculated Health", Rule::always_green},
        {"test_time_remaining", 4, nullptr, Rule::keep},
    };
    for (const Rule& rule : rules) {
        const auto it = m.find(rule.key);
        if (it == m.end()) continue;
        std::string value = it->second;
        // The string_view compares the characters; comparing the key with the literal directly
        // would compare pointers. The temperature has no row of its own and shows only alongside
        // the power: "120 W" and "65 C" become "120 W | 65 C".
        if (std::string_view(rule.key) == "gpu_power_live") {
            const auto temp = m.find("gpu_temp_live");
            value += " | " + (temp != m.end() ? temp->second : std::string());
        }
        const QString title = rule.title ? QString::fromUtf8(rule.title) : QString();
        QString colour;
        // Judged on the value's leading number: "0" gives green, "3" gives red.
        if (rule.colour == Rule::count_rule) colour = leading_count_is_zero(value) ? kGreen : kRed;
        if (rule.colour == Rule::always_green) colour = kGreen;
        // Null stands for "leave as it is", so a row with Rule::keep never resets a colour.
        set_gauge(rule.gauge, rule.title ? &title : nullptr, value,
                  colour.isEmpty() ? nullptr : &colour);
    }
}

}  // namespace velmora
