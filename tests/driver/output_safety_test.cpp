// tarvair end to end when outputs and inputs meet or an output cannot be
// written: an input named like an output is never touched, a failed run
// leaves the earlier run's files whole, write errors on any output (the
// listing and the diagnostic files included) are reported with a non-zero
// exit, and no temporary file is left behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e_survey.hpp"

namespace tarv::e2e {
namespace {

namespace fs = std::filesystem;
using testsupport::find_line;
using testsupport::read_file;

constexpr double kSig = 0.05;  // S/m

// Stations on Y = 5000 (line 10), 6000 (line 20), ... at X = 1000, 1100, 1200.
std::vector<Rec> stations(const Par& par, std::initializer_list<int> lines, double alt = 40) {
  static HalfSpace hs(par);
  std::vector<Rec> v;
  for (int line : lines) {
    for (double x : {1000.0, 1100.0, 1200.0}) {
      Rec r;
      r.line = line;
      r.x = x;
      r.y = 4000 + 100.0 * line;
      r.alt = alt;
      r.txrl = 100 + alt;
      r.amps = hs.amplitudes(kSig, alt);
      v.push_back(r);
    }
  }
  return v;
}

// A run folder that is set up first (earlier outputs, links, folders) and
// then run, possibly more than once.
struct Folder {
  testsupport::TempDir dir;
  fs::path operator/(const std::string& n) const { return dir / n; }
  testsupport::RunResult run(const Par& par, const std::vector<Rec>& recs) {
    dir.write("SURVEY.PAR", par.text());
    dir.write(par.data_file, data_text(recs));
    return run_only();
  }
  testsupport::RunResult run_only() const {
    testsupport::RunOptions o;
    o.cwd = dir.path();
    o.timeout_seconds = 60;
    return testsupport::run_tarvair({"SURVEY.PAR"}, o);
  }
  // Every regular file of the folder with its contents.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (fs::is_regular_file(e.symlink_status())) m[e.path().filename().string()] = read_file(e.path());
    return m;
  }
  // Names of temporary files left in the folder.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> t;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().ends_with(".tmp")) t.push_back(e.path().filename().string());
    return t;
  }
};

const std::vector<std::string> kDataOutputs = {"SURVEY.CDI", "SURVEY_10.xyz", "SURVEY_20.xyz",
                                               "SURVEY_line_channel.DAT", "SURVEY_array.DAT",
                                               "SURVEY_height_corrected.dat"};

