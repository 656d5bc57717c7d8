#pragma once
// Splits [0, count) into one contiguous chunk per thread and runs them at once; the caller's
// thread takes the first chunk. Every started thread is joined before this returns, and the first
// failure of any chunk is rethrown on the caller's thread.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

inline void parallel_chunks(std::size_t count, unsigned threads,
                            const std::function<void(std::size_t begin, std::size_t end)>& work) {
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(threads, count));
    const std::size_t base = count / parts;
    const std::size_t extra = count % parts;
    auto begin_of = [&](std::size_t part) { return part * base + std::min(part, extra); };

    std::exception_ptr failure;
    std::mutex failure_lock;
    auto run = [&](std::size_t part) {
        try {
            work(begin_of(part), begin_of(part + 1));
        } catch (...) {
            std::lock_guard guard(failure_lock);
            if (!failure) failure = std::current_exception();
        }
    };

    std::vector<std::thread> helpers;
    try {
        helpers.reserve(parts - 1);
        for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(run, part);
    } catch (...) {
        // Fewer threads than asked: the chunks without one run here.
        for (std::size_t part = helpers.size() + 1; part < parts; ++part) run(part);
    }
    run(0);
    for (auto& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace velmora
