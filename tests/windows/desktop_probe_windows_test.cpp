// The tick-count arithmetic of the idle time and the desktop calls themselves.

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/desktop_probe.h"

namespace {

using platform::ticks_between;

TEST(DesktopProbeWindows, IdleTimeIsRightAcrossTheTickCountWrap) {
    struct Case {
        std::uint32_t last_input;
        std::uint32_t now;
        std::uint32_t idle;
    };
    for (const Case& c : {Case{1000, 1010, 10}, Case{1000, 1000, 0}, Case{0xFFFFFFF0u, 5, 21},
                          Case{0xFFFFFFFFu, 0, 1}, Case{0xFFFFFF00u, 0x000001F4u, 756},
                          Case{0, 0xFFFFFFFFu, 0xFFFFFFFFu}}) {
        EXPECT_EQ(ticks_between(c.last_input, c.now), c.idle) << c.last_input << " -> " << c.now;
    }
}

TEST(DesktopProbeWindows, CallsAnswerWithoutADesktopUser) {
    auto probe = platform::make_desktop_probe();
    EXPECT_TRUE(probe->available());
    const std::uint32_t before = ::GetTickCount();
    const std::uint32_t now = probe->tick_count_ms();
    EXPECT_LT(ticks_between(before, now), 10000u);
    // There need not be any input, foreground window or compositor here; the calls must still
    // answer, and a last input can never lie in the future.
    if (const auto last = probe->last_input_tick_ms()) {
        EXPECT_LE(ticks_between(*last, probe->tick_count_ms()), ticks_between(0, now) + 10000u);
    }
    if (!probe->has_foreground_window()) {
        EXPECT_EQ(probe->composition_timing(), std::nullopt);
    }
}

}  // namespace
