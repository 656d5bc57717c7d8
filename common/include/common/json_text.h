#pragma once
// JSON text in the one form the system writes everywhere: keys in insertion order, ASCII only
// (other characters as \u escapes, surrogate pairs beyond the BMP), ", " and ": " separators when
// unindented, one item per line when indented, integers plain, fractional numbers in their
// shortest round-trip form with a decimal point (3.0, 12.5, 1e+16, 1e-05).

#include <nlohmann/json.hpp>
#include <string>

namespace velmora {

// indent < 0: one line; otherwise that many spaces per level.
std::string json_text(const nlohmann::ordered_json& value, int indent = -1);

// A double in its shortest round-trip form, as a Python repr prints it ("3.0", "1e-05", "inf").
std::string repr_double(double value);

}  // namespace velmora
