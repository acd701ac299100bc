// Engine throughput: stations per second through the full station
// transformation (search, depth rules) for the Hoistem (ISTEP -1) and the
// calibrated (ISTEP -2) types, 30 channels from 50 us to 8 ms, 0.1 % errors.
// Stations alternate between two half-spaces (0.02 and 0.2 S/m) so that every
// station needs a real search rather than starting at its answer.
#include <benchmark/benchmark.h>

#include "bench/station_loop.hpp"

namespace {

using namespace tarv;

constexpr int kNch = testing::kChannels;

void BM_Stations(benchmark::State& state) {
  const int ISTEP = static_cast<int>(state.range(0));
  // The engine test station (30 channels, 50 us to 8 ms, 0.1 % errors at
  // 40 m), started at 0.05 S/m; the calibrated type on its horizontal
  // component, whose single-component response is the cheaper one.
  testing::StationFixture f(ISTEP);
  EngineArgBlock& b = f.b;
  b.SIG1 = 0.05;
  if (ISTEP == -2) b.MODE = 1;
  f.first_call();
  double data[2][kNch];
  for (int i = 1; i <= kNch; ++i) {
    data[0][i - 1] = f.model(i, 0.02, 40);
    data[1][i - 1] = f.model(i, 0.2, 40);
  }

  bench::run_stations(state, f, data);
}

BENCHMARK(BM_Stations)->Arg(-1)->Arg(-2)->ArgName("ISTEP")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
