/*
 * Stores the app reference and the frame pointer; the constructor builds no widgets.
 */
#include "tabs/ai_tab.h"

#include "velmora_app.h"

namespace velmora {

AiTab::AiTab(VelmoraApp& app, QWidget* frame) : app_(app), frame_(frame) {}

}  // namespace velmora
