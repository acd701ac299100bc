// Half-space and thin-sheet step responses: the kernels CBC_HOIST_VMD,
// CBC_HOIST_B_VMD and CBC_NEWT, and the forward responses HOISTEM (Hoistem
// system, ISTEP = -1) and NEWTEM (calibrated system, other negative ISTEP).
//
// Times in seconds, lengths in metres, conductivity in S/m. The kernels have
// no side effects other than their result; they allocate nothing.
#pragma once

#include <cmath>

#include "response/constants.hpp"
#include "response/hankel283.hpp"
#include "response/onebased.hpp"

namespace tarv {

// Values of the Hankel filter that depend only on the height ratio H of the
// station: exp(-H*lambda) for every filter abscissa. CBC_NEWT fills it on
// demand so that the innermost loop does not recompute them; its owner keeps
// it from one evaluation to the next.
struct HankelHeightCache {
  bool valid = false;
  double H = 0;
  double E3[kHankelPoints]{};
};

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
// conductivity). The engine fills the per-station fields from its kept
// record and the call's arguments; the station loop sets the channel fields
// (N1, T0, CW, NPULSE, SIG, ZR) and, for the height correction, the unscaled
// RSCALE and TSCALE_THIN.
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
  // Measured-waveform responses: sum ramp by ramp as written rather than
  // over the merged kernel points (the reference, for tests and benchmarks).
  bool ramp_by_ramp = false;
};

// Hoistem response of channel in.N1: CDB(1) and its derivative CDDB(1) with
// respect to SIG. Sets NFIRST = 1, NLAST = 2.
void HOISTEM(const ResponseInput& in, Vec1 CDB, Vec1 CDDB, int& NFIRST,
             int& NLAST);

// The trace of one NEWTEM evaluation (the engine's "unit 2" lines with
// IPRINT = 1): per component evaluated, its LMODE and sign, and for each of
// the ten difference pairs (k = 1..5 ramp steps, j = 1, 2 ends) the pair's
// time, kernel term and derivative term.
struct NewtemTracePair {
  double time = 0, term = 0, dterm = 0;
};
struct NewtemTraceComponent {
  int LMODE = 0;
  int IONE = 0;
  NewtemTracePair pair[5][2];  // pair[k-1][j-1]
};
struct NewtemTrace {
  double SIG = 0, ALT = 0;     // the evaluation's conductivity and altitude
  int count = 0;               // components filled
  NewtemTraceComponent component[2];
};

// What NEWTEM hands back besides the response: the permeability it works
// with and the pulse count it uses, which the caller keeps.
struct NewtemResult {
  double MU0 = kMU0_NEWTEM;
  int NPULSE = 2;
};

// Calibrated-system response through CBC_NEWT: CDB(1), CDDB(1), for the
// last component of the range (vertical: LMODE 2, horizontal: LMODE 1), as
// the window average of -d/dt of the switch-off field (positive for a normal
// decay). Works with kMU0_NEWTEM and one pulse term whatever `in` holds, and
// returns both; sets NFIRST = 1, NLAST = 2. CACHE (may be null) holds
// exp(-H*lambda) of the last height ratio. With TRACE given, every component
// of the range is evaluated and its difference pairs are written into it
// (only the last one reaches CDB(1)); without, only the last is evaluated.
NewtemResult NEWTEM(const ResponseInput& in, HankelHeightCache* CACHE, Vec1 CDB,
                    Vec1 CDDB, int& NFIRST, int& NLAST,
                    NewtemTrace* TRACE = nullptr);

}  // namespace tarv
