// Half-space and thin-sheet step responses: the kernels CBC_HOIST_VMD,
// CBC_HOIST_B_VMD and CBC_NEWT, and the forward responses HOISTEM (Hoistem
// system, ISTEP = -1) and NEWTEM (calibrated system, other negative ISTEP).
//
// Times in seconds, lengths in metres, conductivity in S/m. The kernels have
// no side effects other than their result; they allocate nothing.
#pragma once

#include <cmath>

#include "engine/engine_args.hpp"
#include "engine/kept_record.hpp"

namespace tarv {

// Square root of pi to ten digits, the value used by every response formula.
constexpr double kSQPI = 1.772453851;
// Permeability of free space as NEWTEM sets it.
constexpr double kMU0_NEWTEM = 1.2566370614359173e-6;

// K1. IFLAG = 0: half-space closed form at x = 0.5*X1*X2,
//   OUT = -((6e6/x - 1e6 x)/SQPI + exp(x^2)erfc(x)(1e6 x^2 - 2.5e6 + 3e6/x^2) - 3e6/x^2).
// IFLAG != 0: thin sheet, OUT = 1/(X1 + 0.5 X2)^3.
void CBC_HOIST_VMD(double X1, double X2, int IFLAG, double& OUT);

// K1 of the half-space at x, in its four parts, so that a whole pulse train
// of arguments can be evaluated a stage at a time (the divisions of every
// point first, then the transcendental factor):
//   OUT = k1_combine(k1_rational(x), exp(x^2)erfc(x), k1_factor(x^2), k1_tail(x^2)).
// The operations and their order are those of the closed form above.
inline double k1_rational(double x) { return (6e6 / x - 1e6 * x) / kSQPI; }
inline double k1_factor(double x2) { return 1e6 * x2 - 2.5e6 + 3e6 / x2; }
inline double k1_tail(double x2) { return 3e6 / x2; }
inline double k1_combine(double rational, double e2erfc, double factor, double tail) {
  return -(rational + e2erfc * factor - tail);
}

// The scaled complementary error function exp(x^2)*erfc(x), accurate over
// the whole real line and finite for large x.
double erfcx_scaled(double x);

// Beyond this x^2, exp(x^2) overflows a double (exp(709.78) is the limit):
// there the product exp(x^2)*erfc(x) is taken as the scaled complementary
// error function instead, which is the same quantity and stays finite.
constexpr double kExpSquareLimit = 709.0;

// exp(x^2)*erfc(x) as the closed forms write it: the literal product while
// exp(x^2) is finite, the scaled function beyond.
inline double exp2_erfc(double x) {
  const double x2 = x * x;
  if (x > 0.0 && x2 > kExpSquareLimit) return erfcx_scaled(x);
  return std::exp(x2) * std::erfc(x);
}

// K2. x = 0.5*X1*X2, g = 1.5/x^2,
//   OUT = 1e6 TSCALE (3/(SQPI x) - 0.5 - g + (g - 1) exp(x^2)erfc(x)).
// Where exp(x^2) would overflow, exp(x^2)erfc(x) is evaluated as the scaled
// complementary error function (same value, finite).
void CBC_HOIST_B_VMD(double X1, double X2, double TSCALE, double& OUT);

// K3, the Hankel-transform kernel with the 283-point filter.
// LMODE 1 uses the order-1 weights, any other the order-0 weights, and the
// result carries the sign (2 LMODE - 3). ITHIN != 0 gives 1/(P + H/2)^3.
// IVARIANT 0 runs over lambda, 1 over y = lambda/P (equal up to rounding).
// W1..W3 are work values (left holding the last y, E1 and E2).
// CACHE, when given, supplies exp(-H*lambda(i)) for IVARIANT 0 (it is filled
// for H when it holds another height ratio); the result is the same.
void CBC_NEWT(int LMODE, double P, double H, double SIG, double& OUT,
              double& W1, double& W2, double& W3, double DIVISOR, int ITHIN,
              int IVARIANT, HankelHeightCache* CACHE = nullptr);

// Inputs of one forward-response evaluation (one channel, one trial
// conductivity). response_input() fills the per-station fields from the kept
// record and the arguments; the station loop sets the channel fields (N1, T0,
// CW, NPULSE, SIG, ZR) and, for the height correction, the unscaled RSCALE
// and TSCALE_THIN.
struct ResponseInput {
  int IDAT = 0;
  int ITSHEET = 0;
  int IPRINT = 0;
  int LFIRST = 1, LLAST = 1;     // component range
  int IONE[2] = {1, -1};         // IONE(1), IONE(2)
  int NCOMP = 1;                 // components of the half-sine path (FWD)
  double ROFF = 0, RON = 0;      // receiver delays in seconds
  double PERIOD = 0;             // base period (s)
  double PULSE = 0;              // pulse length (s)
  double R = 0;                  // separation (m)
  double ALT = 0;                // altitude (m), printed only
  double ZR = 0;                 // height ratio (2 ALT - DEL0)/R
  double RSCALE = 0;             // half-space scale (CONST2i*RatioTxMom)
  double TSCALE_THIN = 0;        // thin-sheet scale (CONST3i*RatioTxMom)
  double CSCALE = 0;             // thin-sheet thickness scale (starts at R)
  double DIVISOR = 1.0;          // divisor of CBC_NEWT
  double MU0 = 0;                // permeability used by HOISTEM
  int N1 = 1;                    // channel number
  double T0 = 0;                 // window start T(N1) - CHW(N1)/2
  double CW = 0;                 // window width CHW(N1)
  int NPULSE = 2;                // pulse count (NEWTEM writes 2)
  double SIG = 0;                // trial conductivity (S/m)
};

// Per-station fields of ResponseInput from the kept record and arguments
// (moment-scaled constants, CSCALE = R, DIVISOR, component range, MU0).
ResponseInput response_input(const KeptRecord& kr, const EngineArgs& a);

// Hoistem response of channel in.N1: CDB(1) and its derivative CDDB(1) with
// respect to SIG. Sets NFIRST = 1, NLAST = 2.
void HOISTEM(const ResponseInput& in, Vec1 CDB, Vec1 CDDB, int& NFIRST,
             int& NLAST);

// Calibrated-system response through CBC_NEWT: CDB(1), CDDB(1), for the
// last component of the range (vertical: LMODE 2, horizontal: LMODE 1), as
// the window average of -d/dt of the switch-off field (positive for a normal
// decay). Writes MU0 (to kr.MU0 and in.MU0) and NPULSE = 2, sets NFIRST = 1,
// NLAST = 2; with IPRINT = 1 writes trace lines to kr.trace (opened on first
// use).
void NEWTEM(KeptRecord& kr, ResponseInput& in, Vec1 CDB, Vec1 CDDB,
            int& NFIRST, int& NLAST);

}  // namespace tarv
