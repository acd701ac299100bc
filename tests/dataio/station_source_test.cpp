// The ASCII column file through the survey station source of data pass 2:
// the first station found and read again, the look-ahead that leaves the
// source where it was however many records it read past, and a saved place
// to which the source returns (as a worker given a whole flightline would).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dataio/ascii_station_source.hpp"
#include "support/capture.hpp"
#include "support/support.hpp"

namespace tarv {
namespace {

using testsupport::CaptureStdout;
using testsupport::TempDir;

struct SourceFixture : ::testing::Test {
  TempDir dir;
  AsciiReader data;
  SurveyState st;
  RunConfig cfg;
  void SetUp() override {
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);  // pauses continue at once
    cfg.NVAR = 4;
    cfg.cols = {1, 2, 3, 4, 4, 4};  // LINE, X, Y, ALT
    cfg.LMIN = 10;
    cfg.LMAX = 300;
    cfg.XMIN = cfg.YMIN = -1e9;
    cfg.XMAX = cfg.YMAX = 1e9;
    st.prepare(cfg);
  }
  void open(const std::string& text) { ASSERT_TRUE(data.open(dir.write("survey.dat", text).string())); }
  // The X of the next station the source hands out; NaN at the end.
  static double next_x(SurveyStationSource& s) {
    for (;;) {
      const RecordKind k = s.next_station();
      if (k == RecordKind::EndOfFile) return NAN;
      if (k == RecordKind::Station) return s.station().X;
    }
  }
};

TEST_F(SourceFixture, FirstStationLookAheadAndSavedPlaces) {
  std::string comments;
  for (int i = 0; i < 200; ++i) comments += "/ note " + std::to_string(i) + "\n";
  open("/ survey\n"
       "5 0 0 40\n"  // below LMIN
       "10 1 0 40\n" +
       comments +    // more than any fixed history of records would hold
       "10 2 0 40\n"
       "10 3 0 40\n"
       "20 4 0 40\n"
       "20 5 0 40\n");
  AsciiStationSource ascii(data, st, cfg);
  SurveyStationSource& src = ascii;

  ASSERT_TRUE(src.find_first());
  EXPECT_EQ(src.station().LINE, 10);
  EXPECT_EQ(next_x(src), 1);  // the first station is read again
  EXPECT_EQ(data.record_number(), 3);

  CaptureStdout cap;
  const SecondStation second = src.second_station(10, 0);
  EXPECT_EQ(cap.lines(), std::vector<std::string>{});
  EXPECT_EQ(second.kind, LookAhead::Found);
  EXPECT_EQ(second.line, 10);
  EXPECT_EQ(second.x, 2);
  EXPECT_EQ(data.record_number(), 3);  // put back past the 200 comments
  EXPECT_EQ(next_x(src), 2);
  EXPECT_EQ(data.record_number(), 204);

  // A saved place: the line that starts after it is handed out again.
  EXPECT_EQ(next_x(src), 3);
  const SurveyStationSource::Mark line20 = src.save();
  EXPECT_EQ(line20.record, 205);
  EXPECT_EQ(next_x(src), 4);
  EXPECT_EQ(next_x(src), 5);
  EXPECT_TRUE(std::isnan(next_x(src)));
  src.restore(line20);
  EXPECT_EQ(data.record_number(), 205);
  EXPECT_EQ(next_x(src), 4);
  EXPECT_EQ(src.station().LINE, 20);

  // Decimation counts every record and reports the end of the data.
  src.restore(line20);
  EXPECT_EQ(src.skip_records(1), 1);
  EXPECT_EQ(next_x(src), 5);
  EXPECT_EQ(src.skip_records(3), 0);
}

TEST_F(SourceFixture, NoStationInTheLineRange) {
  open("/ only lines below LMIN\n5 0 0 40\n6 0 0 40\n");
  AsciiStationSource src(data, st, cfg);
  EXPECT_FALSE(src.find_first());
}

}  // namespace
}  // namespace tarv
