#include "driver/engine_call.hpp"

#include <cmath>

#include "engine/tarv_air.h"

namespace tarv {

// Loads the engine arguments that stay the same for the whole run, and the
// first-call inputs (per-channel errors in CONDY and Z, thin-sheet switch in
// MCHAN).
void load_engine_arguments(const RunConfig& cfg, EngineArgBlock& e) {
  e.NCH = cfg.NCH;
  e.R = std::fabs(cfg.X0);
  e.DEL0 = cfg.DEL0;
  e.ALT0 = cfg.ALT0;
  e.PCERR0 = cfg.PCERR0;
  e.SDMIN0 = cfg.SDMIN0;
  e.SIG1 = cfg.SIG1;
  for (int i = 0; i < kMaxChannels; ++i) {
    e.T[i] = cfg.T[static_cast<size_t>(i)];
    e.CHW[i] = cfg.CHW[static_cast<size_t>(i)];
  }
  e.PULSE = cfg.PULSE;
  e.NS = cfg.NS;
  e.WN = cfg.WN;
  e.NTIMES = cfg.NCH;
  // Both height-corrected outputs (IHC 1 and -1) need the corrected amplitudes,
  // which the engine computes when its IHC is 1.
  e.IHC = cfg.IHC == -1 ? 1 : cfg.IHC;
  e.PERT0 = cfg.PERT;
  e.ITMAX = cfg.ITMAX;
  e.TOL = cfg.TOL;
  e.SIG1MAX = cfg.SIG1MAX;
  e.ISHARP = cfg.ISHARP;
  e.COEFF = cfg.COEFF;
  e.Z0 = cfg.Z0;
  e.ROFF = cfg.ROFF;  // microseconds: the engine converts them on its first call
  e.RON = cfg.RON;
  e.MODE = cfg.MODE;
  e.IDAT = cfg.IDAT;
  e.PERIOD = cfg.PERIOD;
  for (int i = 0; i < kMaxOutputs; ++i) {
    e.CONDY[i] = cfg.pcerr[static_cast<size_t>(i)];
    e.Z[i] = cfg.sdmin[static_cast<size_t>(i)];
  }
  e.MCHAN = cfg.ITSHEET;
  e.TXMOMi = cfg.TXMOMi;
  e.DELTA = cfg.DELTA;
  e.IPRINT = cfg.IPRINT;
  e.ISTEP = cfg.ISTEP;
  e.RXAREA = cfg.RXAREA;
  e.ParamV3Flag = cfg.ParamV3Flag;
  e.NTXI = cfg.NTXI;
  for (int i = 0; i < kMaxWaveform; ++i) {
    e.TTXI[i] = cfg.TTXI[static_cast<size_t>(i)];
    e.TXI[i] = cfg.TXI[static_cast<size_t>(i)];
  }
}

void call_engine(EngineArgBlock& e) {
  TARV_AIR(e.DB, &e.NCH, &e.R, &e.DEL0, &e.ALT, &e.ALT0, &e.PCERR0, &e.SDMIN0, &e.SIG1, e.T, &e.PULSE, &e.NS,
           &e.WN, e.CHW, &e.NTIMES, &e.IHC, &e.PERT0, &e.ITMAX, &e.TOL, &e.SIG1MAX, &e.ISHARP, &e.LINE, &e.COEFF,
           &e.Z0, &e.X, &e.Y, &e.DIST, e.Q11, e.Q12, e.Q13, e.ValsMisc1, e.ValsMisc2, e.ValsMisc3, &e.ROFF,
           &e.RON, &e.MODE, &e.IDAT, &e.PERIOD, e.CONDY, e.Z, &e.MCHAN, &e.TXMOMi, &e.DELTA, &e.ISTART,
           &e.IPRINT, &e.ISTEP, &e.RXAREA, &e.IERR, &e.ParamV3Flag, &e.NTXI, e.TTXI, e.TXI);
}

}  // namespace tarv
