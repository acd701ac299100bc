// The half-sine (ISTEP 0) and step (ISTEP 1) systems through the engine: the
// characteristic curve of the first call, ASSUBR's starting value, round
// trips of half-space amplitudes, and the stop for a pulse length the depth
// rules do not cover.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/assubr.hpp"
#include "engine/chrstc.hpp"
#include "engine/depth_rules.hpp"
#include "engine/engine.hpp"
#include "engine/splines.hpp"
#include "engine/station.hpp"
#include "halfsine_fixture.hpp"

namespace tarv {
namespace {

using testing::HalfSineStation;
using testing::kHsChannels;

TEST(CharacteristicCurve, TwentyFiveConductivitiesTwentyChannels) {
  HalfSineStation s;
  s.f.first_call();
  ASSERT_EQ(s.f.b.IERR, 0);
  const CharacteristicCurves& cv = s.f.kr.curves;
  EXPECT_EQ(std::lround(4 * (std::log10(s.f.kr.SIGF) - std::log10(s.f.kr.SIGI))) + 1, 25);
  ASSERT_GE(cv.NSPLN, 10);
  EXPECT_LE(cv.NSPLN, 21);
  for (int i = 1; i < cv.NSPLN; ++i) EXPECT_LT(cv.tau[i - 1], cv.tau[i]) << i;
  // Q11..Q13 hold the curve's coefficients, one row per knot.
  for (int i = 1; i <= cv.NSPLN; ++i) {
    EXPECT_EQ(s.f.b.Q11[i - 1], cv.Cv[3 * (i - 1)]);
    EXPECT_EQ(s.f.b.Q13[i - 1], cv.Cv[3 * (i - 1) + 2]);
  }
  // Late in the decay (tau beyond the curve's peak) the normalised response
  // of a half-space falls with dimensionless time: the curve through the
  // knots decreases there, between the knots as well.
  int peak = 0;
  for (int i = 1; i < cv.NSPLN; ++i)
    if (cv.vbar[i] > cv.vbar[peak]) peak = i;
  ASSERT_LT(peak, cv.NSPLN - 3);
  double prev = 1e300;
  for (double x = cv.tau[peak + 1]; x <= cv.tau[cv.NSPLN - 1]; x += 0.02) {
    const double v = DSPLE(1, cv.NSPLN, cv.tau, cv.vbar, cv.Cv, x);
    EXPECT_LT(v, prev) << "log10 tau " << x;
    prev = v;
  }
  // The curve is the bin mean of the tabulated points, which scatter about it
  // (the normalised response is not a function of tau alone: the windows and
  // the pulse train differ): a point of the table lies within a factor 2 of
  // it (the normalised response at 10 mS/m, channel 12).
  const double sig = 0.01;
  const double V = s.model(12, sig, s.f.b.ALT0);
  const double tau = (s.f.b.T[11] - s.f.b.PULSE) / (s.f.kr.DENOM * sig);
  const double c = DSPLE(1, cv.NSPLN, cv.tau, cv.vbar, cv.Cv, std::log10(tau));
  EXPECT_NEAR(c, std::log10(sig * V), 0.3);
}

// A two-knot straight curve log10 VBAR = 2 - log10 tau, so that the model is
// E = exp(-g)/(A S) 100/tau with tau = T/(DENOM S).
CharacteristicCurves straight_curve() {
  CharacteristicCurves cv;
  cv.NSPLN = 2;
  cv.tau[0] = -5;
  cv.tau[1] = 5;
  cv.vbar[0] = 7;
  cv.vbar[1] = -3;
  double work[6];
  DSPLN(1, 2, cv.tau, cv.vbar, cv.Cv, work);
  return cv;
}

TEST(Assubr, EdgeCases) {
  const CharacteristicCurves cv = straight_curve();
  LineCollector sink;
  // At the reference altitude (A = 1) with tau = 1: E = 100/S.
  {
    double tau0 = 1, tau = 1, sig = 2.0;
    bool ok = false;
    ASSUBR(2, 1.0, 60.0, tau0, tau, sig, ok, cv, 30, 0, sink);  // E = 50: within 40 %
    EXPECT_TRUE(ok);
    EXPECT_EQ(sig, 2.0);
    EXPECT_EQ(tau, 1.0);
  }
  {
    // E = 100 at S = 1, tau = 1: the amplitude 1000 is far off.
    double tau0 = 1, tau = 1, sig = 1.0;
    bool ok = true;
    // Limit 0: one evaluation, the first step is computed but not applied.
    ASSUBR(2, 1.0, 1000.0, tau0, tau, sig, ok, cv, 0, 1, sink);
    EXPECT_FALSE(ok);
    EXPECT_EQ(sig, 1.0);
    EXPECT_EQ(tau, 1.0);
    ASSERT_GE(sink.console_lines.size(), 3u);
    EXPECT_NE(sink.console_lines.back().find(" ITERATIONS INSUFFICIENT in subr. ASSUBR"),
              std::string::npos);
  }
}

// A curve whose model E = V/S (A = 1) with V = 10^C falls as S grows: the
// iteration walks S until E is within 40 % of the amplitude.
TEST(Assubr, ConvergesWithinFortyPercentAndRescalesTheTimes) {
  CharacteristicCurves cv;
  cv.NSPLN = 2;
  cv.tau[0] = -5;
  cv.tau[1] = 5;
  cv.vbar[0] = 1;
  cv.vbar[1] = 1;  // V = 10 everywhere
  double work[6];
  DSPLN(1, 2, cv.tau, cv.vbar, cv.Cv, work);
  LineCollector sink;
  double tau0 = 2, tau = 1, sig = 1.0;
  bool ok = false;
  ASSUBR(2, 1.0, 2.0, tau0, tau, sig, ok, cv, 30, 0, sink);  // wants S = 5
  EXPECT_TRUE(ok);
  EXPECT_NEAR(10 / sig, 2.0, 0.4 * 2.0);
  EXPECT_DOUBLE_EQ(tau * sig, 1.0);
  EXPECT_DOUBLE_EQ(tau0 * sig, 2.0);
  // Above the reference altitude (A = 2) the model has the factor
  // exp(-(A-1)/sqrt(tau0))/A: the same amplitude needs a lower S.
  double t0b = 2, tb = 1, sb = 1.0;
  ASSUBR(2, 2.0, 2.0, t0b, tb, sb, ok, cv, 30, 0, sink);
  EXPECT_TRUE(ok);
  EXPECT_LT(sb, sig);
  const double E = std::exp(-(2.0 - 1) / std::sqrt(t0b)) / (2 * sb) * 10;
  EXPECT_LT(std::fabs(2.0 - E) / 2.0, 0.4);
}

struct HsCase {
  const char* name;
  int ISTEP;
  double pulse_ms;
  int IDAT;
  double SIG;
};

class HalfSineRoundTrip : public ::testing::TestWithParam<HsCase> {};

// Amplitudes of a half-space at the station's altitude come back as that
// half-space, starting from the curve's estimate (ISTEP 0) or from SIG1.
TEST_P(HalfSineRoundTrip, EveryChannelReturnsTheHalfSpace) {
  const HsCase p = GetParam();
  HalfSineStation s(p.pulse_ms, p.IDAT, p.ISTEP);
  s.f.first_call();
  ASSERT_EQ(s.f.b.IERR, 0);
  s.f.b.ALT = 135;  // flown above the reference altitude of the curve
  for (int i = 1; i <= kHsChannels; ++i) s.f.b.DB[i - 1] = s.model(i, p.SIG, s.f.b.ALT);
  double db[kHsChannels];
  for (int i = 0; i < kHsChannels; ++i) db[i] = s.f.b.DB[i];
  // A start a factor 4 below the answer, which the curve moves (ISTEP 0).
  // (A start far above it would find the second, conductive branch of the
  // early channels, where the rate of change falls again with conductivity.)
  s.f.b.SIG1 = p.SIG / 4;
  s.f.call();
  ASSERT_EQ(s.f.b.IERR, 0);
  int converged = 0;
  for (int i = 1; i <= kHsChannels; ++i) {
    if (!(db[i - 1] > 0)) continue;
    const double found = s.f.b.CONDY[i - 1] / 1000;
    if (found <= 0) continue;
    ++converged;
    const double err = db[i - 1] * s.f.b.PCERR0 / 100;
    const double h = 1e-3 * p.SIG;
    const double slope = (s.model(i, p.SIG + h, s.f.b.ALT) - s.model(i, p.SIG - h, s.f.b.ALT)) / (2 * h);
    EXPECT_NEAR(found, p.SIG, 1.2 * err / std::fabs(slope)) << p.name << " channel " << i;
    EXPECT_GT(s.f.b.Z[i - 1], 0) << p.name << " channel " << i;
  }
  EXPECT_GE(converged, kHsChannels - 4) << p.name;
}

INSTANTIATE_TEST_SUITE_P(
    Systems, HalfSineRoundTrip,
    ::testing::Values(HsCase{"halfsine4ms", 0, 4, 1, 0.02}, HsCase{"halfsine2ms", 0, 2, 1, 0.05},
                      HsCase{"halfsine4msB", 0, 4, -2, 0.01}, HsCase{"step", 1, 0, -2, 0.02}),
    [](const ::testing::TestParamInfo<HsCase>& i) { return std::string(i.param.name); });

// dB/dt data of a 3 ms half-sine pulse: the depth rules have no formula, the
// call stops with IERR 2 at the first channel that reaches them, and the
// channels before it keep their outputs.
TEST(HalfSineDepth, ThreeMillisecondPulseStopsWithIerr2) {
  HalfSineStation s(3, 1, 0);
  s.f.first_call();
  ASSERT_EQ(s.f.b.IERR, 0);
  for (int i = 1; i <= kHsChannels; ++i) s.f.b.DB[i - 1] = s.model(i, 0.02, s.f.b.ALT);
  LineCollector sink;
  s.f.kr.sink = &sink;
  s.f.call();
  EXPECT_EQ(s.f.b.IERR, kIerrPulseLength);
  ASSERT_FALSE(sink.console_lines.empty());
  EXPECT_EQ(sink.console_lines.back(),
            " **** TarvAIR only set up for 1ms, 2ms and 4ms half-sine pulses at present ****");
  EXPECT_EQ(s.f.b.Z[0], kDummy);
  // B-field data of the same pulse: no depth rule either, but no stop; the
  // conductivities stand without depths.
  HalfSineStation b(3, -2, 0);
  b.f.first_call();
  for (int i = 1; i <= kHsChannels; ++i) b.f.b.DB[i - 1] = b.model(i, 0.02, b.f.b.ALT);
  b.f.call();
  EXPECT_EQ(b.f.b.IERR, 0);
  int with_sigma = 0;
  for (int i = 1; i <= kHsChannels; ++i) {
    EXPECT_EQ(b.f.b.Z[i - 1], kDummy);
    if (b.f.b.CONDY[i - 1] > 0) ++with_sigma;
  }
  EXPECT_GT(with_sigma, kHsChannels / 2);
}

}  // namespace
}  // namespace tarv

