/*
 * Checks a schedule that hands out tasks by due time, and the queue that runs posted tasks on the
 * Qt thread. The schedule is tested by passing it points in time, so nothing sleeps. The queue
 * needs a QCoreApplication and a running event loop, so its tests post first and then pump events
 * until the expected work is done or a time limit passes.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "app_core/task_schedule.h"
#include "ui_task_queue.h"

namespace velmora {
namespace {

TEST(TaskSchedule, DueTimeFirstThenPostingOrder) {
    TaskSchedule schedule;
    std::vector<int> ran;
    schedule.add(50, [&] { ran.push_back(3); });
    schedule.add(0, [&] { ran.push_back(1); });
    schedule.add(-5, [&] { ran.push_back(2); });  // counts as 0, after the first 0
    // Taken after the adds, so both zero-delay tasks are already due, while the third is due at
    // most 50 ms from here. Asking for 60 ms later therefore covers it without waiting.
    const auto now = TaskSchedule::Clock::now();
    for (auto& t : schedule.take_due(now)) t();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(schedule.size(), 1u);
    for (auto& t : schedule.take_due(now + std::chrono::milliseconds(60))) t();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(schedule.next_due());
}

// Posted from many threads, run on the one thread that drains, each exactly once and, per
// posting thread, in posting order.
TEST(UiTaskQueue, TasksFromOtherThreadsRunOnceOnTheUiThreadInOrder) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    UiTaskQueue queue;
    const auto ui_thread = std::this_thread::get_id();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    // One list per posting thread. The tasks append without a lock, which holds only while they
    // all run on the one draining thread.
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> ran{0};
    std::atomic<bool> wrong_thread{false};

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                queue.post(0, [&, t, i] {
                    if (std::this_thread::get_id() != ui_thread) wrong_thread = true;
                    seen[static_cast<std::size_t>(t)].push_back(i);
                    ++ran;
                });
            }
        });
    }
    // All 8 × 200 = 1600 posts are made before any event is pumped.
    for (auto& p : posters) p.join();

    QElapsedTimer timer;
    timer.start();
    while (ran < kThreads * kPerThread && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(ran.load(), kThreads * kPerThread);
    EXPECT_FALSE(wrong_thread);
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), static_cast<std::size_t>(kPerThread));
        EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    }
}

TEST(UiTaskQueue, DelaysAreHonouredAndAFailingTaskDoesNotStopTheQueue) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    UiTaskQueue queue;
    std::vector<int> order;
    QElapsedTimer clock;
    clock.start();
    // Stays at -1 if the delayed task never runs, which fails the last check.
    qint64 delayed_at = -1;
    queue.post(120, [&] {
        delayed_at = clock.elapsed();
        order.push_back(3);
    });
    queue.post(0, [&] { order.push_back(1); });
    // Sits between two good tasks, so reaching three entries shows the queue carried on after the
    // exception.
    queue.post(0, [] { throw std::runtime_error("broken task"); });
    queue.post(10, [&] { order.push_back(2); });
    while (order.size() < 3 && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_GE(delayed_at, 120);
}

}  // namespace
}  // namespace velmora
