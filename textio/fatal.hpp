// A fatal stop of the run as a value: the message lines to show, whether the
// run pauses for the operator before it ends, and the stop text. Raised
// anywhere below the run function, which is the one place that catches it,
// writes it to the console and turns it into the exit status; every file
// still open is closed by its owner while the stack unwinds.
#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace textio {

class FatalStop : public std::exception {
 public:
  // `lines` are complete console lines, each with its own leading blank
  // (an empty string is a blank line); `stop_text` is written after them in
  // free format unless it is blank.
  FatalStop(std::vector<std::string> lines, bool pause_first, std::string stop_text = "")
      : lines_(std::move(lines)), pause_(pause_first), stop_(std::move(stop_text)) {}

  const std::vector<std::string>& lines() const { return lines_; }
  bool pause_first() const { return pause_; }
  const std::string& stop_text() const { return stop_; }
  const char* what() const noexcept override { return "fatal stop of the run"; }

 private:
  std::vector<std::string> lines_;
  bool pause_;
  std::string stop_;
};

// The stop text of the fatal input errors that abort the run.
inline constexpr const char* kProgramAborted = "***** PROGRAM ABORTED *****";

}  // namespace textio
