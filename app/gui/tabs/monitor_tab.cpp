#include "tabs/monitor_tab.h"

#include "velmora_app.h"

namespace velmora {

MonitorTab::MonitorTab(VelmoraApp& app, QWidget* frame) : app_(app), frame_(frame) {}

}  // namespace velmora

namespace velmora {

void MonitorTab::update_from(const ActivitySnapshot&) {}

}  // namespace velmora
