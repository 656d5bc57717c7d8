/*
 * Runs a function on a detached thread and tracks its end through a state block that the handle
 * and the thread both own. Either may therefore go first: the handle can be dropped while the body
 * still runs.
 */
#include "app_core/background_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora {

struct BackgroundThread::State {
    mutable std::mutex lock;
    mutable std::condition_variable ended;
    bool running = true;

    void finish() {
        std::lock_guard guard(lock);
        running = false;
        ended.notify_all();
    }
};

std::shared_ptr<BackgroundThread> BackgroundThread::start(std::function<void()> body) {
    auto state = std::make_shared<State>();
    try {
        std::thread([state, body = std::move(body)] {
            try {
                body();
            } catch (...) {
                // A failure nothing else caught ends this thread quietly; the program runs on.
            }
            // Reached after a normal return and after an exception alike, so waiters are released
            // either way.
            state->finish();
        }).detach();
    } catch (...) {
        // Without this, wait_for would sit out its full time for a body that never started.
        state->finish();
    }
    return std::shared_ptr<BackgroundThread>(new BackgroundThread(state));
}

bool BackgroundThread::running() const {
    std::lock_guard guard(state_->lock);
    return state_->running;
}

bool BackgroundThread::wait_for(double seconds) const {
    std::unique_lock guard(state_->lock);
    return state_->ended.wait_for(guard, std::chrono::duration<double>(seconds),
                                  [this] { return !state_->running; });
}

}  // namespace velmora
