// The 52 arguments of one engine call, gathered as references so that the
// routines behind the exported entry point see the caller's variables.
#pragma once

#include <cstdint>

#include "engine/constants.hpp"
#include "response/onebased.hpp"

namespace tarv {

constexpr int32_t kInterfaceVersion = 500;
constexpr int kMaxChannels = 150;   // DB, T, CHW
constexpr int kMaxOutputs = 161;    // CONDY, Z
constexpr int kMiscSize = 51;       // Q11..Q13, ValsMisc1..3
constexpr int kMaxWaveform = 200;   // TTXI, TXI

struct EngineArgs {
  Vec1 DB;
  int32_t& NCH;
  double& R;
  double& DEL0;
  double& ALT;
  double& ALT0;
  double& PCERR0;
  double& SDMIN0;
  double& SIG1;
  Vec1 T;
  double& PULSE;
  int32_t& NS;
  double& WN;
  Vec1 CHW;
  int32_t& NTIMES;
  int32_t& IHC;
  double& PERT0;
  int32_t& ITMAX;
  double& TOL;
  double& SIG1MAX;
  int32_t& ISHARP;
  int32_t& LINE;
  double& COEFF;
  double& Z0;
  double& X;
  double& Y;
  double& DIST;
  Vec1 Q11;
  Vec1 Q12;
  Vec1 Q13;
  Vec1 ValsMisc1;
  Vec1 ValsMisc2;
  Vec1 ValsMisc3;
  double& ROFF;
  double& RON;
  int32_t& MODE;
  int32_t& IDAT;
  double& PERIOD;
  Vec1 CONDY;
  Vec1 Z;
  int32_t& MCHAN;
  double& TXMOMi;
  double& DELTA;
  int32_t& ISTART;
  int32_t& IPRINT;
  int32_t& ISTEP;
  double& RXAREA;
  int32_t& IERR;
  int32_t& ParamV3Flag;
  int32_t& NTXI;
  Vec1 TTXI;
  Vec1 TXI;
};

// A complete set of caller-side variables at full size, for tests and for any
// C++ caller that wants to own the argument block in one object.
struct EngineArgBlock {
  double DB[kMaxChannels]{};
  int32_t NCH = 0;
  double R = 0, DEL0 = 0, ALT = 0, ALT0 = 0, PCERR0 = 0, SDMIN0 = 0, SIG1 = 0;
  double T[kMaxChannels]{};
  double PULSE = 0;
  int32_t NS = 0;
  double WN = 0;
  double CHW[kMaxChannels]{};
  int32_t NTIMES = 0, IHC = 0;
  double PERT0 = 0;
  int32_t ITMAX = 0;
  double TOL = 0, SIG1MAX = 0;
  int32_t ISHARP = 0, LINE = 0;
  double COEFF = 0, Z0 = 0, X = 0, Y = 0, DIST = 0;
  double Q11[kMiscSize]{}, Q12[kMiscSize]{}, Q13[kMiscSize]{};
  double ValsMisc1[kMiscSize]{}, ValsMisc2[kMiscSize]{}, ValsMisc3[kMiscSize]{};
  double ROFF = 0, RON = 0;
  int32_t MODE = 0, IDAT = 0;
  double PERIOD = 0;
  double CONDY[kMaxOutputs]{}, Z[kMaxOutputs]{};
  int32_t MCHAN = 0;
  double TXMOMi = 0, DELTA = 0;
  int32_t ISTART = 0, IPRINT = 0, ISTEP = 0;
  double RXAREA = 0;
  int32_t IERR = 0, ParamV3Flag = 0, NTXI = 0;
  double TTXI[kMaxWaveform]{}, TXI[kMaxWaveform]{};

  EngineArgs args() {
    return EngineArgs{Vec1(DB), NCH, R, DEL0, ALT, ALT0, PCERR0, SDMIN0, SIG1,
                      Vec1(T), PULSE, NS, WN, Vec1(CHW), NTIMES, IHC, PERT0,
                      ITMAX, TOL, SIG1MAX, ISHARP, LINE, COEFF, Z0, X, Y, DIST,
                      Vec1(Q11), Vec1(Q12), Vec1(Q13), Vec1(ValsMisc1),
                      Vec1(ValsMisc2), Vec1(ValsMisc3), ROFF, RON, MODE, IDAT,
                      PERIOD, Vec1(CONDY), Vec1(Z), MCHAN, TXMOMi, DELTA,
                      ISTART, IPRINT, ISTEP, RXAREA, IERR, ParamV3Flag, NTXI,
                      Vec1(TTXI), Vec1(TXI)};
  }
};

}  // namespace tarv
