#include "driver/run.hpp"

#include <memory>

#include "driver/passes.hpp"
#include "engine/tarv_air.h"

namespace tarv {

int run_tarvair(int argc, char** argv) {
  // The run state holds the engine argument arrays: keep it off the stack.
  auto rs = std::make_unique<RunState>();
  rs->clock = start_clock();
  // The argument block is zeroed on construction (arrays, IHC and NTXI 0).
  TarvAir_Version(&rs->engine_version);
  print_banner(rs->engine_version);
  check_engine_version(rs->engine_version);

  rs->command_line = read_command_line(argc, argv);
  const std::string PARFIL = choose_par_file(rs->command_line, rs->par);
  rs->cfg = read_par_file(PARFIL, rs->par, rs->files);

  setup_outputs(*rs);
  data_pass1(*rs);
  data_pass2(*rs);

  print_run_summary(rs->clock, rs->command_line.from_command_line);
  return 0;
}

}  // namespace tarv
