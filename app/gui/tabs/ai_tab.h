#pragma once
// The AI troubleshooter tab: key state, diagnosis and chat.

#include <QWidget>

namespace velmora {

class VelmoraApp;

class AiTab {
public:
    AiTab(VelmoraApp& app, QWidget* frame);

private:
    VelmoraApp& app_;
    QWidget* frame_;
};

}  // namespace velmora
