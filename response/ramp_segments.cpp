// Segment extraction of the measured-waveform responses: every ramp of the
// sampled current becomes one trapezoidal edge of the receiver window.
#include <algorithm>

#include "response/waveform_responses.hpp"

namespace tarv {

void ramp_segments(const ResponseInput& in, const SampledWaveform& w, RampSegments& s) {
  s.n[0] = s.n[1] = 0;
  s.valid = true;
  s.T0 = in.T0;
  s.CW = in.CW;
  s.ROFF = in.ROFF;
  s.NTXI = w.NTXI;
  s.TTXI = w.TTXI;
  s.TXI = w.TXI;
  const int N = std::min(w.NTXI, kMaxWaveformSamples);
  if (N < 2) return;
  const double CW = in.CW;
  const double T0 = in.T0;
  const double mid = T0 + CW / 2.0;
  const double end = T0 + CW;
  const double last = w.TTXI[N - 1];
  for (int i = 2; i <= N; ++i) {
    const double dI = w.TXI[i - 1] - w.TXI[i - 2];
    const double DT = w.TTXI[i - 1] - w.TTXI[i - 2];
    int m;
    double T1, T2;
    if (dI > kRampCurrentStep) {  // rising ramp
      const double off = last - in.ROFF - w.TTXI[i - 1];
      T1 = std::max(mid + DT + off, end + DT / 2.0 + off);
      T2 = std::min(mid + off, T0 + DT / 2.0 + off);
      m = 0;
    } else if (dI < -kRampCurrentStep) {  // falling ramp
      const double off = last - in.ROFF - w.TTXI[i - 2];
      T1 = std::min(mid + off - DT, T0 + off - DT / 2.0);
      T2 = std::max(mid + off, end - DT / 2.0 + off);
      m = 1;
    } else {
      continue;  // flat: no contribution
    }
    RampSegment& e = s.list[m][s.n[m]++];
    e.FRACT = dI < 0 ? -dI : dI;
    e.RAMP = DT;
    e.T1 = T1;
    e.T2 = T2;
    e.TSTEP = T2 - T1;
    e.SDEL = std::min(CW, DT);
    e.TNORM = CW * DT;
    e.TFACT = e.SDEL / e.TNORM;
  }
}

const RampSegments& segments_for(const ResponseInput& in, const SampledWaveform& w,
                                 RampSegments& s) {
  if (!s.valid || s.T0 != in.T0 || s.CW != in.CW || s.ROFF != in.ROFF || s.NTXI != w.NTXI ||
      s.TTXI != w.TTXI || s.TXI != w.TXI)
    ramp_segments(in, w, s);
  return s;
}

}  // namespace tarv
