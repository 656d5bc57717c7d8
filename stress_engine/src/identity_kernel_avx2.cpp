// Built with -mavx2; only called when the processor reports AVX2.
#include <immintrin.h>

#include "identity_kernels_x86.h"

// glibc's vector math library: four doubles per call, accurate to within 4 ulp.
extern "C" __m256d _ZGVdN4v_sin(__m256d);
extern "C" __m256d _ZGVdN4v_cos(__m256d);

namespace velmora {

std::uint64_t identity_errors_avx2(const double* xs, std::size_t n) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d tolerance = _mm256_set1_pd(kIdentityTolerance);
    const __m256d abs_mask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    std::uint64_t errors = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d x = _mm256_loadu_pd(xs + i);
        const __m256d s = _ZGVdN4v_sin(x);
        const __m256d c = _ZGVdN4v_cos(x);
        const __m256d v = _mm256_add_pd(_mm256_mul_pd(s, s), _mm256_mul_pd(c, c));
        const __m256d miss = _mm256_and_pd(_mm256_sub_pd(v, one), abs_mask);
        // Ordered compare: a NaN never counts as "above", as with a scalar comparison.
        const int above = _mm256_movemask_pd(_mm256_cmp_pd(miss, tolerance, _CMP_GT_OQ));
        errors += static_cast<std::uint64_t>(__builtin_popcount(static_cast<unsigned>(above)));
    }
    return errors + identity_errors_scalar(xs + i, n - i);
}

}  // namespace velmora
