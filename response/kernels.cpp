// Response kernels: the closed forms K1 (CBC_HOIST_VMD) and K2
// (CBC_HOIST_B_VMD) in exp and erfc, and the Hankel-filter sum K3 (CBC_NEWT).
#include <cmath>

#include "response/hankel283.hpp"
#include "response/hankel_sum.hpp"
#include "response/responses.hpp"

namespace tarv {

namespace {

// Filter abscissae lambda(i), i = 1..283.
struct LambdaTable {
  double v[kHankelPoints + 1];  // v[i] is lambda(i)
  LambdaTable() {
    v[116] = kHankelLambda116;
    for (int i = 117; i <= kHankelPoints; ++i) v[i] = v[i - 1] * kHankelStepUp;
    for (int i = 115; i >= 1; --i) v[i] = v[i + 1] * kHankelStepDown;
    v[0] = 0.0;
  }
};
const LambdaTable kLambda;

// One filter term over lambda (IVARIANT 0) without the weight.
inline double term_lambda(double lam, double P, double E3, double& y,
                          double& E1, double& E2) {
  y = lam / P;
  const double y2 = y * y;
  E1 = (y2 < 675.0) ? 1e6 * std::exp(-y2) : 0.0;
  E2 = (y < 25.0) ? 1e6 * std::erfc(y) : 0.0;
  return (lam * lam / 2.0) * (y * E1 - (kSQPI / 2.0) * (1.0 + 2.0 * y2) * E2) * E3;
}

// One filter term over y = lambda/P (IVARIANT 1) without the weight.
inline double term_y(double y, double P, double H, double& E1, double& E2) {
  const double y2 = y * y;
  E1 = (y2 < 675.0) ? 1e6 * std::exp(-y2) : 0.0;
  E2 = (y < 25.0) ? 1e6 * std::erfc(y) : 0.0;
  const double hpy = H * P * y;
  const double E3 = (hpy < 675.0) ? std::exp(-hpy) : 0.0;
  return (y * y / 2.0) * (y * E1 - (kSQPI / 2.0) * (1.0 + 2.0 * y2) * E2) * E3;
}

}  // namespace

const double* hankel_lambda() { return kLambda.v; }

double erfcx_scaled(double x) {
  // Below 4 the product is accurate (exp(x^2) < 1e7, erfc well scaled).
  if (x < 4.0) return std::exp(x * x) * std::erfc(x);
  // Continued fraction (Laplace):
  //   exp(x^2) erfc(x) = (1/sqrt(pi)) / (x + (1/2)/(x + 1/(x + (3/2)/(x + ...)))),
  // evaluated from the tail; 60 levels give full double precision from x = 4.
  double k = x;
  for (int n = 60; n >= 1; --n) k = x + (0.5 * n) / k;
  return 0.56418958354775628695 / k;  // 1/sqrt(pi)
}

void CBC_HOIST_VMD(double X1, double X2, int IFLAG, double& OUT) {
  if (IFLAG != 0) {
    const double s = X1 + 0.5 * X2;
    OUT = 1.0 / (s * s * s);
    return;
  }
  const double x = 0.5 * X1 * X2;
  const double x2 = x * x;
  OUT = k1_combine(k1_rational(x), exp2_erfc(x), k1_factor(x2), k1_tail(x2));
}

void CBC_HOIST_B_VMD(double X1, double X2, double TSCALE, double& OUT) {
  const double x = 0.5 * X1 * X2;
  const double g = 1.5 / (x * x);
  // (g - 1) exp(x^2) erfc(x) is formed left to right, (g - 1) times exp(x^2)
  // first; where exp(x^2) would overflow, (g - 1) times the scaled function.
  const double x2 = x * x;
  const double tail = (x > 0.0 && x2 > kExpSquareLimit)
                          ? (g - 1.0) * erfcx_scaled(x)
                          : (g - 1.0) * std::exp(x2) * std::erfc(x);
  OUT = 1e6 * TSCALE * (3.0 / (kSQPI * x) - 0.5 - g + tail);
}

const double* hankel_height_cache(HankelHeightCache& cache, double H) {
  if (!cache.valid || cache.H != H) {
    for (int i = 1; i <= kHankelPoints; ++i)
      cache.E3[i - 1] = hankel_height_factor(H, kLambda.v[i]);
    cache.H = H;
    cache.valid = true;
  }
  return cache.E3;
}

void CBC_NEWT(int LMODE, double P, double H, double SIG, double& OUT,
              double& W1, double& W2, double& W3, double DIVISOR, int ITHIN,
              int IVARIANT, HankelHeightCache* CACHE) {
  (void)SIG;  // the kernel depends on the conductivity only through P
  if (ITHIN != 0) {
    const double s = P + 0.5 * H;
    OUT = 1.0 / (s * s * s);
    return;
  }
  const double* w = (LMODE == 1) ? kHankelW1 : kHankelW0;  // w[i-1] is w(i)
  double sum = 0.0;
  double y = 0.0, E1 = 0.0, E2 = 0.0;

  if (IVARIANT == 1) {
    // Running abscissa y = lambda/P.
    RunningAbscissa ry(P);
    hankel_passes(
        [&](int i) {
          y = ry.at(i);
          const double term = term_y(y, P, H, E1, E2) * w[i - 1];
          sum += term;
          return term;
        },
        sum);
    sum = sum * (P * P);
  } else {
    // Running abscissa lambda; exp(-H lambda) from the station's cache when
    // one is given (the same values, computed once per height ratio).
    const double* e3 = CACHE != nullptr ? hankel_height_cache(*CACHE, H) : nullptr;
    hankel_passes(
        [&](int i) {
          const double lam = kLambda.v[i];
          const double E3 = e3 ? e3[i - 1] : hankel_height_factor(H, lam);
          const double term = term_lambda(lam, P, E3, y, E1, E2) * w[i - 1];
          sum += term;
          return term;
        },
        sum);
  }
  W1 = y;
  W2 = E1;
  W3 = E2;
  OUT = (2 * LMODE - 3) * sum / DIVISOR;
}

}  // namespace tarv
