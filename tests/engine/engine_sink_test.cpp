// Engines side by side: each kept record writes through its own sink, so two
// engines interleaved on one thread give exactly what each gives alone and
// never see each other's lines; the library's default sink writes the trace
// file on first use and reports once when it cannot.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/forward_dispatch.hpp"
#include "engine/sink.hpp"
#include "station_fixture.hpp"
#include "support/capture.hpp"
#include "support/support.hpp"
#include "textio/format.hpp"

namespace tarv {
namespace {

using testing::kChannels;
using testing::StationFixture;

// One engine of the test: a station type at an altitude, with a sink of its
// own and the search trace (IPRINT = 1) on.
struct EngineUnderTest {
  int ISTEP;
  double ALT;
};

// Amplitudes of three stations of the type (half-spaces of 0.02, 0.2 and
// 0.05 S/m at ALT), made by a separate engine so that making them leaves no
// trace in the engines under test.
std::vector<std::vector<double>> station_data(const EngineUnderTest& e) {
  StationFixture g(e.ISTEP);
  g.b.ALT = g.b.ALT0 = e.ALT;
  g.first_call();
  std::vector<std::vector<double>> out;
  for (double sig : {0.02, 0.2, 0.05}) {
    out.emplace_back();
    for (int i = 1; i <= kChannels; ++i) out.back().push_back(g.model(i, sig, e.ALT));
  }
  return out;
}

// Everything a station hands back, for a bitwise comparison.
struct Result {
  std::vector<double> values;
  std::vector<int32_t> ints;
  bool operator==(const Result& o) const {
    return values.size() == o.values.size() &&
           std::memcmp(values.data(), o.values.data(), values.size() * sizeof(double)) == 0 &&
           ints == o.ints;
  }
};

struct Runner {
  StationFixture f;
  LineCollector sink;
  std::vector<std::vector<double>> data;
  std::vector<Result> results;

