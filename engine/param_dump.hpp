// The parameter dump files of a call with IPRINT = -99 or -98: the 52
// arguments and the kept record as they are on entry to the call, and as they
// are just before it returns, so that a user can compare what the caller
// passed with what the engine made of it. The first call of a run writes the
// "_1_" pair, every later call the "_N_" pair (the last one stays). The files
// go through the sink of the kept record, so independent engines never share
// them. With IPRINT = -98 the engine then pauses (through its sink: at once
// without a terminal).
#pragma once

#include <string>

#include "engine/engine_args.hpp"
#include "engine/kept_record.hpp"

namespace tarv {

// The names of the entry and return files of the first and of later calls.
inline constexpr const char* kDumpFirstIn = "TarvAIR_DLL_param_dump_1_in.txt";
inline constexpr const char* kDumpFirstOut = "TarvAIR_DLL_param_dump_1_out.txt";
inline constexpr const char* kDumpLaterIn = "TarvAIR_DLL_param_dump_N_in.txt";
inline constexpr const char* kDumpLaterOut = "TarvAIR_DLL_param_dump_N_out.txt";

// Whether a call with this IPRINT writes the dump files.
inline bool dumps_parameters(int32_t IPRINT) { return IPRINT == -99 || IPRINT == -98; }

// The text of one dump file: the header line, the entry or return line, the
// caller key, the 52 arguments (arrays over their declared dimension), the
// inter-DLL constants and the LOAD_CONST tables, each under its label.
std::string param_dump_text(const KeptRecord& kr, const EngineArgs& a, bool first_call, bool entering);

// Start of a call (after the start-of-call normalisations): the entry file
// in full, and the return file with its header line only (what an early
// return leaves).
void dump_on_entry(KeptRecord& kr, const EngineArgs& a, bool first_call);
// Just before a normal return: the return file in full, then the pause of
// IPRINT = -98.
void dump_on_return(KeptRecord& kr, const EngineArgs& a, bool first_call);

}  // namespace tarv
