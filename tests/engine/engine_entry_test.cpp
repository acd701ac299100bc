// The engine call as the console program makes it: start-of-call
// normalisations, the altitude and channel-count refusals, first-call unit
// conversion and per-channel errors, the caller key, the waveform check, and
// the clear errors for routines this engine does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/forward_dispatch.hpp"
#include "engine/station.hpp"
#include "station_fixture.hpp"

namespace tarv {
namespace {

using testing::kChannels;
using testing::StationFixture;

TEST(EngineEntry, StartOfCallNormalisationsHappenEvenOnRefusal) {
  struct Case {
    int ISTEP_in, ISTEP_out;
    double R_in, ALT;
    int IERR;
  } cases[] = {
      {-3, -1, -10.43, 40.0, 0},    // processed as -1
      {-3, -1, -10.43, 0.99, 501},  // refused, but normalised
      {-1, -1, 10.43, 0.99, 501},
      {-2, -2, -8.87, 40.0, 0},
  };
  for (const Case& c : cases) {
    StationFixture f(c.ISTEP_in == -2 ? -2 : -1);
    f.b.ISTEP = c.ISTEP_in;
    f.b.R = c.R_in;
    f.b.ALT = c.ALT;
    f.first_call();
    EXPECT_EQ(f.b.ISTEP, c.ISTEP_out) << c.ISTEP_in;
    EXPECT_EQ(f.b.R, std::fabs(c.R_in));
    EXPECT_EQ(f.b.IERR, c.IERR);
  }
}

TEST(EngineEntry, AltitudeBelowOneMetreLeavesTheOutputsAlone) {
  StationFixture f;
  f.b.ALT = 0.99;
  for (int i = 0; i < kMaxOutputs; ++i) {
    f.b.CONDY[i] = 7.5;
    f.b.Z[i] = 3.25;
  }
  f.b.MCHAN = 17;
  f.call();
  EXPECT_EQ(f.b.IERR, 501);
  for (int i = 0; i < kMaxOutputs; ++i) {
    EXPECT_EQ(f.b.CONDY[i], 7.5);
    EXPECT_EQ(f.b.Z[i], 3.25);
  }
  EXPECT_EQ(f.b.MCHAN, 17);
  EXPECT_EQ(f.b.ROFF, 20.0);  // the first call did not happen
  EXPECT_EQ(f.b.ISTART, 0);
}

TEST(EngineEntry, ChannelCountBeyondTheArraysIsRefused) {
  for (int nch : {151, -1}) {
    StationFixture f;
    f.b.NCH = nch;
    f.b.MCHAN = 0;
    f.call();
    EXPECT_EQ(f.b.IERR, 502) << nch;
    EXPECT_EQ(f.b.ROFF, 20.0) << nch;
  }
}

TEST(EngineEntry, DelaysAreConvertedToSecondsOnceOnly) {
  StationFixture f;
  f.b.ROFF = 5;
  f.b.RON = 150;
  f.first_call();
  ASSERT_EQ(f.b.IERR, 0);
  EXPECT_EQ(f.b.ISTART, 1);
  EXPECT_DOUBLE_EQ(f.b.ROFF, 5e-6);
  EXPECT_DOUBLE_EQ(f.b.RON, 150e-6);
  f.call();
  ASSERT_EQ(f.b.IERR, 0);
  EXPECT_DOUBLE_EQ(f.b.ROFF, 5e-6);
  EXPECT_DOUBLE_EQ(f.b.RON, 150e-6);
}

TEST(EngineEntry, V3ChannelTimesAreShiftedByTheDelayOnTheFirstCall) {
  StationFixture f;
  f.b.ParamV3Flag = 1;
  f.b.NTIMES = 3;
  const double T1 = f.b.T[0], T3 = f.b.T[2], T4 = f.b.T[3];
  f.first_call();
  ASSERT_EQ(f.b.IERR, 0);
  EXPECT_DOUBLE_EQ(f.b.T[0], T1 + 20e-6);
  EXPECT_DOUBLE_EQ(f.b.T[2], T3 + 20e-6);
  EXPECT_EQ(f.b.T[3], T4);  // beyond NTIMES
  f.call();
  EXPECT_DOUBLE_EQ(f.b.T[0], T1 + 20e-6);  // not again
}

TEST(EngineEntry, FirstCallTakesPerChannelErrors) {
  StationFixture f;
  f.b.PCERR0 = 3;
  f.b.SDMIN0 = -0.05;  // its absolute value is used
  f.b.CONDY[2] = 5;    // channel 3: 5 % and 0.2
  f.b.Z[2] = 0.2;
  f.b.CONDY[4] = -0.4;  // not below -0.5: its own values
  f.b.Z[4] = 0.0;
  f.first_call();
  ASSERT_EQ(f.b.IERR, 0);
  EXPECT_EQ(f.b.SDMIN0, 0.05);
  for (int i = 1; i <= kChannels; ++i) {
    const double pc = i == 3 ? 5 : i == 5 ? -0.4 : 3;
    const double sd = i == 3 ? 0.2 : i == 5 ? 0.0 : 0.05;
    EXPECT_EQ(f.kr.PCERR[i - 1], pc) << i;
    EXPECT_EQ(f.kr.SDMIN[i - 1], sd) << i;
  }
  // From now on CONDY and Z are outputs: every channel of the empty station
  // is -999.25.
  for (int i = 0; i < kChannels; ++i) {
    EXPECT_EQ(f.b.CONDY[i], kDummy);
    EXPECT_EQ(f.b.Z[i], kDummy);
  }
  EXPECT_EQ(f.b.MCHAN, kChannels);
}

// Without the caller key the moment ratio is 1 whatever ValsMisc1(1) holds,
// and the thin-sheet switch is off: data of a 0.05 S/m half-space at ratio 1
// come back as 0.05 S/m with depths. With the key the ratio 2 is applied.
TEST(EngineEntry, CallerKeyGatesMomentRatioAndThinSheet) {
  struct Case {
    double key;
    double ratio_out;
    bool recovers;
  } cases[] = {{0.0, 1.0, true}, {246813578.0, 1.0, true}, {246813579.0, 2.0, false}};
  for (const Case& c : cases) {
    StationFixture f;
    f.b.ValsMisc1[0] = 2.0;
    f.b.ValsMisc1[34] = c.key;
    const bool keyed = c.key == 246813579.0;
    f.b.MCHAN = keyed ? 0 : 1;  // thin-sheet switch asked for without the key
    f.first_call();
    ASSERT_EQ(f.b.IERR, 0);
    EXPECT_EQ(f.b.ISHARP, 0) << "thin-sheet switch honoured without the key";
    EXPECT_EQ(f.b.ValsMisc1[0], c.ratio_out) << c.key;
    EXPECT_EQ(f.b.ValsMisc1[34], std::trunc(c.key));
    // Data of ratio 1, modelled with the key's ratio 1 whatever the caller.
    f.kr.RatioTxMom = 1.0;
    moment_scaled_copies(f.kr, f.b.args());
    f.synthesise(0.05, f.b.ALT);
    f.b.SIG1 = 0.1;
    f.call();
    ASSERT_EQ(f.b.IERR, 0);
    const double got = f.b.CONDY[kChannels - 1] / 1000;
    if (c.recovers) {
      EXPECT_NEAR(got, 0.05, 1e-3) << c.key;
      const double TD = f.b.T[kChannels - 1] - f.b.ROFF / 2;
      EXPECT_NEAR(f.b.Z[kChannels - 1],
                  std::sqrt(TD / (got * f.kr.MU0 * 1600.0)) * 40 / std::sqrt(2.0), 1e-6);
    } else {
      EXPECT_GT(std::fabs(got - 0.05), 0.005) << "ratio 2 ignored";
    }
  }
}

TEST(EngineEntry, ValsMisc1IsHandedBack) {
  StationFixture f;
  f.b.ValsMisc1[0] = 1.25;
  f.b.ValsMisc1[1] = 123.5;  // estimated moment: returned unchanged
  f.b.ValsMisc1[5] = 7.9;    // integer carried as a real: truncated
  f.first_call();
  ASSERT_EQ(f.b.IERR, 0);
  EXPECT_EQ(f.b.ValsMisc1[0], 1.25);
  EXPECT_EQ(f.b.ValsMisc1[1], 123.5);
  EXPECT_EQ(f.b.ValsMisc1[5], 7.0);
  EXPECT_EQ(f.b.ValsMisc1[34], 246813579.0);
}

// ISTART = 2 asks for the geometry constants again (here from a new
// reference altitude); any other later value keeps them. The first-call
// values stay as they were.
TEST(EngineEntry, GeometryIsRecomputedOnRequestOnly) {
  for (int istart : {1, 2, 5}) {
    StationFixture f;
    f.first_call();
    ASSERT_EQ(f.b.ISTART, 1);
    const double denom40 = f.kr.DENOM, sigi = f.kr.SIGI;
    EXPECT_EQ(denom40, f.kr.MU0 * 1600.0);
    f.b.ALT0 = 50;
    f.b.ISTART = istart;
    f.call();
    ASSERT_EQ(f.b.IERR, 0);
    EXPECT_EQ(f.b.ISTART, istart);
    EXPECT_EQ(f.kr.DENOM, istart == 2 ? f.kr.MU0 * 2500.0 : denom40) << istart;
    EXPECT_EQ(f.kr.SIGI, sigi);
    EXPECT_DOUBLE_EQ(f.b.ROFF, 20e-6);
  }
}

struct WaveCase {
  const char* what;
  std::vector<double> txi;
  int32_t ierr;
  int32_t ntxi_out;
};

TEST(Waveform, NormalisationAndChecks) {
  const WaveCase cases[] = {
      {"trailing zeros trimmed to one", {0, 0.5, 1, 0.5, 0, 0, 0}, 0, 5},
      {"scaled by the peak", {0, 5, 10, 5, 0}, 0, 5},
      {"negative lobe kept", {0, 1, 0, -0.5, 0, 0}, 0, 5},
      {"does not start at zero", {0.01, 0.5, 1, 0.5, 0}, 444, 5},
      {"does not end at zero", {0, 0.5, 1, 0.5, 0.01}, 445, 5},
      {"second sample zero", {0, 0, 1, 0.5, 0}, 446, 5},
      {"too few samples", {0, 1}, 447, 2},
      {"no positive current", {0, -1, -2, -1, 0}, 447, 5},
      {"no current at all", {0, 0, 0, 0}, 447, 4},
  };
  for (const WaveCase& c : cases) {
    EngineArgBlock b;
    for (size_t i = 0; i < c.txi.size(); ++i) {
      b.TXI[i] = c.txi[i];
      b.TTXI[i] = 1e-4 * i;
    }
    b.NTXI = static_cast<int32_t>(c.txi.size());
    EngineArgs a = b.args();
    EXPECT_EQ(normalise_waveform(a), c.ierr) << c.what;
    EXPECT_EQ(b.NTXI, c.ntxi_out) << c.what;
    if (c.ierr == 0) {
      EXPECT_EQ(*std::max_element(b.TXI, b.TXI + b.NTXI), 1.0) << c.what;
      EXPECT_EQ(b.TXI[b.NTXI - 1], 0.0) << c.what;
    }
  }
  EngineArgBlock big;
  big.NTXI = 201;
  EngineArgs a = big.args();
  EXPECT_EQ(normalise_waveform(a), 447);
}

// The waveform is checked and trimmed before the search, which then runs
// through the convolution response.
TEST(EngineEntry, WaveformTypesAreCheckedThenTransformed) {
  StationFixture f;
  f.b.ISTEP = -4;
  const double txi[] = {0, 0.5, 1, 0.5, 0, 0, 0};
  for (int i = 0; i < 7; ++i) {
    f.b.TXI[i] = 2 * txi[i];
    f.b.TTXI[i] = 1e-4 * i;
  }
  f.b.NTXI = 7;
  f.synthesise(0.05, 40);  // any positive amplitudes
  f.call();
  EXPECT_EQ(f.b.NTXI, 5);
  EXPECT_EQ(f.b.TXI[2], 1.0);
  EXPECT_EQ(f.b.IERR, 0);

  StationFixture g;
  g.b.ISTEP = -4;
  g.b.TXI[0] = 0.02;
  g.b.TXI[1] = 1;
  g.b.NTXI = 3;
  g.call();
  EXPECT_EQ(g.b.IERR, 444);
}

TEST(EngineEntry, MissingRoutinesGiveClearErrors) {
  struct Case {
    const char* what;
    int ISTEP, MODE, ISHARP, IHC, MCHAN;
    int32_t ierr;
  } cases[] = {
      {"half-sine curves on the first call", 0, 0, 0, 0, 0, kIerrNotAvailable},
      {"step data forward response", 1, 0, 0, 0, 0, kIerrNotAvailable},
      {"two-component waveform is available", -6, 0, 0, 0, 0, 0},
      {"height correction of -6 goes to SLING", -6, 0, 0, 1, 0, 0},
      {"SHARP2", -1, 0, 1, 0, 0, kIerrSharpeningNotAvailable},
      {"C-sharpening", -1, 0, 2, 0, 0, kIerrSharpeningNotAvailable},
      {"no sharpening for other values", -1, 0, 3, 0, 0, 0},
      {"thin sheet is never sharpened", -1, 0, 1, 0, 1, 0},
      {"height correction of -7 goes to FWD", -7, 1, 0, 1, 0, kIerrNotAvailable},
      {"height correction of -2 is available", -2, 1, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    StationFixture f(c.ISTEP == -2 ? -2 : -1);
    f.b.ISTEP = c.ISTEP;
    f.b.MODE = c.MODE;
    f.b.ISHARP = c.ISHARP;
    f.b.IHC = c.IHC;
    f.b.MCHAN = c.MCHAN;
    const double txi[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
      f.b.TXI[i] = txi[i];
      f.b.TTXI[i] = 1e-4 * i;
    }
    f.b.NTXI = 3;
    f.first_call();
    if (f.b.IERR == 0) {
      // Amplitudes of the type's own model where it has one.
      f.synthesise(0.05, 40);
      for (double& v : f.b.DB)
        if (std::isnan(v)) v = 1.0;
      f.call();
    }
    EXPECT_EQ(f.b.IERR, c.ierr) << c.what;
  }
}

}  // namespace
}  // namespace tarv
