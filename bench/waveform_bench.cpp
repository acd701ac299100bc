// Measured-waveform throughput: stations per CPU second through the full
// station transformation for ISTEP -4 (CENTRAL) and -6 (SLING, vertical
// component), 30 channels from 50 us to 8 ms, 0.1 % errors, with the measured
// VTEM Plus waveform reduced to 60 or 200 samples. Stations alternate between
// two half-spaces (0.02 and 0.2 S/m).
//
// Each case runs twice in the same run: "ramps" sums the response ramp by
// ramp as written (every ramp's three samples at both ends, through the
// pulse train), "points" over the merged kernel points (each distinct time
// once, the roots of a block of times side by side): the before and after of
// that change. The counter "kernel_pts" is the number of kernel times per
// evaluation of the first channel; "ramp_pts" the number the ramp-by-ramp
// sum evaluates.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "response/waveform_responses.hpp"
#include "bench/station_loop.hpp"

namespace {

using namespace tarv;

constexpr int kNch = testing::kChannels;

void load_waveform(EngineArgBlock& b, int samples) {
  std::ifstream in(std::string(TARV_BENCH_FIXTURES) + "/waveform/vtem_plus_" +
                   std::to_string(samples) + ".txt");
  int n = 0;
  while (n < kMaxWaveform && in >> b.TTXI[n] >> b.TXI[n]) ++n;
  b.NTXI = n;
}

void BM_WaveformStations(benchmark::State& state) {
  const int ISTEP = static_cast<int>(state.range(0));
  const int samples = static_cast<int>(state.range(1));
  const bool ramps = state.range(2) == 0;
  testing::StationFixture f(-1);
  EngineArgBlock& b = f.b;
  KeptRecord& kr = f.kr;
  b.ISTEP = ISTEP;
  b.MODE = ISTEP == -6 ? 22 : 0;
  b.ROFF = 0;
  b.PULSE = 7.3e-3;
  b.PERIOD = 0.02;
  b.SIG1 = 0.05;
  load_waveform(b, samples);
  if (b.NTXI != samples) {
    state.SkipWithError("waveform fixture not found");
    return;
  }
  kr.waveform_ramp_by_ramp = ramps;
  f.first_call();
  double data[2][kNch];
  for (int i = 1; i <= kNch; ++i) {
    data[0][i - 1] = f.model(i, 0.02, 40);
    data[1][i - 1] = f.model(i, 0.2, 40);
  }
  {
    // Kernel times of one evaluation of channel 1.
    EngineArgs a = b.args();
    ResponseInput in = response_input(kr, a);
    in.T0 = b.T[0] - b.CHW[0] / 2;
    in.CW = b.CHW[0];
    in.NPULSE = ISTEP == -4 ? 6 : 10;
    RampSegments s;
    ramp_segments(in, {b.NTXI, b.TTXI, b.TXI}, s);
    state.counters["kernel_pts"] = static_cast<double>(kernel_points(in, s).point_t.size());
    state.counters["ramp_pts"] = (s.n[0] + s.n[1]) * 6.0 * (in.NPULSE / 2);
  }

  bench::run_stations(state, f, data);
  state.SetLabel(ramps ? "ramps (before)" : "points (after)");
}

BENCHMARK(BM_WaveformStations)
    ->ArgsProduct({{-4, -6}, {60, 200}, {0, 1}})
    ->ArgNames({"ISTEP", "samples", "points"})
    ->Unit(benchmark::kMillisecond);

// One CENTRAL evaluation of a mid-time channel (the unit of the search), and
// the kernel K1 alone, to compare the time of an evaluation with its count of
// kernel calls times the cost of one.
void BM_CentralEvaluation(benchmark::State& state) {
  const bool ramps = state.range(0) == 0;
  testing::StationFixture f(-1);
  EngineArgBlock& b = f.b;
  b.ISTEP = -4;
  b.ROFF = 0;
  b.PERIOD = 0.02;
  load_waveform(b, 60);
  f.first_call();
  EngineArgs a = b.args();
  ResponseInput in = response_input(f.kr, a);
  in.T0 = b.T[10] - b.CHW[10] / 2;
  in.CW = b.CHW[10];
  in.NPULSE = 6;
  in.SIG = 0.05;
  in.ZR = 80.0 / b.R;
  in.ramp_by_ramp = ramps;
  RampSegments s;
  ramp_segments(in, {b.NTXI, b.TTXI, b.TXI}, s);
  double CDB[2], CDDB[2];
  int nf, nl;
  for (auto _ : state) {
    CENTRAL(in, s, Vec1(CDB), Vec1(CDDB), nf, nl);
    benchmark::DoNotOptimize(CDB);
    in.SIG = in.SIG == 0.05 ? 0.0501 : 0.05;
  }
  const double pts = ramps ? (s.n[0] + s.n[1]) * 6.0 * 3 : kernel_points(in, s).point_t.size();
  state.counters["K1_calls"] = 2 * pts;
  state.SetLabel(ramps ? "ramps (before)" : "points (after)");
}
BENCHMARK(BM_CentralEvaluation)->Arg(0)->Arg(1)->ArgName("points")->Unit(benchmark::kMicrosecond);

void BM_K1(benchmark::State& state) {
  double x = 0.3, out = 0;
  for (auto _ : state) {
    CBC_HOIST_VMD(x, 2.0, 0, out);
    benchmark::DoNotOptimize(out);
    x = x < 3 ? x * 1.001 : 0.3;
  }
}
BENCHMARK(BM_K1)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
