// The one place where the station transformation reaches the forward
// responses, the starting-value routines of the half-sine type and the
// sharpening of a finished sounding.
//
// Routines that this build does not have yet report the engine error
// kIerrNotAvailable (forward responses, ASSUBR, CHRSTC) or
// kIerrSharpeningNotAvailable (SHARP2, SHARP_CS) instead of returning a
// number that would look like a result. The console program treats any
// non-zero IERR as the end of the run.
#pragma once

#include "engine/engine_args.hpp"
#include "engine/kept_record.hpp"
#include "response/responses.hpp"

namespace tarv {

// IERR: the forward response (or the characteristic-curve routine) of the
// requested system type is not available in this engine.
constexpr int32_t kIerrNotAvailable = 901;
// IERR: the requested sharpening (ISHARP 1 or 2) is not available in this
// engine. An error, not silently unsharpened output: the user asked for
// sharpened sections and must not receive unsharpened ones under that name.
constexpr int32_t kIerrSharpeningNotAvailable = 902;

enum class ForwardRoutine { HOISTEM, NEWTEM, CENTRAL, SLING, FWD };

// Forward response of the conductivity search: -1 HOISTEM, -4 and -5
// CENTRAL, -6 SLING, every other negative type NEWTEM, 0 and above FWD.
constexpr ForwardRoutine search_routine(int ISTEP) {
  if (ISTEP >= 0) return ForwardRoutine::FWD;
  if (ISTEP == -1) return ForwardRoutine::HOISTEM;
  if (ISTEP == -4 || ISTEP == -5) return ForwardRoutine::CENTRAL;
  if (ISTEP == -6) return ForwardRoutine::SLING;
  return ForwardRoutine::NEWTEM;
}

// Forward response of the height correction: -1 HOISTEM, -4 and -5 CENTRAL,
// -2 NEWTEM, -6 SLING (the two-component system at the reference height, not
// the half-sine response of another system), every other type FWD.
constexpr ForwardRoutine height_correction_routine(int ISTEP) {
  if (ISTEP == -1) return ForwardRoutine::HOISTEM;
  if (ISTEP == -4 || ISTEP == -5) return ForwardRoutine::CENTRAL;
  if (ISTEP == -2) return ForwardRoutine::NEWTEM;
  if (ISTEP == -6) return ForwardRoutine::SLING;
  return ForwardRoutine::FWD;
}

// The routines this engine has. The one place that says what is built: the
// forward responses report kIerrNotAvailable for the others, and the console
// program refuses such a system type when it reads the PAR file.
constexpr bool routine_available(ForwardRoutine r) { return r != ForwardRoutine::FWD; }

// True when this engine can transform the stations of system type ISTEP with
// data type IDAT: its search response (with the characteristic curves and
// starting values of the half-sine type, which come with FWD) and, when the
// height correction runs (IHC = 1 outside the altitude mode, ITMAX < 0 with a
// negative ISTEP), its height-correction response. The preset separations
// 107 and 207 with dB/dt data (IDAT = -1) are the calibrated type -2.
// Header-only, so that the console program asks the same question before it
// reads any data.
constexpr bool system_type_available(int ISTEP, int IDAT, int IHC, int ITMAX) {
  if (IDAT == -1 && (ISTEP == 107 || ISTEP == 207)) ISTEP = -2;
  if (!routine_available(search_routine(ISTEP))) return false;
  const bool altitude_mode = ITMAX < 0 && ISTEP < 0;
  if (IHC == 1 && !altitude_mode && !routine_available(height_correction_routine(ISTEP)))
    return false;
  return true;
}

// Per-station fields of ResponseInput from the kept record and arguments
// (moment-scaled constants, CSCALE = R, DIVISOR, component range, MU0).
ResponseInput response_input(const KeptRecord& kr, const EngineArgs& a);

// One forward evaluation: the response inputs of the channel, the sampling
// of the half-sine window (ISTEP = 0), and the result.
struct ForwardCall {
  ResponseInput in;
  double CONST1S = 0;  // scale of FWD (CONST1i, moment-scaled in the search)
  int JF = 1;          // whole sampling steps in the window (0 passed as 1)
  double ZETA = 0;     // remainder after JF steps
  int ZFLAG = 0;       // 1 when the remainder was counted as a step
  // Modelled response and its derivative with respect to the fitted
  // parameter; two elements when the routine returns two components.
  double CDB[2] = {0, 0};
  double CDDB[2] = {0, 0};
  int NFIRST = 1, NLAST = 2;
};

// Runs `routine` for the channel described by `c`. Returns 0, or the IERR
// of the routine (SLING: 1; routines not available: kIerrNotAvailable).
// NEWTEM's permeability goes to the kept record's MU0 and c.in, its pulse
// count to c.in; with c.in.IPRINT = 1 its trace lines go to the record's
// sink.
int32_t forward_response(ForwardRoutine routine, KeptRecord& kr,
                         EngineArgs& a, ForwardCall& c);

// ASSUBR: starting conductivity of channel ICH of the half-sine type from the
// characteristic curves; updates SIG. Returns 0 or an IERR.
int32_t starting_conductivity(KeptRecord& kr, EngineArgs& a, int ICH,
                              double& SIG);

// CHRSTC: the characteristic curves of the half-sine type, on the first call.
// Returns 0 or an IERR.
int32_t characteristic_curves(KeptRecord& kr, EngineArgs& a);

// SHARP2 (ISHARP = 1) or SHARP_CS (ISHARP = 2) on CONDY(1..MCHAN) and
// Z(1..MCHAN); writes the sharpened sounding and its length back. Returns 0
// or an IERR.
int32_t sharpen_sounding(KeptRecord& kr, EngineArgs& a);

}  // namespace tarv
