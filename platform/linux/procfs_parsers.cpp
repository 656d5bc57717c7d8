/*
 * Turns the text of /proc files into numbers and program names without opening anything itself.
 * The numeric parsers work on views of the caller's text with from_chars and return nullopt when a
 * field is absent or malformed, while the two name functions share last_component and return a
 * string in every case.
 */
#include "procfs_parsers.h"

#include <charconv>

namespace platform::procfs {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view last_component(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<CpuTimes> parse_cpu_times(std::string_view text) {
    // The trailing space matters: it tells the aggregate line apart from per-core lines such as
    // "cpu0".
    if (text.substr(0, 4) != "cpu ") return std::nullopt;
    const auto eol = text.find('\n');
    std::string_view line = text.substr(4, eol == std::string_view::npos ? text.npos : eol - 4);
    // user nice system idle iowait irq softirq steal; guest times are already inside user.
    std::uint64_t fields[8] = {};
    int count = 0;
    const char* p = line.data();
    const char* end = line.data() + line.size();
    while (count < 8 && p < end) {
        while (p < end && is_blank(*p)) ++p;
        if (p >= end) break;
        auto [next, ec] = std::from_chars(p, end, fields[count]);
        if (ec != std::errc{}) return std::nullopt;
        p = next;
        ++count;
    }
    // The first four fields are required; later ones that are absent stay zero and so add nothing
    // to the sums.
    if (count < 4) return std::nullopt;
    CpuTimes t;
    for (int i = 0; i < count; ++i) t.total += fields[i];
    // Waiting for I/O counts as idle. For "cpu  10 0 5 80 5" the total is 100, idle is 85 and busy
    // is 15.
    const std::uint64_t idle = fields[3] + fields[4];
    t.busy = t.total - idle;
    return t;
}

std::optional<std::uint64_t> meminfo_bytes(std::string_view text, std::string_view key) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto eol = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, eol == std::string_view::npos ? text.npos : eol - pos);
        pos = eol == std::string_view::npos ? text.size() : eol + 1;
        // The colon must follow the key directly, so "Active" does not match the line
        // "Active(anon):".
        if (line.size() <= key.size() || line.substr(0, key.size()) != key ||
            line[key.size()] != ':') {
            continue;
        }
        const char* p = line.data() + key.size() + 1;
        const char* end = line.data() + line.size();
        while (p < end && is_blank(*p)) ++p;
        std::uint64_t value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc{}) return std::nullopt;
        std::string_view unit(next, static_cast<std::size_t>(end - next));
        while (!unit.empty() && is_blank(unit.front())) unit.remove_prefix(1);
        // "MemTotal:  16 kB" gives 16384; a value without the unit is returned as it stands.
        return unit.substr(0, 2) == "kB" ? value * 1024 : value;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> statm_resident_pages(std::string_view text) {
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const char* p = text.data() + space + 1;
    const char* end = text.data() + text.size();
    std::uint64_t pages = 0;
    auto [next, ec] = std::from_chars(p, end, pages);
    if (ec != std::errc{}) return std::nullopt;
    return pages;
}

std::string name_from_exe_target(std::string_view target) {
    constexpr std::string_view deleted = " (deleted)";
    // The strict size comparison keeps a target that consists of nothing but the suffix from
    // becoming empty.
    if (target.size() > deleted.size() && target.substr(target.size() - deleted.size()) == deleted) {
        target.remove_suffix(deleted.size());
    }
    return std::string(last_component(target));
}

// "/usr/bin/foo", NUL, "-x" gives "foo". Without a NUL the text is cut at the first space, so
// "nginx: master process" gives "nginx:". Empty input gives an empty name.
std::string name_from_cmdline(std::string_view cmdline) {
    const auto nul = cmdline.find('\0');
    std::string_view first = cmdline.substr(0, nul);
    // Some programs rewrite their argv into one space-separated line.
    if (nul == std::string_view::npos) first = first.substr(0, first.find(' '));
    return std::string(last_component(first));
}

}  // namespace platform::procfs
