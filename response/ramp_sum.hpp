// The summation shared by CENTRAL and SLING: for every edge of the segment
// tables, both ends (half-cycles j = 1, 2 with signs +1, -1), three samples
// across the sampled width weighted 1/4, 1/2, 1/4, each summed over the
// pulse train with alternating signs; each half-cycle weighted by the ramp's
// current change.
#pragma once

#include "response/waveform_responses.hpp"

namespace tarv {

// Walks the samples of the summation in order: every edge g of list 1, then
// list 2; both ends (half-cycles j = 1, 2, sign +1 then -1); three samples
// across the sampled width with weights sign/4, sign/2, sign/4; each through
// the pulse train (the time advanced by PERIOD, the pulse sign alternating
// from +1). Calls pulse(g, weight, t, q) at every pulse time, sample_end(weight)
// after the pulse train of a sample, and half_end(g) after the three samples
// of an end.
template <class Pulse, class SampleEnd, class HalfEnd>
void walk_ramp_samples(const ResponseInput& in, const RampSegments& s, Pulse&& pulse,
                       SampleEnd&& sample_end, HalfEnd&& half_end) {
  const int npairs = in.NPULSE / 2;
  for (int m = 0; m < 2; ++m) {
    for (int e = 0; e < s.n[m]; ++e) {
      const RampSegment& g = s.list[m][e];
      double base = g.T1 - g.SDEL / 2.0 - g.TSTEP;
      for (int j = 1; j <= 2; ++j) {
        const double sgn = (j == 1) ? 1.0 : -1.0;
        base = base + g.TSTEP;
        for (int k = 1; k <= 3; ++k) {
          const double weight = (k == 2) ? sgn / 2.0 : sgn / 4.0;
          double t = base + (k - 1) * g.SDEL / 2.0 - in.PERIOD;
          double q = 1.0;
          for (int p = 1; p <= npairs; ++p) {
            t = t + in.PERIOD;
            pulse(g, weight, t, q);
            q = -q;
          }
          sample_end(weight);
        }
        half_end(g);
      }
    }
  }
}

// The sums as written. `kernel(t, K, K1)` gives the kernel at time t for the
// trial conductivity (K) and for 1.01 times it (K1). `scale` multiplies every
// kernel value (the response scale and the component sign). Adds the
// response to CDB and its derivative with respect to SIG to CDDB.
template <class Kernel>
void ramp_sum(const ResponseInput& in, const RampSegments& s, double scale, Kernel&& kernel,
              double& CDB, double& CDDB) {
  double SCR = 0.0, DSCR = 0.0, sum = 0.0, dsum = 0.0;
  walk_ramp_samples(
      in, s,
      [&](const RampSegment& g, double, double t, double q) {
        double K, K1;
        kernel(t, K, K1);
        const double term = K * scale * q * g.TFACT;
        const double dterm = (K1 * scale * q * g.TFACT - term) * 100.0 / in.SIG;
        sum += term;
        dsum += dterm;
      },
      [&](double weight) {
        SCR += weight * sum;
        DSCR += weight * dsum;
        sum = dsum = 0.0;
      },
      [&](const RampSegment& g) {
        CDB += g.FRACT * SCR;
        CDDB += g.FRACT * DSCR;
        SCR = DSCR = 0.0;
      });
}

}  // namespace tarv
