#pragma once
// A detached worker thread that can be asked whether it is still running.

#include <functional>
#include <memory>

namespace velmora {

// The body runs on its own detached thread, so it never keeps the process alive, and every
// failure inside it ends the thread quietly. A std::thread cannot tell whether it has finished,
// and one left joinable ends the program when destroyed; this handle answers the first and
// avoids the second.
class BackgroundThread {
public:
    // Starts `body` at once. When no thread can be created the body does not run and the handle
    // reports that it is not running.
    static std::shared_ptr<BackgroundThread> start(std::function<void()> body);

    bool running() const;
    // Waits until the body has ended, at most `seconds` (s); true when it has ended.
    bool wait_for(double seconds) const;

    struct State;

private:
    explicit BackgroundThread(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace velmora
