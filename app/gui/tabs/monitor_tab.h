#pragma once
// The Live Monitor tab: control bar, five cards, process table and telemetry stream.

#include <QWidget>

#include "common/records.h"

namespace velmora {

class VelmoraApp;

class MonitorTab {
public:
    MonitorTab(VelmoraApp& app, QWidget* frame);
    // Shows the snapshot the sampler just took.
    void update_from(const ActivitySnapshot& snapshot);

private:
    VelmoraApp& app_;
    QWidget* frame_;
};

}  // namespace velmora
