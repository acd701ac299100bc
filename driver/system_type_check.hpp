// The system types this build cannot transform are refused when the PAR
// file has been read, before any data pass, with the report the engine's
// IERR 901 gets at a station.
#pragma once

#include <string>
#include <vector>

#include "dataio/run_config.hpp"
#include "textio/console.hpp"

namespace tarv {

// The lines after " **** Error detected: IERR = 901" for system type ISTEP.
std::vector<std::string> not_available_texts(int ISTEP);

// Stops the run (listing line, console lines, pause) when the engine cannot
// transform stations of the PAR file's system type with its height
// correction and iteration settings; the engine says which types it can.
void refuse_unavailable_system_type(const RunConfig& cfg, textio::OutFile& listing);

}  // namespace tarv
