// The transformation of one station: for every channel a damped one-parameter
// Gauss-Newton search for the half-space conductivity (or, in the special
// modes, the altitude, the transmitter moment or the thin-sheet thickness)
// whose modelled response matches the measured amplitude within the
// channel's error, the channel's depth, then sharpening and the
// height-corrected amplitudes.
#pragma once

#include <cmath>

#include "engine/engine_args.hpp"
#include "engine/kept_record.hpp"

namespace tarv {

// IERR codes of the waveform check (ISTEP -4, -5, -6): the normalised current
// does not start at zero, does not end at zero, or its second sample is zero.
constexpr int32_t kIerrWaveformStart = 444;
constexpr int32_t kIerrWaveformEnd = 445;
constexpr int32_t kIerrWaveformSecond = 446;
// IERR: the current waveform cannot be used at all: fewer than 3 or more than
// 200 samples, or no positive current to normalise by.
constexpr int32_t kIerrWaveformUnusable = 447;
// IERR: the half-sine depth rule for abs(IDAT) = 1 met a pulse length other
// than 1, 2 or 4 ms.
constexpr int32_t kIerrPulseLength = 2;

// Starting value of the amplitude-rise test: 1e12 in single precision.
constexpr double kAmplitudeRiseStart = 999999995904.0;

// The waveform check of the measured-current types: normalises TXI(1..200) by
// the largest of 0 and TXI(1..NTXI), checks the ends and the second sample,
// and drops trailing near-zero samples but one (NTXI written back). Returns 0
// or the IERR.
int32_t normalise_waveform(EngineArgs& a);

// Transforms the station in `a` with the kept record `kr`, after the
// start-of-call and geometry steps. Returns false on an immediate return with
// a.IERR set (the outputs are then incomplete); true when the station is
// done, `CONDY`, `Z`, `MCHAN` (and `DB` with IHC = 1) hold its sounding.
//
// Fitted parameter: the altitude (ITMAX < 0 with a negative ISTEP), else the
// moment ratio (TXMOMi < 0 with ISTEP -1), else the thickness (thin-sheet
// switch), else the conductivity. When both special modes are asked for, the
// altitude mode wins and the moment mode is not entered.
// In the altitude mode ALT is written back as height ratio x R / 2, half the
// image distance, which is the altitude itself only when DEL0 is 0.
// A depth given by the rules or by the thin sheet's thickness is multiplied
// by 1.4 for abs(IDAT) = 2 with ISTEP not 0.
// A forward response that reports IERR (the two-component waveform type with
// a data type it cannot model reports 1) ends the call at once with that
// IERR; the caller ends the run, so the library itself never stops the
// process.
// The transformation runs in named steps: set-up, then per channel the
// rejection test, the search and the output step (depth, height correction),
// and the write-back of the sounding (sharpening, corrected amplitudes).
// Search trace lines (IPRINT = 1) go to the record's sink.
bool transform_station(KeptRecord& kr, EngineArgs& a);

}  // namespace tarv
