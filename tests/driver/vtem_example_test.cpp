// The central-loop example survey with a measured waveform
// (examples/vtem_plus_synthetic): its channel amplitudes are the engine's own
// CENTRAL response (ISTEP -4) for the VTEM Plus waveform and gates of
// VTEM.PAR at every station's altitude, with a conductivity that varies
// along the line, and tarvair run on it returns that conductivity.
//
// With TARV_WRITE_EXAMPLES=1 in the environment the first test (re)writes
// vtem_synthetic.dat from vtem_stations.dat before it checks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_survey.hpp"
#include "example_system.hpp"
#include "support/support.hpp"

namespace tarv {
namespace {

namespace fs = testsupport::fs;
using examples::DataFile;
using examples::read_data;
using testsupport::TempDir;

const fs::path& example_dir() {
  static const fs::path d = fs::path(TARV_EXAMPLES_DIR) / "vtem_plus_synthetic";
  return d;
}

// Half-space conductivity (S/m) of station i of n: 10 mS/m at both ends of
// the line rising smoothly (log-cosine) to 100 mS/m in the middle.
double profile_sigma(size_t i, size_t n) {
  const double u = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
  return 0.01 * std::pow(10.0, 0.5 * (1.0 - std::cos(2.0 * M_PI * u)));
}

// VTEM.PAR as the PAR reader gives it, the data and waveform records pointed
// into the example folder.
RunConfig vtem_config(const TempDir& scratch) {
  const std::vector<std::string> recs = testsupport::read_lines(example_dir() / "VTEM.PAR");
  const size_t wave = recs.size() - 1;
  EXPECT_EQ(recs[wave].rfind("#WAVEFORM# ", 0), 0u);
  return examples::example_config(example_dir() / "VTEM.PAR", 2, example_dir() / "vtem_stations.dat",
                                  scratch,
                                  {{wave, "#WAVEFORM# " + (example_dir() / "vtem_plus_60.txt").string()}});
}

TEST(VtemExample, DataAreTheEnginesCentralLoopResponse) {
  TempDir scratch;
  const RunConfig cfg = vtem_config(scratch);
  ASSERT_EQ(cfg.ISTEP, -4);
  ASSERT_EQ(cfg.NTXI, 60);  // the measured waveform, untrimmed
  ASSERT_EQ(cfg.NCH, 45);
  examples::ExampleSystem sys(cfg, -4);
  const DataFile geometry = read_data(example_dir() / "vtem_stations.dat", cfg.NCH);
  ASSERT_GT(geometry.stations.size(), 100u);
  const size_t n = geometry.stations.size();
  const fs::path synthetic = example_dir() / "vtem_synthetic.dat";
  const char* w = std::getenv("TARV_WRITE_EXAMPLES");
  if (w != nullptr && std::string(w) == "1")
    examples::write_synthetic(
        geometry, cfg.NCH, synthetic,
        "/          6-50 gates 4-48, dB/dt in pV/(A.m^4) synthesised from the engine's own "
        "half-space response",
        [&](size_t i, int c, double alt) { return sys.amplitude(c, profile_sigma(i, n), alt); });

  ASSERT_TRUE(fs::exists(synthetic)) << "run with TARV_WRITE_EXAMPLES=1 to create it";
  const DataFile data = read_data(synthetic, cfg.NCH);
  ASSERT_EQ(data.stations.size(), n);
  for (size_t i = 0; i < n; ++i) {
    const examples::Station& s = data.stations[i];
    EXPECT_EQ(s.head, geometry.stations[i].head) << "station " << i + 1;
    for (int c = 1; c <= cfg.NCH; ++c) {
      const double v = s.amp[static_cast<size_t>(c - 1)];
      EXPECT_GT(v, cfg.SDMIN0) << "station " << i + 1 << " channel " << c;
      if (c > 1) {
        EXPECT_LT(v, s.amp[static_cast<size_t>(c - 2)]) << "station " << i + 1;
      }
      const double model = sys.amplitude(c, profile_sigma(i, n), s.alt);
      EXPECT_NEAR(v, model, 1e-5 * model) << "station " << i + 1 << " channel " << c;
    }
  }
}

TEST(VtemExample, RunReturnsTheSynthesisedConductivities) {
  TempDir scratch;
  const RunConfig cfg = vtem_config(scratch);
  examples::ExampleSystem sys(cfg, -4);
  const DataFile data = read_data(example_dir() / "vtem_synthetic.dat", cfg.NCH);
  ASSERT_FALSE(data.stations.empty());

  TempDir run;
  for (const char* f : {"VTEM.PAR", "vtem_synthetic.dat", "vtem_plus_60.txt"})
    fs::copy_file(example_dir() / f, run / f);
  testsupport::RunOptions o;
  o.cwd = run.path();
  o.timeout_seconds = 300;
  const auto r = testsupport::run_tarvair({"VTEM.PAR", "1"}, o);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto listing = testsupport::read_lines(run / "VTEM.OUT");
  EXPECT_NE(testsupport::find_line(listing, " Tx waveform file =vtem_plus_60.txt"), -1);

  const auto rows = e2e::data_lines(testsupport::read_lines(run / "VTEM.CDI"));
  const size_t n = data.stations.size();
  const size_t nch = static_cast<size_t>(cfg.NCH);
  ASSERT_EQ(rows.size(), n * nch);
  std::vector<double> rel;
  for (size_t i = 0; i < n; ++i) {
    const double sig = profile_sigma(i, n);
    const examples::Station& s = data.stations[i];
    for (int c = 1; c <= cfg.NCH; ++c) {
      const e2e::Row row = e2e::parse_run_row(rows[i * nch + static_cast<size_t>(c - 1)]);
      ASSERT_EQ(row.line, 2003);
      ASSERT_GT(row.cond, 0) << "station " << i + 1 << " channel " << c;
      EXPECT_LT(row.depth, 0) << "station " << i + 1 << " channel " << c;
      const double d = s.amp[static_cast<size_t>(c - 1)];
      EXPECT_NEAR(sys.amplitude(c, row.cond / 1000, s.alt), d, 0.012 * d)
          << "station " << i + 1 << " channel " << c << " found " << row.cond;
      rel.push_back(std::fabs(row.cond / (1000 * sig) - 1));
    }
  }
  std::sort(rel.begin(), rel.end());
  const double median = rel[rel.size() / 2], p90 = rel[rel.size() * 9 / 10];
  std::printf("found/true - 1: median %.2e, 90th percentile %.2e, largest %.2e\n", median, p90,
              rel.back());
  EXPECT_LT(median, 0.005) << "largest " << rel.back();
  EXPECT_LT(p90, 0.03) << "largest " << rel.back();
}

}  // namespace
}  // namespace tarv

