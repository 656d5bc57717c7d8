#include "stress_engine/normal_matrix.h"

#include <cblas.h>

#include <array>
#include <atomic>
#include <cstring>
#include <random>

#include "parallel_chunks.h"
#include "standard_normal.h"

namespace velmora {

void fill_standard_normal(std::span<float> out, unsigned threads) {
    parallel_chunks(out.size(), threads, [out](std::size_t begin, std::size_t end) {
        // A fresh seed per chunk and call from the system's random source: no two cycles or
        // chunks share a sequence, and nothing is fixed from run to run.
        std::random_device source;
        const std::uint64_t seed = (std::uint64_t{source()} << 32) | source();
        StandardNormal normal(seed);
        for (std::size_t i = begin; i < end; ++i) out[i] = static_cast<float>(normal());
    });
}

bool has_non_finite(std::span<const float> values, unsigned threads) {
    std::atomic<bool> found{false};
    parallel_chunks(values.size(), threads, [&](std::size_t begin, std::size_t end) {
        // An entry is NaN or infinite exactly when all its exponent bits are set.
        std::uint32_t hits = 0;
        for (std::size_t i = begin; i < end; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &values[i], sizeof bits);
            hits |= (bits & 0x7F800000u) == 0x7F800000u ? 1u : 0u;
        }
        if (hits != 0) found = true;
    });
    return found.load();
}

void multiply_square(const float* a, const float* b, float* c, std::size_t order) {
    const auto n = static_cast<blasint>(order);
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0f, a, n, b, n, 0.0f, c, n);
}

}  // namespace velmora
