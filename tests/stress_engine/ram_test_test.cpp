/*
 * Runs the RAM test on a buffer shrunk through the ram_bytes_per_gb seam and compares the complete
 * sequence of steps, progress and metrics. The ram_after_fill hook is called between writing a
 * pattern and verifying it. Tests use that moment to inspect the words, flip a bit or request a
 * stop. The allocation case keeps the unit unchanged, since it must fail before any fill. The last
 * test calls the fill and count routines directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "recording_tester.h"
#include "stress_engine/ram_sweeps.h"

namespace velmora {
namespace {

using testing::fast_services;
using testing::make_recording_tester;
using testing::Recording;

// "GB" shrunk to 1 MiB, so a "4.0 GB" run sweeps 4 MiB.
constexpr std::uint64_t kSmallGb = 1024 * 1024;

TEST(RamTest, TwoPassesShowSixFillsAndSixVerificationsThenPass) {
    Recording r;
    auto tester = make_recording_tester(r, fast_services(2, 1.0));
    tester.seams.ram_bytes_per_gb = kSmallGb;
    // Every word really holds the pattern after the fill.
    std::vector<std::uint64_t> wrong_words;
    tester.seams.ram_after_fill = [&](std::span<std::uint64_t> words, int, int pattern) {
        // The hook's pattern number starts at 1, hence the index pattern - 1.
        const std::uint64_t expected[] = {0x5555555555555555ULL, 0xAAAAAAAAAAAAAAAAULL,
                                          0x0123456789ABCDEFULL};
        std::uint64_t wrong = 0;
        for (auto w : words) wrong += w != expected[pattern - 1];
        wrong_words.push_back(wrong);
        // 4 MiB in words of 8 bytes is 524,288 words; the hook sees the whole buffer, not one
        // thread's share.
        EXPECT_EQ(words.size(), 4 * kSmallGb / 8);
    };
    EXPECT_TRUE(tester.run_ram_test(4.0, 2));
    // Two passes of three patterns give six fills, none with a wrong word. The length also proves
    // that the hook ran each time.
    EXPECT_EQ(wrong_words, std::vector<std::uint64_t>(6, 0));

    std::vector<std::string> details;
    for (const auto& s : r.steps) details.push_back(s.title + " | " + s.detail + " | " + s.status);
    // The third pattern is printed without its leading zero, so it shows 15 hex digits while the
    // other two show 16.
    const std::vector<std::string> fill_verify = {
        "Filling 4.0 GB with pattern 0x5555555555555555 (Alternating 0101)...",
        "Verifying 4.0 GB for bit corruption (0x5555555555555555)...",
        "Filling 4.0 GB with pattern 0xaaaaaaaaaaaaaaaa (Alternating 1010)...",
        "Verifying 4.0 GB for bit corruption (0xaaaaaaaaaaaaaaaa)...",
        "Filling 4.0 GB with pattern 0x123456789abcdef (Address Walking)...",
        "Verifying 4.0 GB for bit corruption (0x123456789abcdef)...",
    };
    std::vector<std::string> expected = {
        "RAM Integrity Benchmark | Allocating 4.0 GB buffer to verify memory addresses and bit "
        "stability... | RUNNING"};
    for (int p = 1; p <= 2; ++p) {
        for (const auto& d : fill_verify) {
            expected.push_back("RAM Test: Pass " + std::to_string(p) + "/2 | " + d + " | RUNNING");
        }
    }
    expected.push_back(
        "RAM Test Passed | Successfully validated 4.0 GB across 2 passes. 0 bit-flips "
        "detected. | SUCCESS");
    EXPECT_EQ(details, expected);

    // Progress starts at 0 and grows by a sixth per verified pattern. The sixth one already
    // reaches 1.0, and the verdict reports 1.0 again.
    const std::vector<double> progress = {0.0,     1.0 / 6, 2.0 / 6, 3.0 / 6,
                                          4.0 / 6, 5.0 / 6, 1.0,     1.0};
    EXPECT_EQ(r.progress, progress);

    ASSERT_FALSE(r.metrics.empty());
    EXPECT_EQ(r.metrics.front(), (MetricsUpdate{{"ram_allocated", "4.0 GB"},
                                                {"ram_pass", "Pass 1 of 2"},
                                                {"ram_flips", "0 Bit-Flips"},
                                                {"ram_status", "Allocating Buffer..."}}));
    // Later updates carry only the fields that change, so these comparisons also fail if an extra
    // field is sent.
    EXPECT_EQ(r.metrics.at(1), (MetricsUpdate{{"ram_pass", "Pass 1 of 2"},
                                              {"ram_pattern", "0x5555555555555555"},
                                              {"ram_status", "Writing Alternating 0101"}}));
    EXPECT_EQ(r.metrics.at(2), (MetricsUpdate{{"ram_status", "Verifying Integrity"}}));
    EXPECT_EQ(r.metrics.back(), (MetricsUpdate{{"ram_status", "Verified Stable (0 Errors)"},
                                               {"ram_flips", "0 Flips"}}));
}

TEST(RamTest, AWordFlippedOnPatternTwoOfPassOneIsCaught) {
    Recording r;
    auto tester = make_recording_tester(r, fast_services(2, 1.0));
    tester.seams.ram_bytes_per_gb = kSmallGb;
    int fills = 0;
    tester.seams.ram_after_fill = [&](std::span<std::uint64_t> words, int pass, int pattern) {
        ++fills;
        // Flips a single bit in one word, number 174,762 of 524,288, well away from the ends of
        // the buffer.
        if (pass == 1 && pattern == 2) words[words.size() / 3] ^= 1u << 7;
    };
    EXPECT_FALSE(tester.run_ram_test(4.0, 2));

    EXPECT_EQ(fills, 2);  // nothing after the mismatch
    EXPECT_EQ(r.steps.back().title, "RAM Corrupted / Bit-Flip Detected");
    EXPECT_EQ(r.steps.back().detail,
              "Failed with 1 bit flips on pattern 0xaaaaaaaaaaaaaaaa! RAM stick/XMP unstable.");
    EXPECT_EQ(r.steps.back().status, "ERROR");
    // Only the first of the six patterns was completed; the failing one doesn't advance the
    // progress.
    EXPECT_EQ(r.progress.back(), 1.0 / 6);
    EXPECT_EQ(r.metrics.back(), (MetricsUpdate{{"ram_flips", "1 FLIPS DETECTED!"}}));
}

TEST(RamTest, ABufferBeyondTheAvailableMemoryTakesTheAllocationWarning) {
    // The first round lowers the reported memory to 3 GiB, the second leaves the services as they
    // are and asks for an amount no machine can provide. Both have to end in the same warning.
    for (const bool real_machine : {false, true}) {
        Recording r;
        TesterServices services = fast_services(2, 1.0);
        // 4.0 GB against 3 GiB available; on the real machine a million GB.
        if (!real_machine) services.available_memory_bytes = [] { return 3ULL << 30; };
        auto tester = make_recording_tester(r, services);
        EXPECT_FALSE(tester.run_ram_test(real_machine ? 1.0e6 : 4.0, 2));
        EXPECT_EQ(r.steps.back().title, "RAM Allocation Warning");
        EXPECT_EQ(r.steps.back().detail,
                  "Windows Commit / Virtual memory limit reached before buffer could allocate.");
        EXPECT_EQ(r.steps.back().status, "WARNING");
        // Only the opening report is there: the run ended before any pattern was written.
        EXPECT_EQ(r.progress, std::vector<double>{0.0});
        ASSERT_EQ(r.metrics.size(), 1u);
        EXPECT_EQ(r.metrics.front().at("ram_status"), "Allocating Buffer...");
    }
}

TEST(RamTest, AbortStopsBeforeTheNextPatternWithoutAVerdict) {
    Recording r;
    auto tester = make_recording_tester(r, fast_services(2, 1.0));
    tester.seams.ram_bytes_per_gb = kSmallGb;
    // Stops from inside the first fill, so the abort is already pending when verification of that
    // pattern begins.
    tester.seams.ram_after_fill = [&](std::span<std::uint64_t>, int, int) { tester.stop(); };
    EXPECT_FALSE(tester.run_ram_test(4.0, 2));
    // The pattern being written is still verified; then the test ends without a verdict.
    ASSERT_GE(r.steps.size(), 2u);
    EXPECT_EQ(r.steps[r.steps.size() - 2].title, "Test Aborted");
    EXPECT_EQ(r.steps.back().detail, "Verifying 4.0 GB for bit corruption (0x5555555555555555)...");
    // The verified pattern still counts its sixth; the closing 1.0 marks the end of the run, not a
    // pass, since the result is false.
    EXPECT_EQ(r.progress, (std::vector<double>{0.0, 1.0 / 6, 1.0}));
}

TEST(RamSweeps, FillAndCountCoverEveryWordAtAnyAlignment) {
    std::vector<std::uint64_t> storage(1000 + 3);
    // Offset 1 moves the start by 8 bytes, so at least one of the two starts isn't aligned to 16
    // bytes. The three spare words in storage leave room for the shift.
    for (const std::size_t offset : {0u, 1u}) {
        // The counts cover nothing at all, a lone word, lengths just below and at 8, one with a
        // remainder, and a long run.
        for (const std::size_t count : {0u, 1u, 7u, 8u, 17u, 1000u}) {
            std::uint64_t* words = storage.data() + offset;
            fill_words(words, count, 0x0123456789ABCDEFULL);
            EXPECT_EQ(count_mismatches(words, count, 0x0123456789ABCDEFULL), 0u);
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(words[i], 0x0123456789ABCDEFULL) << count << " at " << i;
            }
            if (count == 0) continue;
            const std::size_t spots[] = {0, count / 2, count - 1};
            // Flips the top bit at the start, middle and end; for 17 words these are 0, 8 and 16.
            // With a single word all three spots coincide, and three flips leave it changed, hence
            // one mismatch.
            for (std::size_t spot : spots) words[spot] ^= 1ULL << 63;
            const std::uint64_t flipped = count == 1 ? 1 : (count == 2 ? 2 : 3);
            EXPECT_EQ(count_mismatches(words, count, 0x0123456789ABCDEFULL), flipped)
                << "offset " << offset << " count " << count;
        }
    }
}

}  // namespace
}  // namespace velmora
