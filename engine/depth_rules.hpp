// Depth rules: the depth given to one channel after its conductivity search.
//
// The depth comes from the diffusion depth of the channel's delay time in a
// half-space of the found conductivity, reshaped by fitted formulas (half-sine
// pulse systems, step and impulse data, the long-period waveform type) or by
// the calibrated depth tables (ISTEP -2 and -5).
#pragma once

#include "engine/kept_record.hpp"

namespace tarv {

struct DepthInput {
  double SIG = 0;     // found conductivity, S/m
  double T = 0;       // channel centre time T(ICH), s
  double ALT = 0;     // transmitter altitude, m
  double MU0 = 0;     // permeability of free space, from the kept record
  int ISTEP = 0;      // system and response type
  int IDAT = 0;       // data type
  double PULSE = 0;   // pulse length, s
  double ROFF = 0;    // receiver turn-off delay, s
  double PERIOD = 0;  // base period, s
};

enum class DepthOutcome {
  kDepth,              // `z` holds the depth in metres
  kNoDepth,            // no depth for this channel: Z stays -999.25
  kPulseNotSupported,  // half-sine pulse of another length than 1, 2 or 4 ms
                       // with abs(IDAT) = 1: the whole call stops with IERR 2
};

struct Depth {
  DepthOutcome outcome = DepthOutcome::kNoDepth;
  double z = kDummy;
};

// Console text shown with IERR = 2.
inline constexpr const char* kPulseNotSupportedText =
    "**** TarvAIR only set up for 1ms, 2ms and 4ms half-sine pulses at present ****";

// The channel time after the receiver-delay shift of the system type:
// -ROFF/2 for ISTEP -1 with a pulse, -ROFF for -6, -max(ROFF/2, 2e-6) for -4
// with a period below 6 ms; unchanged otherwise.
double shifted_channel_time(const DepthInput& in);

// The depth of one channel. `calib` is the prepared calibrated table of the
// type (ISTEP -2: 37 points, -5: 66 points); it is read only for those types
// and may be null for the others (a calibrated type without a table gets no
// depth).
//
// Decisions where the rules give no answer:
// - ISTEP = 0 with abs(IDAT) other than 1 and a pulse length other than 1, 2
//   or 4 ms has no fitted formula: the channel gets no depth (its
//   conductivity stays valid), rather than stopping the survey.
// - A rule whose logarithm or square root would get a non-positive argument
//   (a channel time at or before the receiver delay, or a conductivity that
//   is not positive) gives no depth instead of a NaN.
Depth channel_depth(const DepthInput& in, const CalibratedDepthTable* calib);

}  // namespace tarv
