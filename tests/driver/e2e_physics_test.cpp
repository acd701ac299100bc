// Physics end to end: a survey synthesised for a half-space of known
// conductivity with the engine's own forward response, flown at several
// altitudes, comes back from tarvair as that half-space on every channel of
// every station, and its height-corrected amplitudes are those of the same
// half-space at the reference altitude ALT0.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e_survey.hpp"

namespace tarv::e2e {
namespace {

class HalfSpaceSurvey : public ::testing::TestWithParam<double> {};

TEST_P(HalfSpaceSurvey, ReturnsItsConductivityAndHeightCorrectedAmplitudes) {
  const double sig = GetParam();
  Par par;
  par.OutputFmt = 1;
  par.IHC = 1;
  // Start above the answer: early dB/dt amplitudes are also matched by a
  // second, lower conductivity, which a search from below would find.
  par.SIG1 = 2 * sig;
  HalfSpace hs(par);
  const double alts[4] = {30, 40, 50, 65};
  std::vector<Rec> recs;
  for (int i = 0; i < 4; ++i) {
    Rec r;
    r.line = 100;
    r.x = 5000 + 25.0 * i;
    r.y = 7000;
    r.alt = alts[i];
    r.txrl = 200;
    r.amps = hs.amplitudes(sig, r.alt);
    recs.push_back(r);
  }
  const SurveyRun run(par, recs);
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;

  // Run file: 8 rows per station, each the half-space within the channel's
  // acceptance band (one error over the response's slope) and the F8.2
  // rounding of the mS/m value.
  const auto rows = data_lines(run.lines("SURVEY.CDI"));
  ASSERT_EQ(rows.size(), 4u * kNch);
  for (size_t k = 0; k < rows.size(); ++k) {
    const Row r = parse_run_row(rows[k]);
    const int st = static_cast<int>(k) / kNch, ch = static_cast<int>(k) % kNch + 1;
    EXPECT_EQ(r.alt, alts[st]);
    const double band = 1000 * 1.2 * hs.sigma_band(ch, sig, alts[st], par.PCERR);
    EXPECT_NEAR(r.cond, 1000 * sig, band + 0.005) << rows[k];
  }

  // Height-corrected data: the same half-space seen from ALT0 = 40 m, from
  // stations flown between 30 and 65 m (whose own amplitudes differ from it
  // by tens of per cent).
  const auto hc = data_lines(run.lines("SURVEY_height_corrected.dat"));
  ASSERT_EQ(hc.size(), 4u);
  const auto at_ref = hs.amplitudes(sig, par.ALT0);
  for (size_t k = 0; k < hc.size(); ++k) {
    std::istringstream in(hc[k]);
    std::vector<double> v;
    for (double d; in >> d;) v.push_back(d);
    ASSERT_EQ(v.size(), 4u + kNch + 1) << hc[k];
    EXPECT_EQ(v[3], par.ALT0);
    for (int j = 0; j < kNch; ++j) {
      const size_t jj = static_cast<size_t>(j);
      EXPECT_NEAR(v[4 + jj], at_ref[jj], 5e-3 * at_ref[jj]) << "station " << k << " channel " << j + 1;
    }
  }
}

// Moment mode (Hoistem system, negative TXMOMi): the survey was flown with
// twice the moment the PAR file states. Every station's estimate is then
// twice |TXMOMi|, and the listing reports the notional current of the loop
// of radius X0, the mean moment and the radius that moment implies at that
// current, X0 sqrt(2). Height correction, asked for in the PAR file, is
// switched off by the engine in this mode.
TEST(MomentMode, ListingReportsTheOptimalMomentAndTxRadius) {
  Par par;
  par.OutputFmt = 1;
  par.SIG1 = 0.05;
  HalfSpace hs(par);  // the stated moment, positive
  std::vector<Rec> recs;
  for (int i = 0; i < 3; ++i) {
    Rec r;
    r.line = 100;
    r.x = 5000 + 25.0 * i;
    r.y = 7000;
    r.alt = 40 + 5.0 * i;
    r.amps = hs.amplitudes(par.SIG1, r.alt);
    for (double& a : r.amps) a *= 2;
    recs.push_back(r);
  }
  par.TXMOM = -par.TXMOM;
  par.IHC = 1;
  const SurveyRun run(par, recs);
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  // Moment mode turns height correction off: the height-corrected file keeps
  // its header and gets no records.
  const auto hc = run.lines("SURVEY_height_corrected.dat");
  EXPECT_EQ(hc.size(), 3u);
  for (const auto& l : hc) EXPECT_EQ(l.substr(0, 1), "/") << l;

  // The three lines close the listing, after a blank line.
  const auto listing = run.lines("SURVEY.OUT");
  ASSERT_GE(listing.size(), 4u) << run.result.out;
  const size_t end = listing.size();
  EXPECT_EQ(listing[end - 4], "");
  auto value = [&](size_t i, const std::string& label, const std::string& unit) -> double {
    const std::string& l = listing[i];
    if (l.size() < label.size() + unit.size() || l.compare(0, label.size(), label) != 0 ||
        l.compare(l.size() - unit.size(), unit.size(), unit) != 0) {
      ADD_FAILURE() << "expected " << label << " ... " << unit << ", got: " << l;
      return NAN;
    }
    return std::stod(l.substr(label.size(), l.size() - label.size() - unit.size()));
  };
  const double current = value(end - 3, "  Notional (spec) Tx current =", " (A)");
  const double moment = value(end - 2, "  Optimal moment =", " (A.m2)");
  const double radius = value(end - 1, "  Optimal Tx radius =", " (m)");
  const double pi = 3.1415926536;
  EXPECT_NEAR(current, 1e4 / (pi * par.X0 * par.X0), 1e-9 * current);
  EXPECT_NEAR(moment, 2e4, 2e4 * 1e-3);
  EXPECT_NEAR(radius, par.X0 * std::sqrt(2.0), par.X0 * 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Conductivities, HalfSpaceSurvey, ::testing::Values(0.003, 0.03, 0.3),
                         [](const ::testing::TestParamInfo<double>& i) {
                           return "mS_per_m_" + std::to_string(static_cast<int>(std::lround(i.param * 1000)));
                         });

}  // namespace
}  // namespace tarv::e2e
