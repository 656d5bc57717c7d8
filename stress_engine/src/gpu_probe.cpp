/*
 * Runs the GPU query and turns the first line of its answer into display texts. The probe is
 * optional: no runner, a failed command or an exception gives default texts, so a test loop can
 * call it every cycle.
 */
#include "stress_engine/gpu_probe.h"

#include <vector>

namespace velmora {
namespace {

std::string_view trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

GpuProbeTexts parse_gpu_probe(std::string_view output) {
    GpuProbeTexts texts;
    std::string_view line = trim(output);
    if (line.empty()) return texts;
    if (const auto end = line.find_first_of("\r\n"); end != std::string_view::npos) {
        line = trim(line.substr(0, end));
    }
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto comma = line.find(',', start);
        // Without a further comma the length is huge and substr cuts it at the line's end.
        pieces.push_back(trim(line.substr(start, comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // The loop pushes at least one piece, so pieces[0] exists. "61, 120.5" becomes "61 °C" and
    // "120.5 W".
    texts.temperature = std::string(pieces[0]) + " °C";
    if (pieces.size() < 2) return texts;
    texts.power = std::string(pieces[1]) + " W";
    return texts;
}

GpuProbeTexts probe_gpu(const platform::CommandRunner& run_command) {
    try {
        if (!run_command) return {};
        const platform::CommandResult result = run_command(kGpuProbeCommand, kGpuProbeTimeout);
        if (!result.ok()) return {};
        return parse_gpu_probe(result.output);
    } catch (...) {
        return {};
    }
}

}  // namespace velmora
