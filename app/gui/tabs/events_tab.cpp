/*
 * Holds the app reference and the frame pointer it is given.
 */
#include "tabs/events_tab.h"

#include "velmora_app.h"

namespace velmora {

EventsTab::EventsTab(VelmoraApp& app, QWidget* frame) : app_(app), frame_(frame) {}

}  // namespace velmora
