// The whole station transformation: half-space round trips for the Hoistem
// and calibrated types, the special modes with known answers, the
// height-corrected amplitudes, the rejection tests and the search outcomes.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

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


// Data types of absolute value 2 (B-field data) take 1.4 times the depth of
// the rule; the other data types the rule's depth itself.
TEST(StationOutcomes, DepthFactorOfTheDataType) {
  struct Case {
    int IDAT;
    double factor;
  } cases[] = {{-2, 1.4}, {2, 1.4}, {-1, 1.0}};
  for (const Case& c : cases) {
    StationFixture f;
    f.b.IDAT = c.IDAT;
    f.first_call();
    ASSERT_EQ(f.b.IERR, 0);
    f.synthesise(0.05, f.b.ALT);
    f.b.SIG1 = 0.1;
    f.call();
    ASSERT_EQ(f.b.IERR, 0);
    int checked = 0;
    for (int i = 1; i <= kChannels; ++i) {
      const double found = f.b.CONDY[i - 1] / 1000;
      if (!(found > 0)) continue;
      ++checked;
      EXPECT_NEAR(f.b.Z[i - 1], c.factor * expected_depth(f, i, found),
                  1e-9 * f.b.Z[i - 1])
          << "IDAT " << c.IDAT << " channel " << i;
    }
    EXPECT_GE(checked, kChannels / 2) << "IDAT " << c.IDAT;
  }
}

// Altitude mode (negative ITMAX): channel 5 alone fits the altitude of a
// station whose data were flown higher than the altitude given. The data
// become the height-corrected amplitudes and the reference altitude follows.
TEST(SpecialModes, AltitudeModeFindsTheFlownAltitude) {
  StationFixture f;
  f.b.DEL0 = 0;  // with a vertical offset the written ALT is half the image distance
  f.first_call();
  ASSERT_EQ(f.b.IERR, 0);
  const double sig = 0.03, flown = 52.0;
  f.synthesise(sig, flown);
  double db[kChannels];
  for (int i = 0; i < kChannels; ++i) db[i] = f.b.DB[i];
  f.b.SIG1 = sig;
  f.b.ITMAX = -30;
  f.b.ISHARP = 1;
  f.call();
  ASSERT_EQ(f.b.IERR, 0);
  const double err = db[4] * f.b.PCERR0 / 100;
  const double slope = (f.model(5, sig, flown + 0.05) - f.model(5, sig, flown - 0.05)) / 0.1;
  EXPECT_NEAR(f.b.ALT, flown, 1.2 * err / std::fabs(slope));
  EXPECT_EQ(f.b.ALT0, f.b.ALT);
  EXPECT_EQ(f.b.IHC, 1);
  EXPECT_EQ(f.b.ISHARP, 0);
  for (int i = 0; i < kChannels; ++i) {
    EXPECT_EQ(f.b.DB[i], db[i]) << i;  // ratio 1: the data themselves
    EXPECT_EQ(f.b.CONDY[i], kDummy) << i;
    EXPECT_EQ(f.b.Z[i], kDummy) << i;
  }
}

// Moment mode (negative TXMOMi, Hoistem): data 1.3 times the modelled
// amplitudes give the moment 1.3 x abs(TXMOMi).
TEST(SpecialModes, MomentModeFindsTheTransmitterMoment) {
  StationFixture f;
  f.b.TXMOMi = -1e4;
  f.b.IHC = 1;
  f.b.ISHARP = 2;
  f.first_call();
  ASSERT_EQ(f.b.IERR, 0);
  const double sig = 0.02, ratio = 1.3;
  f.synthesise(sig, f.b.ALT);
  for (double& v : f.b.DB) v *= ratio;
  const double db5 = f.b.DB[4];
  f.b.SIG1 = sig;
  f.call();
  ASSERT_EQ(f.b.IERR, 0);
  EXPECT_NEAR(f.b.ValsMisc1[1], 1e4 * ratio, 1e4 * ratio * 1.2e-3);
  EXPECT_NEAR(f.b.ValsMisc1[0], ratio, ratio * 1.2e-3);
  EXPECT_EQ(f.b.IHC, 0);
  EXPECT_EQ(f.b.ISHARP, 0);
  EXPECT_EQ(f.b.DB[4], db5);  // no height correction
  for (int i = 0; i < kChannels; ++i) {
    EXPECT_EQ(f.b.CONDY[i], kDummy) << i;
    EXPECT_EQ(f.b.Z[i], kDummy) << i;
  }

  // A channel 5 not matched within the iteration limit (50 times the
  // modelled amplitude, steps damped to half the ratio) gives the dummy
  // moment.
  StationFixture g;
  g.b.TXMOMi = -1e4;
  g.b.ITMAX = 2;
  g.first_call();
  g.synthesise(sig, g.b.ALT);
  g.b.DB[4] = 50 * g.b.DB[4];
  g.b.ValsMisc1[1] = 5.0;
  g.call();
  ASSERT_EQ(g.b.IERR, 0);
  EXPECT_EQ(g.b.ValsMisc1[1], kDummy);
}