  Runner(const EngineUnderTest& e, std::vector<std::vector<double>> d)
      : f(e.ISTEP), data(std::move(d)) {
    f.b.ALT = f.b.ALT0 = e.ALT;
    f.b.IPRINT = 1;
    f.b.IHC = 1;  // the height correction runs the forward response again
    f.kr.sink = &sink;
  }
  void first_call() { f.first_call(); }
  void station(size_t k) {
    for (int i = 0; i < kChannels; ++i) f.b.DB[i] = data[k][i];
    f.b.IERR = 0;
    f.call();
    Result r;
    auto add = [&](const double* p, int n) { r.values.insert(r.values.end(), p, p + n); };
    add(f.b.CONDY, kMaxOutputs);
    add(f.b.Z, kMaxOutputs);
    add(f.b.DB, kMaxChannels);
    add(f.b.ValsMisc1, kMiscSize);
    r.values.push_back(f.b.SIG1);
    r.values.push_back(f.kr.MU0);
    r.ints = {f.b.IERR, f.b.MCHAN};
    results.push_back(r);
  }
};

TEST(EngineSink, TwoEnginesInterleavedGiveWhatEachGivesAlone) {
  const struct {
    const char* what;
    EngineUnderTest a, b;
  } cases[] = {
      {"Hoistem and calibrated", {-1, 40.0}, {-2, 40.0}},
      {"calibrated at two altitudes", {-2, 35.0}, {-2, 60.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto data_a = station_data(c.a);
    const auto data_b = station_data(c.b);

    Runner alone_a(c.a, data_a), alone_b(c.b, data_b);
    alone_a.first_call();
    for (size_t k = 0; k < 3; ++k) alone_a.station(k);
    alone_b.first_call();
    for (size_t k = 0; k < 3; ++k) alone_b.station(k);

    Runner a(c.a, data_a), b(c.b, data_b);
    testsupport::CaptureStdout cap;
    a.first_call();
    b.first_call();
    for (size_t k = 0; k < 3; ++k) {
      a.station(k);
      b.station(k);
    }
    // Nothing reached the process console: every line went to its sink.
    EXPECT_TRUE(cap.lines().empty());

    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(a.results[k].ints[0], 0);
      EXPECT_EQ(b.results[k].ints[0], 0);
      EXPECT_TRUE(a.results[k] == alone_a.results[k]) << "station " << k;
      EXPECT_TRUE(b.results[k] == alone_b.results[k]) << "station " << k;
    }
    EXPECT_EQ(a.sink.console_lines, alone_a.sink.console_lines);
    EXPECT_EQ(a.sink.trace_lines, alone_a.sink.trace_lines);
    EXPECT_EQ(b.sink.console_lines, alone_b.sink.console_lines);
    EXPECT_EQ(b.sink.trace_lines, alone_b.sink.trace_lines);

    // The engines did work and write: conductivities found, the set-up line
    // and the search trace on the console, and the calibrated type's unit 2
    // lines on the trace channel (the Hoistem type has none).
    for (const Runner* r : {&a, &b}) {
      int found = 0;
      for (int i = 0; i < kChannels; ++i) found += r->results[1].values[i] > 0;
      EXPECT_GT(found, kChannels / 2);
      ASSERT_FALSE(r->sink.console_lines.empty());
      EXPECT_EQ(r->sink.console_lines[0], " SQPI= 1.772453851   PI= 3.1415926536");
      EXPECT_EQ(r->sink.trace_lines.empty(), r->f.b.ISTEP == -1);
    }
    // Each engine's station line (altitude, offset, image distance) is in its
    // own sink only.
    auto alt_lines = [](const Runner& r) {
      std::vector<std::string> out;
      for (const auto& l : r.sink.console_lines)
        if (l.rfind(" ALT=", 0) == 0) out.push_back(l);
      return out;
    };
    const auto la = alt_lines(a), lb = alt_lines(b);
    ASSERT_EQ(la.size(), 4u);  // the first call and three stations
    ASSERT_EQ(lb.size(), 4u);
    EXPECT_NE(la[0], lb[0]);
    for (const auto& l : la) EXPECT_EQ(l, la[0]);
    for (const auto& l : lb) EXPECT_EQ(l, lb[0]);
  }
}

// The trace file is written in the working folder: the test works in a
// temporary one and goes back to where it was whatever happens.
struct WorkIn {
  std::filesystem::path old = std::filesystem::current_path();
  explicit WorkIn(const std::filesystem::path& p) { std::filesystem::current_path(p); }
  ~WorkIn() { std::filesystem::current_path(old); }
};

// One NEWTEM evaluation of the calibrated station with IPRINT = 1 through
// the record's sink: one component (vertical), so two head lines and ten
// difference-pair lines.
void newtem_with_trace(KeptRecord& kr, StationFixture& f, double& cdb) {
  EngineArgs a = f.b.args();
  ForwardCall fc;
  fc.in = response_input(kr, a);
  fc.in.ALT = 30.0;
  fc.in.T0 = 1e-4;
  fc.in.CW = 2e-5;
  fc.in.SIG = 0.1;
  fc.in.IPRINT = 1;
  ASSERT_EQ(forward_response(ForwardRoutine::NEWTEM, kr, a, fc), 0);
  cdb = fc.CDB[0];
  EXPECT_EQ(kr.MU0, kMU0_NEWTEM);
  EXPECT_EQ(fc.in.MU0, kMU0_NEWTEM);
  EXPECT_EQ(fc.in.NPULSE, 2);
}

// The default sink's trace file: opened on first use in the working folder,
// one line per head and per difference pair: I4 k, I4 j, I4 pulse, then
// E16.7 the pair's time, its kernel term and its derivative term. The
// turn-off pair (k = 1) is at T0 - ROFF and T0.
TEST(EngineSink, DefaultSinkWritesNewtemTraceToTheTraceFile) {
  testsupport::TempDir dir;
  StationFixture f(-2);
  f.b.MODE = 22;  // vertical component only
  f.first_call();
  double cdb = 0;
  {
    WorkIn here(dir.path());
    DefaultEngineSink sink;
    KeptRecord kr = f.kr;
    kr.sink = &sink;
    testsupport::CaptureStdout cap;
    newtem_with_trace(kr, f, cdb);
    EXPECT_TRUE(cap.lines().empty());
  }  // the sink closes the file
  const auto lines = testsupport::read_lines(dir / kEngineTraceFile);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], " SIG= 0.1  (S/m)   ALT= 30  (m)");
  EXPECT_EQ(lines[1], " LMODE= 2   IONE(LMODE)= -1");
  const std::regex e167("^ *-?0\\.[0-9]{7}E[-+][0-9]{2}$");
  const double ROFF = f.b.ROFF;  // seconds after the first call
  for (int k = 1; k <= 5; ++k) {
    for (int j = 1; j <= 2; ++j) {
      const std::string& l = lines[static_cast<size_t>(2 * k + j - 1)];
      SCOPED_TRACE(l);
      ASSERT_EQ(l.size(), 60u);
      const std::string head = textio::fmt_I(k, 4) + textio::fmt_I(j, 4) + textio::fmt_I(1, 4);
      EXPECT_EQ(l.substr(0, 12), head);
      if (k == 1) {
        EXPECT_EQ(l.substr(12, 16), textio::fmt_E(j == 1 ? 1e-4 - ROFF : 1e-4, 16, 7));
      }
      for (int field : {12, 28, 44}) EXPECT_TRUE(std::regex_match(l.substr(field, 16), e167));
    }
  }
  EXPECT_NE(cdb, 0.0);
}

// A trace file that cannot be opened (a folder of that name is in the way) is
// reported once on the console; its lines are dropped and the evaluation is
// the same.
TEST(EngineSink, DefaultSinkReportsAnUnopenableTraceFileOnce) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / kEngineTraceFile);
  StationFixture f(-2);
  f.b.MODE = 22;
  f.first_call();
  double plain = 0;
  {
    LineCollector quiet;
    KeptRecord kr = f.kr;
    kr.sink = &quiet;
    newtem_with_trace(kr, f, plain);
    EXPECT_EQ(quiet.trace_lines.size(), 12u);
  }
  WorkIn here(dir.path());
  DefaultEngineSink sink;
  KeptRecord kr = f.kr;
  kr.sink = &sink;
  testsupport::CaptureStdout cap;
  double cdb1 = 0, cdb2 = 0;
  newtem_with_trace(kr, f, cdb1);
  newtem_with_trace(kr, f, cdb2);
  EXPECT_EQ(cap.lines(),
            (std::vector<std::string>{" >>>>> WARNING: cannot open the engine trace file "
                                      "TarvAIR_engine_trace.txt; trace lines are not written"}));
  EXPECT_EQ(cdb1, plain);
  EXPECT_EQ(cdb2, plain);
}

}  // namespace
}  // namespace tarv
