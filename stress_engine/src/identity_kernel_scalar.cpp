/*
 * Counts values whose sin² + cos² misses 1 by more than the tolerance; the vector kernels pass
 * their leftovers here, possibly none.
 */
#include <cmath>

#include "stress_engine/identity_kernel.h"

namespace velmora {

std::uint64_t identity_errors_scalar(const double* xs, std::size_t n) {
    std::uint64_t errors = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = std::sin(xs[i]);
        const double c = std::cos(xs[i]);
        const double v = s * s + c * c;
        if (std::fabs(v - 1.0) > kIdentityTolerance) ++errors;
    }
    return errors;
}

}  // namespace velmora
