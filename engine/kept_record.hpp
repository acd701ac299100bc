// The engine's kept record: the constants and tables computed on the first
// call of a run, refreshed on a geometry call (ISTART = 2) or at the start of
// every call, and reused by every later call of the run.
//
// The items of the "inter-DLL constants" block of the parameter dump come
// first, in dump order and under their dump names. The state kept without a
// dump label follows, then the LOAD_CONST tables.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/constants.hpp"
#include "engine/engine_args.hpp"
#include "engine/sink.hpp"
#include "response/responses.hpp"
#include "response/waveform_responses.hpp"

namespace tarv {

// IERR: NS is above kMaxPulseSamples: the pulse tables would not fit.
constexpr int32_t kIerrPulseSamples = 503;
// Largest NS the pulse tables take (two tables of NS+1 doubles, 16 MB): a
// half-sine pulse of 20 ms sampled every 0.02 us. A larger NS is a bad
// argument, refused rather than allocated.
constexpr int32_t kMaxPulseSamples = 1000000;

// Largest number of knots of the characteristic curve.
constexpr int kMaxCurveKnots = 21;
// Points of the calibrated depth tables (ISTEP -2 and -5).
constexpr int kCalib37 = 37;
constexpr int kCalib66 = 66;

// A cubic spline through up to N knots in the coefficient layout of DSPLN:
// C[3*(i-1) + (j-1)] is coefficient c_j of knot i.
template <int N>
struct SplineTable {
  int n = 0;             // knots in use
  double X[N]{};         // abscissae
  double Y[N]{};         // ordinates
  double C[3 * N]{};     // c1, c2, c3 per knot
};

// One calibrated depth table (abscissa: log10 of depth times root
// conductivity ratio; ordinate: log10 depth correction) with its spline.
struct CalibratedDepthTable {
  SplineTable<kCalib66> spline;
  double xfirst = 0;     // first abscissa: below it the first ordinate applies
  double xlast = 0;      // last abscissa: above it the correction is 0
  double sigref = 0;     // reference conductivity, 0.01 S/m
};

// Characteristic curve of the half-sine system (ISTEP = 0), made by CHRSTC.
struct CharacteristicCurves {
  int NSPLN = 0;                    // knots in use (0: no curve)
  double tau[kMaxCurveKnots]{};     // mean log10 dimensionless time per bin
  double vbar[kMaxCurveKnots]{};    // mean log10 normalised response
  double slope[kMaxCurveKnots]{};   // mean log10 d(VBAR)/d(SIG)
  double Cv[3 * kMaxCurveKnots]{};  // spline coefficients of the curve
  double Cs[3 * kMaxCurveKnots]{};  // spline coefficients of the slope curve
};

struct KeptRecord {
  // ---- "inter-DLL constants", in dump order ----
  double RatioTxMom = 1.0;  // factor on the transmitter moment (ValsMisc1(1) with the caller key)
  double MU0 = 0;           // permeability of free space, 4e-7*PI (NEWTEM rewrites it)
  double R2 = 0;            // R squared (first call)
  double MUR2 = 0;          // MU0*R2
  double SIGSURF = 0;       // 1000*SIG1 in mS/m, for the sharpening
  double SIGMAX = 0;        // 1000*SIG1MAX in mS/m, for the sharpening
  int32_t ITSHEET = 0;      // thin-sheet switch (caller's MCHAN on the first call)
  int32_t NS1 = 0;          // NS+1, length of the pulse tables
  double WND = 0;           // WN*DELTA
  double TN = 0;            // last sample index of the pulse tables, NS-1
  double DELBAR = 0;        // DEL0/ALT0
  double YBAR = 0;          // R/ALT0
  double DENOM = 0;         // MU0*ALT0**2
  double YBAR2 = 0;         // YBAR**2
  double DBAR2 = 0;         // DELBAR**2
  double R0BAR = 0;         // sqrt(YBAR2+DBAR2)
  double R0BAR5 = 0;        // R0BAR**5
  double CC = 0;            // primary-field coupling, then 2/(CC*SQPI) (IDAT > 0)
  double BTOT = 0;          // primary field at the receiver (nT)
  double DBTOT = 0;         // primary field rate of change (nT/s)
  double VTOT = 0;          // primary voltage (nV)
  double RBAR = 0;          // separation over reference altitude
  double RBAR3 = 0;         // YBAR**3
  double CONST1i = 0;       // scale factors of the forward responses
  double CONST2i = 0;
  double CONST3i = 0;
  double TXAREA = 0;        // transmitter loop area PI*R**2
  double IEFF = 0;          // effective transmitter current
  double EFFMOM = 0;        // RXAREA*IEFF
  double SIGI = 0;          // lowest conductivity of the characteristic curves
  double SIGF = 0;          // highest conductivity of the characteristic curves
  int32_t N1 = 0;           // channel counter of the station loop
  int32_t N2 = 0;           // last data index used by the current channel