// Thin-sheet switch (MCHAN = 1 on the first call, with the caller key): the
// fitted parameter is the sheet's thickness, given as the depth; the
// conductivity stays the starting one.
TEST(SpecialModes, ThinSheetFindsTheThickness) {
  StationFixture f;
  f.b.MCHAN = 1;
  f.first_call();
  ASSERT_EQ(f.b.IERR, 0);
  ASSERT_EQ(f.kr.ITSHEET, 1);
  EXPECT_EQ(f.b.ISHARP, 1);  // set by the switch; a thin sheet is not sharpened
  const double sig = 0.05, thick = 20.0;
  for (int i = 1; i <= kChannels; ++i) f.b.DB[i - 1] = f.model(i, sig, f.b.ALT, thick);
  double db[kChannels];
  for (int i = 0; i < kChannels; ++i) db[i] = f.b.DB[i];
  f.b.SIG1 = sig;
  f.call();
  ASSERT_EQ(f.b.IERR, 0);
  for (int i = 1; i <= kChannels; ++i) {
    const double slope = (f.model(i, sig, f.b.ALT, thick * 1.001) -
                          f.model(i, sig, f.b.ALT, thick * 0.999)) / (0.002 * thick);
    const double err = db[i - 1] * f.b.PCERR0 / 100;
    EXPECT_EQ(f.b.CONDY[i - 1], 1000 * sig) << i;
    EXPECT_NEAR(f.b.Z[i - 1], thick, 1.2 * err / std::fabs(slope)) << i;
  }
}

// Height correction: a station flown at 55 m over a half-space, referred to
// the reference altitude of 40 m, gives the amplitudes that half-space has at
// 40 m, within what the fitted conductivity allows.
TEST(HeightCorrection, AmplitudesAtTheReferenceAltitude) {
  StationFixture f;
  f.b.IHC = 1;
  f.first_call();
  ASSERT_EQ(f.b.IERR, 0);
  const double sig = 0.05, flown = 55.0;
  f.b.ALT = flown;
  f.synthesise(sig, flown);
  f.b.DB[6] = kDummy;  // a channel without data
  double db[kChannels];
  for (int i = 0; i < kChannels; ++i) db[i] = f.b.DB[i];
  f.b.SIG1 = 2 * sig;
  f.call();
  ASSERT_EQ(f.b.IERR, 0);
  for (int i = 1; i <= kChannels; ++i) {
    if (i == 7) {
      EXPECT_EQ(f.b.DB[i - 1], kDummy);
      continue;
    }
    const double err = db[i - 1] * f.b.PCERR0 / 100;
    const double dsig = 1.2 * err / std::fabs(f.model_slope(i, sig, flown));
    const double at_ref = f.model(i, sig, 40.0);
    const double tol = std::fabs(f.model_slope(i, sig, 40.0)) * dsig + 1e-12 * at_ref;
    EXPECT_NEAR(f.b.DB[i - 1], at_ref, tol) << i;
    EXPECT_GT(f.b.DB[i - 1], db[i - 1]) << "lower altitude, larger amplitude " << i;
  }
}

// A station without data: every layer comes back as the dummy, whatever the
// outputs held before the call (here the results of an earlier station).
TEST(StationOutcomes, AllDummyStation) {
  StationFixture f;
  f.first_call();
  for (int i = 0; i < kChannels; ++i) {
    f.b.CONDY[i] = 50.0;
    f.b.Z[i] = 12.5;
  }
  f.b.MCHAN = 7;
  f.call();
  ASSERT_EQ(f.b.IERR, 0);
  EXPECT_EQ(f.b.MCHAN, kChannels);
  for (int i = 0; i < kChannels; ++i) {
    EXPECT_EQ(f.b.CONDY[i], kDummy) << "channel " << i + 1;
    EXPECT_EQ(f.b.Z[i], kDummy) << "channel " << i + 1;
  }
}

