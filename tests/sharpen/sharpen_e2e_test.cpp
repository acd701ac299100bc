// End to end: the Bookpurnong SkyTEM survey (one flightline) run with
// ISHARP = 0, 1 and 2, and the rows of the run CDI file checked station by
// station against the rules of the sharpened sections: the ITERCS column,
// the TIME column (anchor channel for the uniform layers, then the channel
// of each pair), the layer mid-point depths, the conductivity cap, and the
// count of stations without a C-sharpened solution in the closing note.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace tarv {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

constexpr int kNumSplit = 3;

struct Row {
  double z, condy, time;
  int itercs;
};
using Station = std::vector<Row>;

struct SurveyRun {
  testsupport::RunResult result;
  std::vector<Station> stations;  // in file order
  std::vector<std::string> keys;  // LINE, X, Y, DIST of each station
};

// Runs the example with the sharpening record "ISHARP 0 1 [NUM_SPLIT]"
// (only the run CDI file) on flightline 2003.
SurveyRun run_example(const TempDir& dir, int isharp, int num_split = kNumSplit, int iprint = 0) {
  const fs::path src = fs::path(TARV_EXAMPLES_DIR) / "skytem_bookpurnong_hm";
  fs::copy_file(src / "book_hm_z.dat", dir / "book_hm_z.dat", fs::copy_options::skip_existing);
  std::string par;
  for (const std::string& l : testsupport::read_lines(src / "BOOK_HM.PAR")) {
    if (l == "2000 2999") par += "2003 2003\n";
    else if (l == "30 0.5 0.001 0") par += "30 0.5 0.001 " + std::to_string(iprint) + "\n";
    else if (l == "0 0 15") par += std::to_string(isharp) + " 0 1" + (isharp == 2 ? " " + std::to_string(num_split) : "") + "\n";
    else par += l + "\n";
  }
  const std::string name = "S" + std::to_string(isharp) + ".PAR";
  dir.write(name, par);
  testsupport::RunOptions o;
  o.cwd = dir.path();
  SurveyRun r;
  r.result = testsupport::run_tarvair({name, "1"}, o);
  std::string key;
  for (const std::string& l : testsupport::read_lines(dir / ("S" + std::to_string(isharp) + ".CDI"))) {
    if (l.empty() || l[0] == '/') continue;
    std::istringstream in(l);
    double line, x, y, dist, mz, c, rl, t, alt, txrl;
    int it;
    in >> line >> x >> y >> dist >> mz >> c >> rl >> t >> alt >> txrl >> it;
    const std::string k = l.substr(0, 43);  // LINE, X, Y, DIST
    if (k != key) {
      r.stations.emplace_back();
      r.keys.push_back(k);
    }
    key = k;
    r.stations.back().push_back({-mz, c, t, it});
  }
  return r;
}

const std::vector<double> kChannelTimes = {47.0, 59.8, 72.6, 88.6, 111.8, 145.4, 185.2, 234.4,
                                           295.2, 370.6, 464.4, 581.4, 727.8, 911.2, 1117.0,
                                           1429.2, 1791.2, 2246.0, 2817.4, 3535.6, 4438.8,
                                           5575.0, 7000.0, 8800.0};

int channel_of(double t) {
  for (size_t i = 0; i < kChannelTimes.size(); ++i)
    if (std::fabs(kChannelTimes[i] - t) < 1e-6) return static_cast<int>(i) + 1;
  return 0;
}

int failures_in_console(const std::string& out) {
  const std::string label = "Unable to find C-sharpened solution at";
  const size_t p = out.find(label);
  if (p == std::string::npos) return 0;
  return std::stoi(out.substr(p + label.size()));
}

