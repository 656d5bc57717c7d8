/*
 * Counting, cutting and padding all step through text with decode_code_point, so they agree on
 * what one character is, and a malformed byte counts as one. Numbers for templates are first
 * turned into text, then grouped, then padded.
 */
#include "common/text_format.h"

#include <cmath>
#include <cstdlib>

#include "common/json_text.h"

namespace velmora {

char32_t decode_code_point(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(pos);
    int length = 0;
    char32_t cp = 0;
    if (c < 0x80) {
        ++pos;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        length = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        cp = c & 0x07;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text uses up only its first byte, so the bytes after it
    // are decoded on their own.
    if (pos + static_cast<std::size_t>(length) > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // Indexed by sequence length, this holds the smallest code point that needs that many bytes.
    // The pair C0 80 decodes to 0, below the 0x80 required of two bytes, so it is rejected as
    // overlong; surrogates are rejected as well.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += static_cast<std::size_t>(length);
    return cp;
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) decode_code_point(text, pos);
    return count;
}

// A count beyond the end returns the whole text, and malformed bytes inside the cut are copied
// unchanged, not replaced.
std::string cut_code_points(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) decode_code_point(text, pos);
    return std::string(text.substr(0, pos));
}

double round_to(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    // The fixed-point text rounds the exact binary value, as the templates do.
    const std::string text = fmt::format("{:.{}f}", value, decimals);
    return std::strtod(text.c_str(), nullptr);
}

std::string group_thousands(std::string_view number) {
    std::size_t start = (!number.empty() && (number[0] == '-' || number[0] == '+')) ? 1 : 0;
    std::size_t end = number.find('.');
    if (end == std::string_view::npos) end = number.size();
    std::string out(number.substr(0, start));
    const std::size_t digits = end - start;
    for (std::size_t i = 0; i < digits; ++i) {
        // A comma goes in wherever a multiple of three digits remains: for 1234567 that is before
        // the 2 and before the 5. Leaving the sign out of the count keeps -123 from becoming
        // -,123.
        if (i > 0 && (digits - i) % 3 == 0) out += ',';
        out += number[start + i];
    }
    out += number.substr(end);
    return out;
}

namespace detail {

std::string apply_width(std::string text, const PyFormatSpec& layout, bool numeric) {
    const std::size_t length = code_point_count(text);
    // The width is a minimum: longer text is returned whole, never cut.
    if (layout.width <= 0 || length >= static_cast<std::size_t>(layout.width)) return text;
    const std::size_t pad = static_cast<std::size_t>(layout.width) - length;
    const char align = layout.align ? layout.align : (numeric ? '>' : '<');
    if (align == '<') return text + std::string(pad, layout.fill);
    if (align == '>') return std::string(pad, layout.fill) + text;
    // When centring, an odd remainder goes to the right: three characters in a width of six get
    // one fill before and two after.
    const std::size_t left = pad / 2;
    return std::string(left, layout.fill) + text + std::string(pad - left, layout.fill);
}

std::string format_num(double value, const PyFormatSpec& layout) {
    std::string text;
    if (layout.precision >= 0 || layout.type == 'f') {
        text = fmt::format("{:.{}f}", value, layout.precision >= 0 ? layout.precision : 6);
    } else {
        text = repr_double(value);
    }
    // Grouping comes before padding so that the commas count towards the width: 1234.5 with
    // ">10,.1f" becomes 1,234.5 after three spaces.
    if (layout.grouping && std::isfinite(value)) text = group_thousands(text);
    return apply_width(std::move(text), layout, true);
}

}  // namespace detail
}  // namespace velmora
