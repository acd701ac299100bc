// One station through the engine: the routine behind the exported TARV_AIR.
#pragma once

#include "engine/engine_args.hpp"
#include "engine/kept_record.hpp"

namespace tarv {

// Transforms one station with the kept record `kr` (see the exported
// interface for the meaning of every argument).
void TARV_AIR_station(KeptRecord& kr, EngineArgs& a);

}  // namespace tarv