namespace tarv {
namespace {

// Height correction of the half-sine type goes through FWD at the reference
// altitude: each fitted channel's corrected amplitude is the model of the
// conductivity found, at ALT0 (unscaled constants; the moment ratio is 1).
TEST(HalfSineHeightCorrection, AmplitudesAtTheReferenceAltitude) {
  testing::HalfSineStation s(4, 1, 0);
  s.f.b.IHC = 1;
  s.f.first_call();
  ASSERT_EQ(s.f.b.IERR, 0);
  s.f.b.ALT = 140;
  for (int i = 1; i <= testing::kHsChannels; ++i) s.f.b.DB[i - 1] = s.model(i, 0.03, 140);
  s.f.b.SIG1 = 0.01;
  s.f.call();
  ASSERT_EQ(s.f.b.IERR, 0);
  int checked = 0;
  for (int i = 1; i <= testing::kHsChannels; ++i) {
    const double found = s.f.b.CONDY[i - 1] / 1000;
    if (found <= 0) {
      EXPECT_EQ(s.f.b.DB[i - 1], kDummy) << i;
      continue;
    }
    const double at_ref = s.model(i, found, s.f.b.ALT0);
    EXPECT_NEAR(s.f.b.DB[i - 1], at_ref, 1e-9 * std::fabs(at_ref)) << "channel " << i;
    // Lower flying gives the larger response.
    EXPECT_GT(s.f.b.DB[i - 1], s.model(i, found, 140)) << "channel " << i;
    ++checked;
  }
  EXPECT_GE(checked, testing::kHsChannels - 4);
}

}  // namespace
}  // namespace tarv
