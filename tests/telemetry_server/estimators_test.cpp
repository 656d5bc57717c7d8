// The frame-rate and input-latency estimators, fed with desktop readings set by the test.

#include <gtest/gtest.h>

#include "fake_desktop_probe.h"
#include "telemetry_server/estimators.h"

namespace velmora {
namespace {

using testing::FakeDesktopProbe;
using testing::RtssMemory;

TEST(InputLatencyTracker, FollowsTheTimeSinceTheLastInput) {
    struct Case {
        std::uint32_t now;
        std::uint32_t last_input;
        double expected;
    };
    const Case cases[] = {
        {1000, 1000, 1.2},
        {1010, 1000, 10.0},
        {1016, 1000, 16.0},
        {1017, 1000, 1.2},
        {1033, 1000, 16.4},
        {1500, 1000, 1.9999999999999574},
        {1501, 1000, 3.8},
        {3000, 1000, 3.8},
        // The tick count wrapped between the input and now: 10 ms, not 49.7 days.
        {5, 0xFFFFFFFBu, 10.0},
    };
    for (const auto& c : cases) {
        FakeDesktopProbe probe;
        probe.tick = c.now;
        probe.last_input = c.last_input;
        InputLatencyTracker tracker(probe);
        EXPECT_NEAR(tracker.get_input_latency_ms(), c.expected, 1e-9)
            << "now " << c.now << ", last input " << c.last_input;
    }
}

TEST(InputLatencyTracker, FixedFiguresWhenThePlatformCannotAnswer) {
    FakeDesktopProbe failing;  // GetLastInputInfo fails
    EXPECT_EQ(InputLatencyTracker(failing).get_input_latency_ms(), 4.2);

    FakeDesktopProbe absent;
    absent.is_available = false;
    absent.last_input = 0;
    EXPECT_EQ(InputLatencyTracker(absent).get_input_latency_ms(), 5.0);

    // The real probe of this platform: no such calls on Linux.
    auto real = platform::make_desktop_probe();
    if (!real->available()) {
        EXPECT_EQ(InputLatencyTracker(*real).get_input_latency_ms(), 5.0);
    }
}

struct FakeClock {
    double now = 100.0;
    MonotonicClock function() {
        return [this] { return now; };
    }
};

TEST(FPSTracker, FormulaOnGpuUtilisationWhenNothingElseAnswers) {
    const std::pair<double, double> cases[] = {
        {0.0, 0.0},   {4.9, 0.0},   {5.0, 68.0},  {20.0, 90.0},
        {25.3, 98.0}, {56.0, 144.0}, {100.0, 144.0},
    };
    for (const auto& [gpu, expected] : cases) {
        FakeDesktopProbe probe;
        FPSTracker tracker(probe);
        EXPECT_EQ(tracker.get_fps(gpu), expected) << "gpu " << gpu;
    }
    auto real = platform::make_desktop_probe();
    EXPECT_EQ(FPSTracker(*real).get_fps(20.0), 90.0);
}

TEST(FPSTracker, CompositorFrameCountMeasuresBetweenReadings) {
    FakeDesktopProbe probe;
    probe.foreground = true;
    FakeClock clock;
    FPSTracker tracker(probe, clock.function());

    // The first reading only records the count; the formula answers.
    clock.now += 1.0;
    probe.timing = platform::CompositionTiming{1000, 7};
    EXPECT_EQ(tracker.get_fps(50.0), 135.0);

    clock.now += 1.0;
    probe.timing = platform::CompositionTiming{1144, 7};
    EXPECT_EQ(tracker.get_fps(50.0), 144.0);

    // Measured, but the GPU is idle: the zero figure.
    clock.now += 1.0;
    probe.timing = platform::CompositionTiming{1288, 7};
    EXPECT_EQ(tracker.get_fps(3.0), 0.0);

    // A fractional rate is rounded to one decimal: 100 frames in 1.5 s.
    clock.now += 1.5;
    probe.timing = platform::CompositionTiming{1388, 7};
    EXPECT_EQ(tracker.get_fps(50.0), 66.7);

    // Exactly 5 %: the compositor needs more, the zero figure less; the formula's 67.5 -> 68.
    clock.now += 1.0;
    probe.timing = platform::CompositionTiming{1448, 7};
    EXPECT_EQ(tracker.get_fps(5.0), 68.0);
}

TEST(FPSTracker, CompositorCountThatJumpsStartsAfresh) {
    struct Case {
        const char* what;
        std::uint64_t second_count;
    };
    const Case cases[] = {{"backwards", 900}, {"by 500", 1500}, {"by more", 90000}};
    for (const auto& c : cases) {
        FakeDesktopProbe probe;
        probe.foreground = true;
        FakeClock clock;
        FPSTracker tracker(probe, clock.function());
        clock.now += 1.0;
        probe.timing = platform::CompositionTiming{1000, 0};
        tracker.get_fps(50.0);
        clock.now += 1.0;
        probe.timing = platform::CompositionTiming{c.second_count, 0};
        EXPECT_EQ(tracker.get_fps(50.0), 135.0) << c.what;
        // The jumped count became the new base: 60 frames later in 1 s measure 60.
        clock.now += 1.0;
        probe.timing = platform::CompositionTiming{c.second_count + 60, 0};
        EXPECT_EQ(tracker.get_fps(50.0), 60.0) << c.what;
    }
}

TEST(FPSTracker, CompositorReadingRules) {
    FakeDesktopProbe probe;
    probe.foreground = true;
    FakeClock clock;
    FPSTracker tracker(probe, clock.function());

    // cFrame counts when cFrameComplete is zero.
    clock.now += 1.0;
    probe.timing = platform::CompositionTiming{0, 500};
    tracker.get_fps(50.0);
    // Readings closer than 0.3 s are not taken at all.
    clock.now += 0.2;
    probe.timing = platform::CompositionTiming{0, 510};
    EXPECT_EQ(tracker.get_fps(50.0), 135.0);
    // 0.8 s after the accepted reading, 40 frames: 50 fps.
    clock.now += 0.6;
    probe.timing = platform::CompositionTiming{0, 540};
    EXPECT_EQ(tracker.get_fps(50.0), 50.0);

    // A failing call changes nothing; without a foreground window the compositor is not asked.
    clock.now += 1.0;
    probe.timing.reset();
    EXPECT_EQ(tracker.get_fps(50.0), 135.0);
    probe.foreground = false;
    probe.timing = platform::CompositionTiming{0, 600};
    EXPECT_EQ(tracker.get_fps(50.0), 135.0);
    // Back with a window: 60 frames since the accepted reading 1 s ago.
    probe.foreground = true;
    EXPECT_EQ(tracker.get_fps(50.0), 60.0);
}

TEST(FPSTracker, RtssRateWinsAtAnyGpuUtilisation) {
    FakeDesktopProbe probe;
    // First entry empty, second one 165 frames per second (330 frames in 2000 ms).
    RtssMemory memory(1024, 2);
    memory.entry(1, 4242, 10000, 12000, 330);
    probe.rtss = memory.bytes();
    probe.foreground = true;
    FakeClock clock;
    FPSTracker tracker(probe, clock.function());
    clock.now += 1.0;
    probe.timing = platform::CompositionTiming{1000, 0};
    EXPECT_EQ(tracker.get_fps(0.0), 165.0);
    EXPECT_EQ(tracker.get_fps(100.0), 165.0);

    // RTSS went quiet: the compositor reading is the first, since RTSS never touched it.
    probe.rtss.reset();
    clock.now += 1.0;
    EXPECT_EQ(tracker.get_fps(50.0), 135.0);
}

TEST(FPSTracker, RtssWithoutARateLeavesTheDecisionToTheNextSource) {
    FakeDesktopProbe probe;
    RtssMemory memory(1024, 3);
    memory.entry(0, 10, 1000, 2000, 0).entry(1, 11, 1000, 2000, 0).entry(2, 12, 1000, 2000, 0);
    probe.rtss = memory.bytes();
    FPSTracker tracker(probe);
    EXPECT_EQ(tracker._check_rtss_fps(), std::nullopt);
    EXPECT_EQ(tracker.get_fps(20.0), 90.0);
    // The mapping is opened afresh on every call.
    EXPECT_EQ(probe.rtss_opens, 2);
}

}  // namespace
}  // namespace velmora
