#include "ui_task_queue.h"

#include <QMetaObject>
#include <algorithm>

namespace velmora {

UiTaskQueue::UiTaskQueue(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &UiTaskQueue::drain);
}

void UiTaskQueue::post(int delay_ms, TaskSchedule::Task task) {
    schedule_.add(delay_ms, std::move(task));
    // The timer belongs to the UI thread: ask that thread to re-arm it.
    QMetaObject::invokeMethod(this, "reschedule", Qt::QueuedConnection);
}

void UiTaskQueue::drain() {
    for (auto& task : schedule_.take_due(TaskSchedule::Clock::now())) {
        try {
            task();
        } catch (...) {
            // A failing task ends where it failed; the queue goes on.
        }
    }
    reschedule();
}

void UiTaskQueue::reschedule() {
    const auto next = schedule_.next_due();
    if (!next) {
        timer_.stop();
        return;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        *next - TaskSchedule::Clock::now());
    const int ms = static_cast<int>(std::clamp<long long>(wait.count() + 1, 0, 24LL * 3600 * 1000));
    if (!timer_.isActive() || timer_.remainingTime() > ms) timer_.start(ms);
}

}  // namespace velmora
