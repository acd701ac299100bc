/*
 * Helpers for tests that run the program as a child process: a throwaway temporary folder, line
 * splitting, file reading, searches for one line or a consecutive block, and run(), which spawns a
 * program with piped standard streams, feeds its input and collects both outputs under a deadline
 * before reaping its exit status.
 */
#include "support/support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

TempDir::TempDir() {
  std::random_device rd;
  // Tries up to 100 random names; create_directory returns false when the name already exists, so
  // a clash just draws again.
  for (int k = 0; k < 100; ++k) {
    fs::path p = fs::temp_directory_path() / ("tarv_test_" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& name, const std::string& text) const {
  fs::path p = path_ / name;
  std::ofstream f(p, std::ios::binary);
  f << text;
  return p;
}

// A trailing newline ends the last line without adding an empty one: "a\nb\n" gives {"a", "b"},
// while "a\n\nb" keeps the empty middle line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> v;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      v.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) v.push_back(cur);
  return v;
}

std::vector<std::string> RunResult::lines() const { return split_lines(out); }

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& opt) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe");

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
  // The child closes every original pipe end after duplicating onto 0, 1 and 2, so the parent's
  // reads see end of file once the child exits.
  for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
    posix_spawn_file_actions_addclose(&fa, fd);
  if (!opt.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, opt.cwd.c_str());

  std::vector<std::string> argv_s{program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) env_s.emplace_back(*e);
  for (const auto& e : opt.env) {
    // The key keeps its '=', so "PATH=x" replaces only entries starting with "PATH=" and leaves
    // "PATHEXT=..." alone.
    const std::string key = e.substr(0, e.find('=') + 1);
    std::erase_if(env_s, [&](const std::string& x) { return x.rfind(key, 0) == 0; });
    env_s.push_back(e);
  }
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid;
  const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
  }

  // Feed standard input, then close it, while collecting both outputs.
  RunResult res;
  size_t in_off = 0;
  int in_fd = in_pipe[1];
  // Ignoring SIGPIPE turns a write to a child that stopped reading into a failed write, which
  // closes the input below instead of ending the test process.
  signal(SIGPIPE, SIG_IGN);
  int held_fd = -1;  // standard input held open without data
  // keep_stdin_open holds the write end without polling it, so the child gets neither data nor end
  // of file until the loop finishes.
  if (opt.keep_stdin_open) {
    held_fd = in_fd;
    in_fd = -1;
  } else if (opt.stdin_text.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(opt.timeout_seconds);
  int fds_open = 2;
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  while (fds_open > 0) {
    pollfd p[3];
    int np = 0;
    if (out_fd >= 0) p[np++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) p[np++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) p[np++] = {in_fd, POLLOUT, 0};
    // The 200 ms poll timeout lets the deadline check run even while the child is silent.
    if (poll(p, static_cast<nfds_t>(np), 200) < 0) break;
    for (int k = 0; k < np; ++k) {
      if (!p[k].revents) continue;
      if (p[k].fd == in_fd) {
        const ssize_t w = write(in_fd, opt.stdin_text.data() + in_off, opt.stdin_text.size() - in_off);
        if (w > 0) in_off += static_cast<size_t>(w);
        if (w <= 0 || in_off >= opt.stdin_text.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buf[65536];
      const ssize_t r = read(p[k].fd, buf, sizeof buf);
      // Zero or an error from a read ends that stream; the loop stops once both outputs have
      // closed.
      if (r <= 0) {
        close(p[k].fd);
        if (p[k].fd == out_fd) out_fd = -1; else err_fd = -1;
        --fds_open;
      } else {
        (p[k].fd == out_fd ? res.out : res.err).append(buf, static_cast<size_t>(r));
      }
    }
    // After SIGKILL the loop exits and waitpid below still reaps the child.
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
  }
  if (in_fd >= 0) close(in_fd);
  if (held_fd >= 0) close(held_fd);
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal reports 128 plus the signal number, e.g. 137 after the SIGKILL at
  // the deadline.
  res.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return res;
}

RunResult run_tarvair(const std::vector<std::string>& args, const RunOptions& opt) {
  return run(TARV_TARVAIR_EXE, args, opt);
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> read_lines(const fs::path& p) { return split_lines(read_file(p)); }

int find_line(const std::vector<std::string>& lines, const std::string& line, int from) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[static_cast<size_t>(i)] == line) return i;
  return -1;
}

bool has_block(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  if (expected.empty()) return true;
  // Writing the bound as i + expected.size() <= lines.size() avoids the unsigned underflow that
  // lines.size() - expected.size() would give when expected is longer.
  for (size_t i = 0; i + expected.size() <= lines.size(); ++i) {
    bool ok = true;
    for (size_t k = 0; k < expected.size() && ok; ++k) ok = lines[i + k] == expected[k];
    if (ok) return true;
  }
  return false;
}

}  // namespace testsupport
