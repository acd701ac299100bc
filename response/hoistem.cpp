// HOISTEM: response of the Hoistem system (half-space or thin sheet), as the
// difference of the step-response kernels over the ramp edges of the
// receiver window, summed over the pulse train.
#include <algorithm>
#include <cmath>

#include "response/responses.hpp"

namespace tarv {

ResponseInput response_input(const KeptRecord& kr, const EngineArgs& a) {
  ResponseInput in;
  in.IDAT = a.IDAT;
  in.ITSHEET = kr.ITSHEET;
  in.IPRINT = a.IPRINT;
  in.LFIRST = kr.LFIRST;
  in.LLAST = kr.LLAST;
  in.IONE[0] = kr.IONE[0];
  in.IONE[1] = kr.IONE[1];
  in.NCOMP = 1;
  in.ROFF = a.ROFF;
  in.RON = a.RON;
  in.PERIOD = a.PERIOD;
  in.PULSE = a.PULSE;
  in.R = a.R;
  in.ALT = a.ALT;
  in.ZR = (2.0 * a.ALT - a.DEL0) / a.R;
  in.RSCALE = kr.CONST2s;
  in.TSCALE_THIN = kr.CONST3s;
  in.CSCALE = a.R;
  in.DIVISOR = kr.DIVISOR;
  in.MU0 = kr.MU0;
  in.N1 = kr.N1 > 0 ? kr.N1 : 1;
  return in;
}

namespace {

// Kernel value of the half-space at time t and conductivity f*SIG (f = 1, or
// 1.01 for the derivative): K1 for IDAT = -1 (dB/dt data), K2 with TSCALE = t
// otherwise (B data). The argument is x = 0.5*ZR*R*sqrt(MU0*f*SIG/t), formed
// left to right: the kernels form 0.5*X1*X2, so X1 = ZR*R and X2 = the root
// give exactly ((0.5*ZR)*R)*root (halving is exact).
inline double halfspace_kernel(const ResponseInput& in, double t, double f) {
  double v;
  const double root = std::sqrt(in.MU0 * f * in.SIG / t);
  const double zr_r = in.ZR * in.R;
  if (in.IDAT == -1) {
    CBC_HOIST_VMD(zr_r, root, 0, v);
  } else {
    CBC_HOIST_B_VMD(zr_r, root, t, v);
  }
  return v;
}

}  // namespace

void HOISTEM(const ResponseInput& in, Vec1 CDB, Vec1 CDDB, int& NFIRST,
             int& NLAST) {
  const double CW = in.CW;
  const double T0 = in.T0;
  const double mid = T0 + CW / 2.0;
  const double mid2 = mid + in.PULSE;

  // Edge 1 (receiver turn-off ramp, width ROFF) and edge 2 (turn-on ramp,
  // width RON, one pulse length later, walked backwards).
  double T1[2], TSTEP[2], SDEL[2], TFACT[2];
  T1[0] = std::min(mid - in.ROFF, T0 - in.ROFF / 2.0);
  TSTEP[0] = std::max(mid, T0 + CW - in.ROFF / 2.0) - T1[0];
  SDEL[0] = std::min(CW, in.ROFF);
  TFACT[0] = SDEL[0] / (CW * in.ROFF);
  T1[1] = std::max(in.RON + mid2, T0 + CW + in.PULSE + in.RON / 2.0);
  TSTEP[1] = std::min(mid2, T0 + in.PULSE + in.RON / 2.0) - T1[1];
  SDEL[1] = std::min(CW, in.RON);
  TFACT[1] = SDEL[1] / (CW * in.RON);

  CDB(1) = 0.0;
  CDDB(1) = 0.0;
  NFIRST = 1;
  NLAST = 2;

  const int npairs = in.NPULSE / 2;
  const double sign1 = in.IONE[0];
  const double ZR2 = in.ZR / 2.0;

  for (int k = 0; k < 2; ++k) {
    double base = T1[k] - SDEL[k] / 2.0 - TSTEP[k];
    for (int j = 1; j <= 2; ++j) {
      const double s = (j == 1) ? 1.0 : -1.0;
      double SCR = 0.0, DSCR = 0.0;
      base = base + TSTEP[k];
      for (int m = 1; m <= 3; ++m) {
        const double weight = (m == 2) ? s / 2.0 : s / 4.0;
        double t = base + (m - 1) * SDEL[k] / 2.0 - in.PERIOD;
        double sum = 0.0, dsum = 0.0;
        double q = 1.0;
        for (int p = 1; p <= npairs; ++p) {
          t = t + in.PERIOD;
          double term, dterm;
          if (in.ITSHEET == 1) {
            const double d = t / (in.MU0 * in.R * in.CSCALE * in.SIG);
            double V;
            if (in.IDAT == -1) {
              const double c = ZR2 + d;
              V = 1.0 / (c * c * c);
            } else {
              CBC_HOIST_B_VMD(in.ZR, d, t, V);
            }
            term = V * in.TSCALE_THIN * sign1 * q * TFACT[k];
            dterm = 3.0 * d * term / ((ZR2 + d) * in.CSCALE);
          } else {
            const double V = halfspace_kernel(in, t, 1.0);
            term = V * in.RSCALE * sign1 * q * TFACT[k];
            const double V1 = halfspace_kernel(in, t, 1.01);
            dterm = (V1 * in.RSCALE * sign1 * q * TFACT[k] - term) * 100.0 / in.SIG;
          }
          sum += term;
          dsum += dterm;
          q = -q;
        }
        SCR += weight * sum;
        DSCR += weight * dsum;
      }
      CDB(1) += SCR;
      CDDB(1) += DSCR;
    }
  }
  const double rz = in.R * in.ZR;
  const double rz3 = rz * rz * rz;
  CDB(1) = CDB(1) / rz3;
  CDDB(1) = CDDB(1) / rz3;
}

}  // namespace tarv