  // ---- kept without a dump label ----
  int32_t key = 0;          // caller key from ValsMisc1(35), truncated
  double misc2 = 0;         // ValsMisc1(2): estimated transmitter moment
  double misc3 = 0;         // ValsMisc1(3): real for the C-sharpening
  int32_t misc4 = 0;        // ValsMisc1(4), truncated
  int32_t misc5 = 0;        // ValsMisc1(5), truncated: amplitude-rise rejection when > 0
  int32_t misc6 = 0;        // ValsMisc1(6), truncated
  double PCERR[kMaxChannels]{};  // per-channel percentage errors (first call)
  double SDMIN[kMaxChannels]{};  // per-channel minimum amplitudes (first call)
  double sharp_misfit_limit = 1.0;  // 10 with ISHARP = 1, else 1 (every call)
  int32_t LFIRST = 1;       // component range from MODE
  int32_t LLAST = 2;
  int32_t IONE[2] = {1, -1};  // signs of components 1 and 2 (IONE(1), IONE(2))
  // Moment-scaled copies used by the forward responses of the station loop.
  double CONST1s = 0;       // CONST1i*RatioTxMom
  double CONST2s = 0;       // CONST2i*RatioTxMom
  double CONST3s = 0;       // CONST3i*RatioTxMom
  double TXMOMs = 0;        // abs(TXMOMi)*RatioTxMom
  // Separation presets (ISTEP 107, 207 and -6): the caller's separation as
  // given on the geometry call, 0 when none was stored.
  double RNOMINAL = 0;
  // Divisor handed to CBC_NEWT: RNOMINAL/R on the preset path, else 1.0.
  double DIVISOR = 1.0;
  // Primary-field coupling of the last geometry call with IDAT > 0, before CC
  // is turned into the response scale (kept for a MODE without its own rule).
  double coupling = 0;
  // Pulse tables of the half-sine: sin and cos of WND*(k-1), k = 1..NS, and
  // the end point (0, -1) at NS1. Built when NS or WND differ from the values
  // they were built for (the first call of a run), kept otherwise.
  std::vector<double> SINT;  // SINT[k-1] is element k
  std::vector<double> COST;
  bool pulse_built = false;  // SINT and COST hold the tables of pulse_ns, pulse_wnd
  int32_t pulse_ns = 0;
  double pulse_wnd = 0;
  CharacteristicCurves curves;     // ISTEP = 0 (CHRSTC)
  CalibratedDepthTable calib37;    // ISTEP = -2
  CalibratedDepthTable calib66;    // ISTEP = -5
  HankelHeightCache hankel_cache;  // exp(-H*lambda) of the current height ratio
  // Measured-waveform responses summed ramp by ramp as written (the
  // reference for benchmarks) rather than over their merged kernel points.
  bool waveform_ramp_by_ramp = false;
  // Segment tables and kernel points of the measured-waveform responses, one
  // per channel, kept from station to station: they depend on the channel
  // window and the waveform only, so each is built once per run.
  std::vector<RampSegments> waveform_segments;
  // Where the engine's lines go (console, search trace, NEWTEM's unit 2
  // trace); null for the process's default sink. Not owned.
  EngineSink* sink = nullptr;
  EngineSink& out() const { return sink ? *sink : default_engine_sink(); }

