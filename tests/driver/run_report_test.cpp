// The run report: how each channel the engine returns is classified, the
// per-flightline counts of RUN_report.csv, and the run that transforms no
// station (its closing lines and exit status).
#include <gtest/gtest.h>

#include <memory>

#include "driver/run_report.hpp"
#include "e2e_survey.hpp"
#include "engine/engine_args.hpp"

namespace tarv {
namespace {

using e2e::Par;
using e2e::Rec;
using e2e::SurveyRun;

// A returned station of `n` channels at 100 us steps, windows 20 % wide.
std::unique_ptr<EngineArgBlock> station(std::vector<double> condy) {
  auto e = std::make_unique<EngineArgBlock>();
  e->NCH = e->MCHAN = static_cast<int32_t>(condy.size());
  e->ISTEP = -1;
  e->TXMOMi = 1e4;
  e->ITMAX = 30;
  for (size_t j = 0; j < condy.size(); ++j) {
    e->CONDY[j] = condy[j];
    e->T[j] = 1e-4 * static_cast<double>(j + 1);
    e->CHW[j] = 0.2 * e->T[j];
  }
  return e;
}

TEST(RunReport, ChannelOutcomesFromWhatTheEngineReturns) {
  auto e = station({25.0, 0.0, -40.0, -999.25, -999.2, -999.25});
  // The last channel's window starts before 1 us: never modelled.
  e->T[5] = 0.8e-6;
  e->CHW[5] = 0.2e-6;
  const ChannelOutcome want[] = {ChannelOutcome::Converged, ChannelOutcome::Converged, ChannelOutcome::NotConverged,
                                 ChannelOutcome::Rejected,  ChannelOutcome::Rejected,  ChannelOutcome::Skipped};
  for (int32_t j = 0; j < 6; ++j) EXPECT_EQ(channel_outcome(*e, j), want[j]) << j;
  // The half-sine type counts the window from the end of the pulse.
  e->ISTEP = 0;
  e->PULSE = 4e-3;
  e->T[3] = 4.0005e-3;
  e->CHW[3] = 0.002e-3;
  EXPECT_EQ(channel_outcome(*e, 3), ChannelOutcome::Skipped);
  e->T[3] = 4.1e-3;
  EXPECT_EQ(channel_outcome(*e, 3), ChannelOutcome::Rejected);
}

// The CSV rows without their time column (which measures this machine).
std::vector<std::string> rows_without_time(const std::string& csv) {
  std::vector<std::string> rows;
  for (const auto& l : testsupport::split_lines(csv)) rows.push_back(l.substr(0, l.rfind(',')));
  return rows;
}

TEST(RunReport, CountsPerFlightlineAndTheMedianConductivity) {
  RunReport r;
  r.begin();
  r.station(20, *station({10, 30, 20, -999.25}));
  r.station(20, *station({-5, -999.25, -999.25, -999.25}));  // nothing converged
  r.station(7, *station({40, 10, 20, 30}));
  r.station(7, *station({-999.25, -999.25, -999.25, -999.25}));
  EXPECT_EQ(r.transformed(), 2);
  EXPECT_EQ(rows_without_time(r.csv()),
            (std::vector<std::string>{
                "line,stations_read,stations_transformed,channels_converged,channels_not_converged,"
                "channels_rejected,channels_skipped,median_conductivity_mS_per_m",
                "7,2,1,4,0,4,0,25",  // median of 10, 20, 30, 40
                "20,2,1,3,1,4,0,20"}));
  EXPECT_TRUE(r.nothing_transformed_lines().empty());
}

TEST(RunReport, MostFrequentReasonWhenNothingWasTransformed) {
  RunReport r;
  r.station(3, *station({-999.25, -999.25, -999.25}));
  r.station(3, *station({-999.25, -999.25, -999.25}));
  r.station(3, *station({-20, -30, -999.25}));
  r.unused_record(true, false, "");  // outside the window
  EXPECT_EQ(r.nothing_transformed_lines(),
            (std::vector<std::string>{" No station was transformed: 2 stations had every channel rejected"
                                      " (amplitude at or below the minimum signal).",
                                      ""}));
  for (int i = 0; i < 3; ++i) r.unused_record(true, true, "");
  EXPECT_EQ(r.nothing_transformed_lines()[0],
            " No station was transformed: 3 stations have a line number outside LMIN..LMAX.");
  // Comments, blank records and headers are no reason.
  for (const char* rec : {"/ comment", "   ", "Line 10"}) r.unused_record(false, false, rec);
  EXPECT_EQ(r.nothing_transformed_lines()[0],
            " No station was transformed: 3 stations have a line number outside LMIN..LMAX.");
  // The moment mode transforms a station when it estimates its moment.
  RunReport m;
  auto e = station({-999.25, -999.25});
  e->TXMOMi = -1e4;
  e->ValsMisc1[1] = 2.5e5;
  m.station(3, *e);
  EXPECT_EQ(m.transformed(), 1);
}

// `n` stations of a flightline along Y = 5000 over the half-space of 0.05 S/m.
std::vector<Rec> half_space_line(e2e::HalfSpace& hs, int line, int n) {
  std::vector<Rec> recs;
  for (int i = 0; i < n; ++i) {
    Rec r;
    r.line = line;
    r.x = 1000 + 100 * i;
    r.y = 5000;
    r.amps = hs.amplitudes(0.05, r.alt);
    recs.push_back(r);
  }
  return recs;
}

// A survey of two flightlines from the engine's own half-space response, with
// a rejected channel (the dummy) and non-converged channels (a station whose
// amplitudes need a conductivity above SIG1MAX). Skipped channels are
// checked above: the test system has no window that starts before 1 us.
TEST(RunReport, ReportFileOfARunCountsEveryOutcome) {
  Par par;
  e2e::HalfSpace hs(par);
  std::vector<Rec> recs = half_space_line(hs, 10, 3);
  for (const Rec& r : half_space_line(hs, 20, 3)) recs.push_back(r);
  recs[1].amps[7] = -999.25;                   // line 10, one rejected channel
  for (double& a : recs[4].amps) a *= 1e4;     // line 20: no conductivity fits
  const SurveyRun run(par, recs);
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  const auto rows = run.lines("SURVEY_report.csv");
  ASSERT_EQ(rows.size(), 3u);
  auto cols = [](const std::string& row) {
    std::vector<std::string> c;
    size_t at = 0;
    for (size_t k; (k = row.find(',', at)) != std::string::npos; at = k + 1) c.push_back(row.substr(at, k - at));
    c.push_back(row.substr(at));
    return c;
  };
  const auto l10 = cols(rows[1]), l20 = cols(rows[2]);
  ASSERT_EQ(l10.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(l10.begin(), l10.begin() + 7),
            (std::vector<std::string>{"10", "3", "3", "23", "0", "1", "0"}));
  EXPECT_NEAR(std::stod(l10[7]), 50.0, 0.5);  // the half-space of 0.05 S/m
  EXPECT_EQ(l20[0], "20");
  EXPECT_EQ(l20[1], "3");
  EXPECT_EQ(l20[2], "2");
  EXPECT_EQ(std::stoi(l20[3]) + std::stoi(l20[4]) + std::stoi(l20[5]) + std::stoi(l20[6]), 24);
  EXPECT_GE(std::stoi(l20[4]), 1);  // the station no conductivity fits
}

// Runs that transform no station: the summary, then the reason, and exit
// status 1; the report is still written.
TEST(RunReport, RunThatTransformsNothingSaysWhyAndFails) {
  Par par;
  e2e::HalfSpace hs(par);
  auto survey = [&](int line, double amp_factor, const std::string& tail) {
    std::vector<Rec> recs;
    for (Rec r : half_space_line(hs, line, 4)) {
      for (double& a : r.amps) a *= amp_factor;
      std::string text = e2e::data_text({r});
      text.pop_back();
      recs.push_back(Rec::text(text + tail));
    }
    return recs;
  };
  struct Case {
    const char* name;
    std::vector<Rec> recs;
    int LMIN;
    const char* line;
  };
  const Case cases[] = {
      {"a date field in every record", survey(10, 1, " 2021/05/03"), 1,
       " No station was transformed: 4 data records hold a \"/\" (a date field?), which ends the values of a "
       "record."},
      {"every amplitude the dummy", survey(10, 0, ""), 1,
       " No station was transformed: 4 stations had every channel rejected (amplitude at or below the minimum "
       "signal)."},
      {"every line below LMIN", survey(10, 1, ""), 50,
       " No station was transformed: 4 stations have a line number outside LMIN..LMAX."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Par p = par;
    p.LMIN = c.LMIN;
    const SurveyRun run(p, c.recs);
    EXPECT_EQ(run.result.exit_code, testsupport::kExitNothingTransformed) << run.result.out;
    const auto& con = run.console;
    ASSERT_GE(con.size(), 4u);
    EXPECT_TRUE(con[con.size() - 4].ends_with(" seconds ELAPSED time.")) << run.result.out;
    EXPECT_EQ(con[con.size() - 2], c.line);
    EXPECT_EQ(con.back(), "");
    EXPECT_TRUE(run.exists("SURVEY_report.csv"));
  }
}

}  // namespace
}  // namespace tarv