// A first channel that fits at once returns the starting conductivity, capped
// at SIG1MAX; the cap is not written back as the next starting value.
TEST(StationOutcomes, ImmediateFitReturnsTheCappedStart) {
  struct Case {
    double SIG1, modelled, condy1, sig1_after;
  } cases[] = {{0.02, 0.02, 20.0, 0.02}, {20.0, 10.0, 10000.0, 20.0}};
  for (const Case& c : cases) {
    StationFixture f;
    f.first_call();
    f.synthesise(c.modelled, f.b.ALT);
    f.b.SIG1 = c.SIG1;
    f.call();
    ASSERT_EQ(f.b.IERR, 0);
    EXPECT_EQ(f.b.CONDY[0], c.condy1);
    EXPECT_EQ(f.b.SIG1, c.sig1_after);
  }
}

// An early channel whose window would start before 1 microsecond is skipped,
// and the next channel becomes the first usable one (its conductivity is
// written back).
TEST(StationOutcomes, SkippedChannelPassesTheFirstUsableOn) {
  StationFixture f;
  f.first_call();
  f.synthesise(0.05, f.b.ALT);
  f.b.CHW[0] = 2 * f.b.T[0];  // window from 0
  f.b.SIG1 = 0.1;
  f.call();
  ASSERT_EQ(f.b.IERR, 0);
  EXPECT_EQ(f.b.CONDY[0], kDummy);
  EXPECT_EQ(f.b.Z[0], kDummy);
  ASSERT_GT(f.b.CONDY[1], 0);
  EXPECT_EQ(f.b.SIG1, f.b.CONDY[1] / 1000);
}

// Searches that stop short: the iteration limit, and three steps at or below
// the tolerance. The conductivity comes back negative, and without a depth
// when the misfit is above 1. Starting at 1 S/m over 0.01 S/m, every step on
// the last channel is cut to half the conductivity: one applied step leaves
// 0.5 S/m, two leave 0.25 S/m (the third small step is not applied).
TEST(StationOutcomes, StalledSearchesGiveNegativeConductivity) {
  struct Case {
    const char* what;
    int ITMAX;
    double TOL;
    double condy;
  } cases[] = {{"iteration limit", 1, 1e-4, -500.0},
               {"tolerance counter", 30, 10.0, -250.0}};
  for (const Case& c : cases) {
    StationFixture f;
    f.first_call();
    f.synthesise(0.01, f.b.ALT);
    f.b.SIG1 = 1.0;
    f.b.ITMAX = c.ITMAX;
    f.b.TOL = c.TOL;
    f.call();
    ASSERT_EQ(f.b.IERR, 0);
    EXPECT_EQ(f.b.CONDY[kChannels - 1], c.condy) << c.what;
    EXPECT_EQ(f.b.Z[kChannels - 1], kDummy) << c.what;
    EXPECT_EQ(f.b.SIG1, 1.0) << c.what;
  }
}

// Amplitude-rise test (MODE not 0): with ValsMisc1(5) > 0 the first channel
// that rises above the previous usable one, and every later channel, are
// rejected; a dummy channel only loses itself; a negative amplitude ends the
// sounding whatever ValsMisc1(5) says.
TEST(StationOutcomes, RejectionTests) {
  struct Case {
    const char* what;
    int MODE, misc5, channel;
    double factor;  // the channel's amplitude becomes factor x the previous one
    int first_lost, last_lost;
    bool lost_after;
  } cases[] = {
      {"rise with the test on", 1, 1, 10, 1.5, 10, kChannels, true},
      {"rise with the test off", 1, 0, 10, 1.5, 0, 0, false},
      {"rise with MODE 0", 0, 1, 10, 1.5, 0, 0, false},
      {"dummy channel", 1, 1, 12, 0.0, 12, 12, false},
      {"negative amplitude, test off", 1, 0, 12, -0.5, 12, kChannels, true},
      {"negative amplitude, MODE 0", 0, 0, 12, -0.5, 12, 12, false},
  };
  for (const Case& c : cases) {
    StationFixture f;
    f.b.MODE = c.MODE;
    f.b.ValsMisc1[4] = c.misc5;
    f.first_call();
    f.synthesise(0.05, f.b.ALT);
    f.b.DB[c.channel - 1] =
        c.factor == 0.0 ? kDummy : c.factor * f.b.DB[c.channel - 2];
    f.b.SIG1 = 0.1;
    f.call();
    ASSERT_EQ(f.b.IERR, 0);
    for (int i = 1; i <= kChannels; ++i) {
      const bool lost = c.first_lost > 0 && i >= c.first_lost && i <= c.last_lost;
      if (lost) {
        EXPECT_EQ(f.b.CONDY[i - 1], kDummy) << c.what << " channel " << i;
        EXPECT_EQ(f.b.Z[i - 1], kDummy) << c.what << " channel " << i;
      } else if (i != c.channel) {
        EXPECT_GT(f.b.CONDY[i - 1], 0) << c.what << " channel " << i;
      }
    }
  }
}


