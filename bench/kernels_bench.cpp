// Cost of the innermost response routines: one CBC_NEWT call (with and
// without the per-height exp cache), one HOISTEM and one NEWTEM evaluation
// of a channel (response and derivative).
#include <benchmark/benchmark.h>

#include <cmath>

#include "response/responses.hpp"

namespace {

using namespace tarv;

// Argument 0 passes no cache and argument 1 passes one that lives across all iterations, so the
// two runs compare the cost with and without it.
void BM_CBC_NEWT(benchmark::State& st) {
  const bool cached = st.range(0) != 0;
  HankelHeightCache cache;
  double P = 0.3, out = 0, w1, w2, w3;
  for (auto _ : st) {
    CBC_NEWT(2, P, 4.8, 0.1, out, w1, w2, w3, 1.0, 0, 0, cached ? &cache : nullptr);
    benchmark::DoNotOptimize(out);
    // P grows by 1 % a call from 0.3 until it passes 3.0 (about 232 calls) and then starts again,
    // so successive calls never get the same argument.
    P = (P > 3.0) ? 0.3 : P * 1.01;
  }
}
BENCHMARK(BM_CBC_NEWT)->Arg(0)->Arg(1);

ResponseInput channel_input() {
  ResponseInput in;
  in.IDAT = -1;
  in.R = 10.43;
  // ZR is (2·40 + 2) / 10.43 ≈ 7.86; CSCALE equals R.
  in.ZR = (2 * 40.0 + 2.0) / 10.43;
  in.MU0 = kMU0;
  in.RSCALE = 1.0;
  in.TSCALE_THIN = 1.0;
  in.CSCALE = in.R;
  in.NPULSE = 10;
  in.PERIOD = 0.04;
  in.PULSE = 4e-3;
  in.ROFF = 2e-5;
  in.RON = 2e-4;
  in.T0 = 9e-5;
  in.CW = 2e-5;
  in.SIG = 0.05;
  in.LFIRST = in.LLAST = 2;
  return in;
}

void BM_HOISTEM_channel(benchmark::State& st) {
  ResponseInput in = channel_input();
  double CDB[2], CDDB[2];
  int nf, nl;
  for (auto _ : st) {
    HOISTEM(in, Vec1(CDB), Vec1(CDDB), nf, nl);
    benchmark::DoNotOptimize(CDB[0]);
    // SIG steps by 1 % from 0.05 until it passes 1.0 (about 302 calls), then wraps back to 0.05.
    in.SIG = (in.SIG > 1.0) ? 0.05 : in.SIG * 1.01;
  }
}
BENCHMARK(BM_HOISTEM_channel);

void BM_NEWTEM_channel(benchmark::State& st) {
  HankelHeightCache cache;
  ResponseInput in = channel_input();
  double CDB[2], CDDB[2];
  int nf, nl;
  for (auto _ : st) {
    // The cache outlives the loop, so every call after the first can reuse it.
    NEWTEM(in, &cache, Vec1(CDB), Vec1(CDDB), nf, nl);
    benchmark::DoNotOptimize(CDB[0]);
    in.SIG = (in.SIG > 1.0) ? 0.05 : in.SIG * 1.01;
  }
}
BENCHMARK(BM_NEWTEM_channel);

}  // namespace

BENCHMARK_MAIN();
