/*
 * Implements the process console and the buffered output files. Console::line, prompt and progress
 * share one piece of state: on a terminal, an open progress line is ended with a line end before
 * any other output; off a terminal, the last progress text is only held until flush_progress
 * writes it as a line. OutFile writes through a stdio stream onto a PendingFile, whose commit or
 * discard decides whether the file replaces its final name. park and resume hand that PendingFile
 * between owners and reopen it for appending.
 */
#include "textio/console.hpp"

#include <unistd.h>


namespace textio {

Console::Console() { tty_ = ::isatty(STDOUT_FILENO) != 0; }

Console& Console::get() {
  static Console c;
  return c;
}

void Console::end_progress() {
  if (progress_open_) {
    std::fputc('\n', stdout);
    progress_open_ = false;
  }
}

void Console::line(std::string_view text) {
  end_progress();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void Console::prompt(std::string_view text) {
  end_progress();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void Console::progress(std::string_view text) {
  if (tty_) {
    std::fputc('\r', stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    progress_open_ = true;
  } else {
    pending_progress_.assign(text);
  }
}

void Console::flush_progress() {
  if (tty_) {
    end_progress();
  } else if (!pending_progress_.empty()) {
    line(pending_progress_);
    pending_progress_.clear();
  }
}

// Flushes first, so that a prompt is on screen before the read blocks. Returns true when any
// character was read, so a last line without a line end still counts. A trailing carriage return
// is stripped.
bool Console::read_line(std::string& out) {
  std::fflush(stdout);
  out.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    out.push_back(static_cast<char>(c));
  }
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return any;
}

void Console::pause() {
  prompt(" Press <Enter> to continue, or <ctrl-C> to stop ... ");
  // Only an operator at a terminal is waited for: input from a file or a
  // pipe (a batch run, a scheduler, a GUI wrapper) never holds a run up, even
  // when the pipe is left open without data.
  std::string dummy;
  if (!::isatty(STDIN_FILENO) || !read_line(dummy)) std::fputc('\n', stdout);
}

void Console::report(const FatalStop& stop) {
  for (const auto& l : stop.lines()) line(l);
  if (stop.pause_first()) pause();
  flush_progress();
  if (!trim(stop.stop_text()).empty()) line(list(stop.stop_text()));
  std::fflush(stdout);
}

bool OutFile::attach(const char* mode) {
  f_ = std::fopen(pending_.write_path().c_str(), mode);
  if (!f_) {
    pending_.discard();
    return false;
  }
  std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
  return true;
}

bool OutFile::open(const std::string& name, bool keep_at_stop) {
  close();
  if (!pending_.create(name, keep_at_stop) || !attach("w")) return false;
  name_ = name;
  return true;
}

void OutFile::end_stream() {
  if (!f_) return;
  // A stream error, or a failed fclose (which writes the last buffered block), marks the pending
  // file failed.
  const bool ok = std::ferror(f_) == 0;
  const bool closed = std::fclose(f_) == 0;
  f_ = nullptr;
  if (!ok || !closed) pending_.mark_failed();
}

bool OutFile::close() {
  if (!f_ && !pending_.pending()) return true;
  end_stream();
  return pending_.commit();
}

void OutFile::discard() {
  end_stream();
  pending_.discard();
}

OutFile::Parked OutFile::park() {
  end_stream();
  return Parked{std::move(pending_), name_};
}

bool OutFile::resume(Parked&& parked) {
  close();
  pending_ = std::move(parked.file);
  name_ = std::move(parked.name);
  return pending_.pending() && attach("a");
}

}  // namespace textio
