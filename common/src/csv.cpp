/*
 * Builds a row by quoting each field where needed and joining the results, so callers pass raw
 * text; a field quoted beforehand would be quoted twice.
 */
#include "common/csv.h"

namespace velmora {

std::string csv_field(std::string_view field) {
    // A field such as a"b takes the slow path and becomes "a""b".
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csv_row(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += csv_field(fields[i]);
    }
    out += "\r\n";
    return out;
}

}  // namespace velmora
