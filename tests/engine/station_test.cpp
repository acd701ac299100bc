// The whole station transformation: half-space round trips for the Hoistem
// and calibrated types, the special modes with known answers, the
// height-corrected amplitudes, the rejection tests and the search outcomes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/depth_rules.hpp"
#include "engine/station.hpp"
#include "station_fixture.hpp"

namespace tarv {
namespace {

using testing::kChannels;
using testing::StationFixture;

// Expected depth of a channel by the rule of its type, written out here: the
// diffusion depth over root two at T - ROFF/2 (Hoistem with a pulse), or the
// calibrated rule of the 37-point table.
double expected_depth(StationFixture& f, int ICH, double SIG) {
  const double T = f.b.T[ICH - 1];
  const double MU0 = f.kr.MU0;
  if (f.b.ISTEP == -1) {
    const double TD = T - f.b.ROFF / 2;
    return std::sqrt(TD / (SIG * MU0 * (f.b.ALT * f.b.ALT))) * f.b.ALT / std::sqrt(2.0);
  }
  const double LD = std::log10(std::sqrt((T - f.b.ROFF) / (MU0 * SIG)));
  const double XS = LD + std::log10(std::sqrt(SIG / double(0.01f)));
  const double C = calibrated_correction(f.kr.calib37, XS);
  return std::pow(10.0, LD - 0.146 + C);
}

struct RoundTrip {
  int ISTEP;
  double SIG;
};

class HalfSpaceRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Amplitudes of a half-space at the station's altitude come back as that
// half-space: every usable channel converges to its conductivity within what
// the misfit bound allows (the channel error over the response's slope), and
// carries the depth of its type's rule.
TEST_P(HalfSpaceRoundTrip, EveryChannelReturnsTheHalfSpace) {
  const RoundTrip p = GetParam();
  StationFixture f(p.ISTEP);
  // The calibrated type's horizontal component: its vertical component comes
  // out negative and every channel would be rejected.
  if (p.ISTEP == -2) f.b.MODE = 1;
  f.first_call();
  ASSERT_EQ(f.b.IERR, 0);
  f.synthesise(p.SIG, f.b.ALT);
  // Start above the answer: at early times a dB/dt amplitude is matched by a
  // second, lower conductivity (the response peaks with conductivity), and a
  // search from below finds that one.
  f.b.SIG1 = 2 * p.SIG;
  double db[kChannels];
  for (int i = 0; i < kChannels; ++i) db[i] = f.b.DB[i];
  f.call();
  ASSERT_EQ(f.b.IERR, 0);
  EXPECT_EQ(f.b.MCHAN, kChannels);
  int usable = 0;
  for (int i = 1; i <= kChannels; ++i) {
    if (!(db[i - 1] > 0)) {
      EXPECT_EQ(f.b.CONDY[i - 1], kDummy) << "channel " << i;
      continue;
    }
    ++usable;
    const double found = f.b.CONDY[i - 1] / 1000;
    ASSERT_GT(found, 0) << "channel " << i << " did not converge";
    const double err = std::fabs(db[i - 1]) * f.b.PCERR0 / 100;
    const double allowed = 1.2 * err / std::fabs(f.model_slope(i, p.SIG, f.b.ALT));
    EXPECT_NEAR(found, p.SIG, allowed) << "channel " << i;
    EXPECT_NEAR(f.b.Z[i - 1], expected_depth(f, i, found), 1e-9 * f.b.Z[i - 1])
        << "channel " << i;
  }
  EXPECT_GE(usable, kChannels - 2);
  // The first usable channel converged: its conductivity starts the next
  // station.
  EXPECT_EQ(f.b.SIG1, f.b.CONDY[0] / 1000);
}

INSTANTIATE_TEST_SUITE_P(
    HoistemAndCalibrated, HalfSpaceRoundTrip,
    ::testing::Values(RoundTrip{-1, 0.001}, RoundTrip{-1, 0.01}, RoundTrip{-1, 0.1},
                      RoundTrip{-1, 1.0}, RoundTrip{-2, 0.001}, RoundTrip{-2, 0.01},
                      RoundTrip{-2, 0.1}, RoundTrip{-2, 1.0}),
    [](const ::testing::TestParamInfo<RoundTrip>& i) {
      return std::string(i.param.ISTEP == -1 ? "Hoistem" : "Calibrated") + "_" +
             std::to_string(static_cast<int>(std::lround(i.param.SIG * 1000))) + "mSm";
    });

}  // namespace
}  // namespace tarv
