// sqrt(a / t[i]) for a block of points, in pairs where the target has SSE2
// (the packed division and square root round exactly as the scalar ones), so
// that the roots of a whole block run side by side ahead of the kernels.
#pragma once

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarv {

inline void block_roots(double a, const double* t, int n, double* out) {
  int i = 0;
#if defined(__SSE2__)
  const __m128d va = _mm_set1_pd(a);
  for (; i + 2 <= n; i += 2)
    _mm_storeu_pd(out + i, _mm_sqrt_pd(_mm_div_pd(va, _mm_loadu_pd(t + i))));
#endif
  for (; i < n; ++i) out[i] = std::sqrt(a / t[i]);
}

}  // namespace tarv
