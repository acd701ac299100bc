// NEWTEM: response of the calibrated system through the Hankel kernel K3,
// as weighted differences over the receiver turn-off and turn-on ramps.
// Both components come out as -d/dt of the switch-off field (positive for a
// normal decay), the convention of the measured data.
#include <algorithm>
#include <cmath>

#include "response/responses.hpp"

namespace tarv {

NewtemResult NEWTEM(const ResponseInput& in, HankelHeightCache* CACHE, Vec1 CDB,
                    Vec1 CDDB, int& NFIRST, int& NLAST, NewtemTrace* TRACE) {
  const NewtemResult result;  // kMU0_NEWTEM, one pulse term (q = +1)
  NFIRST = 1;
  NLAST = 2;
  const double MU0 = result.MU0;
  if (TRACE) {
    TRACE->SIG = in.SIG;
    TRACE->ALT = in.ALT;
    TRACE->count = 0;
  }

  // Five difference pairs: the turn-off ramp (width ROFF) and the turn-on ramp
  // (width RON) in four quarter-width steps weighted by IFRACT.
  double T1[5], TSTEP[5], FACT[5];
  static constexpr double IFRACT[5] = {1.0, 0.455055, 0.276004, 0.167405, 0.101536};
  T1[0] = in.T0 - in.ROFF;
  TSTEP[0] = in.ROFF;
  FACT[0] = 1.0 / in.ROFF;
  for (int k = 2; k <= 5; ++k) {
    T1[k - 1] = in.PULSE + in.T0 + in.RON * (1.0 - (k - 2) / 4.0);
    TSTEP[k - 1] = -in.RON / 4.0;
    FACT[k - 1] = 4.0 / in.RON;
  }

  // Components exist for LMODE 1 and 2 only (IONE has two signs).
  const int lfirst = std::max(in.LFIRST, 1);
  const int llast = std::min(in.LLAST, 2);
  if (lfirst > llast) return result;

  HankelHeightCache* cache = CACHE;
  const double q = 1.0;
  // Each component starts the sums afresh, so only the last one reaches
  // CDB(1); the earlier ones are evaluated only for their trace lines.
  const int lstart = TRACE ? lfirst : llast;
  for (int LMODE = lstart; LMODE <= llast; ++LMODE) {
    const double sign = in.IONE[LMODE - 1];
    NewtemTraceComponent* tc = nullptr;
    if (TRACE) {
      tc = &TRACE->component[TRACE->count++];
      tc->LMODE = LMODE;
      tc->IONE = in.IONE[LMODE - 1];
    }
    CDB(1) = 0.0;
    CDDB(1) = 0.0;
    for (int k = 0; k < 5; ++k) {
      double base = T1[k] - TSTEP[k];
      for (int j = 1; j <= 2; ++j) {
        const double s = (j == 1) ? 1.0 : -1.0;
        double SCR = 0.0, DSCR = 0.0;
        base = base + TSTEP[k];
        double w1, w2, w3, K, term, dterm;
        if (in.ITSHEET == 1) {
          const double P = base / (MU0 * in.R * in.CSCALE * in.SIG);
          CBC_NEWT(LMODE, P, in.ZR, in.SIG, K, w1, w2, w3, in.DIVISOR, 0, 0, cache);
          term = K * in.TSCALE_THIN * sign * q * FACT[k];
          dterm = 3.0 * term * P / ((in.ZR / 2.0 + P) * in.CSCALE);
        } else {
          const double P = in.R * std::sqrt(MU0 * in.SIG / base);
          CBC_NEWT(LMODE, P, in.ZR, in.SIG, K, w1, w2, w3, in.DIVISOR, 0, 0, cache);
          term = K * in.RSCALE * sign * q * FACT[k];
          const double P1 = in.R * std::sqrt(MU0 * 1.01 * in.SIG / base);
          double K1;
          CBC_NEWT(LMODE, P1, in.ZR, in.SIG, K1, w1, w2, w3, in.DIVISOR, 0, 0, cache);
          dterm = (K1 * in.RSCALE * sign * q * FACT[k] - term) * 100.0 / in.SIG;
        }
        if (tc) tc->pair[k][j - 1] = {base, term, dterm};
        SCR += term * s * IFRACT[k];
        DSCR += dterm * s * IFRACT[k];
        CDB(1) += SCR;
        CDDB(1) += DSCR;
      }
    }
    // No further negation of the vertical component. Its kernel is
    // -(pi^1.5 1e6 R^3/mu0) Bz, and IONE(2) = -1 already turns the turn-off
    // pair into the window average of -dBz/dt: positive for a decaying field,
    // the sign of the Hoistem response and of the horizontal component
    // (IONE(1) = +1 on a kernel of +Bx). Negating it once more would model
    // every normal decay as negative, and every such channel would then be
    // rejected as below the minimum amplitude.
  }
  return result;
}

}  // namespace tarv
