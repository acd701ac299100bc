// One station through the engine: the routine behind the exported TARV_AIR.
#pragma once

#include "engine/engine_args.hpp"
#include "engine/kept_record.hpp"

namespace tarv {

// IERR: the altitude ALT is below 1 m; nothing but the start-of-call
// normalisations (ISTEP -3 to -1, abs(R)) has been done.
constexpr int32_t kIerrAltitude = 501;
// IERR: NCH is negative or above 150, the size of the channel arrays.
constexpr int32_t kIerrChannelCount = 502;

// Transforms one station with the kept record `kr` (see the exported
// interface for the meaning of every argument). The codes the call can
// return in IERR:
//   501  ALT < 1 (kIerrAltitude)
//   502  NCH outside 0..150 (kIerrChannelCount)
//   503  NS above kMaxPulseSamples (kIerrPulseSamples, engine/kept_record.hpp)
//   444, 445, 446, 447  unusable current waveform (engine/station.hpp)
//   2    half-sine pulse length not 1, 2 or 4 ms with abs(IDAT) = 1
//   1    two-component waveform response with a data type it cannot model
//   901  forward response of the system type not available in this engine
//        (engine/forward_dispatch.hpp)
//   903  C-sharpened section (NUM_SPLIT + NCH layers) too long for the
//        output arrays (engine/forward_dispatch.hpp)
// The call never clears IERR: the caller sets it to 0 before every call.
// Every line the call writes goes to the sink of `kr` (kr.out()); records
// with sinks of their own are independent engines and can be used side by
// side, interleaved on one thread or one per thread.
void TARV_AIR_station(KeptRecord& kr, EngineArgs& a);

}  // namespace tarv
