#pragma once
// Message boxes and the save-file dialog behind one seam, so tests can answer them in advance
// and read what would have been shown.

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace velmora::dialogs {

enum class Kind { information, warning, error };

void information(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
void error(QWidget* parent, const QString& title, const QString& text);

// The chosen path, or an empty text when the user cancelled. `default_suffix` without the dot.
QString save_file_name(QWidget* parent, const QString& default_suffix, const QString& type_name,
                       const QString& pattern);

// Test seam: while recording, boxes are stored instead of shown and the save dialog answers
// with the queued names (an empty name is a cancel).
struct ShownBox {
    Kind kind;
    QString title;
    QString text;
};
void start_recording();
void stop_recording();
const std::vector<ShownBox>& shown_boxes();
void clear_shown_boxes();
void queue_save_file_name(const QString& path);

}  // namespace velmora::dialogs
