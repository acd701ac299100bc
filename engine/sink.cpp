#include "engine/sink.hpp"

namespace tarv {

// Engines on several threads may share the default sink: each line is
// written whole, under the sink's lock.
void DefaultEngineSink::console(std::string_view line) {
  std::lock_guard<std::mutex> hold(lock_);
  textio::con().line(line);
}

void DefaultEngineSink::trace(std::string_view line) {
  std::unique_lock<std::mutex> hold(lock_);
  if (!trace_.is_open()) {
    if (trace_failed_) return;
    if (!trace_.open(kEngineTraceFile)) {
      trace_failed_ = true;
      hold.unlock();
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
