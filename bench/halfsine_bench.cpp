// Engine throughput on the half-sine path (ISTEP 0): stations per second
// through the full station transformation (curve start, search with FWD,
// depth rules) for a 4 ms pulse in 40 intervals (IINT of a typical PAR
// file), 20 channels from 0.2 to 9 ms after the pulse, X component in ppm of
// dB/dt, 0.1 % errors. Stations alternate between two half-spaces (0.02 and
// 0.1 S/m) so that every station needs a real search. Also FWD alone for one
// channel.
#include <benchmark/benchmark.h>

#include "bench/station_loop.hpp"
#include "tests/engine/halfsine_fixture.hpp"

namespace {

using namespace tarv;
using testing::kHsChannels;

void BM_HalfSineStations(benchmark::State& state) {
  testing::HalfSineStation s(4, 1, 0);
  EngineArgBlock& b = s.f.b;
  b.NS = 40;
  b.DELTA = b.PULSE / b.NS;
  for (int i = 0; i < kHsChannels; ++i) b.CHW[i] = std::max(b.CHW[i], b.DELTA);
  s.f.first_call();
  double data[2][kHsChannels];
  for (int i = 1; i <= kHsChannels; ++i) {
    data[0][i - 1] = s.model(i, 0.02, b.ALT);
    data[1][i - 1] = s.model(i, 0.1, b.ALT);
  }
  bench::run_stations(state, s.f, data);
}
BENCHMARK(BM_HalfSineStations)->Unit(benchmark::kMillisecond);

void BM_FwdHalfSineChannel(benchmark::State& state) {
  testing::HalfSineStation s(4, 1, 0);
  s.f.b.NS = 40;
  s.f.b.DELTA = s.f.b.PULSE / 40;
  s.f.first_call();
  double sig = 0.02;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.model(10, sig, 120));
    sig = sig == 0.02 ? 0.021 : 0.02;
  }
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FwdHalfSineChannel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
