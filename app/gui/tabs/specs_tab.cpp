/*
 * Stores the window reference and the page's frame for the tab.
 */
#include "tabs/specs_tab.h"

#include "velmora_app.h"

namespace velmora {

SpecsTab::SpecsTab(VelmoraApp& app, QWidget* frame) : app_(app), frame_(frame) {}

}  // namespace velmora
