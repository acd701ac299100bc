// Where the engine's lines go. Every line the engine writes (console lines of
// the station trace and the set-up, the search trace, NEWTEM's "unit 2"
// trace lines, diagnostics) goes through the sink of its kept record, so that
// independent engines never share a file or a console state.
//
// The sink is called once per complete line, never inside the kernels.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "textio/console.hpp"
#include "textio/format.hpp"

namespace tarv {

class EngineSink {
 public:
  virtual ~EngineSink() = default;
  // A console line as written (list-directed lines carry their leading
  // blank; "" is a blank line).
  virtual void console(std::string_view line) = 0;
  // A trace line (the engine's unit 2).
  virtual void trace(std::string_view line) = 0;
  // A named file of the engine (the parameter dumps): created, or replaced,
  // with `text` as its whole contents. The default writes `name` in the
  // working folder (beside it first, renamed when complete); a file that
  // cannot be written gets one console warning per name and is skipped.
  virtual void write_file(std::string_view name, std::string_view text);
  // The engine's pause (IPRINT = -98): the console pause by default, which
  // continues at once when standard input is not a terminal.
  virtual void pause();

  template <class... Items>
  void say(const Items&... items) {
    console(textio::list(items...));
  }
  template <class... Items>
  void trace_say(const Items&... items) {
    trace(textio::list(items...));
  }

 protected:
  // Creates or replaces `name` with `text`; false when it cannot be written.
  static bool write_whole_file(std::string_view name, std::string_view text);
  // True the first time `name` failed (its warning is then due).
  bool first_failure(std::string_view name);

 private:
  std::vector<std::string> unwritable_;  // files already warned about
};

// Name of the file that receives the default sink's trace lines.
inline constexpr const char* kEngineTraceFile = "TarvAIR_engine_trace.txt";

// The library's sink: console lines through the process console (which ends
// an open progress line first), trace lines to "TarvAIR_engine_trace.txt" in
// the working directory, opened on first use. A trace file that cannot be
// opened is reported once on the console and its lines are dropped.
class DefaultEngineSink final : public EngineSink {
 public:
  void console(std::string_view line) override;
  void trace(std::string_view line) override;
  void write_file(std::string_view name, std::string_view text) override;

 private:
  std::mutex lock_;
  textio::OutFile trace_;
  bool trace_failed_ = false;
};

// The process's default sink, used by every kept record that was given no
// sink of its own (the exported entry point's among them).
EngineSink& default_engine_sink();

// A sink that keeps its lines, for a C++ caller (or a test) that wants the
// engine's output as values.
class LineCollector final : public EngineSink {
 public:
  void console(std::string_view line) override { console_lines.emplace_back(line); }
  void trace(std::string_view line) override { trace_lines.emplace_back(line); }
  void write_file(std::string_view name, std::string_view text) override { files[std::string(name)] = text; }
  void pause() override { ++pauses; }
  std::vector<std::string> console_lines;
  std::vector<std::string> trace_lines;
  std::map<std::string, std::string> files;  // the named files, by name
  int pauses = 0;
};

}  // namespace tarv
