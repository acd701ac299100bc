// The calibrated example survey (examples/calibrated_synthetic): its channel
// amplitudes are the engine's own half-space response for the system of
// CALIB.PAR at every station's altitude, with a conductivity that varies
// smoothly along the line, and tarvair run on it returns that conductivity.
//
// With TARV_WRITE_EXAMPLES=1 in the environment the first test (re)writes
// examples/calibrated_synthetic/calib_synthetic.dat from calib_stations.dat
// before it checks it; use that after a change of CALIB.PAR or of the
// calibrated response.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/engine_call.hpp"
#include "driver/par_reader.hpp"
#include "e2e_survey.hpp"
#include "example_system.hpp"
#include "../engine/station_fixture.hpp"
#include "support/capture.hpp"
#include "support/support.hpp"

namespace tarv {
namespace {

namespace fs = testsupport::fs;
using examples::DataFile;
using examples::read_data;
using examples::Station;
using testsupport::TempDir;

const fs::path& example_dir() {
  static const fs::path d =
      fs::path(TARV_DATA_DIR).parent_path() / "examples" / "calibrated_synthetic";
  return d;
}

// Half-space conductivity (S/m) of station i of n: 30 mS/m at both ends of
// the line rising smoothly (log-cosine) to 300 mS/m in the middle.
double profile_sigma(size_t i, size_t n) {
  const double u = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
  return 0.03 * std::pow(10.0, 0.5 * (1.0 - std::cos(2.0 * M_PI * u)));
}

// The system of CALIB.PAR as the PAR reader gives it to the run (record 2
// pointed at the station geometry, the listing kept in a scratch folder).
RunConfig calib_config(const TempDir& scratch) {
  return examples::example_config(example_dir() / "CALIB.PAR", 1, example_dir() / "calib_stations.dat", scratch);
}

// The engine's calibrated response for the system of CALIB.PAR.
class CalibratedSystem : public examples::ExampleSystem {
 public:
  explicit CalibratedSystem(const RunConfig& cfg) : ExampleSystem(cfg, -2) {}
};

void write_synthetic(const DataFile& geometry, CalibratedSystem& sys, int nch,
                     const fs::path& out) {
  const size_t n = geometry.stations.size();
  examples::write_synthetic(
      geometry, nch, out,
      "/          6-29 channels 1-24, dB/dt in pV/(A.m^4) synthesised from the "
      "engine's own half-space response",
      [&](size_t i, int c, double alt) { return sys.amplitude(c, profile_sigma(i, n), alt); });
}

// The data file holds, station by station, the engine's response at the
// station's altitude for the line's conductivity profile: positive decays,
// every channel above the minimum signal, on the geometry of the real line.
TEST(CalibratedExample, DataAreTheEnginesHalfSpaceResponse) {
  TempDir scratch;
  const RunConfig cfg = calib_config(scratch);
  ASSERT_EQ(cfg.ISTEP, -2);
  ASSERT_EQ(cfg.MODE, 22);
  CalibratedSystem sys(cfg);
  const DataFile geometry = read_data(example_dir() / "calib_stations.dat", cfg.NCH);
  ASSERT_GT(geometry.stations.size(), 100u);
  const fs::path synthetic = example_dir() / "calib_synthetic.dat";
  const char* w = std::getenv("TARV_WRITE_EXAMPLES");
  if (w != nullptr && std::string(w) == "1") write_synthetic(geometry, sys, cfg.NCH, synthetic);

  ASSERT_TRUE(fs::exists(synthetic)) << "run with TARV_WRITE_EXAMPLES=1 to create it";
  const DataFile data = read_data(synthetic, cfg.NCH);
  ASSERT_EQ(data.stations.size(), geometry.stations.size());
  const size_t n = data.stations.size();
  for (size_t i = 0; i < n; ++i) {
    const Station& s = data.stations[i];
    EXPECT_EQ(s.head, geometry.stations[i].head) << "station " << i + 1;
    const double sig = profile_sigma(i, n);
    for (int c = 1; c <= cfg.NCH; ++c) {
      const double v = s.amp[static_cast<size_t>(c - 1)];
      EXPECT_GT(v, cfg.SDMIN0) << "station " << i + 1 << " channel " << c;
      if (c > 1) {
        EXPECT_LT(v, s.amp[static_cast<size_t>(c - 2)]) << "station " << i + 1;
      }
      const double model = sys.amplitude(c, sig, s.alt);
      EXPECT_NEAR(v, model, 1e-5 * model) << "station " << i + 1 << " channel " << c;
    }
  }
}

// tarvair on the example returns, at every station and channel, a
// conductivity that fits the datum, and that conductivity is the one the
// data were made from.
TEST(CalibratedExample, RunReturnsTheSynthesisedConductivities) {
  TempDir scratch;
  const RunConfig cfg = calib_config(scratch);
  CalibratedSystem sys(cfg);
  const DataFile data = read_data(example_dir() / "calib_synthetic.dat", cfg.NCH);
  ASSERT_FALSE(data.stations.empty());

  TempDir run;
  fs::copy_file(example_dir() / "CALIB.PAR", run / "CALIB.PAR");
  fs::copy_file(example_dir() / "calib_synthetic.dat", run / "calib_synthetic.dat");
  testsupport::RunOptions o;
  o.cwd = run.path();
  o.timeout_seconds = 120;
  const auto r = testsupport::run_tarvair({"CALIB.PAR", "1"}, o);
  ASSERT_EQ(r.exit_code, 0) << r.out;

  const auto rows = e2e::data_lines(testsupport::read_lines(run / "CALIB.CDI"));
  const size_t n = data.stations.size();
  const size_t nch = static_cast<size_t>(cfg.NCH);
  ASSERT_EQ(rows.size(), n * nch);
  std::vector<double> rel;  // |found/true - 1| of every channel
  for (size_t i = 0; i < n; ++i) {
    const double sig = profile_sigma(i, n);
    const Station& s = data.stations[i];
    for (int c = 1; c <= cfg.NCH; ++c) {
      const e2e::Row row = e2e::parse_run_row(rows[i * nch + static_cast<size_t>(c - 1)]);
      ASSERT_EQ(row.line, 2003);
      EXPECT_NEAR(row.time, sys.T(c) * 1e6, 1e-3) << "station " << i + 1;
      ASSERT_GT(row.cond, 0) << "station " << i + 1 << " channel " << c;
      EXPECT_LT(row.depth, 0) << "station " << i + 1 << " channel " << c;  // below the surface
      // The conductivity found fits the datum within the channel's error
      // (where the response peaks with conductivity, a second conductivity
      // on the other side of the peak fits as well) ...
      const double d = s.amp[static_cast<size_t>(c - 1)];
      const double pc = cfg.pcerr[static_cast<size_t>(c - 1)] < -0.5
                            ? cfg.PCERR0
                            : cfg.pcerr[static_cast<size_t>(c - 1)];
      EXPECT_NEAR(sys.amplitude(c, row.cond / 1000, s.alt), d, (pc / 100 + 0.002) * d)
          << "station " << i + 1 << " channel " << c << " found " << row.cond;
      rel.push_back(std::fabs(row.cond / (1000 * sig) - 1));
    }
  }
  // ... and is, channel for channel, the half-space the data were made of:
  // with 1 % channel errors the typical error is a fraction of a percent,
  // and nine channels in ten are within 3 %.
  std::sort(rel.begin(), rel.end());
  const double median = rel[rel.size() / 2], p90 = rel[rel.size() * 9 / 10];
  EXPECT_LT(median, 0.005) << "largest " << rel.back();
  EXPECT_LT(p90, 0.03) << "largest " << rel.back();
}

}  // namespace
}  // namespace tarv
