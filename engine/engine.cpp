#include "engine/engine.hpp"

#include <algorithm>

#include "engine/forward_dispatch.hpp"
#include "engine/param_dump.hpp"
#include "engine/station.hpp"

namespace tarv {

void TARV_AIR_station(KeptRecord& kr, EngineArgs& a) {
  const bool first_call = a.ISTART == 0;

  // Start of every call: ISTEP -3 to -1, abs(R), the sharpening misfit limit,
  // the unpacked ValsMisc1 (moment ratio and thin-sheet switch only with the
  // caller key) and the component range.
  start_of_call(kr, a);
  const bool dumping = dumps_parameters(a.IPRINT);
  if (dumping) dump_on_entry(kr, a, first_call);

  if (a.ALT < 1.0) {
    a.IERR = kIerrAltitude;
    return;
  }
  // The channel arrays hold 150 values: a larger count would run past them.
  if (a.NCH < 0 || a.NCH > kMaxChannels) {
    a.IERR = kIerrChannelCount;
    return;
  }

  if (first_call) {
    // V3 parameter files give the channel times before the receiver delay
    // (still in microseconds here) is added.
    if (a.ParamV3Flag == 1 && (a.ISTEP < 0 || a.ISTEP > 100)) {
      const int n = std::min<int>(a.NTIMES, kMaxChannels);
      for (int i = 1; i <= n; ++i) a.T(i) = a.T(i) + a.ROFF * 1e-6;
    }
    first_call_setup(kr, a);
  }

  if (const int32_t ierr = pulse_tables(kr, a); ierr != 0) {
    a.IERR = ierr;
    return;
  }
  if (a.ISTART == 0 || a.ISTART == 2) geometry_setup(kr, a);
  moment_scaled_copies(kr, a);

  if (first_call) {
    first_call_finish(kr, a);
    if (a.ISTEP == 0) {
      if (a.IPRINT > 0) {
        kr.out().console("");
        kr.out().say("Computing characteristic curves ...");
      }
      const int32_t ierr = characteristic_curves(kr, a);
      if (ierr != 0) {
        a.IERR = ierr;
        return;
      }
    }
  }

  if (!transform_station(kr, a)) return;
  if (dumping) dump_on_return(kr, a, first_call);

  // Values handed back to the caller through ValsMisc1.
  a.ValsMisc1(1) = kr.RatioTxMom;
  a.ValsMisc1(2) = kr.misc2;
  a.ValsMisc1(6) = static_cast<double>(kr.misc6);
  a.ValsMisc1(35) = static_cast<double>(kr.key);
}

}  // namespace tarv
