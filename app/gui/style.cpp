/*
 * Sets the application's dark look and builds matching frames, labels and buttons.
 * apply_dark_theme sets the style, palette, font and a global style sheet; the helpers then give
 * single widgets a sheet of their own, which takes precedence over the global one. Widgets are
 * created with the given parent, which owns and deletes them.
 */
#include "style.h"

#include <QPalette>
#include <QStyleFactory>

namespace velmora::style {

void apply_dark_theme(QApplication& app) {
    // Fusion draws from the palette on every platform, while native styles may ignore parts of it.
    app.setStyle(QStyleFactory::create("Fusion"));
    QPalette p;
    const QColor window(kWindowFill);
    const QColor base("#1D1E1E");
    const QColor text("#DCE4EE");
    const QColor accent(kAccentBlue);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(kFrameFill));
    p.setColor(QPalette::ToolTipBase, QColor(kFrameFill));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor("#3A3A3A"));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor("#60A5FA"));
    p.setColor(QPalette::PlaceholderText, QColor("#7A7A7A"));
    // setColor without a group writes to all groups, so the Disabled colours have to come after
    // the general ones or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor("#6B6B6B"));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#6B6B6B"));
    app.setPalette(p);

    QFont font = app.font();
    // The default family stays in the list as the fallback where Segoe UI is not installed.
    font.setFamilies({"Segoe UI", font.family()});
    app.setFont(font);

    // The markers are used several times: %1 is the frame fill, %2 the accent and %3 its hover
    // shade.
    app.setStyleSheet(QStringLiteral(
        "QTabWidget::pane { border: none; background: %1; border-radius: 10px; }"
        "QTabBar::tab { background: #3A3A3A; color: #DCE4EE; padding: 6px 12px; margin-right: 2px;"
        "  border-top-left-radius: 6px; border-top-right-radius: 6px; }"
        "QTabBar::tab:selected { background: %2; color: white; }"
        "QTabBar::tab:hover:!selected { background: %3; }"
        "QProgressBar { background: #4A4D50; border: none; border-radius: 4px; max-height: 8px; }"
        "QProgressBar::chunk { background: %2; border-radius: 4px; }"
        "QPlainTextEdit, QTextEdit { background: #1D1E1E; color: #DCE4EE; border: 1px solid #565B5E;"
        "  border-radius: 6px; }"
        "QPushButton { background: %2; color: white; border: none; border-radius: 6px;"
        "  padding: 4px 10px; }"
        "QPushButton:hover { background: %3; }")
                         .arg(kFrameFill, kAccentBlue, kAccentBlueHover));
}

QFrame* make_frame(QWidget* parent, const QString& fill, int radius) {
    auto* frame = new QFrame(parent);
    // The object name scopes the style to this frame, not to every widget inside it.
    static int counter = 0;
    // The counter makes each name unique: "frame1", "frame2" and so on. Renaming a frame later
    // would detach it from its style, since the selector uses the name.
    frame->setObjectName(QStringLiteral("frame%1").arg(++counter));
    const QString background = fill.isEmpty() ? QString(kFrameFill) : fill;
    // The first arg fills %1 and %2 in one pass; the second then fills the lowest marker left, %3.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; }")
                             .arg(frame->objectName(), background)
                             .arg(radius));
    return frame;
}

QLabel* make_label(QWidget* parent, const QString& text, int point_size, bool bold,
                   const QString& colour) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSize(point_size);
    f.setBold(bold);
    label->setFont(f);
    // Without a colour the label gets no sheet of its own and follows the application's text
    // colour.
    if (!colour.isEmpty()) set_label_colour(label, colour);
    return label;
}

void set_label_colour(QLabel* label, const QString& colour) {
    // Replaces any sheet the label had. The transparent background lets the fill of the frame
    // behind it show through.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
}

void set_button_colours(QPushButton* button, const QString& fill, const QString& hover,
                        bool bold) {
    // Can be called again to recolour a button, since the new sheet replaces the old one. It also
    // repeats radius and padding, so changing those in the global sheet does not affect these
    // buttons. The arguments go by marker number, not by position in the text.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 6px; padding: 4px 10px; font-weight: %3; }"
                       "QPushButton:hover { background: %2; }")
            .arg(fill, hover, bold ? "bold" : "normal"));
}

// Pass plain text, as the escaping happens here. A width or height of 0 or less leaves that
// dimension to the layout.
QPushButton* make_button(QWidget* parent, const QString& text, const QString& fill,
                         const QString& hover, int width, int height, bool bold) {
    auto* button = new QPushButton(literal_text(text), parent);
    set_button_colours(button, fill, hover, bold);
    if (width > 0) button->setFixedWidth(width);
    if (height > 0) button->setFixedHeight(height);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QFont monospace_font(int point_size) {
    QFont f;
    f.setFamilies({"Consolas", "DejaVu Sans Mono", "monospace"});
    // The hint makes Qt look for a fixed-width font if none of the named families is installed,
    // which keeps text columns aligned.
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(point_size);
    return f;
}

// Qt takes a single "&" in a button text as the mark of a shortcut key and hides it; "R&D" becomes
// "R&&D" and is shown as "R&D". Apply it once only, as a second pass would double the signs again.
QString literal_text(const QString& text) {
    QString escaped = text;
    escaped.replace("&", "&&");
    return escaped;
}

}  // namespace velmora::style
