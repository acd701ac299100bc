// HOISTEM: response of the Hoistem system (half-space or thin sheet), as the
// difference of the step-response kernels over the ramp edges of the
// receiver window, summed over the pulse train.
#include <algorithm>
#include <cmath>

#include "response/block_roots.hpp"
#include "response/responses.hpp"

namespace tarv {

namespace {

// Points of the pulse train evaluated together: the divisions and square
// roots of a block of points are independent of each other and run side by
// side, ahead of the exp and erfc calls.
constexpr int kBlock = 64;

// Half-space kernel values at the n times t, conductivity f*SIG: K1 for
// IDAT = -1 (dB/dt data), K2 with TSCALE = t otherwise (B data). The argument
// is x = 0.5*ZR*R*sqrt(MU0*f*SIG/t), formed left to right: the kernels form
// 0.5*X1*X2, so X1 = ZR*R and X2 = the root give exactly ((0.5*ZR)*R)*root
// (halving is exact).
void halfspace_kernels(const ResponseInput& in, double f, const double* t, int n,
                       double* V) {
  double root[kBlock];
  block_roots(in.MU0 * f * in.SIG, t, n, root);
  const double zr_r = in.ZR * in.R;
  if (in.IDAT != -1) {
    for (int i = 0; i < n; ++i) CBC_HOIST_B_VMD(zr_r, root[i], t[i], V[i]);
    return;
  }
  const double hx = 0.5 * zr_r;
  double x[kBlock], rational[kBlock], factor[kBlock], tail[kBlock];
  for (int i = 0; i < n; ++i) x[i] = hx * root[i];
  for (int i = 0; i < n; ++i) {
    const double x2 = x[i] * x[i];
    rational[i] = k1_rational(x[i]);
    factor[i] = k1_factor(x2);
    tail[i] = k1_tail(x2);
  }
  for (int i = 0; i < n; ++i)
    V[i] = k1_combine(rational[i], exp2_erfc(x[i]), factor[i], tail[i]);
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

  // Twelve rows of pulse-train points: edge k, end j of the ramp, sample m
  // (start, middle, end of the ramp step). Row r = (2k + j - 1)*3 + m - 1
  // starts at trow[r] and advances by PERIOD before each pulse pair (the
  // half-space blocks advance trow itself; the thin sheet a copy).
  constexpr int kRows = 12;
  double trow[kRows];
  for (int k = 0; k < 2; ++k) {
    double base = T1[k] - SDEL[k] / 2.0 - TSTEP[k];
    for (int j = 1; j <= 2; ++j) {
      base = base + TSTEP[k];
      for (int m = 1; m <= 3; ++m)
        trow[(2 * k + j - 1) * 3 + m - 1] = base + (m - 1) * SDEL[k] / 2.0 - in.PERIOD;
    }
  }

  // Half-space kernel values are evaluated a block of points at a time, in
  // row order, as the sums below reach them; each is a function of its time
  // alone, and the sums take them in the order of the pulse train.
  const bool halfspace = in.ITSHEET != 1;
  const int npoints = npairs > 0 ? kRows * npairs : 0;
  double V[kBlock], V1[kBlock];
  int block_start = 0, block_end = 0;
  auto evaluate_block = [&](int n0) {
    const int n = std::min(kBlock, npoints - n0);
    double t[kBlock];
    for (int i = 0; i < n; ++i) {
      const int r = (n0 + i) / npairs;
      trow[r] = trow[r] + in.PERIOD;
      t[i] = trow[r];
    }
    halfspace_kernels(in, 1.0, t, n, V);
    halfspace_kernels(in, 1.01, t, n, V1);
    block_start = n0;
    block_end = n0 + n;
  };

  int point = 0;
  for (int k = 0; k < 2; ++k) {
    for (int j = 1; j <= 2; ++j) {
      const double s = (j == 1) ? 1.0 : -1.0;
      double SCR = 0.0, DSCR = 0.0;
      for (int m = 1; m <= 3; ++m) {
        const double weight = (m == 2) ? s / 2.0 : s / 4.0;
        double t = trow[(2 * k + j - 1) * 3 + m - 1];
        double sum = 0.0, dsum = 0.0;
        double q = 1.0;
        for (int p = 1; p <= npairs; ++p, ++point) {
          double term, dterm;
          if (!halfspace) {
            t = t + in.PERIOD;
            const double d = t / (in.MU0 * in.R * in.CSCALE * in.SIG);
            double Vt;
            if (in.IDAT == -1) {
              const double c = ZR2 + d;
              Vt = 1.0 / (c * c * c);
            } else {
              CBC_HOIST_B_VMD(in.ZR, d, t, Vt);
            }
            term = Vt * in.TSCALE_THIN * sign1 * q * TFACT[k];
            dterm = 3.0 * d * term / ((ZR2 + d) * in.CSCALE);
          } else {
            if (point >= block_end) evaluate_block(point);
            const int i = point - block_start;
            term = V[i] * in.RSCALE * sign1 * q * TFACT[k];
            dterm = (V1[i] * in.RSCALE * sign1 * q * TFACT[k] - term) * 100.0 / in.SIG;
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