namespace tarv {
namespace {

// The measured waveform as the system description gives it (3841 samples)
// is cut at 200, and the run says so on the console and in the listing with
// both counts; the cut waveform does not end at zero current, which the
// engine then refuses at the first station.
TEST(VtemExample, LongWaveformIsCutAndSaidSo) {
  const fs::path ex = fs::path(TARV_EXAMPLES_DIR) / "vtem_plus_synthetic";
  const char* cfm = "VTEM-plus-7.3ms-pulse-southernthomson.cfm";
  TempDir run;
  std::vector<std::string> recs = testsupport::read_lines(ex / "VTEM.PAR");
  recs.back() = std::string("#WAVEFORM# ") + cfm;
  std::string text;
  for (const auto& r : recs) text += r + "\n";
  run.write("VTEM.PAR", text);
  fs::copy_file(ex / cfm, run / cfm);
  fs::copy_file(ex / "vtem_synthetic.dat", run / "vtem_synthetic.dat");
  testsupport::RunOptions o;
  o.cwd = run.path();
  o.timeout_seconds = 60;
  const auto r = testsupport::run_tarvair({"VTEM.PAR", "1"}, o);
  EXPECT_EQ(r.exit_code, 1) << r.out;
  const std::vector<std::string> counts{" >>>>>          Samples read        : 200",
                                        " >>>>>          Samples in the file : 3841"};
  const auto console = r.lines();
  EXPECT_TRUE(testsupport::has_block(console, counts)) << r.out;
  EXPECT_TRUE(testsupport::has_block(testsupport::read_lines(run / "VTEM.OUT"), counts));
  EXPECT_TRUE(testsupport::has_block(console, {"  **** Error detected: IERR = 445",
                                               "  Last point in Tx waveform must be zero current"}))
      << r.out;
}

}  // namespace
}  // namespace tarv
