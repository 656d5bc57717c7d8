#pragma once
// after(delay_ms, task): the one way to run code on the UI thread, callable from any thread.

#include <QObject>
#include <QTimer>

#include "app_core/task_schedule.h"

namespace velmora {

class UiTaskQueue : public QObject {
    Q_OBJECT
public:
    explicit UiTaskQueue(QObject* parent = nullptr);

    // Queues `task` to run once on the UI thread no sooner than `delay_ms`; tasks run in order of
    // due time and, when due together, in order of posting.
    void post(int delay_ms, TaskSchedule::Task task);

    std::size_t pending() const { return schedule_.size(); }

private slots:
    void drain();
    void reschedule();

private:
    TaskSchedule schedule_;
    QTimer timer_;
};

}  // namespace velmora
