// The driver's side of the engine call: the argument block filled from the
// run configuration, and the call through the library's exported entry point.
#pragma once

#include "dataio/run_config.hpp"
#include "engine/engine_args.hpp"

namespace tarv {

// Loads the engine arguments that stay the same for the whole run, and the
// first-call inputs: per-channel errors in CONDY and Z (-1 where the channel
// records gave none), the thin-sheet switch in MCHAN, ROFF and RON in
// microseconds. Station values (DB, ALT, X, Y, LINE, ...) are the caller's.
void load_engine_arguments(const RunConfig& cfg, EngineArgBlock& e);

// Calls TARV_AIR with every argument of the block, by reference.
void call_engine(EngineArgBlock& e);

}  // namespace tarv
