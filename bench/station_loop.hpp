// The timed loop shared by the engine benchmarks: stations alternating
// between two sets of channel amplitudes through the whole station
// transformation, with the counters every engine benchmark reports
// (stations per second and the fraction of channels converged).
#pragma once

#include <benchmark/benchmark.h>

#include "tests/engine/station_fixture.hpp"

namespace tarv::bench {

// `data` holds the amplitudes of the station's first kNch channels.
template <int kNch>
void run_stations(benchmark::State& state, testing::StationFixture& f, const double (&data)[2][kNch]) {
  EngineArgBlock& b = f.b;
  long n = 0;
  long converged = 0;
  for (auto _ : state) {
    const double* db = data[n & 1];
    for (int i = 0; i < kNch; ++i) b.DB[i] = db[i];
    b.IERR = 0;
    EngineArgs a = b.args();
    TARV_AIR_station(f.kr, a);
    if (b.IERR != 0) {
      state.SkipWithError("engine error");
      break;
    }
    for (int i = 0; i < kNch; ++i) converged += b.CONDY[i] > 0;
    benchmark::DoNotOptimize(b.CONDY);
    ++n;
  }
  state.SetItemsProcessed(n);
  state.counters["stations/s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
  state.counters["converged"] = n > 0 ? double(converged) / (n * kNch) : 0.0;
}

}  // namespace tarv::bench
