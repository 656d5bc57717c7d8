#pragma once
// The Settings & Export tab: the key box and the two exports.

#include <QFrame>
#include <QPushButton>
#include <QWidget>

namespace velmora {

class VelmoraApp;

class SettingsTab {
public:
    SettingsTab(VelmoraApp& app, QWidget* frame);

    // Empties the key box and draws it afresh for the key in use and its verified state.
    void _render_settings_key_box();

    QFrame* settings_frame = nullptr;
    QFrame* settings_key_box = nullptr;
    QPushButton* btn_export_csv = nullptr;
    QPushButton* btn_export_json = nullptr;

private:
    VelmoraApp& app_;
    QWidget* frame_;
};

}  // namespace velmora