  // ---- LOAD_CONST tables ----
  double SQPI = 0;          // 1.772453851
  double PI = 0;            // 3.1415926536
  double A[21]{};           // erf series coefficients (dumped only)
  double B[44]{};           // exp(x^2)erfc(x) Chebyshev coefficients (dumped only)
  double E[44]{};           // x exp(x^2)erfc(x) Chebyshev coefficients (dumped only)
  double LAMDA[18]{};       // abscissae, single-precision values widened
  double Zdip[18]{};        // ordinates "Z (zdip)", single-precision values widened
  double Q[153]{};          // spline coefficients of Zdip against LAMDA
  double ETA = 0;
  double DELE = 0;
  int32_t JHANK = 0;

  bool initialised = false;  // a first call has been made
};

// Loads the constant tables (SQPI, PI, A, B, E, LAMDA, Z, Q, ETA, DELE, JHANK).
void LOAD_CONST(KeptRecord& kr);

// Sets every LOAD_CONST table to zero (first call, before LOAD_CONST).
void clear_load_const(KeptRecord& kr);

// Start of every call, before the parameter dump: ISTEP -3 becomes -1, R
// becomes abs(R), the sharpening misfit limit, clearing of the LOAD_CONST
// tables on the first call (ISTART = 0), unpacking of ValsMisc1 (RatioTxMom
// and ITSHEET fall back to 1.0 and 0 without the caller key), and the
// component range from MODE.
void start_of_call(KeptRecord& kr, EngineArgs& a);

// True when the caller key in the record is the console program's.
inline bool key_ok(const KeptRecord& kr) { return kr.key == kCallerKey; }

// First call only (ISTART = 0), after the altitude check and the time shift:
// LOAD_CONST, MU0, R2, MUR2, ROFF/RON to seconds, abs(SDMIN0), per-channel
// errors from CONDY/Z, SIGSURF, SIGMAX, ITSHEET (and ISHARP = 1 with the
// thin-sheet switch), and the "SQPI=" line with IPRINT > 0.
void first_call_setup(KeptRecord& kr, EngineArgs& a);

// Every call: NS1, WND and TN; the sine/cosine pulse tables when NS or WND
// changed since they were built. A negative NS gives tables of the end point
// alone. Returns 0, or kIerrPulseSamples for NS above kMaxPulseSamples
// (nothing is then changed).
int32_t pulse_tables(KeptRecord& kr, const EngineArgs& a);

// Geometry constants (ISTART 0 or 2) for every IDAT/ISTEP/MODE branch,
// including the 107/207 separation presets, which write R and ISTEP back.
void geometry_setup(KeptRecord& kr, EngineArgs& a);

// Every call after the geometry (and in moment mode after each step): the
// moment-scaled copies CONST1s..CONST3s and TXMOMs from RatioTxMom.
void moment_scaled_copies(KeptRecord& kr, const EngineArgs& a);

// First call, after the geometry: ISTART = 1, SIGI, SIGF, N1 = N2 = 0.
// (The characteristic curves for ISTEP = 0 are computed by the caller after
// this.)
void first_call_finish(KeptRecord& kr, EngineArgs& a);

// Refreshes the separation ratio handed to CBC_NEWT: RNOMINAL/R when a
// nominal separation was stored, else 1.0.
void refresh_separation_ratio(KeptRecord& kr, const EngineArgs& a);

// The calibrated depth table of ISTEP -2 (37 points) or -5 (66 points) with
// its spline, range and reference conductivity, fitted on its first use and
// kept in the record after. Returns the table (for any other ISTEP, nullptr).
const CalibratedDepthTable* prepare_calibrated_table(KeptRecord& kr, int ISTEP);

// The calibrated depth correction C at XS (first ordinate below the table,
// the spline within it, 0 above it).
double calibrated_correction(const CalibratedDepthTable& t, double XS);

}  // namespace tarv
