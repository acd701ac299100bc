// Forward response of the half-sine pulse and step systems (ISTEP >= 0):
// the Hankel-filter kernels CBC (field) and CDBC (its rate of change), each
// returning four sums at once, and FWD, which samples the half-space step
// response in the channel window over a train of alternating pulses and
// either averages the samples over the window (step data) or convolves them
// with the half-sine transmitter pulse.
#pragma once

#include <vector>

#include "response/onebased.hpp"
#include "response/responses.hpp"

namespace tarv {

// CBC: with y = lambda/P, E1 = 1e6 exp(-y^2), E2 = 1e6 erfc(y),
// E3 = exp(-H lambda), G = y E1 - (SQPI/2)(1 + 2y^2) E2 and L = lambda for
// IFLAG = -1, lambda^2 otherwise, the filter sums S1 = sum L G E3 w,
// S2 = sum lambda L E3 w SQPI y E2 and S3 = sum lambda L E3 w E1 give
//   OUT1 = -S1, OUT3 = -(S3 - S2) P, OUT4 = -(S2 - S3/2) P/SIG,
//   OUT2 = (S3 - S2) P/SIG (IFLAG = -1) or (S3 - S2)/P.
// LMODE 1 uses the order-1 weights, any other the order-0 weights; the early
// stop tests S1. IVARIANT 1 runs over y instead of lambda (equal up to
// rounding). CACHE (may be null) supplies exp(-H lambda) of the filter's
// abscissae for both forms.
void CBC(int LMODE, double P, double H, double SIG, double& OUT1, double& OUT2,
         double& OUT3, double& OUT4, int IFLAG, int IVARIANT,
         HankelHeightCache* CACHE = nullptr);

// CDBC: with Q = lambda^3 exp(-H lambda) w, t2 = E1 Q, tB = SQPI y E2 Q and
// t3 = (y^2 - 1/2) E1 Q, the sums A0 = sum (tB - t2/2), A1 = sum (t2 - tB)
// (tested for the early stop), A2 = sum t3 and A3 = sum t2 give
//   OUT1 = A1 P, OUT2 = A0 P/SIG, OUT3 = A3 P, OUT4 = A2 P/SIG.
void CDBC(int LMODE, double P, double H, double SIG, double& OUT1, double& OUT2,
          double& OUT3, double& OUT4, int IVARIANT,
          HankelHeightCache* CACHE = nullptr);

// What FWD needs besides the channel inputs of ResponseInput (IDAT, IPRINT,
// LFIRST, LLAST, IONE, NCOMP, PERIOD, R, ZR, RSCALE, MU0, N1, T0, CW,
// NPULSE, SIG): the system type, the scale and the half-sine sampling.
struct FwdPulse {
  int ISTEP = 0;
  double CONST1S = 0;       // CONST1i, moment-scaled in the search
  double DELTA = 0;         // sampling interval of the pulse (s)
  int NS = 0;               // pulse intervals
  double WND = 0;           // WN*DELTA
  const double* SINT = nullptr;  // sin(WND*(k-1)), k = 1..NS, then 0 (element k at [k-1])
  const double* COST = nullptr;  // cos(WND*(k-1)), k = 1..NS, then -1
  int ZFLAG = 0;            // 1: the window ends ZETA after its last whole step
  double ZETA = 0;
  const double* CHW = nullptr;   // channel widths, CHW(i) at [i-1] (NCOMP > 1)
};

// The values of FWD's trace lines (IPRINT = 1): per component evaluated the
// scale, the factor and the conductivity; on the half-sine path the window
// width, the first window position's count and the number of positions.
struct FwdTrace {
  struct Component {
    double CONST = 0, FACTOR = 0, SIG = 0;
    bool halfsine = false;
    double CHW = 0;
    int KF0 = 0, KF = 0;
  };
  int count = 0;
  Component component[2];
};

// Working storage of FWD, kept by its owner from one call to the next so
// that the per-sample arrays are not allocated in the search.
struct FwdWork {
  std::vector<double> SCR, DSCR, SCRT, DSCRT;  // per sample
  std::vector<double> wa, wb;                  // per pulse interval
  std::vector<double> S, C;                    // pulse tables shifted by ZETA
  HankelHeightCache cache;                     // exp(-H lambda) of the last ZR
};

// FWD: the modelled response CDB and its derivative CDDB with respect to
// SIG for channel in.N1. ISTEP = 0: samples DELTA apart from T0 + DELTA/2
// (NFIRST = 1, NLAST = NS + KF - 1 with KF window positions), convolved with
// the half-sine pulse at every position of the window and summed with the
// trapezoid weights (0.5 at both ends), plus the partial step when ZFLAG = 1,
// and divided by the sum of those weights: the window mean of the response.
// Other ISTEP: five samples across the window (NFIRST = 1, NLAST = 5) whose
// trapezoid mean is the result. |IDAT| = 1 models the rate of change of the
// field (CDBC), other IDAT the field (CBC with IFLAG = ISTEP). The last
// component of LFIRST..LLAST is the one returned.
void FWD(const ResponseInput& in, const FwdPulse& pulse, Vec1 CDB, Vec1 CDDB,
         int& NFIRST, int& NLAST, FwdWork& work, FwdTrace* trace = nullptr);

}  // namespace tarv
