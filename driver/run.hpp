// The run driver: start-up, the PAR file, output set-up, the two data passes
// and the run summary.
#pragma once

#include <cstdint>
#include <memory>

#include "driver/par_reader.hpp"
#include "dataio/run_config.hpp"
#include "driver/startup.hpp"
#include "engine/engine_args.hpp"

namespace tarv {

struct PassState;

// Everything a run holds from start-up to the summary.
struct RunState {
  RunClock clock;              // start CPU time and wall-clock count
  int32_t engine_version = 0;  // reported by TarvAir_Version
  CommandLine command_line;    // from_command_line decides the final pause
  RunConfig cfg;               // the PAR file's values
  ParInput par;                // unit 1, open until the end of the run
  ParOutputs files;            // listing (unit 2) and the IPRINT files
  EngineArgBlock eng;          // the engine arguments, zeroed at start-up
  std::shared_ptr<PassState> passes;  // data file, outputs, pass 1 results
};

// Runs tarvair with the process's command line and returns the exit status:
// 0 after the run summary, 1 after a fatal stop (which this function reports;
// nothing below it ends the process).
int run_tarvair(int argc, char** argv);

}  // namespace tarv
