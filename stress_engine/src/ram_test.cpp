// The RAM test: three fixed bit patterns written into one large buffer and read back, per pass.
#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cmath>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>

#include "platform/large_buffer.h"
#include "stress_engine/diagnostic_tester.h"
#include "stress_engine/ram_sweeps.h"

namespace velmora {
namespace {

// One word value, repeated over the whole buffer, and the name shown in the steps while it is
// written and checked.
struct Pattern {
    std::uint64_t value;
    const char* name;
};

// The first two values are complements (0x5 is 0101, 0xA is 1010), so between them every bit of
// the buffer has to hold both a 0 and a 1.
constexpr std::array<Pattern, 3> kPatterns = {{
    {0x5555555555555555ULL, "Alternating 0101"},
    {0xAAAAAAAAAAAAAAAAULL, "Alternating 1010"},
    {0x0123456789ABCDEFULL, "Address Walking"},
}};

// Memory left to the rest of the system when the buffer is sized against what is available.
// On Linux an allocation beyond the physical memory succeeds and the kernel kills the process
// later, when the fill touches the pages; the test must never be the reason. // bytes
constexpr std::uint64_t kMemorySafetyMargin = 512ULL * 1024 * 1024;

}  // namespace

// Turns every exception of the run into a step and a false result. bad_alloc has its own handler
// ahead of std::exception, its base class, so a lack of memory shows as a warning rather than an
// error.
bool DiagnosticTester::run_ram_test(double size_gb, int passes) {
    try {
        return run_ram_test_unguarded(size_gb, passes);
    } catch (const std::bad_alloc&) {
        set_step("RAM Allocation Warning",
                 "Windows Commit / Virtual memory limit reached before buffer could allocate.",
                 "WARNING");
    } catch (const std::exception& e) {
        set_step("RAM Test Error", e.what(), "ERROR");
    } catch (...) {
        set_step("RAM Test Error", "An unknown failure ended the test.", "ERROR");
    }
    return false;
}

// Returns true only when no pattern in any pass showed a difference, and false on a mismatch or a
// stop. Bad sizes and missing memory leave as exceptions for run_ram_test to report.
bool DiagnosticTester::run_ram_test_unguarded(double size_gb, int passes) {
    // Clears a stop left over from an earlier run, which would otherwise abort this one before its
    // first pattern.
    stop_requested_ = false;
    set_progress(0.0);
    const std::string size_text = fmt::format("{:.1f}", size_gb);
    set_step("RAM Integrity Benchmark",
             fmt::format("Allocating {} GB buffer to verify memory addresses and bit stability...",
                         size_text),
             "RUNNING");

    const double byte_count = std::trunc(size_gb * static_cast<double>(seams.ram_bytes_per_gb));
    // The negated comparison also rejects NaN, for which every comparison is false. The upper
    // bound lies below 2^63, so the cast to an integer that follows is well defined.
    if (!(byte_count >= 0.0) || byte_count > 9.0e18) {
        throw std::invalid_argument(fmt::format("Cannot test a buffer of {} GB.", size_text));
    }
    const auto bytes = static_cast<std::uint64_t>(byte_count);
    // Only whole 8-byte words are tested: 20 bytes give 2 words, and the last 4 bytes are dropped.
    const std::uint64_t words = bytes / 8;
    // The 3 must equal the size of kPatterns, or the progress will not end at 1. Two passes make 6
    // steps, so the first verified pattern sets 1/6.
    const int total_steps = passes * 3;
    int done = 0;

    update_metrics({
        {"ram_allocated", fmt::format("{} GB", size_text)},
        {"ram_pass", fmt::format("Pass 1 of {}", passes)},
        {"ram_flips", "0 Bit-Flips"},
        {"ram_status", "Allocating Buffer..."},
    });

    const std::optional<std::uint64_t> available =
        services.available_memory_bytes ? services.available_memory_bytes() : std::nullopt;
    // The check is skipped when the amount available is unknown. Testing against the margin first
    // keeps the unsigned subtraction from wrapping: with 2048 MiB available the limit is 1536 MiB,
    // and with 300 MiB it is 0.
    if (available &&
        words * 8 > (*available > kMemorySafetyMargin ? *available - kMemorySafetyMargin : 0)) {
        // The same exception as a failed allocation, so both end in the same warning.
        throw std::bad_alloc();
    }
    std::optional<platform::LargeBuffer> buffer =
        platform::LargeBuffer::allocate(static_cast<std::size_t>(words * 8));
    if (!buffer) throw std::bad_alloc();
    // The span only borrows the buffer's memory and must not be used after buffer.reset().
    const std::span<std::uint64_t> span(static_cast<std::uint64_t*>(buffer->data()),
                                        static_cast<std::size_t>(words));

    bool aborted = false;
    for (int p = 1; p <= passes && !aborted; ++p) {
        for (std::size_t k = 0; k < kPatterns.size(); ++k) {
            // A stop is noticed only here, between patterns. A fill and its count always run to
            // their end, which can take a while on a large buffer.
            if (stop_requested_.load()) {
                aborted = true;
                break;
            }
            const Pattern& pattern = kPatterns[k];
            const std::string hex = fmt::format("0x{:x}", pattern.value);
            const std::string title = fmt::format("RAM Test: Pass {}/{}", p, passes);
            set_step(
                title,
                fmt::format("Filling {} GB with pattern {} ({})...", size_text, hex, pattern.name),
                "RUNNING");
            update_metrics({
                {"ram_pass", fmt::format("Pass {} of {}", p, passes)},
                {"ram_pattern", hex},
                {"ram_status", fmt::format("Writing {}", pattern.name)},
            });
            fill_words(span.data(), span.size(), pattern.value);
            // Runs between the fill and the count, with the pass and the pattern both numbered
            // from 1.
            if (seams.ram_after_fill) seams.ram_after_fill(span, p, static_cast<int>(k) + 1);
            // The fill and the count are separate sweeps over memory, never merged into one.
            std::atomic_signal_fence(std::memory_order_seq_cst);

            set_step(title,
                     fmt::format("Verifying {} GB for bit corruption ({})...", size_text, hex),
                     "RUNNING");
            update_metrics({{"ram_status", "Verifying Integrity"}});
            const std::uint64_t mismatches =
                count_mismatches(span.data(), span.size(), pattern.value);
            if (mismatches > 0) {
                // The first mismatch ends the test. The memory is given back before the result is
                // shown, and the remaining patterns and passes are not run.
                buffer.reset();
                set_step("RAM Corrupted / Bit-Flip Detected",
                         fmt::format("Failed with {} bit flips on pattern {}! RAM stick/XMP "
                                     "unstable.",
                                     mismatches, hex),
                         "ERROR");
                update_metrics({{"ram_flips", fmt::format("{} FLIPS DETECTED!", mismatches)}});
                return false;
            }
            ++done;
            set_progress(static_cast<double>(done) / total_steps);
        }
    }

    buffer.reset();
    set_progress(1.0);
    if (aborted) {
        // Not every pattern was checked, so there is no verdict: the abort notice stays.
        return false;
    }
    set_step("RAM Test Passed",
             fmt::format("Successfully validated {} GB across {} passes. 0 bit-flips detected.",
                         size_text, passes),
             "SUCCESS");
    update_metrics({{"ram_status", "Verified Stable (0 Errors)"}, {"ram_flips", "0 Flips"}});
    return true;
}

}  // namespace velmora
