// In-place inversion of a basis matrix whose leading columns are signed unit
// vectors (the slack, surplus and phase-1 columns of the basis).
#include <cmath>
#include <utility>

#include "smplx/smplx.hpp"

namespace tarv {

int32_t CROUT1(double* A, int32_t LDA, int32_t N, int32_t IEND, int32_t* INDX,
               double* TEMP) {
  const auto a = [&](int32_t i, int32_t j) -> double& {
    return A[static_cast<long>(j - 1) * LDA + (i - 1)];
  };
  const auto swap_rows = [&](int32_t r1, int32_t r2) {
    if (r1 == r2) return;
    for (int32_t j = 1; j <= N; ++j) std::swap(a(r1, j), a(r2, j));
  };
  // Gauss-Jordan elimination in place: after column j is processed, column j
  // holds the j-th column of the partial inverse. Row interchanges are
  // undone as column interchanges at the end.
  for (int32_t j = 1; j <= N; ++j) {
    int32_t p = 0;
    if (j <= IEND) {
      // A unit column: its one non-zero at or below the diagonal.
      for (int32_t i = j; i <= N; ++i) {
        if (a(i, j) != 0.0) {
          p = i;
          break;
        }
      }
    } else {
      double big = 0.0;
      for (int32_t i = j; i <= N; ++i) {
        if (std::fabs(a(i, j)) > big) {
          big = std::fabs(a(i, j));
          p = i;
        }
      }
    }
    if (p == 0) return 1;
    INDX[j - 1] = p;
    swap_rows(p, j);
    const double pivinv = 1.0 / a(j, j);
    a(j, j) = 1.0;
    for (int32_t k = 1; k <= N; ++k) a(j, k) *= pivinv;
    // The multipliers of the other rows, read before the rows change.
    for (int32_t i = 1; i <= N; ++i) {
      TEMP[i - 1] = (i == j) ? 0.0 : a(i, j);
      if (i != j) a(i, j) = 0.0;
    }
    for (int32_t k = 1; k <= N; ++k) {
      const double f = a(j, k);
      if (f == 0.0) continue;
      double* col = &a(1, k);
      for (int32_t i = 1; i <= N; ++i) col[i - 1] -= TEMP[i - 1] * f;
    }
  }
  for (int32_t j = N; j >= 1; --j) {
    const int32_t p = INDX[j - 1];
    if (p != j)
      for (int32_t i = 1; i <= N; ++i) std::swap(a(i, p), a(i, j));
  }
  return 0;
}

}  // namespace tarv
