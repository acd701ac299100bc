// Throughput of data pass 1 (the flightline check) on a generated survey of
// 200 000 stations with 30 channels, and of the bare record reader and the
// numeric read on the same file; and the reading side of data pass 2 on
// surveys whose flightlines each hold 100 comment records after their first
// station (600 and 4800 lines: the time per line must stay the same).
// Reported as bytes per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "dataio/ascii_reader.hpp"
#include "dataio/record_class.hpp"
#include "dataio/ascii_station_source.hpp"
#include "driver/pass1.hpp"

namespace {

constexpr int kStations = 200000;
constexpr int kChannels = 30;
constexpr int kStationsPerLine = 1000;

struct Survey {
  std::string path;
  int64_t bytes = 0;
  tarv::RunConfig cfg;

  Survey() {
    path = (std::filesystem::temp_directory_path() / ("tarv_pass1_bench_" + std::to_string(::getpid()) + ".xyz"))
               .string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::fputs("/ LINE X Y ALT CH1..CH30\n", f);
    char buf[64];
    for (int i = 0; i < kStations; ++i) {
      const int line = 1000 + 10 * (i / kStationsPerLine);
      const int k = i % kStationsPerLine;
      std::string rec = std::to_string(line);
      std::snprintf(buf, sizeof buf, " %.2f %.2f %.1f", 500000.0 + 12.5 * k, 7100000.0 + 200.0 * (i / kStationsPerLine),
                    30.0 + 10.0 * u(rng));
      rec += buf;
      double amp = 1e3 * (0.5 + u(rng));
      for (int c = 0; c < kChannels; ++c) {
        std::snprintf(buf, sizeof buf, " %.6E", amp);
        rec += buf;
        amp *= 0.7;
      }
      rec += '\n';
      std::fputs(rec.c_str(), f);
    }
    std::fclose(f);
    bytes = static_cast<int64_t>(std::filesystem::file_size(path));

    cfg.NVAR = 4 + kChannels;
    cfg.cols = {1, 2, 3, 4, 5, 4 + kChannels};
    cfg.LMIN = 0;
    cfg.LMAX = 1000000;
    cfg.XMIN = cfg.YMIN = -1e12;
    cfg.XMAX = cfg.YMAX = 1e12;
  }
  ~Survey() { std::filesystem::remove(path); }
};

Survey& survey() {
  static Survey s;
  return s;
}

// The console lines of the pass go to /dev/null while it runs.
struct QuietStdout {
  int saved;
  QuietStdout() {
    std::fflush(stdout);
    saved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
  }
};

void BM_Pass1(benchmark::State& state) {
  Survey& s = survey();
  tarv::AsciiReader data;
  if (!data.open(s.path)) state.SkipWithError("cannot open the survey");
  int32_t lines = 0;
  for (auto _ : state) {
    tarv::SurveyState st;
    int32_t ISTART = 1;
    QuietStdout quiet;
    const auto r = tarv::data_pass1(s.cfg, data, st, ISTART);
    lines = r.line_count;
    benchmark::DoNotOptimize(r.MAXDIST.data());
  }
  state.counters["lines"] = lines;
  state.SetBytesProcessed(state.iterations() * s.bytes);
}
BENCHMARK(BM_Pass1)->Unit(benchmark::kMillisecond);

void BM_RecordsOnly(benchmark::State& state) {
  Survey& s = survey();
  tarv::AsciiReader data;
  if (!data.open(s.path)) state.SkipWithError("cannot open the survey");
  for (auto _ : state) {
    if (!data.rewind()) state.SkipWithError("cannot rewind the survey");
    int64_t n = 0;
    while (data.next()) n += static_cast<int64_t>(data.record().size());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * s.bytes);
}
BENCHMARK(BM_RecordsOnly)->Unit(benchmark::kMillisecond);

// The reading side of data pass 2 on a survey whose every flightline has a
// long run of comment records right after its first station: the station
// records are read as the station loop reads them, and at each new line the
// look-ahead reads past the comments to the second station and steps back
// over them. The cost per line must not grow with the position in the file.
struct CommentedSurvey {
  std::string path;
  int64_t bytes = 0;
  tarv::RunConfig cfg;
  static constexpr int kComments = 100;
  static constexpr int kPerLine = 4;

  explicit CommentedSurvey(int lines) {
    path = (std::filesystem::temp_directory_path() /
            ("tarv_pass2_bench_" + std::to_string(::getpid()) + "_" + std::to_string(lines) + ".xyz"))
               .string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + path);
    for (int l = 0; l < lines; ++l) {
      for (int k = 0; k < kPerLine; ++k) {
        std::fprintf(f, "%d %.1f %.1f 40 1.5 0.7\n", 1000 + l, 500000.0 + 12.5 * k, 7100000.0 + 200.0 * l);
        if (k == 0)
          for (int c = 0; c < kComments; ++c) std::fputs("/ operator note on this flightline\n", f);
      }
    }
    std::fclose(f);
    bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    cfg.NVAR = 6;
    cfg.cols = {1, 2, 3, 4, 5, 6};
    cfg.LMIN = 0;
    cfg.LMAX = 1000000;
    cfg.XMIN = cfg.YMIN = -1e12;
    cfg.XMAX = cfg.YMAX = 1e12;
  }
  ~CommentedSurvey() { std::filesystem::remove(path); }
};

void BM_Pass2ReadingCommentsAfterFirstStation(benchmark::State& state) {
  CommentedSurvey s(static_cast<int>(state.range(0)));
  tarv::AsciiReader data;
  if (!data.open(s.path)) state.SkipWithError("cannot open the survey");
  int64_t stations = 0;
  for (auto _ : state) {
    if (!data.rewind()) state.SkipWithError("cannot rewind the survey");
    tarv::SurveyState st;
    st.prepare(s.cfg);
    tarv::AsciiStationSource source(data, st, s.cfg);
    int32_t current = -1;
    stations = 0;
    QuietStdout quiet;
    for (;;) {
      const tarv::RecordKind k = source.next_station();
      if (k == tarv::RecordKind::EndOfFile) break;
      if (k != tarv::RecordKind::Station) continue;
      ++stations;
      if (st.LINE != current) {
        benchmark::DoNotOptimize(source.second_station(st.LINE, 0));
        current = st.LINE;
      }
    }
  }
  state.counters["stations"] = static_cast<double>(stations);
  state.SetBytesProcessed(state.iterations() * s.bytes);
}
BENCHMARK(BM_Pass2ReadingCommentsAfterFirstStation)->Arg(600)->Arg(4800)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
