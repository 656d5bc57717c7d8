#pragma once
// The Phone Live Monitor tab: the QR code and the address of the phone page.

#include <QWidget>

namespace velmora {

class VelmoraApp;

class MobileTab {
public:
    MobileTab(VelmoraApp& app, QWidget* frame);

private:
    VelmoraApp& app_;
    QWidget* frame_;
};

}  // namespace velmora
