// CENTRAL: response of a central-loop system with a measured transmitter
// waveform (ISTEP -4, -5) through the closed-form kernels K1 (dB/dt data,
// IDAT = -1) and K2 (B data).
#include <algorithm>
#include <cmath>

#include "response/block_roots.hpp"
#include "response/ramp_sum.hpp"

namespace tarv {

namespace {

constexpr int kBlock = 64;

// The kernel at the argument u = R sqrt(a/t) of time t.
inline double central_kernel(const ResponseInput& in, double u, double t) {
  double K;
  if (in.IDAT == -1)
    CBC_HOIST_VMD(u, in.ZR, in.ITSHEET, K);
  else
    CBC_HOIST_B_VMD(u, in.ZR, t, K);
  return K;
}

}  // namespace

void CENTRAL(const ResponseInput& in, RampSegments& s, Vec1 CDB, Vec1 CDDB, int& NFIRST,
             int& NLAST) {
  CDB(1) = 0.0;
  CDDB(1) = 0.0;
  NFIRST = 1;
  NLAST = 2;
  const double a = in.SIG * in.MU0;
  const double a1 = 1.01 * in.SIG * in.MU0;
  const double scale = in.RSCALE * in.IONE[0];
  double cdb = 0.0, cddb = 0.0;
  if (in.ramp_by_ramp) {
    auto kernel = [&](double t, double& K, double& K1) {
      K = central_kernel(in, in.R * std::sqrt(a / t), t);
      K1 = central_kernel(in, in.R * std::sqrt(a1 / t), t);
    };
    ramp_sum(in, s, scale, kernel, cdb, cddb);
  } else {
    const RampSegments& p = kernel_points(in, s);
    const int n = static_cast<int>(p.point_t.size());
    double sum = 0.0, dsum = 0.0;
    for (int b = 0; b < n; b += kBlock) {
      const int m = std::min(kBlock, n - b);
      const double* t = p.point_t.data() + b;
      const double* w = p.point_w.data() + b;
      double r[kBlock], r1[kBlock];
      block_roots(a, t, m, r);
      block_roots(a1, t, m, r1);
      for (int i = 0; i < m; ++i) {
        const double K = central_kernel(in, in.R * r[i], t[i]);
        const double K1 = central_kernel(in, in.R * r1[i], t[i]);
        sum += w[i] * K;
        dsum += w[i] * (K1 - K);
      }
    }
    cdb = scale * sum;
    cddb = scale * dsum * 100.0 / in.SIG;
  }
  const double rz = in.R * in.ZR;
  const double rz3 = rz * rz * rz;
  CDB(1) = cdb / rz3;
  CDDB(1) = cddb / rz3;
}

}  // namespace tarv
