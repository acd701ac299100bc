/*
 * Sends standard output into an unlinked temporary file until finish(), which restores the saved
 * descriptor, reads the file back once and caches the text, so later calls and the destructor
 * return that same string.
 */
#include "support/capture.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/support.hpp"

namespace testsupport {

CaptureStdout::CaptureStdout() {
  char name[] = "/tmp/tarv_capture_XXXXXX";
  tmp_fd_ = mkstemp(name);
  if (tmp_fd_ < 0) throw std::runtime_error("cannot create a capture file");
  unlink(name);
  // Flushing first keeps text buffered before the capture out of the file.
  std::fflush(stdout);
  saved_fd_ = dup(STDOUT_FILENO);
  dup2(tmp_fd_, STDOUT_FILENO);
}

CaptureStdout::~CaptureStdout() { finish(); }

std::string CaptureStdout::finish() {
  if (saved_fd_ < 0) return text_;
  std::fflush(stdout);
  dup2(saved_fd_, STDOUT_FILENO);
  close(saved_fd_);
  saved_fd_ = -1;
  lseek(tmp_fd_, 0, SEEK_SET);
  char buf[65536];
  ssize_t n;
  while ((n = read(tmp_fd_, buf, sizeof buf)) > 0) text_.append(buf, static_cast<size_t>(n));
  close(tmp_fd_);
  tmp_fd_ = -1;
  return text_;
}

std::vector<std::string> CaptureStdout::lines() { return split_lines(finish()); }

}  // namespace testsupport
