#pragma once
// The dark look: palette, framed cards, labels and coloured buttons.

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace velmora::style {

inline constexpr const char* kAccentBlue = "#1F6AA5";
inline constexpr const char* kAccentBlueHover = "#144870";
inline constexpr const char* kFrameFill = "#2B2B2B";
inline constexpr const char* kInnerFill = "#333333";
inline constexpr const char* kWindowFill = "#242424";

// Dark appearance with the blue accent; set before any window exists.
void apply_dark_theme(QApplication& app);

// A frame with rounded corners; an empty fill leaves the default frame colour, "transparent"
// shows the parent through it.
QFrame* make_frame(QWidget* parent, const QString& fill = kFrameFill, int radius = 8);

QLabel* make_label(QWidget* parent, const QString& text, int point_size, bool bold = false,
                   const QString& colour = {});

// A push button with its fill and hover colours; width or height 0 leaves that size free.
QPushButton* make_button(QWidget* parent, const QString& text, const QString& fill,
                         const QString& hover, int width = 0, int height = 0, bool bold = false);
void set_button_colours(QPushButton* button, const QString& fill, const QString& hover,
                        bool bold = false);

void set_label_colour(QLabel* label, const QString& colour);

// "Consolas", else "DejaVu Sans Mono", else any monospace face.
QFont monospace_font(int point_size);

// Text for a Qt tab title or button: a single "&" would be a keyboard mnemonic.
QString literal_text(const QString& text);

}  // namespace velmora::style
