// The calibrated system (ISTEP = -2) with the vertical component: positive
// half-space decays model as positive amplitudes, so a station of vertical
// data comes back as its half-space instead of being rejected channel by
// channel, and the height-corrected amplitudes keep the data's sign.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/station.hpp"
#include "station_fixture.hpp"

namespace tarv {
namespace {

using testing::kChannels;
using testing::StationFixture;

struct VerticalCase {
  int MODE;      // 22 vertical only, 0 both components (vertical kept)
  double SIG;    // half-space conductivity (S/m)
  double ALT;    // altitude of the station (reference altitude 40 m)
  int IHC;       // height correction to the reference altitude
};

void PrintTo(const VerticalCase& c, std::ostream* os) {
  *os << "MODE " << c.MODE << ", SIG " << c.SIG << ", ALT " << c.ALT << ", IHC " << c.IHC;
}

class CalibratedVertical : public ::testing::TestWithParam<VerticalCase> {};

TEST_P(CalibratedVertical, HalfSpaceDecayIsPositiveAndReturnsTheHalfSpace) {
  const VerticalCase p = GetParam();
  StationFixture f(-2);
  f.b.MODE = p.MODE;
  f.b.IHC = p.IHC;
  f.first_call();
  ASSERT_EQ(f.b.IERR, 0);
  f.b.ALT = p.ALT;
  f.synthesise(p.SIG, p.ALT);
  double db[kChannels];
  for (int i = 0; i < kChannels; ++i) {
    db[i] = f.b.DB[i];
    // A decaying half-space field models as a positive amplitude that
    // falls with time on every channel.
    ASSERT_GT(db[i], 0.0) << "channel " << i + 1;
    if (i > 0) {
      EXPECT_LT(db[i], db[i - 1]) << "channel " << i + 1;
    }
  }
  f.b.SIG1 = 2 * p.SIG;
  f.call();
  ASSERT_EQ(f.b.IERR, 0);
  ASSERT_EQ(f.b.MCHAN, kChannels);
  for (int i = 1; i <= kChannels; ++i) {
    const double found = f.b.CONDY[i - 1] / 1000;
    ASSERT_GT(found, 0) << "channel " << i << " rejected or not converged";
    const double err = db[i - 1] * f.b.PCERR0 / 100;
    const double allowed = 1.2 * err / std::fabs(f.model_slope(i, p.SIG, p.ALT));
    EXPECT_NEAR(found, p.SIG, allowed) << "channel " << i;
    EXPECT_GT(f.b.Z[i - 1], 0) << "channel " << i;
    if (p.IHC == 1) {
      // The corrected amplitude is the found half-space at the reference
      // altitude: positive, and larger than the data when flown higher.
      const double at_ref = f.model(i, found, f.b.ALT0);
      EXPECT_NEAR(f.b.DB[i - 1], at_ref, 1e-12 * at_ref) << "channel " << i;
      if (p.ALT > f.b.ALT0) {
        EXPECT_GT(f.b.DB[i - 1], db[i - 1]) << "channel " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CalibratedVertical,
    ::testing::Values(VerticalCase{22, 0.003, 40, 0}, VerticalCase{22, 0.03, 40, 0},
                      VerticalCase{22, 0.3, 40, 0}, VerticalCase{0, 0.01, 40, 0},
                      VerticalCase{0, 1.0, 40, 0}, VerticalCase{22, 0.05, 55, 1}),
    [](const ::testing::TestParamInfo<VerticalCase>& i) {
      return "MODE" + std::to_string(i.param.MODE) + "_" +
             std::to_string(static_cast<int>(std::lround(i.param.SIG * 1000))) + "mSm" +
             (i.param.IHC ? "_heightcorrected" : "");
    });

}  // namespace
}  // namespace tarv
