// Segment extraction of the measured-waveform responses: every ramp of the
// sampled current becomes one trapezoidal edge of the receiver window.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "response/ramp_sum.hpp"

namespace tarv {

uint64_t waveform_key(const SampledWaveform& w) {
  // FNV-1a style over the count and the bit patterns of the samples, a
  // 64-bit word at a time (it runs with every evaluation).
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  const int N = std::max(0, std::min(w.NTXI, kMaxWaveformSamples));
  mix(static_cast<uint64_t>(N));
  for (int i = 0; i < N; ++i) {
    uint64_t t, c;
    std::memcpy(&t, w.TTXI + i, sizeof t);
    std::memcpy(&c, w.TXI + i, sizeof c);
    mix(t);
    mix(c);
  }
  return h;
}

void ramp_segments(const ResponseInput& in, const SampledWaveform& w, RampSegments& s) {
  s.n[0] = s.n[1] = 0;
  s.valid = true;
  s.points_valid = false;
  s.T0 = in.T0;
  s.CW = in.CW;
  s.ROFF = in.ROFF;
  s.NTXI = w.NTXI;
  s.TTXI = w.TTXI;
  s.TXI = w.TXI;
  s.waveform_key = waveform_key(w);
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

RampSegments& segments_for(const ResponseInput& in, const SampledWaveform& w, RampSegments& s) {
  if (!s.valid || s.T0 != in.T0 || s.CW != in.CW || s.ROFF != in.ROFF || s.NTXI != w.NTXI ||
      s.TTXI != w.TTXI || s.TXI != w.TXI || s.waveform_key != waveform_key(w))
    ramp_segments(in, w, s);
  return s;
}

const RampSegments& kernel_points(const ResponseInput& in, RampSegments& s) {
  if (s.points_valid && s.points_NPULSE == in.NPULSE && s.points_PERIOD == in.PERIOD) return s;
  std::vector<std::pair<double, double>> pts;
  const int npairs = in.NPULSE / 2;
  if (npairs > 0) pts.reserve(static_cast<size_t>((s.n[0] + s.n[1]) * 6 * npairs));
  // The times exactly as the ramp-by-ramp summation forms them.
  walk_ramp_samples(
      in, s,
      [&](const RampSegment& g, double weight, double t, double q) {
        pts.emplace_back(t, g.FRACT * weight * g.TFACT * q);
      },
      [](double) {}, [](const RampSegment&) {});
  std::sort(pts.begin(), pts.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  s.point_t.clear();
  s.point_w.clear();
  // Samples at the same time (the same window sample reached from two
  // edges) are merged, so that the kernel runs once there.
  for (const auto& [t, w] : pts) {
    if (!s.point_t.empty() && s.point_t.back() == t) {
      s.point_w.back() += w;
    } else {
      s.point_t.push_back(t);
      s.point_w.push_back(w);
    }
  }
  s.points_valid = true;
  s.points_NPULSE = in.NPULSE;
  s.points_PERIOD = in.PERIOD;
  return s;
}

}  // namespace tarv
