// The parameter dump files of IPRINT = -99 and -98: the "_1_" pair of the
// first call and the "_N_" pair of the latest later call, with their header
// lines, labels of 37 and 33 characters, arrays over their whole declared
// dimension, the per-channel error inputs in the first call's entry file, the
// early return that leaves the return file with its header line only, and
// the pause of -98. The files go through the engine's sink.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/param_dump.hpp"
#include "engine/sink.hpp"
#include "station_fixture.hpp"
#include "support/capture.hpp"
#include "support/support.hpp"

namespace tarv {
namespace {

using testing::StationFixture;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The values listed under `label` (up to the next line that is not values).
std::vector<double> values_after(const std::vector<std::string>& lines, const std::string& label) {
  std::vector<double> v;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != label) continue;
    for (size_t j = i + 1; j < lines.size() && !lines[j].empty() && lines[j][0] == ' ' &&
                           lines[j].find("===") == std::string::npos;
         ++j) {
      std::istringstream in(lines[j]);
      for (double d; in >> d;) v.push_back(d);
    }
    return v;
  }
  ADD_FAILURE() << "no label " << label;
  return v;
}

std::string label37(const std::string& name) { return name + " " + std::string(36 - name.size(), '-'); }
std::string label33(const std::string& name) { return name + " " + std::string(32 - name.size(), '-'); }

// Three stations through one engine with a sink of its own; the X of call k
// is k, so a file shows which call wrote it.
struct DumpRun {
  StationFixture f;
  LineCollector sink;
  explicit DumpRun(int32_t IPRINT, int calls = 3) {
    f.kr.sink = &sink;
    f.b.IPRINT = IPRINT;
    for (int i = 0; i < testing::kChannels; ++i) {
      f.b.CONDY[i] = 0.5 + 0.01 * i;  // per-channel % errors
      f.b.Z[i] = 1e-3 * (i + 1);      // per-channel minimum signals
    }
    for (int k = 1; k <= calls; ++k) {
      for (int i = 0; i < testing::kChannels; ++i) f.b.DB[i] = 1e-3 / (i + 1);
      f.b.X = k;
      f.b.IERR = 0;
      f.call();
    }
  }
  std::vector<std::string> file(const char* name) {
    EXPECT_EQ(sink.files.count(name), 1u) << name;
    return lines_of(sink.files[name]);
  }
};

TEST(ParamDump, ThreeCallsLeaveTheFirstAndTheLatestPair) {
  DumpRun run(-99);
  ASSERT_EQ(run.sink.files.size(), 4u);
  EXPECT_EQ(run.sink.pauses, 0);
  const auto in1 = run.file(kDumpFirstIn), out1 = run.file(kDumpFirstOut);
  const auto inN = run.file(kDumpLaterIn), outN = run.file(kDumpLaterOut);
  for (const auto* f : {&in1, &out1}) {
    ASSERT_GE(f->size(), 2u);
    EXPECT_EQ((*f)[0], "IPRINT was set to -99 (this file is for FIRST CALL to the DLL).");
    EXPECT_EQ(values_after(*f, label37("X")), std::vector<double>{1});
  }
  for (const auto* f : {&inN, &outN}) {
    ASSERT_GE(f->size(), 2u);
    EXPECT_EQ((*f)[0], "IPRINT was set to -99 (this file is for SUBSEQUENT CALL to the DLL).");
    EXPECT_EQ(values_after(*f, label37("X")), std::vector<double>{3}) << "the third call's pair";
  }
  EXPECT_EQ(in1[1], "Dump of parameters passed by interface immediately upon ENTERING DLL.");
  EXPECT_EQ(out1[1], "Dump of parameters passed by interface immediately prior to LEAVING DLL.");
  EXPECT_EQ(in1[2], "CalledByStandalone ------------------");
  EXPECT_EQ(in1[3], " 246813579");
  EXPECT_EQ(in1[4], " ============================================");
  EXPECT_EQ(in1[5], " =============DLL CALL values================");

  // The first call's entry file holds the per-channel error inputs in CONDY
  // and Z (its return file the results), over all 161 elements.
  const auto condy = values_after(in1, label37("CONDY")), z = values_after(in1, label37("Z"));
  ASSERT_EQ(condy.size(), 161u);
  ASSERT_EQ(z.size(), 161u);
  EXPECT_EQ(condy[0], 0.5);
  EXPECT_EQ(condy[29], 0.5 + 0.01 * 29);
  EXPECT_EQ(condy[30], -1);
  EXPECT_EQ(z[29], 0.03);
  EXPECT_NE(values_after(out1, label37("ISTART")), std::vector<double>{0}) << "the return file shows the call's work";
  EXPECT_EQ(values_after(in1, label37("ISTART")), std::vector<double>{0});

  // Every label, its length and its array's declared dimension.
  struct Arr {
    std::string label;
    size_t n;
  } arrays[] = {{label37("DB"), 150},        {"R (==X0) ----------------------------", 1},
                {"T (Times) ---------------------------", 150}, {label37("CHW"), 150},
                {label37("Q11"), 51},        {label37("ValsMisc3"), 51},
                {label37("CONDY"), 161},     {label37("TTXI"), 200},
                {label37("TXI"), 200},       {label33("RatioTxMom"), 1},
                {label33("N2"), 1},          {label33("A"), 21},
                {label33("B"), 44},          {label33("E"), 44},
                {"Z (zdip)-------------------------", 18}, {label33("Q"), 153},
                {label33("JHANK"), 1},       {"LAMDA (lam)----------------------", 18}};
  for (const Arr& a : arrays) EXPECT_EQ(values_after(outN, a.label).size(), a.n) << a.label;
  int block = 0, labels[3] = {0, 0, 0};
  for (const auto& l : outN) {
    if (l.find("DLL CALL values") != std::string::npos) block = 1;
    if (l.find("inter-DLL constants") != std::string::npos) block = 2;
    if (l.find("LOAD_CONST values") != std::string::npos) block = 3;
    if (block == 0 || l.empty() || l[0] == ' ') continue;
    ++labels[block - 1];
    EXPECT_EQ(l.size(), block == 1 ? 37u : 33u) << l;
  }
  EXPECT_EQ(labels[0], 52);
  EXPECT_EQ(labels[1], 33);
  EXPECT_EQ(labels[2], 11);
  EXPECT_EQ(values_after(outN, label33("PI")), std::vector<double>{3.1415926536});
}

