#include "driver/run.hpp"

#include <csignal>
#include <exception>
#include <memory>

#include "driver/passes.hpp"
#include "driver/system_type_check.hpp"
#include "engine/tarv_air.h"
#include "textio/console.hpp"
#include "textio/fatal.hpp"

namespace tarv {

namespace {

void run_stages(RunState& rs, int argc, char** argv) {
  std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit is a reported write error, not a kill
  rs.clock = start_clock();
  // The argument block is zeroed on construction (arrays, IHC and NTXI 0).
  TarvAir_Version(&rs.engine_version);
  print_banner(rs.engine_version);
  check_engine_version(rs.engine_version);

  rs.command_line = read_command_line(argc, argv);
  const std::string PARFIL = choose_par_file(rs.command_line, rs.par);
  rs.cfg = read_par_file(PARFIL, rs.par, rs.files);
  refuse_unavailable_system_type(rs.cfg, rs.files.listing);

  setup_outputs(rs);
  data_pass1(rs);
  data_pass2(rs);

  // A run that transformed no station is not a success: after the summary,
  // the reason, then the final pause, and a non-zero exit status.
  const std::vector<std::string> nothing = nothing_transformed_lines(rs);
  print_run_summary(rs.clock, rs.command_line.from_command_line || !nothing.empty());
  if (!nothing.empty()) throw textio::FatalStop(nothing, !rs.command_line.from_command_line);
}

}  // namespace

int run_tarvair(int argc, char** argv) {
  // A file-size limit (ulimit -f) must not kill the run silently: with the
  // signal ignored, a write past the limit fails and is reported as a write
  // error of that output like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    // The run state holds the engine argument arrays: keep it off the stack.
    // It owns every file of the run, so a fatal stop closes them all (what
    // was written is kept) before the stop is reported.
    auto rs = std::make_unique<RunState>();
    run_stages(*rs, argc, argv);
    return 0;
  } catch (const textio::FatalStop& stop) {
    textio::con().report(stop);
    return 1;
  } catch (const std::bad_alloc&) {
    textio::con().report(textio::FatalStop(
        {"", " >>>>> ERROR: not enough memory to go on with the run."}, false, textio::kProgramAborted));
    return 1;
  }
}

}  // namespace tarv
