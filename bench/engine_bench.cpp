// Engine throughput: stations per second through the full station
// transformation (search, depth rules) for the Hoistem (ISTEP -1) and the
// calibrated (ISTEP -2) types, 30 channels from 50 us to 8 ms, 0.1 % errors.
// Stations alternate between two half-spaces (0.02 and 0.2 S/m) so that every
// station needs a real search rather than starting at its answer.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/engine.hpp"
#include "engine/engine_args.hpp"
#include "engine/forward_dispatch.hpp"
#include "engine/kept_record.hpp"

namespace {

using namespace tarv;

constexpr int kNch = 30;

void setup(EngineArgBlock& b, int ISTEP) {
  b.NCH = kNch;
  b.R = ISTEP == -2 ? 8.87 : 10.43;
  b.DEL0 = ISTEP == -2 ? 0.0 : -2.0;
  b.ALT = b.ALT0 = 40;
  b.PCERR0 = 0.1;
  b.SDMIN0 = 0;
  b.SIG1 = 0.05;
  for (int i = 0; i < kNch; ++i) {
    b.T[i] = 5e-5 * std::pow(8e-3 / 5e-5, i / double(kNch - 1));
    b.CHW[i] = 0.2 * b.T[i];
  }
  b.PULSE = 4e-3;
  b.NTIMES = kNch;
  b.PERT0 = 0.5;
  b.ITMAX = 30;
  b.TOL = 1e-4;
  b.SIG1MAX = 10;
  b.ValsMisc1[0] = 1.0;
  b.ValsMisc1[34] = 246813579.0;
  b.ROFF = 20;
  b.RON = 200;
  b.MODE = ISTEP == -2 ? 1 : 0;  // the calibrated type's positive component
  b.IDAT = -1;
  b.PERIOD = 0.02;
  for (int i = 0; i < kMaxOutputs; ++i) b.CONDY[i] = b.Z[i] = -1;
  b.TXMOMi = 1e4;
  b.RXAREA = 100;
  b.ISTART = 0;
  b.ISTEP = ISTEP;
}

// Channel amplitudes of a half-space from the engine's own forward response.
void half_space(KeptRecord& kr, EngineArgBlock& b, double SIG, double* DB) {
  EngineArgs a = b.args();
  for (int i = 1; i <= kNch; ++i) {
    ForwardCall fc;
    fc.in = response_input(kr, a);
    fc.in.N1 = i;
    fc.in.T0 = b.T[i - 1] - b.CHW[i - 1] / 2;
    fc.in.CW = b.CHW[i - 1];
    fc.in.SIG = SIG;
    fc.in.NPULSE = b.ISTEP == -1 ? 10 : 2;
    forward_response(search_routine(b.ISTEP), kr, a, fc);
    DB[i - 1] = fc.CDB[0];
  }
}

void BM_Stations(benchmark::State& state) {
  const int ISTEP = static_cast<int>(state.range(0));
  EngineArgBlock b;
  KeptRecord kr;
  setup(b, ISTEP);
  for (double& v : b.DB) v = kDummy;
  {
    EngineArgs a = b.args();
    TARV_AIR_station(kr, a);  // first call of the run
  }
  double data[2][kNch];
  half_space(kr, b, 0.02, data[0]);
  half_space(kr, b, 0.2, data[1]);

  long n = 0;
  long converged = 0;
  for (auto _ : state) {
    const double* db = data[n & 1];
    for (int i = 0; i < kNch; ++i) b.DB[i] = db[i];
    b.IERR = 0;
    EngineArgs a = b.args();
    TARV_AIR_station(kr, a);
    if (b.IERR != 0) {
      state.SkipWithError("engine error");
      break;
    }
    for (int i = 0; i < kNch; ++i) converged += b.CONDY[i] > 0;
    benchmark::DoNotOptimize(b.CONDY);
    ++n;
  }
  state.SetItemsProcessed(n);
  state.counters["stations/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
  state.counters["converged"] = n > 0 ? double(converged) / (n * kNch) : 0.0;
}

BENCHMARK(BM_Stations)->Arg(-1)->Arg(-2)->ArgName("ISTEP")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
