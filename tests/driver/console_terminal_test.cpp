// tarvair on a pseudo-terminal: the progress line is overwritten in place
// (carriage return, no line end), and a line the engine writes meanwhile
// (the "ALT= ... H= ... D=" line of IPRINT = 2) must start on a row of its
// own, never on the end of the open progress line.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e_survey.hpp"

namespace tarv::e2e {
namespace {

// Runs tarvair in `dir` with the PAR file as argument on a new pseudo-terminal
// (standard input and output both on it); returns everything the terminal
// received and sets the exit status.
std::string run_on_terminal(const testsupport::fs::path& dir, int& status) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    execl(TARV_TARVAIR_EXE, TARV_TARVAIR_EXE, "SURVEY.PAR", static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_GT(pid, 0);
  if (pid < 0) return {};
  // Answers for any pause, so that the run never waits for an operator.
  const std::string enters(32, '\n');
  EXPECT_EQ(write(master, enters.data(), enters.size()), static_cast<ssize_t>(enters.size()));
  std::string out;
  char buf[4096];
  for (int waited_ms = 0; waited_ms < 60000;) {
    pollfd p{master, POLLIN, 0};
    const int r = poll(&p, 1, 100);
    if (r == 0) {
      waited_ms += 100;
      continue;
    }
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    out.append(buf, static_cast<size_t>(n));
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  return out;
}

TEST(ConsoleOnTerminal, EngineLinesNeverJoinTheProgressLine) {
  Par par;
  par.IPRINT = 2;
  HalfSpace hs(par);
  std::vector<Rec> recs;
  for (int line : {10, 20})
    for (int k = 0; k < 3; ++k) {
      Rec r;
      r.line = line;
      r.x = 1000 + 20 * k;
      r.y = 5000 + 400 * line;
      r.alt = 35 + k;
      r.amps = hs.amplitudes(0.05, r.alt);
      recs.push_back(r);
    }
  TempDir dir;
  dir.write("SURVEY.PAR", par.text());
  dir.write(par.data_file, data_text(recs));
  int status = -1;
  const std::string term = run_on_terminal(dir.path(), status);
  ASSERT_TRUE(WIFEXITED(status)) << term;
  EXPECT_EQ(WEXITSTATUS(status), 0) << term;

  // The terminal's rows: text between line ends; within a row, a carriage
  // return starts the text again from the left margin.
  int engine_lines = 0, progress_rows = 0;
  size_t start = 0;
  while (start < term.size()) {
    size_t end = term.find('\n', start);
    if (end == std::string::npos) end = term.size();
    std::string row = term.substr(start, end - start);
    start = end + 1;
    while (!row.empty() && row.back() == '\r') row.pop_back();  // the terminal's own CR before LF
    if (row.find("\r Line =") != std::string::npos) ++progress_rows;
    const size_t alt = row.find(" ALT=");
    if (alt == std::string::npos) continue;
    ++engine_lines;
    const size_t shown = row.rfind('\r');
    const std::string visible = shown == std::string::npos ? row : row.substr(shown + 1);
    EXPECT_EQ(visible.rfind(" ALT=", 0), 0u) << "engine line shares a row: [" << row << "]";
    EXPECT_EQ(row.find("Line ="), std::string::npos) << "engine line on the progress line: [" << row << "]";
  }
  EXPECT_EQ(engine_lines, 6) << term;  // one per station
  EXPECT_GT(progress_rows, 0) << "no progress line was drawn in place:\n" << term;
}

}  // namespace
}  // namespace tarv::e2e
