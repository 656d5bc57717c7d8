#pragma once
// The stress tab: test buttons, status card, progress, gauges and the drive cards.

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>
#include <array>

#include "stress_engine/diagnostic_tester.h"

namespace velmora {

class VelmoraApp;

class TesterTab {
public:
    // Builds the whole tab inside `frame`; the buttons call the window's starters.
    TesterTab(VelmoraApp& app, QWidget* frame);

    // What the posted tasks of the three test callbacks apply, on the UI thread.
    void show_step(const std::string& title, const std::string& detail, const StepStatus& status);
    void show_progress(double fraction);
    void show_metrics(const MetricsUpdate& m);

    QPushButton* btn_stop_test = nullptr;
    QPushButton* btn_cpu_test = nullptr;
    QPushButton* btn_ram_test = nullptr;
    QPushButton* btn_gpu_test = nullptr;
    QPushButton* btn_all_tests = nullptr;
    QFrame* card_test_status = nullptr;
    QLabel* lbl_graphical_title = nullptr;
    QLabel* lbl_graphical_detail = nullptr;
    QProgressBar* graphical_prog_bar = nullptr;
    std::array<QLabel*, 4> gauge_titles{};  // lbl_g1_title … lbl_g4_title
    std::array<QLabel*, 4> gauge_values{};  // lbl_g1_val … lbl_g4_val
    // "🚀 Benchmark All Drives Sequentially"; the all-drives run connects to it.
    QPushButton* btn_benchmark_all_drives = nullptr;
    // The scrollable frame the drive cards go into, and the column inside it.
    QScrollArea* drives_container = nullptr;
    QWidget* drives_list = nullptr;

    // Steps of the progress bar per whole fraction.
    static constexpr int kProgressScale = 1000;

private:
    void build_top_bar(QWidget* parent);
    void build_buttons(QWidget* parent);
    void build_status_card(QWidget* parent);
    void build_gauges(QWidget* parent);
    void build_storage(QWidget* parent);
    void set_card_colours(const QString& card, const QString& title);
    void set_gauge(int gauge, const QString* title, const std::string& value,
                   const QString* colour);

    VelmoraApp& app_;
    QWidget* frame_;
};

}  // namespace velmora
