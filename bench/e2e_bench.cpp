// tarvair end to end: a generated ASCII survey (Hoistem-type system, ISTEP
// -1, 30 channels from 50 us to 8 ms, 0.1 % errors, lines of 500 stations)
// run by the built tarvair as a child process. Reports stations per second
// and the child's peak resident memory, for two survey sizes, so that the
// memory can be seen to stay flat as the survey grows (the 2000-station run
// is a quick one for profiling: TARV_E2E_BENCH_KEEP=1 keeps its folder).
//
// The amplitudes are the engine's own half-space responses at 40 m, the
// stations alternating between 0.02 and 0.2 S/m so that every station needs
// a real search: the same system and stations as engine_bench, whose
// stations per second are therefore the ceiling of this figure (what is
// missing is the driver: reading, positions, output). Only the run ".CDI"
// file is written (OutputFmt = 1).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/station_fixture.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kNch = tarv::testing::kChannels;
constexpr int kStationsPerLine = 500;
constexpr double kSigmas[2] = {0.02, 0.2};
constexpr double kAlt = 40;

double channel_time_us(int i) { return 50.0 * std::pow(8000.0 / 50.0, i / double(kNch - 1)); }

// Amplitude sets of the test system, [sigma][channel]: the engine test
// station is this system (30 channels from 50 us to 8 ms, 20 % windows,
// R 10.43 m, DEL0 -2 m, ALT0 40 m, 4 ms pulse, ramps 200 and 20 us).
std::vector<double> amplitude_table() {
  tarv::testing::StationFixture f(-1);
  f.first_call();
  std::vector<double> t;
  for (double sig : kSigmas)
    for (int i = 1; i <= kNch; ++i) t.push_back(f.model(i, sig, kAlt));
  return t;
}

void put(std::string& s, double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

// Writes SURVEY.PAR and SURVEY.XYZ of `n` stations into `dir`, with the
// sharpening record "ISHARP ITSHEET OutputFmt [NUM_SPLIT]" given.
void write_survey(const fs::path& dir, long n, const char* sharpening = "0 0 1") {
  const std::vector<double> amps = amplitude_table();
  std::string par = "End-to-end benchmark survey\n";
  par += (dir / "SURVEY.XYZ").string();
  par += "\n";
  par += std::to_string(5 + kNch);
  par += "\n1 2 3 4 6 ";
  par += std::to_string(5 + kNch);
  // Columns; lines; window; IDAT; NSKIP, POSLAG; TXFREQ, TXMOM, RXAREA;
  // PULSE, ISTEP; MODE; X0, DEL0, ALT0.
  par += " 5 0 0 0\n1 99999\n0 1e7 0 1e7\n-1\n0 1\n25 1e4 100\n4000 -1\n0\n10.43 -2 40\n";
  for (int i = 0; i < kNch; ++i) {
    put(par, channel_time_us(i));
    par += " ";
    put(par, 0.2 * channel_time_us(i));
    par += " 0.1 0\n";
  }
  // ITMAX, PERT, TOL, IPRINT; IINT; SIG1, SIG1MAX; PCERR0, SDMIN0, IEDIT;
  // ISHARP, ITSHEET, OutputFmt; IHC; RON, ROFF.
  par += "30 0.5 1e-4 0\n10\n0.05 10\n0.1 0 1\n";
  par += sharpening;
  par += "\n0\n200 20\n";
  FILE* f = std::fopen((dir / "SURVEY.PAR").c_str(), "w");
  std::fwrite(par.data(), 1, par.size(), f);
  std::fclose(f);

  f = std::fopen((dir / "SURVEY.XYZ").c_str(), "w");
  std::string rec;
  std::fputs("/ generated survey: line x y alt txrl ch1..ch30\n", f);
  for (long k = 0; k < n; ++k) {
    const long line = 1000 + k / kStationsPerLine;
    const long s = k % kStationsPerLine;
    const int is = static_cast<int>(k % 2);
    rec.clear();
    rec += std::to_string(line);
    rec += ' ';
    put(rec, 500000.0 + 20.0 * static_cast<double>(s));
    rec += ' ';
    put(rec, 7000000.0 + 200.0 * static_cast<double>(line - 1000));
    rec += ' ';
    put(rec, kAlt);
    rec += ' ';
    put(rec, 100 + kAlt);
    const double* a = &amps[static_cast<size_t>(is * kNch)];
    for (int i = 0; i < kNch; ++i) {
      rec += ' ';
      put(rec, a[i]);
    }
    rec += '\n';
    std::fwrite(rec.data(), 1, rec.size(), f);
  }
  std::fclose(f);
}

struct ChildRun {
  int status = -1;
  double seconds = 0;
  long maxrss_kb = 0;
  double cpu_seconds = 0;  // user and system time of the child
};

// Runs tarvair on the PAR file without a shell; console output discarded.
ChildRun run_tarvair(const fs::path& par) {
  ChildRun r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // TARV_BENCH_TARVAIR names another tarvair to measure (an earlier build,
  // say), so that two versions are compared in one run on the same survey.
  const char* other = std::getenv("TARV_BENCH_TARVAIR");
  std::string exe = other && *other ? other : TARV_TARVAIR_EXE, arg = par.string();
  char* argv[] = {exe.data(), arg.data(), nullptr};
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ) == 0) {
    rusage ru{};
    if (wait4(pid, &r.status, 0, &ru) == pid) {
      r.maxrss_kb = ru.ru_maxrss;
      r.cpu_seconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                      1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    }
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  posix_spawn_file_actions_destroy(&fa);
  return r;
}

