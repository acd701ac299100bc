// The stages of a run between the PAR file and the run summary.
#pragma once

#include <string>
#include <vector>

namespace tarv {

struct RunState;

// Opens the selected outputs (height-corrected, run CDI, combined files).
void setup_outputs(RunState& rs);
// Data pass 1: checks and measures the flightlines, rewinds the data file.
void data_pass1(RunState& rs);
// Data pass 2: the station loop with the engine calls, then the end-of-data
// checks and the closing of the outputs.
void data_pass2(RunState& rs);
// After pass 2: the console lines saying that no station was transformed and
// why, or none when some station was.
std::vector<std::string> nothing_transformed_lines(const RunState& rs);

}  // namespace tarv
