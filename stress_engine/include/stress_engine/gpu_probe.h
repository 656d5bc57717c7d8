#pragma once
// The matrix test's look at the graphics adapter through nvidia-smi.

#include <string>
#include <string_view>

#include "platform/command.h"

namespace velmora {

inline constexpr const char* kGpuProbeCommand =
    "nvidia-smi --query-gpu=temperature.gpu,power.draw --format=csv,noheader,nounits";
inline constexpr double kGpuProbeTimeout = 1.0;  // s

struct GpuProbeTexts {
    std::string temperature = "--";  // "{t} °C" or "--"
    std::string power = "--";        // "{p} W" or "--"
};

// Reads the tool's answer; with several adapters only the first line (the first adapter) counts.
GpuProbeTexts parse_gpu_probe(std::string_view output);

// Runs the tool; every failure leaves the texts at "--". Never throws.
GpuProbeTexts probe_gpu(const platform::CommandRunner& run_command);

}  // namespace velmora
