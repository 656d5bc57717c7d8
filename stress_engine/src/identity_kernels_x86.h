#pragma once
// The vector kernels for x86-64, each in a file built for its instruction set.

#include "stress_engine/identity_kernel.h"

namespace velmora {

std::uint64_t identity_errors_avx2(const double* xs, std::size_t n);
std::uint64_t identity_errors_avx512(const double* xs, std::size_t n);

}  // namespace velmora
