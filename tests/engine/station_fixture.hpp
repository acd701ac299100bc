// A station of a typical survey for the engine tests: the caller's argument
// block, a fresh kept record, and the engine's own forward response for
// synthesising channel amplitudes of a half-space.
#pragma once

#include <cmath>

#include "engine/engine.hpp"
#include "engine/engine_args.hpp"
#include "engine/forward_dispatch.hpp"
#include "engine/kept_record.hpp"

namespace tarv::testing {

constexpr int kChannels = 30;

struct StationFixture {
  EngineArgBlock b;
  KeptRecord kr;

  // A Hoistem-type (ISTEP -1) or calibrated (ISTEP -2) system at 40 m:
  // 30 channels from 50 us to 8 ms, 20 % windows, 0.1 % errors.
  explicit StationFixture(int ISTEP = -1) {
    b.NCH = kChannels;
    b.R = ISTEP == -2 ? 8.87 : 10.43;
    b.DEL0 = ISTEP == -2 ? 0.0 : -2.0;
    b.ALT = 40;
    b.ALT0 = 40;
    b.PCERR0 = 0.1;
    b.SDMIN0 = 0.0;
    b.SIG1 = 0.01;
    for (int i = 0; i < kChannels; ++i) {
      b.T[i] = 5e-5 * std::pow(8e-3 / 5e-5, i / double(kChannels - 1));
      b.CHW[i] = 0.2 * b.T[i];
    }
    b.PULSE = 4e-3;
    b.NTIMES = kChannels;
    b.IHC = 0;
    b.PERT0 = 0.5;
    b.ITMAX = 30;
    b.TOL = 1e-4;
    b.SIG1MAX = 10.0;
    b.ISHARP = 0;
    b.ValsMisc1[0] = 1.0;             // moment ratio
    b.ValsMisc1[34] = 246813579.0;    // caller key
    b.ROFF = 20;                      // microseconds on the first call
    b.RON = 200;
    b.MODE = 0;
    b.IDAT = -1;
    b.PERIOD = 0.02;
    for (int i = 0; i < kMaxOutputs; ++i) {
      b.CONDY[i] = -1;  // every channel takes the default errors
      b.Z[i] = -1;
    }
    b.MCHAN = 0;        // thin-sheet switch off
    b.TXMOMi = 1e4;
    b.RXAREA = 100;
    b.ISTART = 0;
    b.IPRINT = 0;
    b.ISTEP = ISTEP;
  }

  void call() {
    EngineArgs a = b.args();
    TARV_AIR_station(kr, a);
  }

  // The first call of the run on a station without data: it fills the kept
  // record (geometry, units) and transforms nothing.
  void first_call() {
    for (double& v : b.DB) v = kDummy;
    call();
  }

  // The engine's modelled amplitude of channel ICH over a half-space of
  // conductivity SIG with the transmitter at ALT (moment ratio of the kept
  // record), with the pulse count of the type. Thin sheet of thickness THICK
  // when the switch is on.
  double model(int ICH, double SIG, double ALT, double THICK = 0) {
    EngineArgs a = b.args();
    ForwardCall fc;
    fc.in = response_input(kr, a);
    fc.in.ZR = (2 * ALT - b.DEL0) / b.R;
    fc.in.ALT = ALT;
    fc.in.N1 = ICH;
    fc.in.T0 = b.T[ICH - 1] - b.CHW[ICH - 1] / 2;
    fc.in.CW = b.CHW[ICH - 1];
    fc.in.SIG = SIG;
    fc.in.NPULSE = (b.ISTEP == -1 || b.ISTEP == -5 || b.ISTEP == -6) ? 10 : b.ISTEP == -4 ? 6 : 2;
    if (THICK > 0) fc.in.CSCALE = THICK;
    const int32_t ierr = forward_response(search_routine(b.ISTEP), kr, a, fc);
    if (ierr != 0) return NAN;
    // The two components of the two-component waveform type with MODE 0
    // make one amplitude, their root sum of squares.
    if (b.ISTEP == -6 && b.MODE == 0) return std::hypot(fc.CDB[0], fc.CDB[1]);
    return fc.CDB[0];
  }

  // Derivative of the modelled amplitude with respect to SIG, by a central
  // difference of +-0.1 %.
  double model_slope(int ICH, double SIG, double ALT) {
    const double h = 1e-3 * SIG;
    return (model(ICH, SIG + h, ALT) - model(ICH, SIG - h, ALT)) / (2 * h);
  }

  // Fills DB with the half-space amplitudes at ALT.
  void synthesise(double SIG, double ALT) {
    for (int i = 1; i <= kChannels; ++i) b.DB[i - 1] = model(i, SIG, ALT);
  }
};

}  // namespace tarv::testing
