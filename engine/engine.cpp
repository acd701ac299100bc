#include "engine/engine.hpp"

#include <cmath>

namespace tarv {

void TARV_AIR_station(KeptRecord& kr, EngineArgs& a) {
  (void)kr;
  // Start-of-call normalisations, done whatever happens next.
  a.R = std::fabs(a.R);
  if (a.ISTEP == -3) a.ISTEP = -1;

  if (a.ALT < 1.0) {
    a.IERR = 501;
    return;
  }
}

}  // namespace tarv
