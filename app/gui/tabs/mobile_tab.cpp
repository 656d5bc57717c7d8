#include "tabs/mobile_tab.h"

#include "velmora_app.h"

namespace velmora {

MobileTab::MobileTab(VelmoraApp& app, QWidget* frame) : app_(app), frame_(frame) {}

}  // namespace velmora
