// Built with -mavx512f; only called when the processor reports AVX-512F.
#include <immintrin.h>

#include "identity_kernels_x86.h"

// glibc's vector math library: eight doubles per call, accurate to within 4 ulp.
extern "C" __m512d _ZGVeN8v_sin(__m512d);
extern "C" __m512d _ZGVeN8v_cos(__m512d);

namespace velmora {

std::uint64_t identity_errors_avx512(const double* xs, std::size_t n) {
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d tolerance = _mm512_set1_pd(kIdentityTolerance);
    std::uint64_t errors = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m512d x = _mm512_loadu_pd(xs + i);
        const __m512d s = _ZGVeN8v_sin(x);
        const __m512d c = _ZGVeN8v_cos(x);
        const __m512d v = _mm512_add_pd(_mm512_mul_pd(s, s), _mm512_mul_pd(c, c));
        const __m512d miss = _mm512_abs_pd(_mm512_sub_pd(v, one));
        // Ordered compare: a NaN never counts as "above", as with a scalar comparison.
        const __mmask8 above = _mm512_cmp_pd_mask(miss, tolerance, _CMP_GT_OQ);
        errors += static_cast<std::uint64_t>(__builtin_popcount(static_cast<unsigned>(above)));
    }
    return errors + identity_errors_scalar(xs + i, n - i);
}

}  // namespace velmora
