// The system of an example survey's PAR file, for tests that synthesise or
// check its data: the run configuration as the PAR reader gives it, and the
// engine's forward response with the argument block filled as the station
// loop fills it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "../engine/station_fixture.hpp"
#include "driver/engine_call.hpp"
#include "driver/par_reader.hpp"
#include "support/capture.hpp"
#include "support/support.hpp"

namespace tarv::examples {

// Reads the PAR file `par` through the PAR reader, with record `data_record`
// (0-based line of the file) pointed at `data` and the listing kept in
// `scratch`. The reader's console lines are swallowed; pauses continue.
inline RunConfig example_config(const testsupport::fs::path& par, size_t data_record,
                                const testsupport::fs::path& data, const testsupport::TempDir& scratch) {
  static const bool no_input = std::freopen("/dev/null", "r", stdin) != nullptr;
  (void)no_input;
  std::vector<std::string> recs = testsupport::read_lines(par);
  recs.at(data_record) = data.string();
  std::string text;
  for (const auto& r : recs) text += r + "\n";
  const std::string copy = scratch.write(par.filename().string(), text).string();
  ParInput in;
  EXPECT_EQ(in.open(copy), 0);
  ParOutputs out;
  testsupport::CaptureStdout cap;
  RunConfig cfg = read_par_file(copy, in, out);
  cap.finish();
  return cfg;
}

// The engine's response for the system of `cfg` (type ISTEP): the station
// fixture's argument block filled as the station loop fills it (no offset or
// current columns), after a first call that builds the kept record.
class ExampleSystem {
 public:
  ExampleSystem(const RunConfig& cfg, int ISTEP) : f_(ISTEP) {
    EngineArgBlock& b = f_.b;
    load_engine_arguments(cfg, b);
    b.ALT = cfg.ALT0;
    f_.first_call();  // kept record, units, cleared channel widths
    EXPECT_EQ(b.IERR, 0);
    EXPECT_EQ(b.ISTEP, ISTEP);
  }

  double amplitude(int ICH, double SIG, double ALT) { return f_.model(ICH, SIG, ALT); }
  double T(int ICH) const { return f_.b.T[ICH - 1]; }

 private:
  testing::StationFixture f_;
};

}  // namespace tarv::examples
