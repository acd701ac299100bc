// Helpers shared by the tests: temporary working folders, running tarvair as
// a child process (no shell), reading files as lines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// A fresh empty folder, removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  // Writes `text` to the file `name` in the folder; returns its path.
  fs::path write(const std::string& name, const std::string& text) const;

 private:
  fs::path path_;
};

struct RunResult {
  int exit_code = -1;  // exit status, or 128 + signal number
  std::string out;     // standard output
  std::string err;     // standard error
  std::vector<std::string> lines() const;  // standard output as lines
};

struct RunOptions {
  fs::path cwd;                      // working folder (empty: current)
  std::string stdin_text;            // given on standard input, then EOF
  std::vector<std::string> env;      // extra NAME=value entries
  int timeout_seconds = 120;         // the child is killed after this
  bool keep_stdin_open = false;      // hold standard input open (no data, no EOF) until the child ends
};

// Runs `program` with `args` and waits for it.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& opt = {});

// Runs the built tarvair.
RunResult run_tarvair(const std::vector<std::string>& args, const RunOptions& opt = {});

std::string read_file(const fs::path& p);
std::vector<std::string> read_lines(const fs::path& p);
std::vector<std::string> split_lines(const std::string& text);

// Index of the first line equal to `line`, or -1.
int find_line(const std::vector<std::string>& lines, const std::string& line, int from = 0);
// True when `expected` appears as consecutive lines of `lines`.
bool has_block(const std::vector<std::string>& lines, const std::vector<std::string>& expected);

// Exit status of a run that transformed no station (an empty survey file,
// say): the run ends with its summary, then says why, and is not a success.
inline constexpr int kExitNothingTransformed = 1;

}  // namespace testsupport
