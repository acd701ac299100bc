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

bool EngineSink::write_whole_file(std::string_view name, std::string_view text) {
  textio::OutFile f;
  if (!f.open(std::string(name))) return false;
  f.write(text);
  return f.close();
}

bool EngineSink::first_failure(std::string_view name) {
  for (const auto& n : unwritable_)
    if (n == name) return false;
  unwritable_.emplace_back(name);
  return true;
}

void EngineSink::write_file(std::string_view name, std::string_view text) {
  if (!write_whole_file(name, text) && first_failure(name))
    say(">>>>> WARNING: cannot write the engine file ", name);
}

// Engines on several threads share the process's files and console: one
// file is written at a time (the warning goes out after the lock is let go,
// since the console line takes it too).
void DefaultEngineSink::write_file(std::string_view name, std::string_view text) {
  bool warn = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    warn = !write_whole_file(name, text) && first_failure(name);
  }
  if (warn) say(">>>>> WARNING: cannot write the engine file ", name);
}

void EngineSink::pause() { textio::con().pause(); }

EngineSink& default_engine_sink() {
  static DefaultEngineSink sink;
  return sink;
}

}  // namespace tarv
