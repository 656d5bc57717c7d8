/*
 * Turns one comma-separated line of tool output into snapshot fields. The text is trimmed, cut to
 * its first line and split, then read from left to right. Each field is stored as soon as its
 * piece is accepted, so a bad piece leaves the earlier fields updated and the later ones as they
 * were.
 */
#include "app_core/gpu_query.h"

#include <charconv>
#include <string>
#include <vector>

namespace velmora {
namespace {

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> split_commas(std::string_view s) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const auto comma = s.find(',');
        // Without a further comma, substr runs to the end, so the last piece is stored before the
        // return; "a,,b" gives three pieces, the middle one empty.
        pieces.push_back(trim(s.substr(0, comma)));
        if (comma == std::string_view::npos) return pieces;
        s.remove_prefix(comma + 1);
    }
}

}  // namespace

bool parse_decimal(std::string_view text, double& value) {
    if (text.empty()) return false;
    // std::from_chars does not accept a leading plus sign.
    if (text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // Trailing text is refused: "45 W" stops at the blank and returns false, though value already
    // holds 45, so use it only on true.
    return ec == std::errc{} && ptr == end;
}

void apply_gpu_query_output(std::string_view output, ActivitySnapshot& s) {
    std::string_view text = trim(output);
    // One GPU is sampled: the first line. Splitting the whole output at commas would join the
    // first GPU's memory clock with the next GPU's line.
    const auto eol = text.find_first_of("\r\n");
    if (eol != std::string_view::npos) text = trim(text.substr(0, eol));
    if (text.empty()) return;
    const auto pieces = split_commas(text);
    if (pieces.size() < 9) return;

    double value = 0.0;
    if (!parse_decimal(pieces[0], value)) return;
    s.gpu_util = value;
    if (!parse_decimal(pieces[1], value)) return;
    s.gpu_vram_used = value;
    if (!parse_decimal(pieces[2], value)) return;
    s.gpu_vram_total = value;
    if (!parse_decimal(pieces[3], value)) return;
    s.gpu_temp = value;
    // The link pieces are copied unparsed: "4" and "16" give "Gen 4 @ x16".
    s.pcie_link = "Gen " + std::string(pieces[4]) + " @ x" + std::string(pieces[5]);
    if (!parse_decimal(pieces[6], value)) return;
    s.power_w = value;
    s.clk_core = std::string(pieces[7]) + " MHz";
    s.clk_mem = std::string(pieces[8]) + " MHz";
}

}  // namespace velmora
