// The kernels CBC and CDBC and the forward response FWD of the half-sine
// pulse and step systems.
#include "response/fwd.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "response/constants.hpp"
#include "response/hankel_sum.hpp"

namespace tarv {

namespace {

// E1 = 1e6 exp(-y^2) and E2 = 1e6 erfc(y), each 0 beyond its cut-off.
inline void gauss_terms(double y, double& E1, double& E2) {
  const double y2 = y * y;
  E1 = (y2 < 675.0) ? 1e6 * std::exp(-y2) : 0.0;
  E2 = (y < 25.0) ? 1e6 * std::erfc(y) : 0.0;
}

// Runs `add(lambda, y, E3, w)` over the filter with the passes of K3, on the
// lambda abscissae (IVARIANT 0) or on the running y = lambda/P (IVARIANT 1,
// lambda = y P), exp(-H lambda) from the cache when one is given.
template <class Add>
void filter_sum(int LMODE, double P, double H, int IVARIANT,
                HankelHeightCache* CACHE, const double& tested, Add&& add) {
  const double* w = (LMODE == 1) ? kHankelW1 : kHankelW0;  // w[i-1] is w(i)
  // exp(-H lambda) depends on the height ratio alone: from the cache when
  // one is given (y P is lambda(i) to rounding on the scaled form too).
  const double* e3 = CACHE != nullptr ? hankel_height_cache(*CACHE, H) : nullptr;
  if (IVARIANT == 1) {
    RunningAbscissa ry(P);
    hankel_passes(
        [&](int i) {
          const double y = ry.at(i);
          const double lam = y * P;
          const double E3 = e3 ? e3[i - 1] : hankel_height_factor(H, lam);
          return add(lam, y, E3, w[i - 1]);
        },
        tested);
  } else {
    const double* lambda = hankel_lambda();
    hankel_passes(
        [&](int i) {
          const double lam = lambda[i];
          const double E3 = e3 ? e3[i - 1] : hankel_height_factor(H, lam);
          return add(lam, lam / P, E3, w[i - 1]);
        },
        tested);
  }
}

}  // namespace

void CBC(int LMODE, double P, double H, double SIG, double& OUT1, double& OUT2,
         double& OUT3, double& OUT4, int IFLAG, int IVARIANT,
         HankelHeightCache* CACHE) {
  double S1 = 0.0, S2 = 0.0, S3 = 0.0;
  const bool linear = IFLAG == -1;
  filter_sum(LMODE, P, H, IVARIANT, CACHE, S1,
             [&](double lam, double y, double E3, double w) {
               double E1, E2;
               gauss_terms(y, E1, E2);
               const double G = y * E1 - (kSQPI / 2.0) * (1.0 + 2.0 * y * y) * E2;
               const double L = linear ? lam : lam * lam;
               const double t1 = L * G * E3 * w;
               S1 += t1;
               S2 += lam * L * E3 * w * kSQPI * y * E2;
               S3 += lam * L * E3 * w * E1;
               return t1;
             });
  OUT1 = -S1;
  OUT3 = -(S3 - S2) * P;
  OUT2 = linear ? (S3 - S2) * P / SIG : (S3 - S2) / P;
  OUT4 = -(S2 - 0.5 * S3) * P / SIG;
}

void CDBC(int LMODE, double P, double H, double SIG, double& OUT1, double& OUT2,
          double& OUT3, double& OUT4, int IVARIANT, HankelHeightCache* CACHE) {
  double A0 = 0.0, A1 = 0.0, A2 = 0.0, A3 = 0.0;
  filter_sum(LMODE, P, H, IVARIANT, CACHE, A1,
             [&](double lam, double y, double E3, double w) {
               double E1, E2;
               gauss_terms(y, E1, E2);
               const double Q = lam * lam * lam * E3 * w;
               const double t2 = E1 * Q;
               const double tB = kSQPI * y * E2 * Q;
               const double t3 = (y * y - 0.5) * E1 * Q;
               A0 += tB - 0.5 * t2;
               A1 += t2 - tB;
               A2 += t3;
               A3 += t2;
               return t2 - tB;
             });
  OUT1 = A1 * P;
  OUT2 = A0 * P / SIG;
  OUT3 = A3 * P;
  OUT4 = A2 * P / SIG;
}

namespace {

// Sum of the pulse intervals k = 1..NS for one window position: interval k
// is paired with sample L + 1 - k (1-based; L is the sample of interval 1), each
// contributing a (S(k) - S(k+1)) + b (q (S(k) + S(k+1)) - (C(k) - C(k+1))/p),
// which is (a + q b) S(k) - C(k) b/p - (a - q b) S(k+1) + C(k+1) b/p.
inline double interval_sum(const double* wa, const double* wb, int NS,
                           const double* a, const double* b, int L) {
  double s = 0.0;
  for (int k = 1; k <= NS; ++k) {
    const int m = L - k;  // 0-based index of sample L + 1 - k
    s += wa[k - 1] * a[m] + wb[k - 1] * b[m];
  }
  return s;
}

// Positions DELTA apart across a window of width CW: int(CW/DELTA + 0.001)
// + 1, at least 1 and held below a count that would not fit in memory.
inline int window_positions(double CW, double DELTA) {
  const double v = CW / DELTA + 0.001;
  if (!(v > 0.0)) return 1;
  return v >= 1e6 ? 1000001 : static_cast<int>(v) + 1;
}

// Interval weights of the tables S, C (NS + 1 entries each).
void interval_weights(const double* S, const double* C, int NS, double q, double p,
                      double* wa, double* wb) {
  for (int k = 1; k <= NS; ++k) {
    wa[k - 1] = S[k - 1] - S[k];
    wb[k - 1] = q * (S[k - 1] + S[k]) - (C[k - 1] - C[k]) / p;
  }
}

}  // namespace

void FWD(const ResponseInput& in, const FwdPulse& pulse, Vec1 CDB, Vec1 CDDB,
         int& NFIRST, int& NLAST, FwdWork& work, FwdTrace* trace) {
  const bool halfsine = pulse.ISTEP == 0;
  const bool rate = std::abs(in.IDAT) == 1;
  const double SIG = in.SIG;
  const double MU0R2 = in.MU0 * in.R * in.R;
  const double Pc = in.R * std::sqrt(in.MU0 * SIG / ((2.0 * in.T0 + in.CW) / 2.0));
  const int IVARIANT = (in.ZR * Pc < 1.0) ? 1 : 0;
  const int NS = std::max(pulse.NS, 0);
  const int ncomp = halfsine ? std::max(in.NCOMP, 1) : 1;

  // Sampling: DELTA apart over the pulse and the window (half-sine), or the
  // five points of the window's trapezoid mean.
  double h, first;
  int KFmax = 1;
  if (halfsine && !(pulse.DELTA > 0.0 && NS > 0 && pulse.WND != 0.0)) {
    // No pulse to convolve with: nothing is modelled.
    NFIRST = 1;
    NLAST = 0;
    for (int i = 1; i <= ncomp; ++i) CDB(i) = CDDB(i) = 0.0;
    return;
  }
  if (halfsine) {
    h = pulse.DELTA;
    first = in.T0 - pulse.DELTA / 2.0 + h;
    for (int i = 1; i <= ncomp; ++i) {
      const double cw = (i == 1 || pulse.CHW == nullptr) ? in.CW : pulse.CHW[in.N1 + i - 2];
      KFmax = std::max(KFmax, window_positions(cw, pulse.DELTA));
    }
    NFIRST = 1;
    NLAST = NS + KFmax - 1;
  } else {
    h = in.CW / 4.0;
    first = in.T0;
    NFIRST = 1;
    NLAST = 5;
  }
  const int n = NLAST;
  if (static_cast<int>(work.SCR.size()) < n) {
    work.SCR.resize(n);
    work.DSCR.resize(n);
    work.SCRT.resize(n);
    work.DSCRT.resize(n);
  }
  double* SCR = work.SCR.data();
  double* DSCR = work.DSCR.data();
  double* SCRT = work.SCRT.data();
  double* DSCRT = work.DSCRT.data();
  if (trace) trace->count = 0;

  for (int LMODE = in.LFIRST; LMODE <= in.LLAST; ++LMODE) {
    const double ione = in.IONE[LMODE == 1 ? 0 : 1];
    const double F = ione * pulse.CONST1S / SIG;
    FwdTrace::Component* tc = nullptr;
    if (trace && trace->count < 2) {
      tc = &trace->component[trace->count++];
      *tc = FwdTrace::Component{};
      tc->CONST = pulse.CONST1S;
      tc->FACTOR = F;
      tc->SIG = SIG;
    }

    // The step response and its companions at every sample, summed over the
    // pulse train (alternating signs, one PERIOD apart).
    double ts = first;
    for (int m = 0; m < n; ++m, ts += h) {
      double a = 0.0, da = 0.0, b = 0.0, db = 0.0;
      double t = ts - in.PERIOD;
      for (int p = 1; p <= in.NPULSE; ++p) {
        t += in.PERIOD;
        const double q = (p % 2 == 1) ? 1.0 : -1.0;
        const double P = in.R * std::sqrt(SIG * in.MU0 / t);
        const double d = q * F;
        double o1, o2, o3, o4;
        if (rate) {
          CDBC(LMODE, P, in.ZR, SIG, o1, o2, o3, o4, IVARIANT, &work.cache);
          a += o1 * d;
          da += o2 * d;
          const double g = -(pulse.DELTA / t) * 0.5 * d;
          b += o3 * g;
          db += o4 * g;
        } else {
          CBC(LMODE, P, in.ZR, SIG, o1, o2, o3, o4, pulse.ISTEP, IVARIANT, &work.cache);
          a += o1 * ione * q * in.RSCALE;
          da += o2 * MU0R2 * d;
          b += o3 * d;
          db += o4 * d;
        }
      }
      SCR[m] = a;
      DSCR[m] = da;
      SCRT[m] = b;
      DSCRT[m] = db;
    }

    if (!halfsine) {
      // Trapezoid mean of the five samples.
      CDB(1) = SCR[0] / 8 + SCR[1] / 4 + SCR[2] / 4 + SCR[3] / 4 + SCR[4] / 8;
      CDDB(1) = DSCR[0] / 8 + DSCR[1] / 4 + DSCR[2] / 4 + DSCR[3] / 4 + DSCR[4] / 8;
      continue;
    }

    // Half-sine convolution at every position of the window.
    const bool bfield2 = std::abs(in.IDAT) == 2;
    const double qq = bfield2 ? pulse.DELTA / 2.0 : 0.5;
    const double pp = bfield2 ? pulse.WND / pulse.DELTA : pulse.WND;
    if (static_cast<int>(work.wa.size()) < NS) {
      work.wa.resize(NS);
      work.wb.resize(NS);
    }
    double* wa = work.wa.data();
    double* wb = work.wb.data();
    for (int i = 1; i <= ncomp; ++i) {
      const double cw = (i == 1 || pulse.CHW == nullptr) ? in.CW : pulse.CHW[in.N1 + i - 2];
      const int KF = std::min(window_positions(cw, pulse.DELTA), KFmax);
      if (tc && i == 1) {
        tc->halfsine = true;
        tc->CHW = cw;
        tc->KF0 = NLAST - NS + 1;
        tc->KF = KF;
      }
      interval_weights(pulse.SINT, pulse.COST, NS, qq, pp, wa, wb);
      double sum = 0.0, dsum = 0.0, last = 0.0, dlast = 0.0;
      double weights = 0.0;
      for (int j = 1; j <= KF; ++j) {
        const double v = interval_sum(wa, wb, NS, SCR, SCRT, NS + j - 1);
        const double dv = interval_sum(wa, wb, NS, DSCR, DSCRT, NS + j - 1);
        const double weight = (KF == 1) ? 1.0 : ((j == 1 || j == KF) ? 0.5 : 1.0);
        sum += weight * v;
        dsum += weight * dv;
        weights += weight;
        last = v;
        dlast = dv;
      }
      if (pulse.ZFLAG == 1 && i == 1) {
        // Partial step: the pulse tables shifted by ZETA, over the samples
        // from NLAST downwards, added to the last position's sums.
        work.S.resize(NS + 1);
        work.C.resize(NS + 1);
        double* S = work.S.data();
        double* C = work.C.data();
        for (int k = 1; k <= NS; ++k) {
          const double arg = ((k - 1) * pulse.DELTA + pulse.ZETA) * pulse.WND / pulse.DELTA;
          S[k - 1] = std::sin(arg);
          C[k - 1] = std::cos(arg);
        }
        S[NS] = 0.0;
        C[NS] = -1.0;
        interval_weights(S, C, NS, qq, pp, wa, wb);
        const double v = interval_sum(wa, wb, NS, SCR, SCRT, NLAST);
        const double dv = interval_sum(wa, wb, NS, DSCR, DSCRT, NLAST);
        const double scale = pulse.ZETA / (2.0 * pulse.DELTA);
        sum += (last + v) * scale;
        dsum += (dlast + dv) * scale;
        weights += 2.0 * scale;
      }
      // The trapezoid sum over the positions is the window integral in
      // units of DELTA: divided by its weights it is the window mean, the
      // quantity a channel measures, whatever the window's width.
      CDB(i) = sum / weights;
      CDDB(i) = dsum / weights;
    }
  }
}

}  // namespace tarv
