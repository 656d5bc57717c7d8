#pragma once
// The stress tab: test buttons, status card, progress, gauges and the drive cards.

#include <QWidget>

#include "stress_engine/diagnostic_tester.h"

namespace velmora {

class VelmoraApp;

class TesterTab {
public:
    TesterTab(VelmoraApp& app, QWidget* frame);
    void show_step(const std::string& title, const std::string& detail, const StepStatus& status);
    void show_progress(double fraction);
    void show_metrics(const MetricsUpdate& m);

private:
    VelmoraApp& app_;
    QWidget* frame_;
};

}  // namespace velmora
