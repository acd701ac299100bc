// The example surveys: every folder of examples/ runs to the end and writes
// rows to its run CDI file; and the demo survey (examples/demo) is made of
// the engine's own half-space response for the system of DEMO.PAR, so that
// tarvair returns the conductivities it was made from.
//
// With TARV_WRITE_EXAMPLES=1 in the environment the demo test (re)writes
// examples/demo/DEMO.XYZ before it checks it; use that after a change of
// DEMO.PAR or of the Hoistem response.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_survey.hpp"
#include "example_system.hpp"
#include "support/support.hpp"

namespace tarv {
namespace {

namespace fs = testsupport::fs;
using testsupport::TempDir;

const fs::path kExamples = TARV_EXAMPLES_DIR;

// Copies the example folder (without its README) into `run` and runs tarvair
// on each PAR file there; returns the stems run.
std::vector<std::string> run_example(const fs::path& example, const TempDir& run,
                                     std::vector<testsupport::RunResult>& results) {
  std::vector<std::string> stems;
  for (const auto& e : fs::directory_iterator(example))
    if (e.is_regular_file() && e.path().filename() != "README.md")
      fs::copy_file(e.path(), run / e.path().filename().string());
  for (const auto& e : fs::directory_iterator(run.path())) {
    if (e.path().extension() != ".PAR") continue;
    testsupport::RunOptions o;
    o.cwd = run.path();
    o.timeout_seconds = 120;
    results.push_back(testsupport::run_tarvair({e.path().filename().string(), "1"}, o));
    stems.push_back(e.path().stem().string());
  }
  return stems;
}

TEST(Examples, EveryExampleWritesRows) {
  int folders = 0;
  for (const auto& ex : fs::directory_iterator(kExamples)) {
    if (!ex.is_directory()) continue;
    ++folders;
    SCOPED_TRACE(ex.path().filename().string());
    TempDir run;
    std::vector<testsupport::RunResult> results;
    const auto stems = run_example(ex.path(), run, results);
    ASSERT_FALSE(stems.empty()) << "no PAR file";
    for (size_t k = 0; k < stems.size(); ++k) {
      EXPECT_EQ(results[k].exit_code, 0) << results[k].out;
      const auto rows = e2e::data_lines(testsupport::read_lines(run / (stems[k] + ".CDI")));
      EXPECT_GT(std::count_if(rows.begin(), rows.end(), [](const std::string& l) { return !l.empty(); }), 0)
          << stems[k] << ".CDI has no rows";
    }
  }
  EXPECT_GE(folders, 4);
}

// ---- The demo survey --------------------------------------------------------

const fs::path kDemo = kExamples / "demo";

// Two flightlines of six stations, 20 m apart, the altitude rising by 0.5 m a
// station; over a half-space of 10 mS/m at one end of the line and 100 mS/m at
// the other (line 100 grows more conductive eastwards, line 200 less).
constexpr int kLines[2] = {100, 200};
constexpr int kStations = 6;
double demo_x(int k) { return 500000.0 + 20.0 * k; }
double demo_y(int line) { return line == 100 ? 7000000.0 : 7000200.0; }
double demo_alt(int k) { return 30.0 + 0.5 * k; }
double demo_sigma(int line, int k) {
  const int j = line == 100 ? k : kStations - 1 - k;
  return 0.01 * std::pow(10.0, j / double(kStations - 1));
}

// The system of DEMO.PAR as the PAR reader gives it to the run (the listing
// kept in a scratch folder, the data file named by its full path: record 2
// after the #V3# identifier).
RunConfig demo_config(const TempDir& scratch) {
  return examples::example_config(kDemo / "DEMO.PAR", 2, kDemo / "DEMO.XYZ", scratch);
}

// The engine's Hoistem response for the system of DEMO.PAR.
class DemoSystem : public examples::ExampleSystem {
 public:
  explicit DemoSystem(const RunConfig& cfg) : ExampleSystem(cfg, -1) {}
};

struct DemoStation {
  int line = 0;
  double x = 0, y = 0, alt = 0, sigma = 0;
  std::vector<double> amp;
};

std::vector<DemoStation> read_demo(int nch) {
  std::vector<DemoStation> v;
  for (const std::string& l : testsupport::read_lines(kDemo / "DEMO.XYZ")) {
    if (l.empty() || l[0] == '/' || l.rfind("Line", 0) == 0) continue;
    std::istringstream ss(l);
    DemoStation s;
    ss >> s.line >> s.x >> s.y >> s.alt;
    s.amp.resize(static_cast<size_t>(nch));
    for (double& a : s.amp) ss >> a;
    ss >> s.sigma;
    EXPECT_FALSE(ss.fail()) << l;
    v.push_back(s);
  }
  return v;
}

void write_demo(DemoSystem& sys, int nch) {
  std::string text =
      "/ TarvAIR demo survey: two flightlines over a half-space whose conductivity\n"
      "/ changes from 10 to 100 mS/m along each line.\n"
      "/ Columns: 1 line, 2 X, 3 Y, 4 Tx altitude (m), 5-14 channels 1-10, dB/dt in\n"
      "/ pV/(A.m^4) synthesised from the engine's own half-space response, 15 the\n"
      "/ half-space conductivity (S/m) of that response (not read by DEMO.PAR).\n";
  char buf[64];
  for (int line : kLines) {
    text += "Line " + std::to_string(line) + "\n";
    for (int k = 0; k < kStations; ++k) {
      std::snprintf(buf, sizeof buf, "%6d %11.1f %11.1f %5.1f", line, demo_x(k), demo_y(line), demo_alt(k));
      text += buf;
      for (int c = 1; c <= nch; ++c) {
        std::snprintf(buf, sizeof buf, " %11.6g", sys.amplitude(c, demo_sigma(line, k), demo_alt(k)));
        text += buf;
      }
      std::snprintf(buf, sizeof buf, " %8.5f", demo_sigma(line, k));
      text += buf;
      text += "\n";
    }
  }
  std::ofstream(kDemo / "DEMO.XYZ", std::ios::binary) << text;
}

TEST(DemoExample, DataAreTheEnginesHalfSpaceResponse) {
  TempDir scratch;
  const RunConfig cfg = demo_config(scratch);
  ASSERT_EQ(cfg.ISTEP, -1);
  ASSERT_GT(cfg.X0, 0) << "the Tx-Rx separation R = |X0| must not be 0";
  DemoSystem sys(cfg);
  const char* w = std::getenv("TARV_WRITE_EXAMPLES");
  if (w != nullptr && std::string(w) == "1") write_demo(sys, cfg.NCH);

  const auto data = read_demo(cfg.NCH);
  ASSERT_EQ(data.size(), 2u * kStations);
  for (size_t i = 0; i < data.size(); ++i) {
    const DemoStation& s = data[i];
    const int line = kLines[i / kStations], k = static_cast<int>(i % kStations);
    EXPECT_EQ(s.line, line);
    EXPECT_EQ(s.x, demo_x(k));
    EXPECT_EQ(s.y, demo_y(line));
    EXPECT_EQ(s.alt, demo_alt(k));
    EXPECT_NEAR(s.sigma, demo_sigma(line, k), 5e-6);
    for (int c = 1; c <= cfg.NCH; ++c) {
      const double v = s.amp[static_cast<size_t>(c - 1)];
      EXPECT_GT(v, cfg.sdmin[static_cast<size_t>(c - 1)]) << "station " << i + 1 << " channel " << c;
      if (c > 1) {
        EXPECT_LT(v, s.amp[static_cast<size_t>(c - 2)]) << "station " << i + 1;
      }
      const double model = sys.amplitude(c, demo_sigma(line, k), s.alt);
      EXPECT_NEAR(v, model, 1e-5 * model) << "station " << i + 1 << " channel " << c;
    }
  }
}

// tarvair on the demo writes a row for every station and channel, and the
// conductivity of each is the half-space the data were made of.
TEST(DemoExample, RunReturnsTheHalfSpaceConductivities) {
  TempDir scratch;
  const RunConfig cfg = demo_config(scratch);
  const auto data = read_demo(cfg.NCH);
  TempDir run;
  std::vector<testsupport::RunResult> results;
  ASSERT_EQ(run_example(kDemo, run, results), std::vector<std::string>{"DEMO"});
  ASSERT_EQ(results[0].exit_code, 0) << results[0].out;
  const auto rows = e2e::data_lines(testsupport::read_lines(run / "DEMO.CDI"));
  const size_t nch = static_cast<size_t>(cfg.NCH);
  ASSERT_EQ(rows.size(), data.size() * nch);
  std::vector<double> rel;
  for (size_t i = 0; i < data.size(); ++i) {
    for (size_t c = 0; c < nch; ++c) {
      const e2e::Row row = e2e::parse_run_row(rows[i * nch + c]);
      EXPECT_EQ(row.line, data[i].line);
      EXPECT_EQ(row.x, data[i].x);
      ASSERT_GT(row.cond, 0) << "station " << i + 1 << " channel " << c + 1;
      EXPECT_LT(row.depth, 0) << "station " << i + 1 << " channel " << c + 1;
      rel.push_back(std::fabs(row.cond / (1000 * data[i].sigma) - 1));
    }
  }
  std::sort(rel.begin(), rel.end());
  EXPECT_LT(rel[rel.size() / 2], 0.02) << "largest " << rel.back();
  EXPECT_LT(rel.back(), 0.15);
}

}  // namespace
}  // namespace tarv