// IPRINT = -98 writes the same files (the header still says -99; only the
// dumped IPRINT differs) and pauses after every call.
TEST(ParamDump, Minus98WritesTheSameFilesAndPauses) {
  DumpRun a(-99), b(-98);
  EXPECT_EQ(b.sink.pauses, 3);
  ASSERT_EQ(b.sink.files.size(), 4u);
  for (const auto& [name, text] : a.sink.files) {
    std::string other = b.sink.files[name];
    const std::string from = label37("IPRINT") + "\n -98\n", to = label37("IPRINT") + "\n -99\n";
    const size_t at = other.find(from);
    ASSERT_NE(at, std::string::npos) << name;
    other.replace(at, from.size(), to);
    EXPECT_EQ(other, text) << name;
  }
}

// A call that returns early with an error code writes the entry file and
// leaves the return file with its header line only; a call without -99 or
// -98 writes nothing.
TEST(ParamDump, EarlyReturnAndNoDump) {
  StationFixture f;
  LineCollector sink;
  f.kr.sink = &sink;
  f.b.IPRINT = -99;
  f.b.ALT = 0.5;  // below 1 m
  f.call();
  EXPECT_EQ(f.b.IERR, 501);
  ASSERT_EQ(sink.files.size(), 2u);
  EXPECT_EQ(sink.files[kDumpFirstOut], "IPRINT was set to -99 (this file is for FIRST CALL to the DLL).\n");
  EXPECT_EQ(values_after(lines_of(sink.files[kDumpFirstIn]), label37("ALT")), std::vector<double>{0.5});

  DumpRun quiet(0, 2);
  EXPECT_TRUE(quiet.sink.files.empty());
}

// The library's default sink writes the files in the working folder.
TEST(ParamDump, DefaultSinkWritesInTheWorkingFolder) {
  testsupport::TempDir dir;
  const auto back = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  {
    StationFixture f;
    f.b.IPRINT = -99;
    f.first_call();
  }
  std::filesystem::current_path(back);
  const auto in = testsupport::read_lines(dir / kDumpFirstIn);
  ASSERT_FALSE(in.empty());
  EXPECT_EQ(in[0], "IPRINT was set to -99 (this file is for FIRST CALL to the DLL).");
  EXPECT_TRUE(std::filesystem::exists(dir / kDumpFirstOut));
}

// A dump file that cannot be written (a folder holds its name) is reported
// once on the console and the run goes on; the other files are written.
TEST(ParamDump, UnwritableFileIsReportedOnce) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / kDumpLaterIn);
  const auto back = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::vector<std::string> con;
  {
    DefaultEngineSink sink;
    StationFixture f;
    f.kr.sink = &sink;
    f.b.IPRINT = -99;
    testsupport::CaptureStdout cap;
    f.first_call();
    for (int k = 0; k < 3; ++k) {
      f.b.IERR = 0;
      f.call();
    }
    con = cap.lines();
  }
  std::filesystem::current_path(back);
  int warnings = 0;
  for (const auto& l : con) warnings += l == std::string(" >>>>> WARNING: cannot write the engine file ") + kDumpLaterIn;
  EXPECT_EQ(warnings, 1) << ::testing::PrintToString(con);
  EXPECT_TRUE(std::filesystem::exists(dir / kDumpLaterOut));
  EXPECT_TRUE(std::filesystem::is_directory(dir / kDumpLaterIn));
}

}  // namespace
}  // namespace tarv
