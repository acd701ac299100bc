// Responses of a transmitter described by a measured current waveform: the
// waveform is reduced to straight ramps, each ramp becomes one trapezoidal
// edge of the receiver window (built like the fixed edges of HOISTEM, with
// the ramp's own duration and time offset), weighted by its current change.
//
// CENTRAL (ISTEP -4, -5) sums the closed-form kernels K1 (dB/dt data) or K2
// (B data) over the edges; SLING (ISTEP -6) sums the Hankel kernel K3, one
// result per requested field component.
#pragma once

#include <cstdint>
#include <vector>

#include "response/onebased.hpp"
#include "response/responses.hpp"

namespace tarv {

// Largest number of waveform samples, and so of ramps of one kind.
constexpr int kMaxWaveformSamples = 200;

// A ramp changes the current when its change exceeds this (in units of the
// normalised plateau current): flatter stretches contribute nothing.
constexpr double kRampCurrentStep = 0.0001;

// One ramp of the waveform as an edge of the receiver window.
struct RampSegment {
  double FRACT = 0;  // magnitude of the current change
  double RAMP = 0;   // ramp duration DT
  double T1 = 0;     // reference time of the edge
  double T2 = 0;     // far end of the edge
  double TSTEP = 0;  // T2 - T1 (negative for a rising ramp: walked backwards)
  double SDEL = 0;   // sampled width min(CW, DT)
  double TNORM = 0;  // CW x DT
  double TFACT = 0;  // SDEL/TNORM, the trapezoid height
};

// The segment tables of one channel: list 0 the rising ramps, list 1 the
// falling ramps, in waveform order. They depend on the channel window, the
// receiver delay and the waveform, not on the trial conductivity, so the
// search builds them once per channel. The key records what they were built
// for.
struct RampSegments {
  int n[2] = {0, 0};
  RampSegment list[2][kMaxWaveformSamples];
  // What the tables were built for.
  bool valid = false;
  double T0 = 0, CW = 0, ROFF = 0;
  int NTXI = -1;
  const double* TTXI = nullptr;
  const double* TXI = nullptr;
  uint64_t waveform_key = 0;  // waveform_key() of the samples
  // The kernel times of the whole summation (every edge, both ends, three
  // samples, the pulse train) in increasing order, each with its weight
  // FRACT x (1/4 or 1/2, signed) x TFACT x pulse sign, samples at the same
  // time merged: the response is the weighted sum of the kernel over them.
  // Built for the pulse count and period recorded with them.
  std::vector<double> point_t, point_w;
  bool points_valid = false;
  int points_NPULSE = -1;
  double points_PERIOD = 0;
};

// A sampled waveform: NTXI samples, times TTXI(1..NTXI) in seconds, currents
// TXI(1..NTXI) normalised to a plateau of about 1.
struct SampledWaveform {
  int NTXI = 0;
  const double* TTXI = nullptr;  // TTXI[k-1] is TTXI(k)
  const double* TXI = nullptr;
};

// A key of the sample values of a waveform (its count, times and currents),
// so that tables built for one waveform are not taken for another.
uint64_t waveform_key(const SampledWaveform& w);

// Segment extraction for the window [T0, T0 + CW] of `in` and the receiver
// delay in.ROFF. At most kMaxWaveformSamples samples are used. Fills `s` and
// its key.
void ramp_segments(const ResponseInput& in, const SampledWaveform& w, RampSegments& s);

// The tables of `s` when its key matches the window and waveform of `in`
// and `w` (their values, not only their place); otherwise they are rebuilt
// first. A caller that keeps one table per channel from station to station
// builds each channel's tables once per run.
RampSegments& segments_for(const ResponseInput& in, const SampledWaveform& w, RampSegments& s);

// The kernel points of `s` for the pulse count and period of `in` (built
// when they are missing or were built for others).
const RampSegments& kernel_points(const ResponseInput& in, RampSegments& s);

// CENTRAL: CDB(1) and its derivative CDDB(1) with respect to SIG for the
// window of `in`, from the segment tables `s`; divided by (R ZR)^3. Sets
// NFIRST = 1, NLAST = 2. The kernel is evaluated once per distinct time of
// the summation (the kernel points of `s`, built here when needed), a block
// of times at a time; with in.ramp_by_ramp the sums run ramp by ramp as
// written instead (the reference of the tests and benchmarks). The two agree
// to rounding.
void CENTRAL(const ResponseInput& in, RampSegments& s, Vec1 CDB, Vec1 CDDB, int& NFIRST,
             int& NLAST);

// IERR of SLING: the data type is not dB/dt (IDAT other than -1).
constexpr int32_t kIerrSlingBField = 1;
// The message line of that failure (console and the engine's unit 2).
inline constexpr const char* kSlingBFieldText =
    "**** B-field processing not yet available for ISTEP=-6 ****";

// SLING: for each component LMODE = LFIRST..LLAST of `in`, CDB(c) and
// CDDB(c), c = LMODE - LFIRST + 1, from the segment tables `s`. Sets
// NFIRST = 1, NLAST = 2. Returns 0, or kIerrSlingBField when IDAT is not -1
// and a kernel would be evaluated (the current component is then left at 0).
// A normal decay is modelled as positive, the convention of NEWTEM.
// CACHE (may be null) holds exp(-H*lambda) of the last height ratio.
// Like CENTRAL, the kernel runs over the kernel points of `s`, or ramp by
// ramp with in.ramp_by_ramp.
int32_t SLING(const ResponseInput& in, RampSegments& s, HankelHeightCache* CACHE,
              Vec1 CDB, Vec1 CDDB, int& NFIRST, int& NLAST);

}  // namespace tarv
