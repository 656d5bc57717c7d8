#pragma once
// The CPU test's batch: sin²x + cos²x in double precision over given values, counting misses.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora {

// Misses beyond this count as calculation errors.
inline constexpr double kIdentityTolerance = 1e-09;

// Counts the x in xs[0..n) with |sin²x + cos²x − 1| > kIdentityTolerance.
using IdentityKernel = std::uint64_t (*)(const double* xs, std::size_t n);

// The portable kernel: std::sin and std::cos one value at a time.
std::uint64_t identity_errors_scalar(const double* xs, std::size_t n);

// The fastest kernel this processor runs, chosen once at run time.
IdentityKernel best_identity_kernel();

// "avx512", "avx2" or "scalar": which kernel best_identity_kernel() picked.
const char* best_identity_kernel_name();

// Every kernel this processor runs, by name, widest first (for benchmarks and tests).
std::vector<std::pair<const char*, IdentityKernel>> available_identity_kernels();

}  // namespace velmora
