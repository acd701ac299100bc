// SLING: response of a system with a measured transmitter waveform and two
// receiver components (ISTEP -6) through the Hankel kernel K3, one result
// per requested component.
#include <algorithm>
#include <cmath>

#include "response/ramp_sum.hpp"

namespace tarv {

int32_t SLING(const ResponseInput& in, RampSegments& s, HankelHeightCache* CACHE,
              Vec1 CDB, Vec1 CDDB, int& NFIRST, int& NLAST) {
  NFIRST = 1;
  NLAST = 2;
  // Components exist for LMODE 1 and 2 only (IONE has two signs).
  const int lfirst = std::max(in.LFIRST, 1);
  const int llast = std::min(in.LLAST, 2);
  for (int c = 1; c <= 2; ++c) CDB(c) = CDDB(c) = 0.0;
  const bool evaluates = in.NPULSE / 2 >= 1 && s.n[0] + s.n[1] > 0;
  const double mid = in.T0 + in.CW / 2.0;
  const double a = in.SIG * in.MU0;
  const double a1 = 1.01 * in.SIG * in.MU0;
  // The Hankel sum over y = lambda/P serves small arguments (ZR P < 1 at the
  // channel centre), the sum over lambda the others; both give the same
  // value up to rounding.
  const int IVARIANT = in.ZR * (in.R * std::sqrt(in.MU0 * in.SIG / mid)) < 1.0 ? 1 : 0;
  for (int LMODE = lfirst; LMODE <= llast; ++LMODE) {
    const int c = LMODE - in.LFIRST + 1;
    if (in.IDAT != -1 && evaluates) return kIerrSlingBField;
    auto kernel = [&](double t, double& K, double& K1) {
      double w1, w2, w3;
      CBC_NEWT(LMODE, in.R * std::sqrt(a / t), in.ZR, in.SIG, K, w1, w2, w3, in.DIVISOR, 0,
               IVARIANT, CACHE);
      CBC_NEWT(LMODE, in.R * std::sqrt(a1 / t), in.ZR, in.SIG, K1, w1, w2, w3, in.DIVISOR, 0,
               IVARIANT, CACHE);
    };
    const double scale = in.IONE[LMODE - 1] * in.RSCALE;
    double cdb = 0.0, cddb = 0.0;
    if (in.ramp_by_ramp) {
      ramp_sum(in, s, scale, kernel, cdb, cddb);
    } else {
      // Once per distinct time of the summation.
      const RampSegments& p = kernel_points(in, s);
      double sum = 0.0, dsum = 0.0;
      for (size_t i = 0; i < p.point_t.size(); ++i) {
        double K, K1;
        kernel(p.point_t[i], K, K1);
        sum += p.point_w[i] * K;
        dsum += p.point_w[i] * (K1 - K);
      }
      cdb = scale * sum;
      cddb = scale * dsum * 100.0 / in.SIG;
    }
    CDB(c) = cdb;
    CDDB(c) = cddb;
  }
  return 0;
}

}  // namespace tarv
