#pragma once
// The Detailed PC Specs tab: the hardware profile as cards.

#include <QWidget>

namespace velmora {

class VelmoraApp;

class SpecsTab {
public:
    SpecsTab(VelmoraApp& app, QWidget* frame);

private:
    VelmoraApp& app_;
    QWidget* frame_;
};

}  // namespace velmora
