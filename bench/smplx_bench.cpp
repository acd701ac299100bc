// The LP solver against GLPK's simplex on the C-sharpening programmes of
// 30-channel stations, in one run. The stations are the engine's test system
// (Hoistem type, 30 channels from 50 us to 8 ms) over two-conductivity
// earths: each channel's amplitude blends the half-space responses of a top
// and a bottom conductivity, early channels seeing the top, late ones the
// bottom, with 1 % of random noise. Each station is transformed by the
// engine, its pairs selected as the C-sharpening selects them, and its
// programme built with 3 uniform layers at the noise levels 1, 2.5 and 5 %.
// BM_Smplx solves every programme with SMPLX; BM_Glpk loads and solves the
// same programmes with glp_simplex (presolver off, as the small dense
// programmes need none). Compare the times per programme: the ratio
// Glpk/Smplx is the speed-up. The statuses of both must agree (counter
// "disagree" = 0).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/engine.hpp"
#include "sharpen/sharpen.hpp"
#include "smplx/smplx.hpp"
#include "tests/engine/station_fixture.hpp"
#include "tests/smplx/lp_reference.hpp"

namespace {

using tarv::testing::Lp;

std::vector<Lp> sharpening_programmes() {
  tarv::testing::StationFixture f(-1);
  f.first_call();
  std::mt19937 g(11);
  std::normal_distribution<double> noise(0.0, 0.01);
  const double earths[][2] = {{0.02, 0.2}, {0.2, 0.02}, {0.05, 0.5}, {0.1, 0.01}, {0.01, 0.1},
                              {0.03, 0.3}, {0.3, 0.03}, {0.08, 0.008}};
  std::vector<Lp> out;
  for (const auto& e : earths) {
    for (int i = 1; i <= tarv::testing::kChannels; ++i) {
      const double w = 1.0 / (1.0 + std::exp((i - 15.0) / 3.0));  // share of the top
      f.b.DB[i - 1] = (w * f.model(i, e[0], 40) + (1 - w) * f.model(i, e[1], 40)) * (1 + noise(g));
    }
    f.call();
    if (f.b.IERR != 0) continue;
    double zd[161], sigd[161], zw[161], sw[161];
    for (int i = 0; i < 161; ++i) {
      zd[i] = f.b.Z[i];
      sigd[i] = f.b.CONDY[i];
    }
    std::vector<int32_t> acc;
    tarv::select_cs_pairs(zd, sigd, 1, f.b.MCHAN, zw, sw, acc);
    const int32_t m = static_cast<int32_t>(acc.size()), nl = 3;
    if (m < 2) continue;
    for (int k = 0; k < m; ++k) zw[k] *= 1.25;
    for (double level : {1.0, 2.5, 5.0}) {
      Lp lp = Lp::shaped(nl + 2 * m, 5 * m + 3 * nl, 0, 0);
      lp.B0.assign(static_cast<size_t>(lp.M), 0.0);
      lp.C.assign(static_cast<size_t>(lp.NSTRUC), 0.0);
      std::vector<double> sd(static_cast<size_t>(m));
      int32_t nr = 0, nc = 0;
      tarv::BASE_CSHARP(sw, zw, m, lp.M, lp.A.data(), lp.B0.data(), lp.C.data(), nr, nc, level,
                        sd.data(), nl, nl + m + 1, 1);
      out.push_back(std::move(lp));
    }
  }
  return out;
}

const std::vector<Lp>& programmes() {
  static const std::vector<Lp> p = sharpening_programmes();
  return p;
}

std::vector<int32_t> smplx_statuses() {
  std::vector<int32_t> st;
  for (const Lp& lp : programmes()) {
    std::vector<int32_t> basis(static_cast<size_t>(lp.M));
    std::vector<double> x(static_cast<size_t>(lp.NSTRUC)), bi(static_cast<size_t>(lp.M) * lp.M);
    int32_t s = 0, nit = 0;
    double z = 0, err = 0;
    tarv::SMPLX(lp.A.data(), lp.B0.data(), lp.C.data(), lp.M, lp.M, lp.NSTRUC, s, basis.data(),
                x.data(), z, nit, tarv::kSharpLpMaxit, 0, 0, bi.data(), err);
    st.push_back(s);
  }
  return st;
}

void BM_Smplx(benchmark::State& state) {
  const std::vector<Lp>& ps = programmes();
  std::vector<int32_t> st;
  for (auto _ : state) {
    st = smplx_statuses();
    benchmark::DoNotOptimize(st.data());
  }
  int optimal = 0;
  for (int32_t s : st) optimal += s == 0;
  state.counters["programmes"] = static_cast<double>(ps.size());
  state.counters["optimal"] = optimal;
  state.counters["per_programme_us"] = benchmark::Counter(
      static_cast<double>(ps.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Smplx)->Unit(benchmark::kMicrosecond);

#ifdef TARV_HAVE_GLPK
void BM_Glpk(benchmark::State& state) {
  const std::vector<Lp>& ps = programmes();
  std::vector<int32_t> st(ps.size());
  for (auto _ : state) {
    for (size_t i = 0; i < ps.size(); ++i) st[i] = tarv::testing::glpk_solve(ps[i]).status;
    benchmark::DoNotOptimize(st.data());
  }
  // Statuses: GLPK's iteration count is not limited, so a programme that
  // SMPLX leaves at its limit of 100 (status 2) is not counted.
  const std::vector<int32_t> mine = smplx_statuses();
  int disagree = 0;
  for (size_t i = 0; i < ps.size(); ++i) disagree += mine[i] != 2 && mine[i] != st[i];
  state.counters["programmes"] = static_cast<double>(ps.size());
  state.counters["disagree"] = disagree;
  state.counters["per_programme_us"] = benchmark::Counter(
      static_cast<double>(ps.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Glpk)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