// The search trace of IPRINT = 1 on the console, line by line: the texts
// exactly, each line with its one leading blank (numbers vary, so they are
// matched as fields), and silence with IPRINT = 0.
TEST(StationOutcomes, SearchTraceOnTheConsole) {
  const std::string num = "-?[0-9][0-9.e+-]*";
  struct Case {
    const char* what;
    int ITMAX, MCHAN;
    double TXMOMi;
    std::vector<std::string> lines;  // regular expressions, whole lines
  } cases[] = {
      {"conductivity", 30, 0, 1e4,
       {"^ ALT= 40   H= -2   D= 82$", "^  #{50}$",
        "^  \\*{14} TIME " + num + "  GROUP \\*{15}$",
        "^  JF= 0   ZETA= " + num + "   ZFLAG= 0$", "^  NPULSE = 10$",
        "^  DB = " + num + "   CDB = " + num + "   CDDB = " + num + "   DIFF = " + num + "$",
        "^  \\*{4} AFTER  [0-9]+  ITERATIONS, SIG = " + num +
            "   CHI-SQUARED MISFIT = " + num + " 1$",
        "^ \\*{53}$", "^  DSIG = " + num + "    NEW SIG = " + num + "  S/m$",
        "^  FINAL APPARENT CONDUCTIVITY ESTIMATE = " + num + "  S/m$"}},
      {"altitude", -30, 0, 1e4,
       {"^  \\*{4} AFTER  [0-9]+  ITERATIONS, ALT = " + num +
            "   CHI-SQUARED MISFIT = " + num + " 1$",
        "^  DALT = " + num + "    NEW ALT = " + num + "$",
        "^  FINAL APPARENT ALTITUDE ESTIMATE = " + num + "$"}},
      {"moment", 30, 0, -1e4,
       {"^  \\*{4} AFTER  [0-9]+  ITERATIONS, TXMOM = " + num +
            "   CHI-SQUARED MISFIT = " + num + " 1$",
        "^  DTXM = " + num + "    NEW TXMOM = " + num + "$",
        "^  FINAL APPARENT CONDUCTIVITY ESTIMATE = " + num + "  S/m$"}},
      {"thin sheet", 30, 1, 1e4,
       {"^  \\*{4} AFTER  [0-9]+  ITERATIONS, THICK = " + num +
            "   CHI-SQUARED MISFIT = " + num + " 1$",
        "^  DTHICK = " + num + "    NEW THICK = " + num + "$",
        "^  FINAL \"THIN SHEET\" THICKNESS ESTIMATE = " + num + "$"}},
      {"iteration limit", 1, 0, 1e4, {"^ 1  ITERATIONS INSUFFICIENT$"}},
  };
  for (const Case& c : cases) {
    StationFixture f;
    f.b.MCHAN = c.MCHAN;
    f.b.TXMOMi = c.TXMOMi;
    f.first_call();
    f.synthesise(0.05, 45);
    if (c.TXMOMi < 0) f.b.DB[4] *= 1.5;  // a moment to find
    f.b.NCH = 6;
    f.b.IPRINT = 1;
    f.b.ITMAX = c.ITMAX;
    f.b.SIG1 = 0.2;
    ::testing::internal::CaptureStdout();
    f.call();
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(f.b.IERR, 0) << c.what;
    std::vector<std::string> got;
    for (size_t b = 0, e; b < out.size(); b = e + 1) {
      e = out.find('\n', b);
      if (e == std::string::npos) e = out.size();
      got.push_back(out.substr(b, e - b));
    }
    for (const std::string& want : c.lines) {
      const std::regex re(want);
      bool found = false;
      for (const std::string& l : got) found = found || std::regex_match(l, re);
      EXPECT_TRUE(found) << c.what << ": no line " << want << "\n" << out;
    }
  }
  StationFixture f;
  f.first_call();
  f.synthesise(0.05, 45);
  ::testing::internal::CaptureStdout();
  f.call();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace tarv
