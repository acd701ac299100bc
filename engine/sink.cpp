#include "engine/sink.hpp"

namespace tarv {

void DefaultEngineSink::console(std::string_view line) { textio::con().line(line); }

void DefaultEngineSink::trace(std::string_view line) {
  if (!trace_.is_open()) {
    if (trace_failed_) return;
    if (!trace_.open(kEngineTraceFile)) {
      trace_failed_ = true;
      say(">>>>> WARNING: cannot open the engine trace file ", kEngineTraceFile,
          "; trace lines are not written");
      return;
    }
  }
  trace_.line(line);
}

EngineSink& default_engine_sink() {
  static DefaultEngineSink sink;
  return sink;
}

}  // namespace tarv
