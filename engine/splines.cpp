// Interpolating cubic splines with runs at repeated abscissae and parabolic
// end slopes.
#include "engine/splines.hpp"

#include "response/onebased.hpp"

namespace tarv {

namespace {

using CVec1 = OneBased<const double>;

// Stores the coefficients (c1, c2, c3) of knot i.
inline void put_coeffs(double* C, int i, double c1, double c2, double c3) {
  double* c = C + 3 * (i - 1);
  c[0] = c1;
  c[1] = c2;
  c[2] = c3;
}

// Fits one run i = first..last (all abscissae distinct and increasing or
// decreasing), at least three points. S (slopes), D (diagonal) and H (right-
// hand side) are work views of the caller's work area.
void fit_run(int first, int last, CVec1 x, CVec1 y, double* C, Vec1 S, Vec1 D,
             Vec1 RHS) {
  // End slopes: derivative of the parabola through the first three points at
  // x(first), and through the last three points at x(last).
  {
    const double h1 = x(first + 1) - x(first);
    const double h2 = x(first + 2) - x(first + 1);
    const double m1 = (y(first + 1) - y(first)) / h1;
    const double m2 = (y(first + 2) - y(first + 1)) / h2;
    S(first) = m1 - h1 * (m2 - m1) / (h1 + h2);
  }
  {
    const double h1 = x(last - 1) - x(last - 2);
    const double h2 = x(last) - x(last - 1);
    const double m1 = (y(last - 1) - y(last - 2)) / h1;
    const double m2 = (y(last) - y(last - 1)) / h2;
    S(last) = m2 + h2 * (m2 - m1) / (h1 + h2);
  }
  // Interior slopes: continuity of curvature at each interior knot,
  //   h(i) s(i-1) + 2 (h(i-1) + h(i)) s(i) + h(i-1) s(i+1)
  //     = 3 (h(i) m(i-1) + h(i-1) m(i)),
  // with h(i) = x(i+1) - x(i) and m(i) the slope of interval i; the known end
  // slopes move to the right-hand side. Forward elimination, then back
  // substitution.
  for (int i = first + 1; i <= last - 1; ++i) {
    const double hl = x(i) - x(i - 1);
    const double hr = x(i + 1) - x(i);
    const double ml = (y(i) - y(i - 1)) / hl;
    const double mr = (y(i + 1) - y(i)) / hr;
    D(i) = 2.0 * (hl + hr);
    RHS(i) = 3.0 * (hr * ml + hl * mr);
    if (i == first + 1) RHS(i) -= hr * S(first);
    if (i == last - 1) RHS(i) -= hl * S(last);
    if (i > first + 1) {
      // Eliminate the sub-diagonal hr (coefficient of s(i-1)) with row i-1,
      // whose super-diagonal is x(i-1) - x(i-2).
      const double f = hr / D(i - 1);
      D(i) -= f * (x(i - 1) - x(i - 2));
      RHS(i) -= f * RHS(i - 1);
    }
  }
  for (int i = last - 1; i >= first + 1; --i) {
    double r = RHS(i);
    if (i < last - 1) r -= (x(i) - x(i - 1)) * S(i + 1);
    S(i) = r / D(i);
  }
  for (int i = first; i <= last - 1; ++i) {
    const double h = x(i + 1) - x(i);
    const double m = (y(i + 1) - y(i)) / h;
    const double c2 = (3.0 * m - 2.0 * S(i) - S(i + 1)) / h;
    const double c3 = (S(i) + S(i + 1) - 2.0 * m) / (h * h);
    put_coeffs(C, i, S(i), c2, c3);
  }
  put_coeffs(C, last, S(last), 0.0, 0.0);
}

}  // namespace

void DSPLN(int IFIRST, int N, const double* X, const double* Y, double* C,
           double* WORK) {
  if (N < IFIRST || IFIRST < 1) return;
  const CVec1 x(X), y(Y);
  const Vec1 S(WORK), D(WORK + N), RHS(WORK + 2 * N);
  int start = IFIRST;
  while (start <= N) {
    // The run ends before the next repeated abscissa (or at N).
    int end = start;
    while (end < N && x(end + 1) != x(end)) ++end;
    const int npts = end - start + 1;
    if (npts == 1) {
      put_coeffs(C, start, 0.0, 0.0, 0.0);
    } else if (npts == 2) {
      const double slope = (y(end) - y(start)) / (x(end) - x(start));
      put_coeffs(C, start, slope, 0.0, 0.0);
      put_coeffs(C, end, slope, 0.0, 0.0);
    } else {
      fit_run(start, end, x, y, C, S, D, RHS);
    }
    start = end + 1;
  }
}

double DSPLE(int ISTART, int N, const double* X, const double* Y,
             const double* C, double XV) {
  const CVec1 x(X), y(Y);
  if (N < 2) return N == 1 ? y(1) : 0.0;
  int i = ISTART;
  if (i < 1) i = 1;
  if (i > N - 1) i = N - 1;
  // Move up while XV lies beyond the interval's right end, down while it lies
  // before its left end; the end intervals extend the table.
  while (i < N - 1 && XV > x(i + 1)) ++i;
  while (i > 1 && XV < x(i)) --i;
  const double d = XV - x(i);
  const double* c = C + 3 * (i - 1);
  return y(i) + d * (c[0] + d * (c[1] + d * c[2]));
}

}  // namespace tarv
