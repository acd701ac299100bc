// A station of a fixed-wing half-sine system (or of step data) for the
// engine tests and benchmarks, with the engine's own forward response for
// synthesising half-space amplitudes.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/chrstc.hpp"
#include "station_fixture.hpp"

namespace tarv::testing {

constexpr int kHsChannels = 20;

// A fixed-wing half-sine system: receiver 120 m behind and 45 m below the
// transmitter at 120 m, X component in ppm of dB/dt (IDAT 1), 20 channels
// from 0.2 to 9 ms after the pulse, windows 20 % wide but at least DELTA.
struct HalfSineStation {
  StationFixture f;
  explicit HalfSineStation(double pulse_ms = 4, int IDAT = 1, int ISTEP = 0) {
    EngineArgBlock& b = f.b;
    b.ISTEP = ISTEP;
    b.IDAT = IDAT;
    b.MODE = 1;
    b.NCH = kHsChannels;
    b.NTIMES = kHsChannels;
    b.R = 130;
    b.DEL0 = 45;
    b.ALT = 120;
    b.ALT0 = 120;
    b.PULSE = ISTEP == 0 ? pulse_ms * 1e-3 : 0.0;
    b.NS = 20 * static_cast<int>(pulse_ms);
    b.DELTA = ISTEP == 0 ? b.PULSE / b.NS : 0.0;
    b.WN = ISTEP == 0 ? M_PI / b.PULSE : 1.0;
    b.PERIOD = 1.0 / 60;
    b.TXMOMi = 5e5;
    b.RXAREA = 1;
    b.SIG1 = 0.01;
    for (int i = 0; i < kMaxChannels; ++i) b.T[i] = b.CHW[i] = 0;
    for (int i = 0; i < kHsChannels; ++i) {
      const double after = 2e-4 * std::pow(9e-3 / 2e-4, i / double(kHsChannels - 1));
      b.CHW[i] = std::max(0.2 * after, 2e-4);
      b.T[i] = b.PULSE + after;
    }
  }

  // The engine's modelled amplitude of channel ICH over a half-space SIG with
  // the transmitter at ALT, sampled as the station transformation does.
  double model(int ICH, double SIG, double ALT) {
    EngineArgs a = f.b.args();
    ForwardCall fc;
    fc.in = response_input(f.kr, a);
    fc.in.ZR = (2 * ALT - f.b.DEL0) / f.b.R;
    fc.in.N1 = ICH;
    const double T = f.b.T[ICH - 1], CW = f.b.CHW[ICH - 1];
    fc.in.T0 = T - CW / 2 - f.b.PULSE;
    fc.in.CW = CW;
    fc.in.SIG = SIG;
    const HalfSineSteps s = half_sine_steps(fc.in.T0, T + CW / 2, f.b.ISTEP == 0 ? f.b.DELTA : 0);
    fc.JF = s.JF;
    fc.ZETA = s.ZETA;
    fc.ZFLAG = s.ZFLAG;
    fc.in.NPULSE = f.b.ISTEP == 0 ? half_sine_pulse_count(T, f.b.PULSE, f.kr.DENOM, SIG) : 11;
    fc.CONST1S = f.kr.CONST1s;
    if (forward_response(ForwardRoutine::FWD, f.kr, a, fc) != 0) return NAN;
    return fc.CDB[0];
  }
};

}  // namespace tarv::testing
