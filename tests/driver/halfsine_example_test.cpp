// The half-sine example survey (GEOTEM, examples/geotem_mount_isa_x) with its
// pulse changed to 3 ms: dB/dt data of a pulse the depth rules do not cover
// stop the run at the first channel that reaches them, with the engine's
// line, the error code and the explanation on the console and in the
// listing, exit status 1, and the outputs of the stations before it kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/support.hpp"

namespace tarv {
namespace {

using testsupport::fs::path;

TEST(HalfSineExample, ThreeMillisecondPulseStopsWithAnExplainedIerr2) {
  testsupport::TempDir dir;
  const path ex = path(TARV_EXAMPLES_DIR) / "geotem_mount_isa_x";
  std::string par = testsupport::read_file(ex / "GEOTEM_X.PAR");
  const size_t at = par.find("4108.0 0");
  ASSERT_NE(at, std::string::npos);
  par.replace(at, 8, "3000.0 0");
  dir.write("GEOTEM_X.PAR", par);
  testsupport::fs::copy_file(ex / "geotem_x.dat", dir / "geotem_x.dat");
  testsupport::RunOptions o;
  o.cwd = dir.path();
  o.timeout_seconds = 120;
  const auto r = testsupport::run_tarvair({"GEOTEM_X.PAR"}, o);
  EXPECT_EQ(r.exit_code, 1) << r.out;
  const auto lines = r.lines();
  const auto at_line = [&](const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) - lines.begin();
  };
  const long engine = at_line(" **** TarvAIR only set up for 1ms, 2ms and 4ms half-sine pulses at present ****");
  const long code = at_line("  **** Error detected: IERR = 2");
  ASSERT_LT(engine, static_cast<long>(lines.size())) << r.out;
  ASSERT_LT(code, static_cast<long>(lines.size())) << r.out;
  EXPECT_LT(engine, code);
  ASSERT_LT(code + 3, static_cast<long>(lines.size()));
  EXPECT_EQ(lines[code + 1], "     The depth rules for half-sine dB/dt data (ISTEP = 0, IDAT = 1 or -1)");
  EXPECT_EQ(lines[code + 2], "     are set up for pulses of 1, 2 and 4 ms only; PULSE is 3000 micro.s.");
  EXPECT_EQ(lines[code + 3], "     The stations before this one are kept in the outputs.");
  const auto listing = testsupport::read_lines(dir / "GEOTEM_X.OUT");
  EXPECT_NE(std::find(listing.begin(), listing.end(), "  **** Error detected: IERR = 2"), listing.end());
}

}  // namespace
}  // namespace tarv
