#pragma once
// The sampler's nvidia-smi query and the reading of its answer.

#include <string_view>

#include "common/records.h"

namespace velmora {

inline constexpr const char* kSamplerGpuQuery =
    "nvidia-smi --query-gpu="
    "utilization.gpu,memory.used,memory.total,temperature.gpu,pcie.link.gen.current,"
    "pcie.link.width.current,power.draw,clocks.current.graphics,clocks.current.memory"
    " --format=csv,noheader,nounits";
inline constexpr double kSamplerGpuTimeout = 1.0;  // s

// Assigns the eight GPU figures of the snapshot from the tool's output, in field order, stopping
// at the first piece that is not a number; fewer than nine pieces leave every default. With more
// than one GPU the tool prints a line each and the first line is used.
void apply_gpu_query_output(std::string_view output, ActivitySnapshot& snapshot);

// True and the value when the whole text reads as a decimal number.
bool parse_decimal(std::string_view text, double& value);

}  // namespace velmora
