// The summation shared by CENTRAL and SLING: for every edge of the segment
// tables, both ends (half-cycles j = 1, 2 with signs +1, -1), three samples
// across the sampled width weighted 1/4, 1/2, 1/4, each summed over the
// pulse train with alternating signs; each half-cycle weighted by the ramp's
// current change.
#pragma once

#include "response/waveform_responses.hpp"

namespace tarv {

// `kernel(t, K, K1)` gives the kernel at time t for the trial conductivity
// (K) and for 1.01 times it (K1). `scale` multiplies every kernel value (the
// response scale and the component sign). Adds the response to CDB and its
// derivative with respect to SIG to CDDB.
template <class Kernel>
void ramp_sum(const ResponseInput& in, const RampSegments& s, double scale, Kernel&& kernel,
              double& CDB, double& CDDB) {
  const int npairs = in.NPULSE / 2;
  for (int m = 0; m < 2; ++m) {
    for (int e = 0; e < s.n[m]; ++e) {
      const RampSegment& g = s.list[m][e];
      double base = g.T1 - g.SDEL / 2.0 - g.TSTEP;
      for (int j = 1; j <= 2; ++j) {
        const double sgn = (j == 1) ? 1.0 : -1.0;
        double SCR = 0.0, DSCR = 0.0;
        base = base + g.TSTEP;
        for (int k = 1; k <= 3; ++k) {
          const double weight = (k == 2) ? sgn / 2.0 : sgn / 4.0;
          double t = base + (k - 1) * g.SDEL / 2.0 - in.PERIOD;
          double sum = 0.0, dsum = 0.0;
          double q = 1.0;
          for (int p = 1; p <= npairs; ++p) {
            t = t + in.PERIOD;
            double K, K1;
            kernel(t, K, K1);
            const double term = K * scale * q * g.TFACT;
            const double dterm = (K1 * scale * q * g.TFACT - term) * 100.0 / in.SIG;
            sum += term;
            dsum += dterm;
            q = -q;
          }
          SCR += weight * sum;
          DSCR += weight * dsum;
        }
        CDB += g.FRACT * SCR;
        CDDB += g.FRACT * DSCR;
      }
    }
  }
}

}  // namespace tarv
