/*
 * Sends message boxes and save dialogs either to Qt or, while recording, to lists in memory. The
 * flag, the stored boxes and the queued answers are shared by the whole program and have no lock,
 * so calls belong on the GUI thread.
 */
#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <deque>

namespace velmora::dialogs {
namespace {

bool recording = false;
std::vector<ShownBox> boxes;
std::deque<QString> save_answers;

void show(Kind kind, QWidget* parent, const QString& title, const QString& text) {
    if (recording) {
        boxes.push_back({kind, title, text});
        return;
    }
    switch (kind) {
        case Kind::information: QMessageBox::information(parent, title, text); break;
        case Kind::warning: QMessageBox::warning(parent, title, text); break;
        case Kind::error: QMessageBox::critical(parent, title, text); break;
    }
}

}  // namespace

void information(QWidget* parent, const QString& title, const QString& text) {
    show(Kind::information, parent, title, text);
}
void warning(QWidget* parent, const QString& title, const QString& text) {
    show(Kind::warning, parent, title, text);
}
void error(QWidget* parent, const QString& title, const QString& text) {
    show(Kind::error, parent, title, text);
}

QString save_file_name(QWidget* parent, const QString& default_suffix, const QString& type_name,
                       const QString& pattern) {
    if (recording) {
        // Answers are used up oldest first; an exhausted queue counts as a cancel, so no real
        // dialog opens.
        if (save_answers.empty()) return {};
        QString answer = save_answers.front();
        save_answers.pop_front();
        return answer;
    }
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(default_suffix);
    // "Log" and "*.csv" become "Log (*.csv)", the form Qt reads its patterns from.
    dialog.setNameFilter(QStringLiteral("%1 (%2)").arg(type_name, pattern));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void start_recording() { recording = true; }
// Unused answers are dropped so they cannot leak into the next recording, but the stored boxes
// stay until clear_shown_boxes.
void stop_recording() {
    recording = false;
    save_answers.clear();
}
// Refers to the live list: later boxes and a clear show through it.
const std::vector<ShownBox>& shown_boxes() { return boxes; }
void clear_shown_boxes() { boxes.clear(); }
void queue_save_file_name(const QString& path) { save_answers.push_back(path); }

}  // namespace velmora::dialogs
