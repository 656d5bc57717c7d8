/*
 * Builds the settings page once, in the constructor: a heading, a key box and an export box in one
 * column. The two export buttons call straight into the window, which does the exporting; the tab
 * keeps only pointers to its widgets. The key box is given its layout before it is first rendered,
 * because rendering works on that layout and may be repeated.
 */
#include "tabs/settings_tab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "style.h"
#include "velmora_app.h"

namespace velmora {

SettingsTab::SettingsTab(VelmoraApp& app, QWidget* frame) : app_(app), frame_(frame) {
    auto* outer = new QVBoxLayout(frame_);
    outer->setContentsMargins(20, 20, 20, 20);

    settings_frame = style::make_frame(frame_, style::kFrameFill, 8);
    settings_frame->setObjectName("settings_frame");
    // The selector names this one frame. A bare QFrame rule would also reach the frames and labels
    // inside it, since QLabel is a QFrame.
    settings_frame->setStyleSheet(
        "QFrame#settings_frame { background: #2B2B2B; border-radius: 8px; }");
    outer->addWidget(settings_frame);

    auto* column = new QVBoxLayout(settings_frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->addWidget(
        style::make_label(settings_frame, "Diagnostic Configuration & Export", 16, true),
        0, Qt::AlignLeft);

    settings_key_box = style::make_frame(settings_frame, "#1E293B", 8);
    settings_key_box->setObjectName("settings_key_box");
    settings_key_box->setStyleSheet(
        "QFrame#settings_key_box { background: #1E293B; border-radius: 8px; }");
    // The layout installs itself on the box through its parent argument. It must exist before
    // _render_settings_key_box(), which uses it without a null check.
    new QVBoxLayout(settings_key_box);
    column->addWidget(settings_key_box);
    _render_settings_key_box();

    auto* export_box = style::make_frame(settings_frame, style::kInnerFill, 8);
    auto* export_column = new QVBoxLayout(export_box);
    export_column->setContentsMargins(14, 12, 14, 12);
    export_column->addWidget(
        style::make_label(export_box, "Export Ring Buffer & Full Hardware Profile", 13, true), 0,
        Qt::AlignLeft);
    auto* buttons = new QWidget(export_box);
    buttons->setAttribute(Qt::WA_TranslucentBackground);
    auto* button_row = new QHBoxLayout(buttons);
    button_row->setContentsMargins(0, 4, 0, 0);
    btn_export_csv = style::make_button(buttons, "Export Buffer to CSV", style::kAccentBlue,
                                        style::kAccentBlueHover, 160, 30);
    btn_export_json = style::make_button(buttons, "Export Full Profile to JSON", style::kAccentBlue,
                                         style::kAccentBlueHover, 180, 30);
    btn_export_csv->setObjectName("btn_export_csv");
    btn_export_json->setObjectName("btn_export_json");
    // SettingsTab is no QObject, so the button row serves as the context: the connection ends when
    // that widget is destroyed.
    QObject::connect(btn_export_csv, &QPushButton::clicked, buttons,
                     [this] { app_._export_buffer_csv(); });
    QObject::connect(btn_export_json, &QPushButton::clicked, buttons,
                     [this] { app_._export_buffer_json(); });
    button_row->addWidget(btn_export_csv);
    button_row->addWidget(btn_export_json);
    button_row->addStretch(1);
    export_column->addWidget(buttons);
    column->addWidget(export_box);
    // Takes up the spare height, so the boxes stay at the top.
    column->addStretch(1);
}

void SettingsTab::_render_settings_key_box() {
    // The key box is drawn by the AI tab's key management; until that exists it stays empty.
    QLayout* layout = settings_key_box->layout();
    // Taking index 0 shifts the remaining items down; takeAt returns null once the layout is
    // empty, which ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // The widget goes later, from the event loop, so a widget inside the box can trigger the
        // redraw from its own signal. The layout item belongs to the caller after takeAt and is
        // deleted at once.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
}

}  // namespace velmora
