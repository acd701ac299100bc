// Whole runs through the run function inside the test process: a fatal stop
// is a value caught by the run function, so a run that stops gives the same
// console lines and exit status as the program itself, and every file the
// run opened is closed when the function returns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/run.hpp"
#include "e2e_survey.hpp"
#include "support/capture.hpp"

namespace tarv::e2e {
namespace {

namespace fs = std::filesystem;

// Descriptors open in this process.
std::vector<std::string> open_descriptors() {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    v.push_back(e.path().filename().string() + " -> " + fs::read_symlink(e.path(), ec).string());
  }
  std::sort(v.begin(), v.end());
  return v;
}

struct InProcess {
  int status = -1;
  std::vector<std::string> console;
};

// Runs tarvair's run function with the PAR file as argument, in `dir`.
InProcess run_here(const fs::path& dir) {
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  std::string a0 = "tarvair", a1 = "SURVEY.PAR";
  char* argv[] = {a0.data(), a1.data(), nullptr};
  InProcess r;
  {
    testsupport::CaptureStdout cap;
    r.status = tarv::run_tarvair(2, argv);
    r.console = cap.lines();
  }
  fs::current_path(back);
  return r;
}

// Timing lines differ from run to run.
std::vector<std::string> without_timing(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& l) {
    return l.find("CPU") != std::string::npos || l.find("lapsed") != std::string::npos;
  });
  return lines;
}

std::vector<Rec> stations(const Par& par) {
  HalfSpace hs(par);
  std::vector<Rec> recs;
  for (int k = 0; k < 4; ++k) {
    Rec r;
    r.line = 100;
    r.x = 1000 + 25 * k;
    r.y = 2000;
    r.alt = 38;
    r.amps = hs.amplitudes(0.05, r.alt);
    recs.push_back(r);
  }
  return recs;
}

// Each case: what makes the run stop, set up in a fresh folder.
struct StopCase {
  const char* name;
  void (*prepare)(Par&, const TempDir&);
};

const StopCase kStops[] = {
    // A fatal PAR error: record 4 holds no column numbers.
    {"bad NVAR record", [](Par& par, const TempDir&) { par.columns = "x y z"; }},
    // A failed output: the run CDI file's name is taken by a folder.
    {"output cannot be created",
     [](Par& par, const TempDir& dir) {
       par.OutputFmt = 1;
       fs::create_directory(dir / "SURVEY.CDI");
     }},
};

TEST(RunFunction, StopsGiveTheProgramsLinesAndStatusAndCloseEveryFile) {
  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.name);
    Par par;
    // Two identical folders: one for the program, one for the run function.
    TempDir a, b;
    for (const TempDir* d : {&a, &b}) {
      Par p = par;
      c.prepare(p, *d);
      d->write("SURVEY.PAR", p.text());
      d->write(p.data_file, data_text(stations(par)));
    }
    testsupport::RunOptions o;
    o.cwd = a.path();
    const auto program = testsupport::run_tarvair({"SURVEY.PAR"}, o);

    const auto fds_before = open_descriptors();
    const InProcess here = run_here(b.path());
    EXPECT_EQ(open_descriptors(), fds_before);

    EXPECT_NE(program.exit_code, 0);
    EXPECT_EQ(here.status, program.exit_code);
    EXPECT_EQ(without_timing(here.console), without_timing(program.lines()));
    ASSERT_FALSE(here.console.empty());
    EXPECT_EQ(here.console.back(), " ***** PROGRAM ABORTED *****");
    EXPECT_TRUE(std::any_of(here.console.begin(), here.console.end(),
                            [](const std::string& l) { return l.rfind(" >>>>> ERROR", 0) == 0; }));
  }
}

}  // namespace
}  // namespace tarv::e2e
