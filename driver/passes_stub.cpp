// Placeholders for the output set-up and the two data passes: a run reads its
// PAR file and ends with the summary until these stages are filled in.
#include "driver/passes.hpp"
#include "driver/run.hpp"

namespace tarv {

void setup_outputs(RunState& rs) { (void)rs; }
void data_pass1(RunState& rs) { (void)rs; }
void data_pass2(RunState& rs) { (void)rs; }

}  // namespace tarv
