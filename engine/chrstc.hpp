// The forward response of the half-sine and step types through the engine's
// record (FWD with the pulse tables and its trace), and the characteristic
// curve of the half-sine type (CHRSTC), made on the first call of a run.
#pragma once

#include "engine/engine_args.hpp"
#include "engine/forward_dispatch.hpp"
#include "engine/kept_record.hpp"

namespace tarv {

// Sampling of a half-sine window [T0, TE]: JF whole steps of DELTA (one more
// when the remainder ZETA is above 5 % of a step, with ZFLAG = 1). JF is
// handed on as at least 1.
struct HalfSineSteps {
  int JF = 1;
  double ZETA = 0;
  int ZFLAG = 0;
  int JF_counted = 0;  // JF before 0 is passed as 1 (for the trace line)
};
HalfSineSteps half_sine_steps(double T0, double TE, double DELTA);

// Pulse count of the half-sine type at conductivity SIG for the channel time
// T: 5 + trunc((4 - n)/2) clamped to 1..4, n the nearest integer to
// log10((T - PULSE)/(DENOM SIG)).
int half_sine_pulse_count(double T, double PULSE, double DENOM, double SIG);

// FWD for the forward evaluation c (window c.in.T0, c.in.CW; sampling c.JF,
// c.ZETA, c.ZFLAG; scale c.CONST1S) with the record's pulse tables and work
// storage; with c.in.IPRINT = 1 its trace lines go to the record's sink.
// Returns 0.
int32_t run_fwd(KeptRecord& kr, const EngineArgs& a, ForwardCall& c);

// CHRSTC: the characteristic curve of the half-sine type (normalised
// response against dimensionless time over the conductivity grid SIGI..SIGF
// and every channel, at the reference altitude) into kr.curves. Points whose
// normalised response or slope is not above 0.001 are dropped. Returns 0.
int32_t CHRSTC(KeptRecord& kr, EngineArgs& a);

}  // namespace tarv
