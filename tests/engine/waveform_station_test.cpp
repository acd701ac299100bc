// Stations of the measured-waveform types (ISTEP -4, -5, -6) through the
// engine: amplitudes modelled for a known half-space come back as that
// conductivity, the height correction of the two-component type is its own
// response at the reference height, and its B-field refusal ends the call
// with IERR 1 after the message.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "engine/sink.hpp"
#include "station_fixture.hpp"

namespace tarv::testing {
namespace {

// A station of the type with the measured VTEM Plus waveform (60 samples,
// times counted to the end of the turn-off, ROFF 0 as after a waveform
// file) and a 25 Hz base period.
StationFixture waveform_station(int ISTEP, int MODE) {
  StationFixture f;
  f.b.ISTEP = ISTEP;
  f.b.MODE = MODE;
  f.b.ROFF = 0;
  f.b.PERIOD = 0.02;
  f.b.PULSE = 7.3e-3;
  std::ifstream in(std::string(TARV_FIXTURES) + "/waveform/vtem_plus_60.txt");
  int n = 0;
  while (n < kMaxWaveform && in >> f.b.TTXI[n] >> f.b.TXI[n]) ++n;
  EXPECT_EQ(n, 60);
  f.b.NTXI = n;
  return f;
}

double waveform_model(StationFixture& f, int ICH, double SIG, double ALT) {
  return f.model(ICH, SIG, ALT);
}

TEST(WaveformStation, RoundTripsGiveTheHalfSpaceBack) {
  for (int ISTEP : {-4, -5, -6}) {
    for (int MODE : {0, 1, 2}) {
      for (double sigma : {0.005, 0.1}) {
        StationFixture f = waveform_station(ISTEP, MODE);
        f.first_call();
        ASSERT_EQ(f.b.IERR, 0);
        for (int i = 1; i <= kChannels; ++i) f.b.DB[i - 1] = waveform_model(f, i, sigma, 40);
        f.call();
        ASSERT_EQ(f.b.IERR, 0) << ISTEP << " " << MODE;
        int converged = 0;
        for (int i = 1; i <= kChannels; ++i) {
          if (f.b.CONDY[i - 1] <= 0) continue;
          ++converged;
          // Within the 0.1 % channel error: the conductivity to about 1 %.
          EXPECT_NEAR(f.b.CONDY[i - 1], 1000 * sigma, 0.01 * 1000 * sigma)
              << "ISTEP " << ISTEP << " MODE " << MODE << " channel " << i;
          EXPECT_GT(f.b.Z[i - 1], 0.0);
        }
        EXPECT_GE(converged, kChannels - 2) << "ISTEP " << ISTEP << " MODE " << MODE;
      }
    }
  }
}

// The height correction of ISTEP -6 is the two-component response at the
// reference height (not the half-sine response of another system); with
// MODE 0 its components are combined as in the search.
TEST(WaveformStation, HeightCorrectionOfTwoComponentTypeIsItsOwnResponse) {
  for (int MODE : {0, 2}) {
    StationFixture f = waveform_station(-6, MODE);
    f.b.IHC = 1;
    f.b.ALT0 = 60;
    f.first_call();
    ASSERT_EQ(f.b.IERR, 0);
    for (int i = 1; i <= kChannels; ++i) f.b.DB[i - 1] = waveform_model(f, i, 0.05, 40);
    f.call();
    ASSERT_EQ(f.b.IERR, 0);
    int checked = 0;
    for (int i = 1; i <= kChannels; ++i) {
      if (f.b.CONDY[i - 1] <= 0) continue;
      const double at_ref = waveform_model(f, i, f.b.CONDY[i - 1] / 1000, 60);
      EXPECT_NEAR(f.b.DB[i - 1], at_ref, 1e-9 * at_ref) << i;
      // Higher up, the response is smaller than the measured one.
      EXPECT_LT(f.b.DB[i - 1], waveform_model(f, i, 0.05, 40)) << i;
      ++checked;
    }
    EXPECT_GE(checked, kChannels - 2);
  }
}

TEST(WaveformStation, TwoComponentTypeRefusesBFieldData) {
  StationFixture f = waveform_station(-6, 0);
  LineCollector sink;
  f.kr.sink = &sink;
  f.b.IDAT = 1;
  for (double& v : f.b.DB) v = 1.0;
  f.call();  // the first channel's first evaluation fails
  EXPECT_EQ(f.b.IERR, 1);
  const std::vector<std::string> expected{"", " **** B-field processing not yet available for ISTEP=-6 ****"};
  EXPECT_EQ(sink.console_lines, expected);
  EXPECT_EQ(sink.trace_lines,
            std::vector<std::string>{" **** B-field processing not yet available for ISTEP=-6 ****"});
}

}  // namespace
}  // namespace tarv::testing
