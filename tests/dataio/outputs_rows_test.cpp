// The rows of a station as written: times, reduced levels, and the
// preparation of a C-sharpened section.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "dataio/cdi_outputs.hpp"

namespace tarv {
namespace {

struct Engine {
  std::array<double, kMaxOutputs> condy{};
  std::array<double, kMaxOutputs> z{};
};

const std::vector<double> kTimes = {100, 200, 300, 400};

CdiStation station(double alt, double txrl) {
  CdiStation st;
  st.alt = alt;
  st.txrl = txrl;
  return st;
}

// Without C-sharpening the rows are the engine's layers 1..MCHAN, each with
// its own channel's time; rows without a conductivity stay in place (they are
// skipped when written).
TEST(CdiRows, UnsharpenedLayersTakeTheirChannelTimes) {
  Engine e;
  e.condy = {10, -5, kDummy, 40};
  e.z = {12, 25, kDummy, 61};
  CdiStation st = station(30, 130);
  fill_cdi_rows(st, {e.condy.data(), e.z.data(), 4, 1, 4, 99999, kTimes, true});
  EXPECT_EQ(st.nrows, 4);
  EXPECT_EQ(st.itercs, 0);
  for (int j = 1; j <= 4; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(st.CONDY(j), e.condy[static_cast<size_t>(j - 1)]);
    EXPECT_EQ(st.Z(j), e.z[static_cast<size_t>(j - 1)]);
    EXPECT_EQ(st.TIME(j), kTimes[static_cast<size_t>(j - 1)]);
  }
  EXPECT_FALSE(st.has_row(2));
  EXPECT_TRUE(st.has_row(4));
  EXPECT_FALSE(st.has_row(5));
  // Ground at 130 - 30 = 100 m; the layers lie below it.
  EXPECT_DOUBLE_EQ(st.RL(1), 88);
  EXPECT_DOUBLE_EQ(st.RL(4), 39);
}

// Reduced levels need a Tx RL column; without one they are all 0.
TEST(CdiRows, ReducedLevelOnlyWithTxRlColumn) {
  Engine e;
  e.condy = {10, 20};
  e.z = {12, 25};
  CdiStation st = station(30, 0);
  fill_cdi_rows(st, {e.condy.data(), e.z.data(), 2, 0, 2, 99999, kTimes, false});
  EXPECT_EQ(st.RL(1), 0);
  EXPECT_EQ(st.RL(2), 0);
}

// C-sharpening with NCH = 4 and N = 2 uniform layers on top: L = 6 layers,
// the anchor channel in CONDY(7) and the attempt count in Z(7).
//   (a) the deepest kept layer (6, 9950 mS/m) is above 9900 and dropped;
//   (b) depths move to mid-points: Z5 = (30+16)/2, Z4 = (16+8)/2 (layer 3 has
//       no value and is passed over), Z2 = (8+4)/2;
//   (c) Z1 = 4/2.
// Times: the first N = 2 rows written take the anchor channel (3); later
// rows take channel j - N.
TEST(CdiRows, SharpenedSectionIsPrepared) {
  Engine e;
  e.condy = {10, 20, kDummy, 30, 40, 9950, 2.5};
  e.z = {4, 8, kDummy, 16, 30, 50, 1.5};
  const Engine before = e;
  CdiStation st = station(30, 130);
  fill_cdi_rows(st, {e.condy.data(), e.z.data(), 7, 2, 4, 2, kTimes, true});
  EXPECT_EQ(st.nrows, 6);
  EXPECT_EQ(st.itercs, 2);  // 1.5 rounded half away from zero

  struct Row {
    int j;
    double z, time;
  } rows[] = {{1, 2, 300}, {2, 6, 300}, {4, 12, 200}, {5, 23, 300}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.j);
    EXPECT_TRUE(st.has_row(r.j));
    EXPECT_DOUBLE_EQ(st.Z(r.j), r.z);
    EXPECT_EQ(st.TIME(r.j), r.time);
    EXPECT_DOUBLE_EQ(st.RL(r.j), 100 - r.z);
  }
  EXPECT_FALSE(st.has_row(3));
  EXPECT_FALSE(st.has_row(6));
  EXPECT_EQ(st.CONDY(6), kDummy);
  // The engine's arrays are left as they were.
  EXPECT_EQ(e.condy, before.condy);
  EXPECT_EQ(e.z, before.z);
}

// The deepest layer stays when it is not near the cap, and the averaging
// stops at layer 1 even if layer 1 has no value.
TEST(CdiRows, SharpenedSectionEdgeCases) {
  struct Case {
    const char* what;
    std::array<double, 4> condy;  // layers 1..3 and the anchor
    std::array<double, 4> z;
    std::array<double, 3> want_z;
    bool deepest_kept;
  } cases[] = {
      {"9900 exactly is kept", {1, 2, 9900, 1}, {10, 20, 40, 0}, {5, 15, 30}, true},
      {"10000 is dropped", {1, 2, 10000, 1}, {10, 20, 40, 0}, {5, 15, 40}, false},
      {"layer 1 without value", {-3, 2, 50, 1}, {10, 20, 40, 0}, {5, 20, 30}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine e;
    for (size_t i = 0; i < 4; ++i) {
      e.condy[i] = c.condy[i];
      e.z[i] = c.z[i];
    }
    CdiStation st = station(0, 0);
    fill_cdi_rows(st, {e.condy.data(), e.z.data(), 4, 2, 3, 0, kTimes, false});
    ASSERT_EQ(st.nrows, 3);
    for (int j = 1; j <= 3; ++j) EXPECT_DOUBLE_EQ(st.Z(j), c.want_z[static_cast<size_t>(j - 1)]) << j;
    EXPECT_EQ(st.has_row(3), c.deepest_kept);
    // N = 0: every row takes its own channel's time.
    EXPECT_EQ(st.TIME(2), 200);
  }
}

// Settings that would index past the engine arrays or the channel table are
// cut to what exists: at most 161 rows, the anchor and attempt count read only
// when they lie inside the arrays, and an unknown channel's time is the dummy.
TEST(CdiRows, OutOfRangeIndicesAreGuarded) {
  Engine e;
  e.condy.fill(5.0);
  e.z.fill(10.0);
  {
    SCOPED_TRACE("NUM_SPLIT far beyond the arrays");
    CdiStation st = station(0, 0);
    fill_cdi_rows(st, {e.condy.data(), e.z.data(), 161, 2, 4, 99999, kTimes, false});
    EXPECT_EQ(st.nrows, kMaxOutputs - 1);
    EXPECT_EQ(st.itercs, 0);
    EXPECT_EQ(st.TIME(1), kDummy);
  }
  {
    SCOPED_TRACE("anchor channel beyond NCH");
    Engine a;
    a.condy = {10, 20, 9.0};  // L = 2, anchor 9 of 1 channel
    a.z = {4, 8, 3.0};
    CdiStation st = station(0, 0);
    fill_cdi_rows(st, {a.condy.data(), a.z.data(), 3, 2, 1, 1, kTimes, false});
    EXPECT_EQ(st.TIME(1), kDummy);
    EXPECT_EQ(st.TIME(2), 100);
  }
  {
    SCOPED_TRACE("more layers than channels without sharpening");
    CdiStation st = station(0, 0);
    fill_cdi_rows(st, {e.condy.data(), e.z.data(), 400, 1, 4, 0, kTimes, false});
    EXPECT_EQ(st.nrows, kMaxOutputs);
    EXPECT_EQ(st.TIME(4), 400);
    EXPECT_EQ(st.TIME(5), kDummy);
  }
}

}  // namespace
}  // namespace tarv
