// A system type that the engine cannot transform is refused once the PAR file
// has been read: the report the engine's IERR 901 gets at a station, before
// data pass 1, and no output but the listing. The engine says which types it
// can transform, so this follows what it has.
#include <gtest/gtest.h>

#include "e2e_survey.hpp"
#include "engine/forward_dispatch.hpp"

namespace tarv::e2e {
namespace {

using testsupport::find_line;
using testsupport::has_block;

// Runs tarvair on the standard survey (two stations over a half-space) with
// its system-type record (PULSE, ISTEP) replaced by `istep_record`.
struct TypedRun {
  testsupport::TempDir dir;
  testsupport::RunResult result;
  TypedRun(int IHC, const std::string& istep_record) {
    Par par;
    par.IHC = IHC;
    std::string t = par.text();
    const std::string from = num(par.PULSE_us) + " -1\n";
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos);
    dir.write("SURVEY.PAR", t.replace(at, from.size(), istep_record + "\n"));
    std::vector<Rec> recs;
    for (double x : {100.0, 200.0}) {
      Rec r;
      r.line = 7;
      r.x = x;
      r.y = 5000;
      r.amps = HalfSpace(par).amplitudes(0.05, 40);
      recs.push_back(r);
    }
    dir.write(par.data_file, data_text(recs));
    testsupport::RunOptions o;
    o.cwd = dir.path();
    o.timeout_seconds = 60;
    result = testsupport::run_tarvair({"SURVEY.PAR"}, o);
  }
};

TEST(SystemTypeCheck, UnavailableTypeStopsBeforePassOne) {
  const struct {
    const char* record;
    int IHC;
    int ISTEP;
  } cases[] = {
      {"4000 0", 0, 0},    // half-sine pulse
      {"0 1", 0, 1},       // step response
      {"4000 -7", 1, -7},  // NEWTEM search, but its height correction is FWD
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    ASSERT_FALSE(system_type_available(c.ISTEP, -1, c.IHC, 30));
    const TypedRun run(c.IHC, c.record);
    const auto& r = run.result;
    EXPECT_EQ(r.exit_code, 1) << r.out;
    const auto console = r.lines();
    const std::vector<std::string> block{
        "", "  **** Error detected: IERR = 901",
        "     The response of this system type (ISTEP = " + std::to_string(c.ISTEP) + ")",
        "     is not available in this version of the TarvAIR engine."};
    EXPECT_TRUE(has_block(console, block)) << r.out;
    EXPECT_EQ(find_line(console, " Checking flightlines ............. (data pass 1)"), -1) << r.out;
    const auto listing = testsupport::read_lines(run.dir / "SURVEY.OUT");
    EXPECT_FALSE(testsupport::fs::exists(run.dir / "SURVEY.CDI"));
    EXPECT_TRUE(has_block(listing, {"", "  **** Error detected: IERR = 901"}));
  }
}

// The types it can transform are not refused: the measured-waveform types
// with their height correction, -7 without one, and the altitude mode, which
// needs no height-correction response.
TEST(SystemTypeCheck, AvailableTypes) {
  EXPECT_TRUE(system_type_available(-1, -1, 1, 30));
  EXPECT_TRUE(system_type_available(-2, -1, 1, 30));
  for (int ISTEP : {-4, -5, -6}) EXPECT_TRUE(system_type_available(ISTEP, -1, 1, 30)) << ISTEP;
  EXPECT_TRUE(system_type_available(-7, -1, 0, 30));
  EXPECT_TRUE(system_type_available(-7, -1, 1, -30));
  // The preset separations with dB/dt data are the calibrated type; with
  // other data they stay a type of the half-sine family.
  EXPECT_TRUE(system_type_available(107, -1, 1, 30));
  EXPECT_TRUE(system_type_available(207, -1, 0, 30));
  EXPECT_EQ(system_type_available(107, -2, 0, 30), system_type_available(0, -2, 0, 30));
}

}  // namespace
}  // namespace tarv::e2e
