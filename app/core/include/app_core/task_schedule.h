#pragma once
// Tasks waiting to run on the UI thread, ordered by due time and then by posting order.
// Any thread may add; the UI thread takes what is due.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

class TaskSchedule {
public:
    using Clock = std::chrono::steady_clock;
    using Task = std::function<void()>;

    // Queues a task due `delay_ms` from now (negative delays count as 0).
    void add(int delay_ms, Task task);
    // Removes and returns every task due at `now`, in running order.
    std::vector<Task> take_due(Clock::time_point now);
    // When the earliest task falls due; nullopt when none is waiting.
    std::optional<Clock::time_point> next_due() const;
    std::size_t size() const;

private:
    mutable std::mutex lock_;
    std::uint64_t next_sequence_ = 0;
    std::map<std::pair<Clock::time_point, std::uint64_t>, Task> tasks_;
};

}  // namespace velmora
