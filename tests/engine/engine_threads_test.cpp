// The exported engine keeps one kept record per calling thread: two threads
// that transform their own runs at the same time get exactly what each run
// gives on its own, and a caller on one thread sees one engine as before.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "driver/engine_call.hpp"
#include "station_fixture.hpp"

namespace tarv {
namespace {

// One run through the exported entry point: the first call on a station
// without data, then `n` stations over half-spaces of alternating
// conductivity. Returns every station's conductivities and depths.
std::vector<double> run_through_export(int ISTEP, int n) {
  testing::StationFixture model(ISTEP);  // its own kept record, for the data
  model.first_call();
  std::vector<std::vector<double>> data;
  for (double sig : {0.02, 0.2}) {
    std::vector<double> amps;
    for (int i = 1; i <= testing::kChannels; ++i) amps.push_back(model.model(i, sig, 40));
    data.push_back(amps);
  }
  testing::StationFixture f(ISTEP);  // its argument block, for the calls
  EngineArgBlock& b = f.b;
  for (double& v : b.DB) v = kDummy;
  call_engine(b);
  std::vector<double> out;
  for (int k = 0; k < n; ++k) {
    const auto& amps = data[static_cast<size_t>(k % 2)];
    for (int i = 0; i < testing::kChannels; ++i) b.DB[i] = amps[static_cast<size_t>(i)];
    b.SIG1 = 0.05;
    b.IERR = 0;
    call_engine(b);
    EXPECT_EQ(b.IERR, 0);
    out.push_back(b.MCHAN);
    for (int j = 0; j < b.MCHAN; ++j) {
      out.push_back(b.CONDY[j]);
      out.push_back(b.Z[j]);
    }
  }
  return out;
}

TEST(ExportedEngine, ThreadsTransformTheirOwnRunsSideBySide) {
  constexpr int kStations = 40;
  // Alone, one after the other, on this thread.
  const std::vector<double> hoistem = run_through_export(-1, kStations);
  const std::vector<double> calibrated = run_through_export(-2, kStations);
  ASSERT_GT(hoistem.size(), static_cast<size_t>(kStations));
  ASSERT_NE(hoistem, calibrated);

  // At the same time, each run on its own thread (twice each, so that the
  // calls really overlap).
  std::vector<double> got[4];
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &got] { got[t] = run_through_export(t % 2 == 0 ? -1 : -2, kStations); });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(got[t], t % 2 == 0 ? hoistem : calibrated) << "thread " << t;
}

}  // namespace
}  // namespace tarv