TEST(SharpenedSurvey, IsharpOneAndTwoRowsOfEveryStation) {
  TempDir dir;
  const SurveyRun base = run_example(dir, 0);
  const SurveyRun s2 = run_example(dir, 1);
  const SurveyRun cs = run_example(dir, 2);
  ASSERT_EQ(base.result.exit_code, 0) << base.result.out;
  ASSERT_EQ(s2.result.exit_code, 0) << s2.result.out;
  ASSERT_EQ(cs.result.exit_code, 0) << cs.result.out;
  ASSERT_GT(base.stations.size(), 100u);

  // SHARP2: no ITERCS, channel times in increasing order, depths growing by
  // more than 1 %, conductivities at most 10000 mS/m.
  EXPECT_EQ(s2.stations.size(), base.stations.size());
  for (const Station& st : s2.stations) {
    for (size_t j = 0; j < st.size(); ++j) {
      EXPECT_EQ(st[j].itercs, 0);
      EXPECT_GT(channel_of(st[j].time), 0) << st[j].time;
      EXPECT_LE(st[j].condy, 10000.0);
      if (j > 0) {
        EXPECT_GT(channel_of(st[j].time), channel_of(st[j - 1].time));
        EXPECT_GT(st[j].z, st[j - 1].z * 1.0099);
      }
    }
  }

  // C-sharpening: every station of the unsharpened run either has its
  // section or is counted in the closing note.
  const int failed = failures_in_console(cs.result.out);
  EXPECT_EQ(static_cast<int>(cs.stations.size()) + failed, static_cast<int>(base.stations.size()))
      << cs.result.out;
  EXPECT_GT(cs.stations.size(), base.stations.size() / 2);
  EXPECT_NE(cs.result.out.find("      Currently NUM_SPLIT is " + std::to_string(kNumSplit)), std::string::npos)
      << cs.result.out;
  // The anchor channel is the first channel with a depth in the
  // unsharpened run (the same station, by LINE, X, Y and DIST).
  std::map<std::string, double> anchors;
  for (size_t i = 0; i < base.stations.size(); ++i) anchors[base.keys[i]] = base.stations[i].front().time;
  int checked = 0;
  for (size_t n = 0; n < cs.stations.size(); ++n) {
    const Station& st = cs.stations[n];
    ASSERT_GT(st.size(), static_cast<size_t>(kNumSplit + 1));
    const int itercs = st.front().itercs;
    EXPECT_GE(itercs, 1);
    EXPECT_LE(itercs, 19);
    for (const Row& r : st) EXPECT_EQ(r.itercs, itercs);
    // Uniform layers: anchor time, depths d/2, 3d/2, ... with the first
    // pair's layer at (N + 1/2) d.
    const double anchor = st.front().time;
    ASSERT_TRUE(anchors.count(cs.keys[n])) << cs.keys[n];
    EXPECT_EQ(anchor, anchors[cs.keys[n]]) << cs.keys[n];
    // d from the first row, written with two decimals: the error of a
    // depth l + 1/2 layers down grows as (2l + 1) half-units plus its own.
    const double d = 2 * st.front().z;
    const auto tol = [](int l) { return 0.005 * (2 * l + 2) + 1e-9; };
    for (int l = 0; l < kNumSplit; ++l) {
      EXPECT_EQ(st[static_cast<size_t>(l)].time, anchor);
      EXPECT_NEAR(st[static_cast<size_t>(l)].z, (l + 0.5) * d, tol(l)) << l;
    }
    EXPECT_NEAR(st[kNumSplit].z, (kNumSplit + 0.5) * d, tol(kNumSplit));
    // The pairs: channel times increasing, depths increasing.
    for (size_t j = kNumSplit; j < st.size(); ++j) {
      EXPECT_GT(channel_of(st[j].time), 0);
      EXPECT_LE(st[j].condy, 10000.0);
      if (j > static_cast<size_t>(kNumSplit)) {
        EXPECT_GT(channel_of(st[j].time), channel_of(st[j - 1].time));
        EXPECT_GT(st[j].z, st[j - 1].z);
      }
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace tarv

namespace tarv {
namespace {

// A NUM_SPLIT whose section cannot fit into the engine's 161 output pairs
// stops the run at the first station with the engine's code and the way out.
TEST(SharpenedSurvey, NumSplitTooLargeStopsWithAClearMessage) {
  TempDir dir;
  const SurveyRun r = run_example(dir, 2, 200);
  EXPECT_EQ(r.result.exit_code, 1);
  EXPECT_TRUE(testsupport::has_block(r.result.lines(),
                                     {"  **** Error detected: IERR = 903",
                                      "     NUM_SPLIT plus the number of channels exceeds the 160 layers",
                                      "     of a C-sharpened section. Use a smaller NUM_SPLIT."}))
      << r.result.out;
}

}  // namespace
}  // namespace tarv

namespace tarv {
namespace {

// With IPRINT = 1 the LP report of every C-sharpened station goes to the
// engine's trace file, twelve lines each, and none of it to the console.
TEST(SharpenedSurvey, LpReportGoesToTheEngineTraceFile) {
  TempDir dir;
  const SurveyRun r = run_example(dir, 2, kNumSplit, 1);
  ASSERT_EQ(r.result.exit_code, 0);
  const std::vector<std::string> trace = testsupport::read_lines(dir / "TarvAIR_engine_trace.txt");
  int reports = 0;
  for (size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].rfind(" NSIG=", 0) != 0) continue;
    ++reports;
    ASSERT_LT(i + 11, trace.size());
    EXPECT_EQ(trace[i + 1], " IND= 0");
    EXPECT_EQ(trace[i + 10], " Should be < or = 1");
    EXPECT_EQ(trace[i + 11], "  ");
  }
  EXPECT_EQ(reports, static_cast<int>(r.stations.size()));
  EXPECT_EQ(r.result.out.find(" NSIG="), std::string::npos);
}

}  // namespace
}  // namespace tarv
