// Data pass 2 as it reads the survey: the flightline count it checks against
// data pass 1, Geosoft "Line" header files, and where the look-ahead warnings
// of a new flightline fall among the progress lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_survey.hpp"

namespace tarv::e2e {
namespace {

constexpr double kSig = 0.05;  // S/m

const std::string kCountWarning = " >>>>> WARNING: The incremental Line counter does";

// Stations on Y = 5000 at the given X; `line` goes into the line column.
void add_stations(std::vector<Rec>& v, const Par& par, int line, std::initializer_list<double> xs) {
  static HalfSpace hs(par);
  static const std::vector<double> amps = hs.amplitudes(kSig, 40);
  for (double x : xs) {
    Rec r;
    r.line = line;
    r.x = x;
    r.y = 5000;
    r.txrl = 140;
    r.amps = amps;
    v.push_back(r);
  }
}

std::vector<int> row_lines(const SurveyRun& run) {
  std::vector<int> lines;
  for (const auto& l : data_lines(run.lines("SURVEY.CDI"))) {
    const int line = parse_run_row(l).line;
    if (lines.empty() || lines.back() != line) lines.push_back(line);
  }
  return lines;
}

TEST(DataPass2, FlightlineCountAgainstPass1) {
  struct Case {
    const char* name;
    int LMIN;
    bool headers;           // Geosoft "Line" headers; the line column holds 0
    std::vector<int> rows;  // flightlines of the rows written, in order
  };
  const Case cases[] = {
      // Pass 1 counts one line, pass 2 processes none: nothing to warn about.
      {"no line reaches LMIN", 50, false, {}},
      {"line column", 1, false, {10, 20}},
      {"line headers", 1, true, {10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Par par;
    par.LMIN = c.LMIN;
    par.OutputFmt = 1;
    std::vector<Rec> recs;
    for (int line : {10, 20}) {
      if (c.headers) recs.push_back(Rec::text("Line " + std::to_string(line)));
      add_stations(recs, par, c.headers ? 0 : line, {1000, 1100, 1200});
    }
    const SurveyRun run(par, recs);
    ASSERT_EQ(run.result.exit_code, c.rows.empty() ? testsupport::kExitNothingTransformed : 0) << run.result.out;
    EXPECT_EQ(std::count(run.console.begin(), run.console.end(), kCountWarning), 0) << run.result.out;
    EXPECT_EQ(std::count(run.console.begin(), run.console.end(),
                         " >>>>> WARNING : only a single station on FLTLINE 10"),
              0)
        << run.result.out;
    EXPECT_EQ(row_lines(run), c.rows);
  }
}

// A flightline of one station between two longer ones: the last progress
// line of line 10 is written before the single-station warning of line 20.
TEST(DataPass2, LookAheadWarningFollowsTheProgressOfThePreviousLine) {
  Par par;
  par.OutputFmt = 1;
  std::vector<Rec> recs;
  add_stations(recs, par, 10, {1000, 1100});
  add_stations(recs, par, 20, {1000});
  add_stations(recs, par, 30, {1000, 1100});
  const SurveyRun run(par, recs);
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  const auto& con = run.console;
  const auto warning = std::find(con.begin(), con.end(), " >>>>> WARNING : only a single station on FLTLINE 20");
  ASSERT_NE(warning, con.end()) << run.result.out;
  const auto progress10 = std::find_if(con.begin(), con.end(), [](const std::string& l) {
    return l.rfind(" Line =", 0) == 0 && l.find("(1/3)") != std::string::npos;
  });
  ASSERT_NE(progress10, con.end()) << run.result.out;
  EXPECT_LT(progress10, warning) << run.result.out;
  EXPECT_EQ(row_lines(run), (std::vector<int>{10, 20, 30}));
}

// The look-ahead at a new flightline meets a record that a slash cuts short
// after its line, X and Y: the position still gives the flight direction, so
// the line's first station is shifted back like the others (POSLAG 1: by half
// of X0 along the line), without the "error reading station 2" warning. The
// station loop itself leaves that record out, as a record it cannot read.
TEST(DataPass2, LookAheadTakesThePositionBeforeASlash) {
  Par par;
  par.OutputFmt = 1;
  par.POSLAG = 1;
  std::vector<Rec> recs;
  add_stations(recs, par, 10, {1000});
  recs.push_back(Rec::text("10 1100 5000 / position fix only"));
  add_stations(recs, par, 10, {1200, 1300});
  const SurveyRun run(par, recs);
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  EXPECT_EQ(testsupport::find_line(run.console, " >>>>> WARNING : error reading station 2, FLTLINE 10"), -1)
      << run.result.out;
  std::vector<double> xs;
  for (const auto& l : data_lines(run.lines("SURVEY.CDI"))) {
    const double x = parse_run_row(l).x;
    if (xs.empty() || xs.back() != x) xs.push_back(x);
  }
  const double lag = 0.5 * par.X0;
  ASSERT_EQ(xs.size(), 3u) << run.result.out;
  EXPECT_NEAR(xs[0], 1000 - lag, 0.006);
  EXPECT_NEAR(xs[1], 1200 - lag, 0.006);
  EXPECT_NEAR(xs[2], 1300 - lag, 0.006);
}

// A data file of comments only ends pass 1 with "No data in file"; in moment
// mode the listing still reports the notional current of the PAR file's X0.
TEST(DataPass2, FileWithoutDataStillReportsTheNotionalCurrent) {
  Par par;
  par.TXMOM = -1e4;
  const SurveyRun run(par, {Rec::text("/ nothing but comments"), Rec::text("/ here")});
  ASSERT_EQ(run.result.exit_code, testsupport::kExitNothingTransformed) << run.result.out;
  EXPECT_TRUE(testsupport::has_block(run.console, {"", "  ERROR >>>>> No data in file. <<<<<"})) << run.result.out;
  const std::string label = "  Notional (spec) Tx current =";
  const auto listing = run.lines("SURVEY.OUT");
  const auto l = std::find_if(listing.begin(), listing.end(),
                              [&](const std::string& s) { return s.rfind(label, 0) == 0; });
  ASSERT_NE(l, listing.end()) << run.result.out;
  const double current = std::strtod(l->c_str() + label.size(), nullptr);
  EXPECT_NEAR(current, 1e4 / (3.1415926536 * par.X0 * par.X0), 1e-6) << *l;
}

}  // namespace
}  // namespace tarv::e2e
