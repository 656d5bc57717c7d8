/*
 * Pins down the exact text written for numbers and JSON values, in a one-line and an indented
 * form. Comparisons are on whole strings, so a change in spacing, key order or escaping fails
 * here.
 */
#include "common/json_text.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using json = nlohmann::ordered_json;

TEST(ReprDouble, MatchesPythonRepr) {
    // Whole numbers keep ".0". The exponent form starts at 1e16 and below 0.0001, with at least
    // two exponent digits, and 2/3 shows the shortest digits that read back as the same double.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3.0"},        {12.5, "12.5"},   {16311.0, "16311.0"}, {0.1, "0.1"},
        {1e16, "1e+16"},     {1e15, "1000000000000000.0"},            {1e-05, "1e-05"},
        {0.0001, "0.0001"},  {-2.5, "-2.5"},   {0.0, "0.0"},         {123456789.125, "123456789.125"},
        {1.5e300, "1.5e+300"}, {2.0 / 3.0, "0.6666666666666666"},    {62.5e-9, "6.25e-08"},
    };
    for (const auto& c : cases) EXPECT_EQ(repr_double(c.value), c.text) << c.text;
}

TEST(JsonText, OneLineFormKeepsOrderAndSeparators) {
    // The ordered type keeps insertion order, so "zeta" stays ahead of "alpha".
    json v;
    v["zeta"] = 1;
    v["alpha"] = json::array({1, 2.0, "x", nullptr, true});
    v["nested"] = json::object();
    v["nested"]["b"] = json::array();
    v["nested"]["a"] = -7;
    EXPECT_EQ(json_text(v),
              R"({"zeta": 1, "alpha": [1, 2.0, "x", null, true], "nested": {"b": [], "a": -7}})");
}

TEST(JsonText, IndentedFormPutsOneItemPerLine) {
    json v;
    v["gemini_api_key"] = "";
    v["api_key_verified"] = false;
    v["log_interval_sec"] = 1.0;
    v["list"] = json::array({json::object({{"k", 1}}), 2});
    v["empty"] = json::object();
    // Empty containers stay on one line, and no newline follows the last brace.
    EXPECT_EQ(json_text(v, 2),
              "{\n"
              "  \"gemini_api_key\": \"\",\n"
              "  \"api_key_verified\": false,\n"
              "  \"log_interval_sec\": 1.0,\n"
              "  \"list\": [\n"
              "    {\n"
              "      \"k\": 1\n"
              "    },\n"
              "    2\n"
              "  ],\n"
              "  \"empty\": {}\n"
              "}");
}

TEST(JsonText, EscapesToAscii) {
    // Characters beyond U+FFFF become a surrogate pair: 📊 is U+1F4CA, less 0x10000 is 0xF4CA,
    // giving d83d and dcca. A byte that is not valid UTF-8 becomes U+FFFD.
    const struct {
        const char* input;
        const char* text;
    } cases[] = {
        {"plain", R"("plain")"},
        {"quote \" backslash \\", R"("quote \" backslash \\")"},
        {"line\nfeed\ttab\r", R"("line\nfeed\ttab\r")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        {"°C", R"("\u00b0C")"},
        {"⚡ fast", R"("\u26a1 fast")"},
        {"📊", R"("\ud83d\udcca")"},
        {"bad \xff byte", R"("bad \ufffd byte")"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_text(json(c.input)), c.text) << c.text;
}

}  // namespace
}  // namespace velmora
