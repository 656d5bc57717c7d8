#include "common/json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/text_format.h"

namespace velmora {
namespace {

// Writes only the low 16 bits, highest digit first, so a code point above 0xFFFF has to be split
// into two units by the caller.
void append_hex4(std::string& out, unsigned v) {
    static const char* digits = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 0xF];
}

void append_string(std::string& out, const std::string& text) {
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            ++pos;
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                default:
                    if (c < 0x20) {
                        append_hex4(out, c);
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            continue;
        }
        // The decoder moves pos forward by at least one byte even on malformed input, which
        // guarantees that this loop ends.
        const char32_t cp = decode_code_point(text, pos);
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            append_hex4(out, 0xD800 + static_cast<unsigned>(v >> 10));
            append_hex4(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
        } else {
            append_hex4(out, static_cast<unsigned>(cp));
        }
    }
    out += '"';
}

void append_value(std::string& out, const nlohmann::ordered_json& v, int indent, int depth) {
    using value_t = nlohmann::ordered_json::value_t;
    // Call this only when indent is not negative: a negative product would turn into a huge count
    // in the cast to size_t.
    const auto newline = [&](int level) {
        out += '\n';
        out.append(static_cast<std::size_t>(indent * level), ' ');
    };
    switch (v.type()) {
        case value_t::null:
        case value_t::discarded: out += "null"; return;
        case value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
        case value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); return;
        case value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); return;
        case value_t::number_float: {
            const double d = v.get<double>();
            // Non-finite values are caught before repr_double, which would spell them in lower
            // case as nan and inf.
            if (std::isnan(d)) {
                out += "NaN";
            } else if (std::isinf(d)) {
                out += d > 0 ? "Infinity" : "-Infinity";
            } else {
                out += repr_double(d);
            }
            return;
        }
        case value_t::string: append_string(out, v.get_ref<const std::string&>()); return;
        case value_t::binary: out += "null"; return;
        case value_t::array: {
            // Returning early keeps an empty array as [] in indented output too, where the general
            // path would put a line break between the brackets.
            if (v.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (const auto& item : v) {
                if (!first) out += indent < 0 ? ", " : ",";
                first = false;
                // Items sit one level deeper than their container, while the closing bracket
                // returns to the container's own depth.
                if (indent >= 0) newline(depth + 1);
                append_value(out, item, indent, depth + 1);
            }
            if (indent >= 0) newline(depth);
            out += ']';
            return;
        }
        case value_t::object: {
            if (v.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += indent < 0 ? ", " : ",";
                first = false;
                if (indent >= 0) newline(depth + 1);
                append_string(out, it.key());
                out += ": ";
                append_value(out, it.value(), indent, depth + 1);
            }
            if (indent >= 0) newline(depth);
            out += '}';
            return;
        }
    }
}

}  // namespace

std::string repr_double(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Negative zero compares equal to 0.0, so only the sign bit can tell the two apart.
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits in scientific form, e.g. "1.6311e+04".
    char buffer[64];
    // The shortest form has at most 17 significant digits plus sign, point and exponent, so it
    // fits the buffer with room to spare.
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::scientific);
    std::string sci(buffer, res.ptr);
    std::string sign;
    if (sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    const auto e_pos = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + e_pos + 1);
    std::string digits = sci.substr(0, e_pos);
    // Without the point, the digits and the exponent describe the number separately: 1.6311e+04
    // becomes "16311" and 4.
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());

    // The bounds decide the notation: 0.0001 has exponent -4 and stays fixed, while 0.00001 is
    // written as 1e-05.
    if (exponent >= -4 && exponent < 16) {
        // Fixed notation, always with a decimal point.
        std::string out;
        // The point falls after exponent + 1 digits. 1.25e-03 gets two zeros in front and gives
        // 0.00125, 3e+02 is filled up with two zeros to 300.0, and 1.25e+01 is split into 12.5.
        if (exponent < 0) {
            out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<int>(digits.size()) <= exponent + 1) {
            out = digits + std::string(static_cast<std::size_t>(exponent + 1) - digits.size(), '0') +
                  ".0";
        } else {
            out = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                  digits.substr(static_cast<std::size_t>(exponent + 1));
        }
        return sign + out;
    }
    std::string mantissa = digits.substr(0, 1);
    if (digits.size() > 1) mantissa += "." + digits.substr(1);
    const int magnitude = exponent < 0 ? -exponent : exponent;
    std::string exp_text = std::to_string(magnitude);
    // The exponent has at least two digits, so 1.5e-7 gives 1.5e-07, while a three-digit exponent
    // is left as it is.
    if (exp_text.size() < 2) exp_text = "0" + exp_text;
    return sign + mantissa + (exponent < 0 ? "e-" : "e+") + exp_text;
}

std::string json_text(const nlohmann::ordered_json& value, int indent) {
    std::string out;
    append_value(out, value, indent, 0);
    return out;
}

}  // namespace velmora
