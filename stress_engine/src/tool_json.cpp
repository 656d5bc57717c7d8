/*
 * Turns the text printed by a command-line tool into JSON and reads single fields from it in a
 * tolerant way. Output goes through parse, then object_list, and the field readers work on each
 * object of that list. Output that cannot be used is thrown as BadOutput, whose reason starts with
 * the caller's name for the query. Missing fields become a default, zero or no value instead.
 * Nothing is kept between calls.
 */
#include "tool_json.h"

#include <cmath>

#include "common/json_text.h"

namespace velmora::tool_json {

namespace {

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

}  // namespace

Json parse(std::string_view output, const std::string& what) {
    const std::string_view text = trim(output);
    if (text.empty()) throw BadOutput{what + " printed nothing"};
    // With exceptions turned off, bad JSON comes back as a discarded value, which is then reported
    // as BadOutput.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) throw BadOutput{what + " did not answer with JSON"};
    return value;
}

std::vector<Json> object_list(const Json& value, const std::string& what) {
    // ConvertTo-Json prints a single result as a bare object, so it is treated as a list of one.
    if (value.is_object()) return {value};
    if (!value.is_array()) throw BadOutput{what + " did not answer with a list"};
    std::vector<Json> items;
    for (const auto& item : value) {
        if (!item.is_object()) throw BadOutput{what + " listed something other than an object"};
        items.push_back(item);
    }
    return items;
}

std::optional<std::string> plain_text(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return value.get<std::string>();
    // Tested before the signed case, because is_number_integer also holds for unsigned values and
    // large ones would not fit int64_t.
    if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    if (value.is_number_float()) return repr_double(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    return json_text(value);
}

std::optional<std::string> field_text(const Json& object, const char* key,
                                      std::optional<std::string> absent) {
    const auto it = object.find(key);
    // Only a missing key gives the fallback; a null value gives no text.
    if (it == object.end()) return absent;
    return plain_text(*it);
}

std::int64_t field_gb(const Json& object, const char* key, const std::string& what) {
    const auto it = object.find(key);
    if (it == object.end()) return 0;
    if (!it->is_number()) throw BadOutput{what + " gave a " + key + " that is not a number"};
    // The default rounding mode sends halves to the even neighbour.
    const double gb = std::nearbyint(it->get<double>() / 1073741824.0);
    if (!std::isfinite(gb)) throw BadOutput{what + " gave a " + key + " out of range"};
    return static_cast<std::int64_t>(gb);
}

// Takes a one-character string or a character code and returns an upper-case letter: "d" and 100
// both give 'D', as 100 - 32 = 68. A code of 0 or anything outside A to Z gives no letter.
std::optional<char> drive_letter(const Json& value) {
    std::int64_t code = 0;
    if (value.is_string()) {
        const auto text = value.get<std::string>();
        if (text.size() != 1) return std::nullopt;
        code = static_cast<unsigned char>(text[0]);
    } else if (value.is_number_integer() && !value.is_number_unsigned()) {
        code = value.get<std::int64_t>();
    } else if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 'z') {
        code = static_cast<std::int64_t>(value.get<std::uint64_t>());
    } else {
        return std::nullopt;
    }
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    if (code < 'A' || code > 'Z') return std::nullopt;
    return static_cast<char>(code);
}

}  // namespace velmora::tool_json
