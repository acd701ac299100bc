// Throughput of the BDB reader on a generated survey of 200 000 stations with
// 30 channels (34 fields, 27 MB): the bare record read and the station
// source of data pass 2, as bytes per second, with the growth of the peak
// resident memory over the read ("rss_growth_kB": it must stay near zero,
// whatever the size of the file, since the records stream through one fixed
// buffer).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "dataio/bdb_reader.hpp"
#include "dataio/bdb_station_source.hpp"
#include "dataio/height_corrected.hpp"

namespace {

constexpr int kStations = 200000;
constexpr int kChannels = 30;
constexpr int kFields = 4 + kChannels;
constexpr int kStationsPerLine = 1000;

long peak_rss_kb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

struct Survey {
  std::filesystem::path dir;
  std::string path;
  int64_t bytes = 0;
  tarv::RunConfig cfg;

  Survey() {
    dir = std::filesystem::temp_directory_path() / ("tarv_bdb_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    path = (dir / "survey.bdb").string();
    std::vector<std::string> names{"LINE", "X", "Y", "ALT"};
    for (int c = 1; c <= kChannels; ++c) names.push_back("CH" + std::to_string(c));
    std::string out = tarv::bdb_header_bytes(names, kStations);
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> rec(kFields);
    for (int i = 0; i < kStations; ++i) {
      const int k = i % kStationsPerLine;
      rec[0] = static_cast<float>(1000 + 10 * (i / kStationsPerLine));
      rec[1] = 500000.0f + 12.5f * static_cast<float>(k);
      rec[2] = 7100000.0f + 200.0f * static_cast<float>(i / kStationsPerLine);
      rec[3] = 30.0f + 10.0f * u(rng);
      float amp = 1e3f * (0.5f + u(rng));
      for (int c = 0; c < kChannels; ++c, amp *= 0.7f) rec[4 + static_cast<size_t>(c)] = amp;
      out.append(reinterpret_cast<const char*>(rec.data()), rec.size() * 4);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size()) throw std::runtime_error("cannot write " + path);
    std::fclose(f);
    bytes = static_cast<int64_t>(out.size());
    cfg.NVAR = -1;
    cfg.cols = {1, 2, 3, 4, 5, kFields};
    cfg.LMIN = 0;
    cfg.LMAX = 99999;
    // The header report and its dump file go to the bench folder.
    std::filesystem::current_path(dir);
  }
  ~Survey() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Survey& survey() {
  static Survey s;
  return s;
}

void open_quietly(tarv::BdbReader& r) {
  Survey& s = survey();
  if (!r.open(s.path)) throw std::runtime_error("cannot open " + s.path);
  // The console report of the header is not part of the measurement: it
  // goes to /dev/null, and standard output comes back for the results.
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  r.READHEADERBDB(0, {1, 2, 3, 4, 5, kFields, 0, 0, 0, 0});
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  ::close(null);
}

void BM_BdbRecords(benchmark::State& state) {
  Survey& s = survey();
  std::vector<double> v(kFields);
  const long before = peak_rss_kb();
  for (auto _ : state) {
    tarv::BdbReader r;
    open_quietly(r);
    int64_t n = 0;
    while (r.READDATABDB(v)) ++n;
    if (n != kStations) state.SkipWithError("record count");
    benchmark::DoNotOptimize(v.data());
  }
  state.SetBytesProcessed(state.iterations() * s.bytes);
  state.counters["rss_growth_kB"] = static_cast<double>(peak_rss_kb() - before);
}
BENCHMARK(BM_BdbRecords)->Unit(benchmark::kMillisecond);

void BM_BdbStationSource(benchmark::State& state) {
  Survey& s = survey();
  const long before = peak_rss_kb();
  for (auto _ : state) {
    tarv::BdbReader r;
    open_quietly(r);
    tarv::SurveyState st;
    st.DATAVALUE.assign(kFields, 0.0);
    tarv::BdbStationSource src(r, st, s.cfg);
    int64_t n = 0;
    if (src.find_first())
      while (src.next_station() == tarv::RecordKind::Station) ++n;
    if (n != kStations) state.SkipWithError("station count");
    benchmark::DoNotOptimize(st.X);
  }
  state.SetBytesProcessed(state.iterations() * s.bytes);
  state.counters["rss_growth_kB"] = static_cast<double>(peak_rss_kb() - before);
}
BENCHMARK(BM_BdbStationSource)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
