#pragma once
// Reading the JSON that outside tools print: lists that may come as a lone object, values that
// may be absent or null, byte counts in GB.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::tool_json {

using Json = nlohmann::ordered_json;

// Failure of a tool's output, caught where the discovery turns it into its error.
struct BadOutput {
    std::string reason;
};

// The trimmed output parsed as JSON; throws BadOutput naming `what` when it is not JSON.
Json parse(std::string_view output, const std::string& what);

// The items of a JSON array of objects, or the lone object as a list of one; throws BadOutput
// for anything else.
std::vector<Json> object_list(const Json& value, const std::string& what);

// A value written as plain text: text unchanged, numbers in decimal (fractions as JSON writes
// them), true and false as "True" and "False"; nullopt for null.
std::optional<std::string> plain_text(const Json& value);

// The field as plain text: `absent` when the field is not there, nullopt when it is null.
std::optional<std::string> field_text(const Json& object, const char* key,
                                      std::optional<std::string> absent);

// Bytes to whole GB (1073741824 bytes), halves to the even neighbour; 0 when the field is
// absent. Throws BadOutput when the field is present but holds no number (null included).
std::int64_t field_gb(const Json& object, const char* key, const std::string& what);

// The drive letter a value holds, upper-cased: a one-letter text, or the character's code as
// some PowerShell versions write a [char]; nullopt when there is none.
std::optional<char> drive_letter(const Json& value);

}  // namespace velmora::tool_json