// Record 2 naming, or a link leading to, one of the run's own outputs: the
// run stops before that output is written, the survey file keeps every byte
// and nothing of the run is left but its listing.
TEST(OutputSafety, InputNamedLikeAnOutputIsRefused) {
  struct Case {
    const char* name;
    std::string record2;     // survey file name given on record 2
    std::string link;        // when set: this name is made a link to the survey file
    bool hard = false;       // hard link instead of a symbolic one
    std::string refused;     // the output named in the message
  } cases[] = {
      {"height-corrected file", "SURVEY_height_corrected.dat", "", false, "SURVEY_height_corrected.dat"},
      {"run CDI file", "SURVEY.CDI", "", false, "SURVEY.CDI"},
      {"array file", "SURVEY_array.DAT", "", false, "SURVEY_array.DAT"},
      {"all-lines file", "SURVEY_line_channel.DAT", "", false, "SURVEY_line_channel.DAT"},
      {"first flightline file", "SURVEY_10.xyz", "", false, "SURVEY_10.xyz"},
      {"later flightline file", "SURVEY_20.xyz", "", false, "SURVEY_20.xyz"},
      {"another spelling", "./sub/../SURVEY.CDI", "", false, "SURVEY.CDI"},
      {"symbolic link", "DATA.XYZ", "SURVEY_array.DAT", false, "SURVEY_array.DAT"},
      {"hard link", "DATA.XYZ", "SURVEY.CDI", true, "SURVEY.CDI"},
      {"link to a flightline file", "DATA.XYZ", "SURVEY_20.xyz", false, "SURVEY_20.xyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    fs::create_directory(f / "sub");
    Par par;
    par.IHC = 1;
    par.data_file = c.record2;
    const std::vector<Rec> recs = stations(par, {10, 20});
    const std::string data = data_text(recs);
    f.dir.write("SURVEY.PAR", par.text());
    f.dir.write(c.record2, data);
    if (!c.link.empty()) {
      if (c.hard)
        fs::create_hard_link(f / c.record2, f / c.link);
      else
        fs::create_symlink(c.record2, f / c.link);
    }
    const auto r = f.run_only();
    EXPECT_EQ(r.exit_code, 1) << r.out;
    const auto lines = r.lines();
    EXPECT_NE(find_line(lines, " >>>>> ERROR : The output file " + c.refused), -1) << r.out;
    EXPECT_NE(find_line(lines, " >>>>>         would replace an input file or another file"), -1);
    EXPECT_EQ(lines.back(), " ***** PROGRAM ABORTED *****");
    EXPECT_EQ(read_file(f / c.record2), data);
    if (!c.link.empty()) {
      EXPECT_EQ(fs::is_symlink(f / c.link), !c.hard);
      EXPECT_EQ(read_file(f / c.link), data);
    }
    // No output of the failed run is left (the listing describes the run).
    for (const auto& o : kDataOutputs) {
      if (o != c.refused && o != c.link && o != c.record2) {
        EXPECT_FALSE(fs::exists(f / o)) << o;
      }
    }
    EXPECT_TRUE(fs::exists(f / "SURVEY.OUT"));
    EXPECT_TRUE(f.temporaries().empty());
  }
}

// A run that fails leaves the outputs of the earlier good run exactly as they
// were: an output that cannot be created half way (a folder in the way of a
// new flightline's file), a survey record that stops data pass 1, or a
// file-size limit that cuts the writes short. The later survey differs from
// the first one, so any file it replaced would show.
TEST(OutputSafety, FailedRunKeepsTheEarlierOutputs) {
  Par par;
  par.IHC = 1;
  Folder f;
  const auto first = f.run(par, stations(par, {10, 20}));
  ASSERT_EQ(first.exit_code, 0) << first.out;
  const auto good = f.contents();
  for (const auto& o : kDataOutputs) ASSERT_TRUE(good.count(o)) << o;

  {
    SCOPED_TRACE("a flightline file cannot be created");
    fs::create_directory(f / "SURVEY_30.xyz");
    const auto r = f.run(par, stations(par, {10, 20, 30}, 50));
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(find_line(r.lines(), " >>>>> ERROR: unable to create output file SURVEY_30.xyz"), -1) << r.out;
    for (const auto& o : kDataOutputs) EXPECT_EQ(read_file(f / o), good.at(o)) << o;
    EXPECT_TRUE(f.temporaries().empty());
    fs::remove(f / "SURVEY_30.xyz");
  }
  {
    SCOPED_TRACE("data pass 1 stops on a short record");
    auto recs = stations(par, {10, 20}, 50);
    recs.insert(recs.begin() + 4, Rec::text("20 1050 6000"));
    const auto r = f.run(par, recs);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(find_line(r.lines(), "      Not enough variables on data file record."), -1) << r.out;
    for (const auto& o : kDataOutputs) EXPECT_EQ(read_file(f / o), good.at(o)) << o;
    EXPECT_TRUE(f.temporaries().empty());
  }
  {
    SCOPED_TRACE("file-size limit");
    f.dir.write(par.data_file, data_text(stations(par, {10, 20}, 50)));
    // The limit is inherited by tarvair: the PAR copy and the listing fit,
    // the CDI files of six stations do not.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit low = old;
    low.rlim_cur = 3000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    const auto r = f.run_only();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    const auto lines = r.lines();
    const int at = find_line(lines, " >>>>> ERROR: writing these output files failed");
    ASSERT_NE(at, -1) << r.out;
    EXPECT_NE(find_line(lines, " >>>>>        SURVEY.CDI", at), -1) << r.out;
    EXPECT_NE(find_line(lines, " >>>>>        SURVEY_array.DAT", at), -1) << r.out;
    EXPECT_EQ(lines.back(), " ***** PROGRAM ABORTED *****");
    for (const auto& o : {"SURVEY.CDI", "SURVEY_array.DAT", "SURVEY_line_channel.DAT"})
      EXPECT_EQ(read_file(f / o), good.at(o)) << o;
    EXPECT_TRUE(f.temporaries().empty());
  }
}

// A write error on any output, the listing and the diagnostic files of
// IPRINT included, ends the run with the list of failed files and a
// non-zero exit; the outputs that were written completely are in place.
TEST(OutputSafety, WriteErrorsAreReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  struct Case {
    const char* output;
    int iprint;
  } cases[] = {{"SURVEY.OUT", 0}, {"CONDY.OUT", 1}, {"SURVEY.JVO", 2},
               {"SURVEY.CDI", 0}, {"SURVEY_20.xyz", 0}, {"SURVEY_height_corrected.dat", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    Folder f;
    fs::create_symlink("/dev/full", f / c.output);
    Par par;
    par.IHC = 1;
    par.IPRINT = c.iprint;
    const auto r = f.run(par, stations(par, {10, 20}));
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(testsupport::has_block(
        r.lines(), {" >>>>> ERROR: writing these output files failed", " >>>>>        (disk full?):",
                    std::string(" >>>>>        ") + c.output}))
        << r.out;
    EXPECT_TRUE(fs::is_symlink(f / c.output));
    const std::string other = std::string(c.output) == "SURVEY.CDI" ? "SURVEY_array.DAT" : "SURVEY.CDI";
    EXPECT_FALSE(data_lines(testsupport::read_lines(f / other)).empty()) << other;
    EXPECT_TRUE(f.temporaries().empty());
  }
}

// The station that stops the run (IERR 501) replaces the earlier outputs by
// those of the stations before it: the described behaviour of that stop.
TEST(OutputSafety, EngineStopCommitsTheStationsBeforeIt) {
  Par par;
  Folder f;
  ASSERT_EQ(f.run(par, stations(par, {10, 20})).exit_code, 0);
  auto recs = stations(par, {10, 20});
  recs[4].alt = 0.5;  // line 20, second station
  const auto r = f.run(par, recs);
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(find_line(r.lines(), "  **** Error detected: IERR = 501"), -1) << r.out;
  EXPECT_EQ(data_lines(testsupport::read_lines(f / "SURVEY_20.xyz")).front(), "Line 20_000001");
  std::vector<std::string> headers;
  for (const auto& l : testsupport::read_lines(f / "SURVEY_line_channel.DAT"))
    if (l.rfind("/Line ", 0) == 0) headers.push_back(l);
  EXPECT_EQ(headers, (std::vector<std::string>{"/Line 10_000001", "/Line 10_000002", "/Line 10_000003",
                                               "/Line 20_000001"}));
  EXPECT_TRUE(f.temporaries().empty());
}

// A flightline met again continues its ".xyz" file and its station count,
// so every station of the file has its own name; a second run writes the
// same files again from scratch.
TEST(OutputSafety, LineMetAgainContinuesItsStationCount) {
  Par par;
  Folder f;
  auto recs = stations(par, {10, 20});
  const auto more = stations(par, {10});
  recs.insert(recs.end(), more.begin(), more.begin() + 2);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const auto r = f.run(par, recs);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::vector<std::string> names;
    for (const auto& l : data_lines(testsupport::read_lines(f / "SURVEY_10.xyz")))
      if (l.rfind("Line ", 0) == 0) names.push_back(l);
    EXPECT_EQ(names, (std::vector<std::string>{"Line 10_000001", "Line 10_000002", "Line 10_000003",
                                               "Line 10_000004", "Line 10_000005"}));
    EXPECT_EQ(testsupport::read_lines(f / "SURVEY_10.xyz")[3], "/ CDI data for flightline 10");
    EXPECT_TRUE(f.temporaries().empty());
  }
}

}  // namespace
}  // namespace tarv::e2e
