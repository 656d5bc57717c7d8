#pragma once
// The Live Monitor tab: control bar, five cards, process table and telemetry stream.

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "app_core/monitor_texts.h"
#include "common/records.h"

namespace velmora {

class VelmoraApp;
class Sparkline;

class MonitorTab {
  public:
    // Lines the telemetry stream keeps: one hour at one line a second.
    static constexpr int kStreamLines = 3600;

    MonitorTab(VelmoraApp& app, QWidget* frame);

    // Shows the texts of the snapshot the sampler just took, and the ring's graphs.
    void update_from(const MonitorTexts& texts);

    // The control bar while logging runs, and after it stopped.
    void show_logging_started(const QString& file_name);
    void show_logging_stopped(const QString& file_name);

    // Opens the logs folder in the system's file manager; does nothing when that fails.
    void open_logs_folder();

    QPushButton* btn_toggle_logging = nullptr;
    QLabel* lbl_logging_status = nullptr;
    QPushButton* btn_open_logs = nullptr;

    QLabel* lbl_cpu_val = nullptr;
    QProgressBar* prog_cpu = nullptr;
    QLabel* lbl_cpu_sub = nullptr;
    QLabel* lbl_ram_val = nullptr;
    QProgressBar* prog_ram = nullptr;
    QLabel* lbl_ram_sub = nullptr;
    QLabel* lbl_gpu_val = nullptr;
    QProgressBar* prog_gpu = nullptr;
    QLabel* lbl_gpu_sub = nullptr;
    QLabel* lbl_page_val = nullptr;
    QProgressBar* prog_page = nullptr;
    QLabel* lbl_page_sub = nullptr;
    QLabel* lbl_pcie_val = nullptr;
    QLabel* lbl_power_val = nullptr;
    QLabel* lbl_pcie_sub = nullptr;

    Sparkline* graph_cpu = nullptr;
    Sparkline* graph_ram = nullptr;
    Sparkline* graph_gpu = nullptr;
    Sparkline* graph_page = nullptr;

    QPlainTextEdit* txt_top_procs = nullptr;
    QPlainTextEdit* txt_live_activity = nullptr;

  private:
    void build_control_bar(QWidget* parent);
    void build_cards(QWidget* parent);
    void build_panes(QWidget* parent);
    void refresh_graphs(bool include_gpu);

    VelmoraApp& app_;
    QWidget* frame_;
};

// A progress bar's fraction from 0 to 1, as the bar holds it.
double bar_fraction(const QProgressBar* bar);

}  // namespace velmora
