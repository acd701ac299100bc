// Section drawing against the transformation it shows: for the bundled real
// surveys, tarvair runs on a scratch copy of the example, then
// tarvair-sections draws every flightline of its run CDI file (PNG and SVG on
// one thread, and the index page). Both are child processes; the figures are
// their CPU times (user and system, which do not depend on what else the
// machine is doing) and their wall times.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Timed {
  bool ok = false;
  double wall = 0, cpu = 0;
};

// Runs `args` (the program first) in the folder `cwd`, without a shell, its
// console discarded and its standard input closed.
Timed timed_child(const fs::path& cwd, std::vector<std::string> args) {
  Timed t;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = -1;
  rusage usage{};
  if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) == 0 &&
      wait4(pid, &status, 0, &usage) == pid) {
    t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    t.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  }
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return t;
}

void BM_SectionsVersusTransformation(benchmark::State& state, const std::string& example, const std::string& stem) {
  char tmpl[] = "/tmp/tarv_sections_bench_XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("cannot create a temporary folder");
    return;
  }
  const fs::path dir = tmpl;
  for (const auto& e : fs::directory_iterator(fs::path(TARV_EXAMPLES_DIR) / example))
    fs::copy_file(e.path(), dir / e.path().filename());
  Timed transform, draw;
  for (auto _ : state) {
    transform = timed_child(dir, {TARV_TARVAIR_EXE, stem + ".PAR", "1"});
    draw = timed_child(dir, {TARV_SECTIONS_EXE, "--threads", "1", stem + ".CDI"});
    if (!transform.ok || !draw.ok) {
      state.SkipWithError("tarvair or tarvair-sections failed");
      break;
    }
    state.SetIterationTime(draw.wall);
  }
  state.counters["transform_CPU_s"] = transform.cpu;
  state.counters["transform_wall_s"] = transform.wall;
  state.counters["sections_CPU_s"] = draw.cpu;
  state.counters["sections_wall_s"] = draw.wall;
  state.counters["sections/transform_CPU"] = transform.cpu > 0 ? draw.cpu / transform.cpu : 0.0;
  fs::remove_all(dir);
}

BENCHMARK_CAPTURE(BM_SectionsVersusTransformation, wisconsin_102_lines, "skytem_wisconsin_hm", "WISC_HM")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SectionsVersusTransformation, bookpurnong_7_lines, "skytem_bookpurnong_hm", "BOOK_HM")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
