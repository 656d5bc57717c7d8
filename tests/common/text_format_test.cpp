/*
 * Checks the text helpers behind templates and exports: number and text formatting, cutting by
 * character, rounding and CSV rows. Expected strings are exact, including padding and line ends.
 */
#include "common/text_format.h"

#include <gtest/gtest.h>

#include "common/csv.h"

namespace velmora {
namespace {

// The template arrives at run time, so fmt::runtime is needed to skip fmt's compile-time check.
std::string fill(const char* tpl, double v) {
    return fmt::format(fmt::runtime(tpl), fmt::arg("v", Num{v}));
}

TEST(Templates, NumbersFollowTheFormatMiniLanguage) {
    // Exact halves go to the even digit: 0.25 gives 0.2, 2.5 gives 2 and 3.5 gives 4. Widths are
    // minimums, so 100.0 overflows a width of 4 uncut.
    const struct {
        const char* tpl;
        double value;
        const char* text;
    } cases[] = {
        {"{v}", 3.0, "3.0"},           {"{v}", 12.5, "12.5"},          {"{v:.1f}", 70.45, "70.5"},
        {"{v:.1f}", 0.25, "0.2"},      {"{v:.0f}", 2.5, "2"},          {"{v:.0f}", 3.5, "4"},
        {"{v:>4.1f}", 3.0, " 3.0"},    {"{v:>4.1f}", 100.0, "100.0"}, {"{v:>9.0f}", 512.4, "      512"},
        {"{v:,.0f}", 1234567.0, "1,234,567"}, {"{v:,.2f}", -9876.5, "-9,876.50"},
        {"{v:,}", 1000.0, "1,000.0"},  {"{v:<7}", 1.5, "1.5    "},
    };
    for (const auto& c : cases) EXPECT_EQ(fill(c.tpl, c.value), c.text) << c.tpl;
}

TEST(Templates, TextWidthsCountCodePointsAndMissingIsNone) {
    EXPECT_EQ(fmt::format("[{:<6}]", Text{"ab"}), "[ab    ]");
    // "°C°" is three characters in five bytes; counting bytes would pad with one space, not three.
    EXPECT_EQ(fmt::format("[{:>6}]", Text{"°C°"}), "[   °C°]");
    EXPECT_EQ(fmt::format("[{:<3}]", Text{"toolong"}), "[toolong]");
    EXPECT_EQ(fmt::format("{}", MaybeText{std::nullopt}), "None");
    EXPECT_EQ(fmt::format("{:<6}|", MaybeText{std::string("x")}), "x     |");
}

TEST(CodePoints, CutAndCountNeverSplitACharacter) {
    // Seven characters in twelve bytes, the last one taking four.
    EXPECT_EQ(code_point_count("Grüße 🎮"), 7u);
    EXPECT_EQ(cut_code_points("Grüße 🎮!", 7), "Grüße 🎮");
    EXPECT_EQ(cut_code_points("äöü", 2), "äö");
    EXPECT_EQ(cut_code_points("short", 24), "short");
    EXPECT_EQ(cut_code_points("", 3), "");
}

TEST(RoundTo, RoundsTheExactBinaryValue) {
    EXPECT_DOUBLE_EQ(round_to(12.345, 1), 12.3);
    EXPECT_DOUBLE_EQ(round_to(0.25, 1), 0.2);   // an exact half goes to the even tenth
    EXPECT_DOUBLE_EQ(round_to(0.35, 1), 0.3);   // 0.35 is stored just below the half
    EXPECT_DOUBLE_EQ(round_to(99.96, 1), 100.0);
}

TEST(Csv, QuotesOnlyWhereNeededAndEndsRowsWithCrLf) {
    // An empty field stays bare, inner quotes are doubled, and a newline inside a field is kept as
    // it is.
    EXPECT_EQ(csv_row({"a", "", "b,c", "say \"hi\"", "two\nlines"}),
              "a,,\"b,c\",\"say \"\"hi\"\"\",\"two\nlines\"\r\n");
}

}  // namespace
}  // namespace velmora
