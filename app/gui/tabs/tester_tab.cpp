#include "tabs/tester_tab.h"

#include "velmora_app.h"

namespace velmora {

TesterTab::TesterTab(VelmoraApp& app, QWidget* frame) : app_(app), frame_(frame) {}

}  // namespace velmora

namespace velmora {

void TesterTab::show_step(const std::string&, const std::string&, const StepStatus&) {}
void TesterTab::show_progress(double) {}
void TesterTab::show_metrics(const MetricsUpdate&) {}

}  // namespace velmora