// Sharpening records of BM_TarvairSharpening, by its second argument.
const char* const kSharpening[] = {"0 0 1", "1 0 1", "2 0 1 3"};

void BM_Tarvair(benchmark::State& state) {
  const long n = state.range(0);
  const long isharp = state.range(1);
  char tmpl[] = "/tmp/tarv_e2e_bench_XXXXXX";  // no dot: the stem is the PAR path up to its dot
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("cannot create a temporary folder");
    return;
  }
  const fs::path dir = tmpl;
  write_survey(dir, n, kSharpening[isharp]);
  ChildRun last;
  for (auto _ : state) {
    last = run_tarvair(dir / "SURVEY.PAR");
    if (!WIFEXITED(last.status) || WEXITSTATUS(last.status) != 0) {
      state.SkipWithError("tarvair failed");
      break;
    }
    state.SetIterationTime(last.seconds);
  }
  const auto cdi_bytes = fs::exists(dir / "SURVEY.CDI") ? fs::file_size(dir / "SURVEY.CDI") : 0;
  state.counters["stations/s"] = last.seconds > 0 ? static_cast<double>(n) / last.seconds : 0.0;
  // The figure to compare: the child's own CPU time does not depend on what
  // else the machine is doing, where the wall time does.
  state.counters["stations/CPU-s"] = last.cpu_seconds > 0 ? static_cast<double>(n) / last.cpu_seconds : 0.0;
  state.counters["peak_RSS_MB"] = static_cast<double>(last.maxrss_kb) / 1024.0;
  state.counters["CDI_MB"] = static_cast<double>(cdi_bytes) / 1e6;
  // TARV_E2E_BENCH_KEEP=1 keeps the survey and outputs for profiling runs.
  const char* keep = std::getenv("TARV_E2E_BENCH_KEEP");
  if (keep && *keep == '1')
    state.SetLabel(dir.string());
  else
    fs::remove_all(dir);
}

BENCHMARK(BM_Tarvair)
    ->Args({2000, 0})
    ->Args({20000, 0})
    ->Args({80000, 0})
    ->ArgNames({"stations", "ISHARP"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The same survey without sharpening, with SHARP2 and with the
// C-sharpening (NUM_SPLIT 3), in one run: compare the stations/CPU-s.
BENCHMARK(BM_Tarvair)
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({2000, 2})
    ->ArgNames({"stations", "ISHARP"})
    ->Name("BM_TarvairSharpening")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
