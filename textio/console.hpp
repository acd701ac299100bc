// The console (unit 6): list-directed lines on standard output, the
// overwritten progress line, line input for prompts and pauses, and the stop.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "textio/fatal.hpp"
#include "textio/format.hpp"
#include "textio/safe_file.hpp"

namespace textio {

class Console {
 public:
  // Writes one line. The text is written as given: list-directed lines carry
  // their own leading blank (see list()).
  void line(std::string_view text);
  void blank() { line(""); }
  template <class... Items>
  void say(const Items&... items) {
    line(list(items...));
  }
  // Writes text without ending the line (a prompt).
  void prompt(std::string_view text);

  // The progress line: overwrites the previous progress line on a terminal.
  // When standard output is not a terminal the text is only kept, and written
  // as an ordinary line by flush_progress() (at the end of each flightline),
  // so that logs stay readable.
  void progress(std::string_view text);
  void flush_progress();

  // Reads one line from standard input (without its line end). Returns false
  // at end of input.
  bool read_line(std::string& out);

  // Waits for the user to press Enter when standard input is a terminal;
  // continues at once otherwise (and at end of input), so a run without a
  // terminal never waits.
  void pause();

  // Writes a fatal stop as the run ends on it: its message lines, the pause
  // when it asks for one, the progress line still held back, and the stop
  // text (unless blank).
  void report(const FatalStop& stop);

  bool is_terminal() const { return tty_; }

  // The one console of the process. textio is a shared library, so the
  // engine library and the console program write through this same object:
  // an engine line never lands on an open progress line.
  static Console& get();

 private:
  Console();
  void end_progress();
  bool tty_ = false;
  bool progress_open_ = false;  // a progress line on screen without line end
  std::string pending_progress_;
};

// Shorthand for the process console.
inline Console& con() { return Console::get(); }

// A sequential formatted output file. Lines are buffered and written in large
// blocks. The file is written under a temporary name beside its final name
// and renamed over it when closed (safe_file.hpp): a run that fails never
// leaves an earlier good file truncated or replaced by a partial one.
class OutFile {
 public:
  OutFile() = default;
  // Closes the file: committed, unless a write failed or a fatal stop is
  // unwinding the run and the file is not kept at a stop (see open).
  ~OutFile() { end_stream(); }
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  OutFile(OutFile&& o) noexcept : f_(o.f_), name_(std::move(o.name_)), pending_(std::move(o.pending_)) {
    o.f_ = nullptr;
  }
  OutFile& operator=(OutFile&& o) noexcept {
    if (this != &o) {
      close();
      f_ = o.f_;
      name_ = std::move(o.name_);
      pending_ = std::move(o.pending_);
      o.f_ = nullptr;
    }
    return *this;
  }

  // Opens `name` to be created or replaced; returns false when it cannot be
  // created. `keep_at_stop`: the file describes the run (the listing, the
  // diagnostic files) and is committed even when a fatal stop ends the run;
  // a data output passes false and is thrown away at a stop instead.
  bool open(const std::string& name, bool keep_at_stop = true);
  bool is_open() const { return f_ != nullptr; }
  // Flushes, closes and commits the file; false when any write to it failed
  // (a full disk, say): the file is then thrown away and the earlier file of
  // that name stays, so that the caller can report the loss.
  bool close();
  // Closes the file and throws it away: the earlier file of that name stays.
  void discard();
  const std::string& name() const { return name_; }

  // A file closed for now but not committed, to be continued by resume().
  struct Parked {
    PendingFile file;
    std::string name;
  };
  // Closes the file without committing it (a failed write is remembered).
  Parked park();
  // Continues a parked file at its end; false when it cannot be reopened.
  bool resume(Parked&& parked);

  void line(std::string_view text) {
    if (!f_) return;
    std::fwrite(text.data(), 1, text.size(), f_);
    std::fputc('\n', f_);
  }
  void write(std::string_view text) {
    if (f_) std::fwrite(text.data(), 1, text.size(), f_);
  }
  void blank() { line(""); }
  template <class... Items>
  void say(const Items&... items) {
    line(list(items...));
  }
  void flush() {
    if (f_) std::fflush(f_);
  }

 private:
  // Closes the stream, marking the pending file failed on a write error.
  void end_stream();
  bool attach(const char* mode);
  std::FILE* f_ = nullptr;
  std::string name_;
  PendingFile pending_;
};

}  // namespace textio
