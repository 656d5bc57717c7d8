#pragma once
// The crash-log tab: the newest application crashes.

#include <QWidget>

namespace velmora {

class VelmoraApp;

class EventsTab {
public:
    EventsTab(VelmoraApp& app, QWidget* frame);

private:
    VelmoraApp& app_;
    QWidget* frame_;
};

}  // namespace velmora
