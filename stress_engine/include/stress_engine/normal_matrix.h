#pragma once
// The matrix test's inputs and check: standard-normal samples drawn in parallel and a scan for
// NaN and infinity.

#include <cstdint>
#include <span>

namespace velmora {

// Fills `out` with independent standard-normal samples, drawn in double precision and rounded to
// single, split over `threads` threads, each seeded afresh from the system's random source.
void fill_standard_normal(std::span<float> out, unsigned threads);

// True when any entry is NaN or infinite; the scan is split over `threads` threads.
bool has_non_finite(std::span<const float> values, unsigned threads);

// C = A · B for square row-major matrices of the given order, in single precision.
void multiply_square(const float* a, const float* b, float* c, std::size_t order);

}  // namespace velmora
