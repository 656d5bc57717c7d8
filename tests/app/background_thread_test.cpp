/*
 * Checks that a BackgroundThread counts as running until its body has ended, and that an exception
 * leaving the body ends it normally instead of bringing down the program.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "app_core/background_thread.h"

namespace velmora {
namespace {

TEST(BackgroundThread, ReportsRunningUntilTheBodyEndsEvenWhenItThrows) {
    std::atomic<bool> release{false};
    auto worker = BackgroundThread::start([&] {
        while (!release.load()) std::this_thread::yield();
        throw std::runtime_error("a failure no test caught");
    });
    EXPECT_TRUE(worker->running());
    // The body spins until release is set, so this short wait must time out.
    EXPECT_FALSE(worker->wait_for(0.05));
    release = true;
    EXPECT_TRUE(worker->wait_for(10.0));
    EXPECT_FALSE(worker->running());
}

}  // namespace
}  // namespace velmora
