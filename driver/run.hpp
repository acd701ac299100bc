// The run driver: start-up, the PAR file, the two data passes, run summary.
#pragma once

namespace tarv {

// Runs tarvair with the process's command line; returns the exit status.
int run_tarvair(int argc, char** argv);

}  // namespace tarv
