#pragma once
// Text helpers for the templates the window and the reports fill: {fmt} named-argument templates
// extended with Python-style plain numbers, thousands grouping and code-point widths, and cuts
// of text by Unicode code points.

#include <fmt/format.h>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The code point starting at byte `pos` of UTF-8 text; advances `pos`. A malformed sequence
// yields U+FFFD and advances one byte.
char32_t decode_code_point(std::string_view text, std::size_t& pos);

// Number of Unicode code points in UTF-8 text.
std::size_t code_point_count(std::string_view text);

// The first `count` code points of UTF-8 text.
std::string cut_code_points(std::string_view text, std::size_t count);

// The value rounded to `decimals` places, from its exact binary value, halves to even.
double round_to(double value, int decimals);

// A number for templates. With no format it prints plainly ("3.0", "12.5"); otherwise the format
// [[fill]align][width][,][.precision][f] applies, "," grouping thousands with commas.
struct Num {
    double value;
};

// Text for templates whose width counts code points: [[fill]align][width].
struct Text {
    std::string_view value;
};

// A value that may be missing; prints "None" when it is.
struct MaybeText {
    std::optional<std::string> value;
};

// "1234567.5" -> "1,234,567.5": commas between groups of three integer digits.
std::string group_thousands(std::string_view fixed_number);

namespace detail {
struct PyFormatSpec {
    char fill = ' ';
    char align = '\0';  // '<', '>', '^' or none
    int width = 0;
    bool grouping = false;
    int precision = -1;
    char type = '\0';  // 'f' or none
};
// Reads [[fill]align][width][,][.precision][f] up to the closing brace.
constexpr const char* parse_py_spec(const char* it, const char* end, PyFormatSpec& layout) {
    const auto is_align = [](char c) { return c == '<' || c == '>' || c == '^'; };
    if (it != end && it + 1 != end && *it != '}' && is_align(it[1])) {
        layout.fill = *it;
        layout.align = it[1];
        it += 2;
    } else if (it != end && is_align(*it)) {
        layout.align = *it++;
    }
    while (it != end && *it >= '0' && *it <= '9') layout.width = layout.width * 10 + (*it++ - '0');
    if (it != end && *it == ',') {
        layout.grouping = true;
        ++it;
    }
    if (it != end && *it == '.') {
        ++it;
        layout.precision = 0;
        while (it != end && *it >= '0' && *it <= '9') {
            layout.precision = layout.precision * 10 + (*it++ - '0');
        }
    }
    if (it != end && *it == 'f') layout.type = *it++;
    if (it != end && *it != '}') throw fmt::format_error("unsupported format for this value");
    return it;
}
std::string apply_width(std::string text, const PyFormatSpec& layout, bool numeric);
std::string format_num(double value, const PyFormatSpec& layout);
}  // namespace detail

}  // namespace velmora

template <>
struct fmt::formatter<velmora::Num> {
    velmora::detail::PyFormatSpec layout;
    constexpr auto parse(format_parse_context& ctx) -> decltype(ctx.begin()) {
        return velmora::detail::parse_py_spec(ctx.begin(), ctx.end(), layout);
    }
    template <typename Ctx>
    auto format(const velmora::Num& n, Ctx& ctx) const -> decltype(ctx.out()) {
        const std::string text = velmora::detail::format_num(n.value, layout);
        return std::copy(text.begin(), text.end(), ctx.out());
    }
};

template <>
struct fmt::formatter<velmora::Text> {
    velmora::detail::PyFormatSpec layout;
    constexpr auto parse(format_parse_context& ctx) -> decltype(ctx.begin()) {
        return velmora::detail::parse_py_spec(ctx.begin(), ctx.end(), layout);
    }
    template <typename Ctx>
    auto format(const velmora::Text& t, Ctx& ctx) const -> decltype(ctx.out()) {
        const std::string text = velmora::detail::apply_width(std::string(t.value), layout, false);
        return std::copy(text.begin(), text.end(), ctx.out());
    }
};

template <>
struct fmt::formatter<velmora::MaybeText> : fmt::formatter<velmora::Text> {
    template <typename Ctx>
    auto format(const velmora::MaybeText& t, Ctx& ctx) const -> decltype(ctx.out()) {
        const std::string_view value = t.value ? std::string_view(*t.value) : "None";
        return fmt::formatter<velmora::Text>::format(velmora::Text{value}, ctx);
    }
};
