// Captures what the process writes on standard output (the console) while a
// piece of code runs in the test process itself.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class CaptureStdout {
 public:
  // Starts capturing: standard output goes to a temporary file.
  CaptureStdout();
  // Stops capturing (if still running) and restores standard output.
  ~CaptureStdout();
  CaptureStdout(const CaptureStdout&) = delete;
  CaptureStdout& operator=(const CaptureStdout&) = delete;

  // Stops capturing and returns the text written meanwhile.
  std::string finish();
  // finish() split into lines.
  std::vector<std::string> lines();

 private:
  int saved_fd_ = -1;
  int tmp_fd_ = -1;
  std::string text_;
};

}  // namespace testsupport
