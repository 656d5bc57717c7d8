#pragma once
// CSV rows in the form every file of the system uses: comma separated, CR LF after each row,
// quotes only around fields holding a comma, a quote, CR or LF, inner quotes doubled.

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

std::string csv_field(std::string_view field);
std::string csv_row(const std::vector<std::string>& fields);

}  // namespace velmora
