#pragma once
// What the test engine needs from the machine, and the seams tests use to inject faults.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/command.h"
#include "stress_engine/identity_kernel.h"

namespace velmora {

struct TesterServices {
    platform::CommandRunner run_command;
    std::function<unsigned()> logical_processors;  // 0 when the system gives no count
    // Physical memory that can be handed out now without pushing the system into swap or the
    // out-of-memory killer; nullopt when it cannot be read.
    std::function<std::optional<std::uint64_t>()> available_memory_bytes;  // bytes
    std::function<double()> now_seconds;                                   // a steady clock, s
    std::function<void(double)> sleep_seconds;                             // s
};

// The real machine: the system's command runner, statistics and steady clock.
TesterServices default_tester_services();

// Test-only seams. Left at their defaults, the tests run exactly as shipped.
struct TesterSeams {
    // Replaces the CPU test's batch kernel; empty uses the fastest the processor supports.
    IdentityKernel cpu_kernel = nullptr;
    // Bytes per "GB" of the RAM test's size; tests shrink it so a "3.5 GB" run stays small.
    std::uint64_t ram_bytes_per_gb = 1073741824;
    // Called between the fill and the verification of each pattern (pass and pattern from 1).
    std::function<void(std::span<std::uint64_t> words, int pass, int pattern)> ram_after_fill;
    // Order of the matrix test's square matrices.
    std::size_t matrix_order = 4096;
    // Called on each product before it is checked (cycle from 1).
    std::function<void(std::span<float> product, std::uint64_t cycle)> matrix_after_product;
};

}  // namespace velmora
