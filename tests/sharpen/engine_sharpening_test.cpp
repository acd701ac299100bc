// The engine's sharpening step: SHARP2's start index kept in the record from
// station to station, the C-sharpened sounding and its two diagnostics in
// CONDY and Z, the failure count, the LP report through the engine's sink,
// and a NUM_SPLIT that would overflow the output arrays.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/forward_dispatch.hpp"
#include "engine/kept_record.hpp"
#include "engine/sink.hpp"

namespace tarv {
namespace {

struct Engine {
  KeptRecord kr;
  EngineArgBlock b;
  LineCollector sink;
  Engine() { kr.sink = &sink; }
  void sounding(std::vector<double> z, std::vector<double> s) {
    std::fill(std::begin(b.Z), std::end(b.Z), kDummy);
    std::fill(std::begin(b.CONDY), std::end(b.CONDY), kDummy);
    for (size_t i = 0; i < z.size(); ++i) {
      b.Z[i] = z[i];
      b.CONDY[i] = s[i];
    }
    b.NCH = b.MCHAN = static_cast<int32_t>(z.size());
  }
  int32_t sharpen() {
    EngineArgs a = b.args();
    return sharpen_sounding(kr, a);
  }
};

TEST(EngineSharpening, Sharp2StartIndexCarriesToTheNextStation) {
  Engine e;
  e.b.ISHARP = 1;
  e.sounding({10, 20, 30, 40}, {5, 5, 5, 5});
  ASSERT_EQ(e.sharpen(), 0);
  EXPECT_EQ(e.kr.IMIN1, 1);
  EXPECT_EQ(e.b.MCHAN, 4);
  // Next station: the shallowest depth is pair 3, so pair 2 is repaired
  // against the previous start and becomes the start.
  e.sounding({30, 25, 10, 40, 60, 80}, {5, 5, 5, 5, 5, 5});
  ASSERT_EQ(e.sharpen(), 0);
  EXPECT_EQ(e.kr.IMIN1, 2);
  EXPECT_EQ(e.b.Z[1], 0.6000000238418579 * 10);
}

TEST(EngineSharpening, CSharpenedSoundingWithDiagnosticsAfterIt) {
  Engine e;
  e.b.ISHARP = 2;
  e.b.IPRINT = 1;
  e.kr.misc4 = 2;  // NUM_SPLIT
  e.kr.misc6 = 3;  // failures so far
  e.sounding({20, 30, 45, 70, 100}, {100, 100, 100, 100, 100});
  ASSERT_EQ(e.sharpen(), 0);
  const int L = 2 + 5;
  EXPECT_EQ(e.b.MCHAN, L);
  EXPECT_EQ(e.b.CONDY[L], 1.0);  // anchor channel
  EXPECT_EQ(e.b.Z[L], 1.0);      // noise levels tried
  for (int i = L + 1; i < kMaxOutputs; ++i) EXPECT_EQ(e.b.CONDY[i], kDummy);
  for (int i = 0; i < L; ++i) EXPECT_NEAR(e.b.CONDY[i], 100.0, 5.0);
  EXPECT_EQ(e.kr.misc6, 3);
  EXPECT_EQ(e.kr.misc3, 1.0);
  ASSERT_EQ(e.sink.trace_lines.size(), 12u);
  EXPECT_EQ(e.sink.trace_lines[0], " NSIG= 5");

  // A station without a solution: counted, every value missing.
  e.sounding({100, 120, 200}, {1000, 1000, 500});
  e.kr.misc4 = 0;
  ASSERT_EQ(e.sharpen(), 0);
  EXPECT_EQ(e.kr.misc6, 4);
  EXPECT_EQ(e.kr.misc3, 10.5);
  for (int i = 0; i < kMaxOutputs; ++i) EXPECT_EQ(e.b.CONDY[i], kDummy);
}

TEST(EngineSharpening, NumSplitTooLargeForTheOutputArrays) {
  Engine e;
  e.b.ISHARP = 2;
  std::vector<double> z(150), s(150, 100.0);
  for (int i = 0; i < 150; ++i) z[static_cast<size_t>(i)] = 10.0 * (i + 1);
  e.sounding(z, s);
  e.kr.misc4 = 11;  // 11 + 150 + 1 > 161
  EXPECT_EQ(e.sharpen(), kIerrSharpenLayers);
  e.kr.misc4 = 99999;
  EXPECT_EQ(e.sharpen(), kIerrSharpenLayers);
  e.kr.misc4 = 10;  // 10 + 150 + 1 = 161: fits
  EXPECT_EQ(e.sharpen(), 0);
  EXPECT_EQ(e.b.CONDY[160], 1.0);  // the anchor in the last element
}

}  // namespace
}  // namespace tarv
