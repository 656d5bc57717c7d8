/*
 * Holds delayed tasks ordered by due time until a caller collects them; nothing here runs a task
 * or waits for one. One lock guards the map and the sequence counter.
 */
#include "app_core/task_schedule.h"

namespace velmora {

void TaskSchedule::add(int delay_ms, Task task) {
    const auto due = Clock::now() + std::chrono::milliseconds(delay_ms > 0 ? delay_ms : 0);
    std::lock_guard<std::mutex> guard(lock_);
    // The sequence number separates tasks due at the same instant and returns them in the order
    // added.
    tasks_.emplace(std::make_pair(due, next_sequence_++), std::move(task));
}

std::vector<TaskSchedule::Task> TaskSchedule::take_due(Clock::time_point now) {
    std::vector<Task> due;
    std::lock_guard<std::mutex> guard(lock_);
    auto it = tasks_.begin();
    while (it != tasks_.end() && it->first.first <= now) {
        due.push_back(std::move(it->second));
        it = tasks_.erase(it);
    }
    return due;
}

std::optional<TaskSchedule::Clock::time_point> TaskSchedule::next_due() const {
    std::lock_guard<std::mutex> guard(lock_);
    if (tasks_.empty()) return std::nullopt;
    return tasks_.begin()->first.first;
}

std::size_t TaskSchedule::size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return tasks_.size();
}

}  // namespace velmora
