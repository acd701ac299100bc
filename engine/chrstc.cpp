/*
 * Computes the forward response of the half-sine and step types and builds the half-sine
 * characteristic curve. half_sine_steps splits a channel window into steps of DELTA,
 * half_sine_pulse_count picks the pulse count, and run_fwd packs the record's pulse tables and the
 * call's sampling into an FwdPulse for FWD. CHRSTC resets kr.curves, sweeps a quarter-decade
 * conductivity grid over every channel through run_fwd, turns each response and derivative into a
 * log point, and bins the points into ascending knots. It then fits the splines Cv and Cs that
 * ASSUBR later reads.
 */
#include "engine/chrstc.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/splines.hpp"
#include "response/fwd.hpp"

namespace tarv {

HalfSineSteps half_sine_steps(double T0, double TE, double DELTA) {
  HalfSineSteps s;
  int JF = 0;
  // DELTA at or below 0 leaves JF at 0. The 0.001 stops a quotient a hair under a whole number
  // from losing a step: 3.9999 becomes 4.
  if (DELTA > 0) JF = truncate_packed((TE - T0) / DELTA + 0.001);
  s.ZETA = TE - JF * DELTA - T0;
  // E.g. DELTA 0.001 over a window of 0.0042: JF 4, ZETA 0.0002 > 0.00005, so JF 5 and ZFLAG 1.
  // The INT32_MAX test keeps the +1 from overflowing.
  if (JF >= 1 && JF < INT32_MAX && s.ZETA > 0.05 * DELTA) {
    JF = JF + 1;
    s.ZFLAG = 1;
  }
  s.JF_counted = JF;
  // A count of 0 (no DELTA or a window shorter than a step) is passed on as one step.
  s.JF = JF == 0 ? 1 : JF;
  return s;
}

int half_sine_pulse_count(double T, double PULSE, double DENOM, double SIG) {
  const double v = std::log10((T - PULSE) / (DENOM * SIG));
  // A non-finite logarithm (T at or before PULSE) takes n = 0, giving 7, clamped to 4; n = 8 gives
  // 3 and n = 12 gives 1.
  const int n = std::isfinite(v) ? static_cast<int>(std::lround(v)) : 0;
  return std::clamp(5 + (4 - n) / 2, 1, 4);
}

int32_t run_fwd(KeptRecord& kr, const EngineArgs& a, ForwardCall& c) {
  FwdPulse p;
  p.ISTEP = a.ISTEP;
  p.CONST1S = c.CONST1S;
  p.DELTA = a.DELTA;
  p.NS = a.NS;
  p.WND = kr.WND;
  p.SINT = kr.SINT.data();
  p.COST = kr.COST.data();
  p.ZFLAG = c.ZFLAG;
  p.ZETA = c.ZETA;
  p.CHW = a.CHW.data();
  // Untraced evaluations call FWD without a trace; both paths always return 0.
  if (c.in.IPRINT != 1) {
    FWD(c.in, p, Vec1(c.CDB), Vec1(c.CDDB), c.NFIRST, c.NLAST, kr.fwd_work);
    return 0;
  }
  FwdTrace trace;
  FWD(c.in, p, Vec1(c.CDB), Vec1(c.CDDB), c.NFIRST, c.NLAST, kr.fwd_work, &trace);
  EngineSink& out = kr.out();
  for (int i = 0; i < trace.count; ++i) {
    const FwdTrace::Component& t = trace.component[i];
    out.trace_say("CONST=", t.CONST, "  FACTOR=", t.FACTOR, "  SIG=", t.SIG);
    // Half-sine components add a second line with the window width and step counts.
    if (t.halfsine) out.trace_say("  CHW(NTN)=", t.CHW, " KF0=", t.KF0, "  KF=", t.KF);
  }
  return 0;
}

namespace {

struct CurvePoint {
  double tau, vbar, slope;  // log10 of each
};

}  // namespace

int32_t CHRSTC(KeptRecord& kr, EngineArgs& a) {
  EngineSink& out = kr.out();
  CharacteristicCurves& cv = kr.curves;
  cv = CharacteristicCurves{};
  // One ZR0 serves every evaluation, so the curve does not depend on any station's height.
  const double ZR0 = (2 * a.ALT0 - a.DEL0) / a.R;
  const double lsi = std::log10(kr.SIGI);
  const double lsf = std::log10(kr.SIGF);
  // Quarter-decade grid: SIGI 0.001 and SIGF 1 span three decades and give 13 conductivities; SIGF
  // below SIGI gives no grid and no knots.
  const int ngrid = static_cast<int>(std::lround(4 * (lsf - lsi))) + 1;

  std::vector<CurvePoint> pts;
  pts.reserve(static_cast<size_t>(std::max(ngrid, 0)) * static_cast<size_t>(std::max(a.NCH, 0)));
  double tmin = 1e10, tmax = -1e10;
  if (a.IPRINT > 0) out.say(" Original values:");

  ForwardCall c;
  c.in = response_input(kr, a);
  c.in.ZR = ZR0;
  c.in.IPRINT = 0;  // the curve's evaluations are not traced
  c.CONST1S = kr.CONST1s;
  for (int j = 1; j <= ngrid; ++j) {
    const double s = std::pow(10.0, lsi + 0.25 * (j - 1));
    for (int k = 1; k <= a.NCH; ++k) {
      // The window runs from CHW/2 before T - PULSE to CHW/2 after T.
      const double T0 = a.T(k) - a.PULSE - a.CHW(k) / 2;
      const double TE = a.T(k) + a.CHW(k) / 2;
      const HalfSineSteps st = half_sine_steps(T0, TE, a.DELTA);
      c.JF = st.JF;
      c.ZETA = st.ZETA;
      c.ZFLAG = st.ZFLAG;
      c.in.N1 = k;
      c.in.T0 = T0;
      c.in.CW = a.CHW(k);
      c.in.SIG = s;
      c.in.NPULSE = half_sine_pulse_count(a.T(k), a.PULSE, kr.DENOM, s);
      run_fwd(kr, a, c);
      // Only the first element of each output is used for this one channel.
      const double V = c.CDB[0];
      const double dV = c.CDDB[0];
      const double tau = (a.T(k) - a.PULSE) / (kr.DENOM * s);
      const double vbar = s * V;
      // Product rule for d(s V)/ds, matching the traced label d(VBAR)/d(SIG) when CDDB holds
      // dV/ds.
      const double dvbar = s * dV + V;
      // A NaN (a window that starts before the pulse ends) is dropped too.
      if (!(vbar > 0.001) || !(dvbar > 0.001) || !(tau > 0)) {
        if (a.IPRINT > 0) out.say("Negative VBAR or d(VBAR)/d(SIG) in subr. CHRSTC");
        continue;
      }
      const CurvePoint p{std::log10(tau), std::log10(vbar), std::log10(dvbar)};
      pts.push_back(p);
      tmin = std::min(tmin, p.tau);
      tmax = std::max(tmax, p.tau);
      if (a.IPRINT > 0)
        out.say(a.T(k), V, dV, static_cast<int>(pts.size()), tau, p.tau, p.vbar, p.slope, j, s);
    }
  }

  // 21 bins of equal width in log10 tau; each occupied bin gives the knot of
  // its mean point, so the knots ascend.
  if (!pts.empty()) {
    // Dividing the range by 20.99 puts the largest tau at 20.99 widths, bin 20; when every tau is
    // equal, w is 0 and all points share bin 0.
    const double w = (tmax - tmin) / 20.99;
    double sum[kMaxCurveKnots][3] = {};
    int cnt[kMaxCurveKnots] = {};
    for (const CurvePoint& p : pts) {
      int b = w > 0 ? static_cast<int>((p.tau - tmin) / w) : 0;
      b = std::clamp(b, 0, kMaxCurveKnots - 1);
      sum[b][0] += p.tau;
      sum[b][1] += p.vbar;
      sum[b][2] += p.slope;
      ++cnt[b];
    }
    for (int b = 0; b < kMaxCurveKnots; ++b) {
      if (cnt[b] == 0) continue;
      cv.tau[cv.NSPLN] = sum[b][0] / cnt[b];
      cv.vbar[cv.NSPLN] = sum[b][1] / cnt[b];
      cv.slope[cv.NSPLN] = sum[b][2] / cnt[b];
      ++cv.NSPLN;
    }
  }
  if (a.IPRINT > 0) out.say(" NSPLN=", cv.NSPLN);
  // Fewer than two knots leaves Cv and Cs as the reset left them.
  if (cv.NSPLN >= 2) {
    double work[3 * kMaxCurveKnots];
    // One work array serves both fits in turn.
    DSPLN(1, cv.NSPLN, cv.tau, cv.vbar, cv.Cv, work);
    DSPLN(1, cv.NSPLN, cv.tau, cv.slope, cv.Cs, work);
  }
  return 0;
}

}  // namespace tarv
