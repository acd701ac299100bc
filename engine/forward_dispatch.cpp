#include "engine/forward_dispatch.hpp"

namespace tarv {

ForwardRoutine search_routine(int ISTEP) {
  if (ISTEP >= 0) return ForwardRoutine::FWD;
  if (ISTEP == -1) return ForwardRoutine::HOISTEM;
  if (ISTEP == -4 || ISTEP == -5) return ForwardRoutine::CENTRAL;
  if (ISTEP == -6) return ForwardRoutine::SLING;
  return ForwardRoutine::NEWTEM;
}

ForwardRoutine height_correction_routine(int ISTEP) {
  if (ISTEP == -1) return ForwardRoutine::HOISTEM;
  if (ISTEP == -4 || ISTEP == -5) return ForwardRoutine::CENTRAL;
  if (ISTEP == -2) return ForwardRoutine::NEWTEM;
  return ForwardRoutine::FWD;
}

int32_t forward_response(ForwardRoutine routine, KeptRecord& kr,
                         EngineArgs& a, ForwardCall& c) {
  (void)a;
  switch (routine) {
    case ForwardRoutine::HOISTEM:
      HOISTEM(c.in, Vec1(c.CDB), Vec1(c.CDDB), c.NFIRST, c.NLAST);
      return 0;
    case ForwardRoutine::NEWTEM:
      NEWTEM(kr, c.in, Vec1(c.CDB), Vec1(c.CDDB), c.NFIRST, c.NLAST);
      return 0;
    case ForwardRoutine::CENTRAL:  // measured waveform, closed-form kernels
    case ForwardRoutine::SLING:    // measured waveform, two components
    case ForwardRoutine::FWD:      // half-sine pulse and step data
      return kIerrNotAvailable;
  }
  return kIerrNotAvailable;
}

int32_t starting_conductivity(KeptRecord& kr, EngineArgs& a, int ICH,
                              double& SIG) {
  (void)kr;
  (void)a;
  (void)ICH;
  (void)SIG;
  return kIerrNotAvailable;
}

int32_t characteristic_curves(KeptRecord& kr, EngineArgs& a) {
  (void)kr;
  (void)a;
  return kIerrNotAvailable;
}

int32_t sharpen_sounding(KeptRecord& kr, EngineArgs& a) {
  (void)kr;
  (void)a;
  return kIerrSharpeningNotAvailable;
}

}  // namespace tarv
