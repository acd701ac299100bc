// SHARP2, RAV and the C-sharpening on small soundings with worked answers:
// the depth selections (1 % and 14 %), the repair above the start, the tied
// start, the sharpening of a linear profile, the conductivity cap, the
// first-level success, the all-levels failure and the LP report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sharpen/sharpen.hpp"

namespace tarv {
namespace {

constexpr int kDim = 161;
constexpr double kMiss = -999.25;

// A sounding of the engine's size: pairs 1..n, the rest missing.
struct Sounding {
  double zd[kDim], sigd[kDim], zw[kDim], sw[kDim];
  int n = 0;
  Sounding(std::vector<double> z, std::vector<double> s) {
    std::fill(zd, zd + kDim, kMiss);
    std::fill(sigd, sigd + kDim, kMiss);
    std::fill(zw, zw + kDim, 0.0);
    std::fill(sw, sw + kDim, 0.0);
    n = static_cast<int>(z.size());
    for (int i = 0; i < n; ++i) {
      zd[i] = z[static_cast<size_t>(i)];
      sigd[i] = s[static_cast<size_t>(i)];
    }
  }
  double Z(int i) const { return zd[i - 1]; }
  double S(int i) const { return sigd[i - 1]; }
};

// ---------------------------------------------------------------- RAV

TEST(Rav, RunningMeansWithReflectedEnds) {
  // Arithmetic: (2*1-4, 1, 4) -> 1; (1, 4, 9) -> 14/3; (4, 9, 2*9-4) -> 9.
  double v[3] = {1, 4, 9};
  RAV(v, 3, 1, 3, 3, 3, 1);
  EXPECT_DOUBLE_EQ(v[0], 1.0);
  EXPECT_DOUBLE_EQ(v[1], 14.0 / 3);
  EXPECT_DOUBLE_EQ(v[2], 9.0);
  // An even window is made odd: NW = 2 acts as 3.
  double w[3] = {1, 4, 9};
  RAV(w, 2, 1, 3, 3, 3, 1);
  EXPECT_DOUBLE_EQ(w[1], 14.0 / 3);
  // Geometric mean of 1, 2, 4 is 2; only I1..I2 change.
  double g[3] = {1, 2, 4};
  RAV(g, 3, 2, 2, 3, 3, 2);
  EXPECT_DOUBLE_EQ(g[0], 1.0);
  EXPECT_NEAR(g[1], 2.0, 1e-15);
  EXPECT_DOUBLE_EQ(g[2], 4.0);
  // A linear sequence is left as it is (reflection keeps it linear).
  double l[5] = {3, 5, 7, 9, 11};
  RAV(l, 3, 1, 5, 5, 5, 1);
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(l[i], 3 + 2 * i);
}

// ---------------------------------------------------------------- SHARP2

TEST(Sharp2, OnePercentSelectionAndTwoPairsUnchanged) {
  // 100, 100.5, 102 m: the second pair is only 0.5 % deeper and dropped;
  // with two pairs left nothing is sharpened, and the values come back
  // as they were, capped at 10000.
  Sounding s({100, 100.5, 102}, {50, 60, 20000});
  int nacc = 0, imin1 = 0;
  SHARP2(s.zd, s.sigd, 1, s.n, s.zw, s.sw, kDim, nacc, imin1, 0, nullptr);
  EXPECT_EQ(s.Z(1), 100.0);
  EXPECT_EQ(s.S(1), 50.0);
  EXPECT_EQ(s.Z(2), kMiss);
  EXPECT_EQ(s.S(2), kMiss);
  EXPECT_EQ(s.Z(3), 102.0);
  EXPECT_EQ(s.S(3), 10000.0);
  EXPECT_EQ(nacc, 3);
  EXPECT_EQ(imin1, 1);
  // ZW and SW are copies of the result.
  for (int i = 0; i < kDim; ++i) {
    EXPECT_EQ(s.zw[i], s.zd[i]);
    EXPECT_EQ(s.sw[i], s.sigd[i]);
  }
}

TEST(Sharp2, LinearProfileSharpensToItsLocalValue) {
  // sigma = z on equally spaced depths: slope 1, so the sharpened value is
  // sigma + (z - z1) = 2 z - 10; the result is linear in the index and the
  // running mean keeps it.
  Sounding s({10, 20, 30, 40, 50}, {10, 20, 30, 40, 50});
  int nacc = 0, imin1 = 0;
  SHARP2(s.zd, s.sigd, 1, s.n, s.zw, s.sw, kDim, nacc, imin1, 0, nullptr);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_DOUBLE_EQ(s.S(i), 2.0 * 10 * i - 10) << i;
    EXPECT_EQ(s.Z(i), 10.0 * i);
  }
  EXPECT_EQ(nacc, 5);
}

TEST(Sharp2, RepairAboveTheStartUsesSinglePrecisionSixTenths) {
  // The previous station started at pair 1; this one's shallowest depth in
  // the first half is pair 3. Pairs 2 and 1 are not shallower than the pair
  // below them and are moved to 0.6000000238418579 times its depth; their
  // negative conductivity is turned positive; the start is pair 2.
  Sounding s({30, 20, 10, 40, 60, 80}, {-5, -7, 100, 100, 100, 100});
  int nacc = 0, imin1 = 1;
  SHARP2(s.zd, s.sigd, 1, s.n, s.zw, s.sw, kDim, nacc, imin1, 0, nullptr);
  const double f = 0.6000000238418579;
  EXPECT_EQ(s.Z(2), f * 10.0);
  EXPECT_EQ(s.Z(1), f * (f * 10.0));
  EXPECT_EQ(imin1, 2);
  EXPECT_EQ(nacc, 6);
  // Pairs above IMIN = 3 are marked unusable.
  EXPECT_EQ(s.S(1), -1.0);
  EXPECT_EQ(s.S(2), -1.0);
  EXPECT_GT(s.S(3), 0.0);
}

TEST(Sharp2, TiedShallowestDepthTakesTheLaterPair) {
  Sounding s({50, 40, 40, 60, 70, 80}, {10, 10, 10, 10, 10, 10});
  int nacc = 0, imin1 = 3;  // no repair: the previous start is not above
  SHARP2(s.zd, s.sigd, 1, s.n, s.zw, s.sw, kDim, nacc, imin1, 0, nullptr);
  EXPECT_EQ(imin1, 3);
  EXPECT_EQ(s.S(1), -1.0);
  EXPECT_EQ(s.S(2), -1.0);
  EXPECT_EQ(s.Z(3), 40.0);
  EXPECT_EQ(s.S(3), 10.0);  // a uniform profile stays uniform
}

TEST(Sharp2, NoUsableStartReturnsTheSoundingUnchanged) {
  Sounding s({kMiss, kMiss, 30}, {-1, -2, -3});
  Sounding before = s;
  int nacc = 0, imin1 = 4;
  std::vector<std::string> none;
  SharpLines lines;
  SHARP2(s.zd, s.sigd, 1, s.n, s.zw, s.sw, kDim, nacc, imin1, 1, &lines);
  for (int i = 0; i < kDim; ++i) {
    EXPECT_EQ(s.zd[i], before.zd[i]);
    EXPECT_EQ(s.sigd[i], before.sigd[i]);
  }
  EXPECT_EQ(nacc, 3);
  EXPECT_EQ(imin1, 4);
  ASSERT_FALSE(lines.trace.empty());
  EXPECT_EQ(lines.trace.front(), " NS= 1   NCH= 3");
  EXPECT_EQ(lines.trace.back(), " SHARP2: index for last conductivity = 3");
}

// ---------------------------------------------------------------- C-sharpening

struct CsRun {
  int nsig = 0, nfail = 0;
  double noise = -1;
  SharpLines lines;
};

CsRun sharp_cs(Sounding& s, int nl, int iprint = 0, int nfail = 0) {
  CsRun r;
  r.nfail = nfail;
  SHARP_CS(s.zd, s.sigd, 1, s.n, s.zw, s.sw, kDim, r.nsig, iprint, r.noise, nl, r.nfail, &r.lines);
  return r;
}

TEST(CSharpening, FourteenPercentSelection) {
  // Equal conductivities leave the depths as they are. 114 m is 14 % below
  // 100 m and is rejected; 114.1 m (14.1 %) is accepted.
  for (const double second : {114.0, 114.1}) {
    Sounding s({100, second, 200}, {100, 100, 100});
    const CsRun r = sharp_cs(s, 2);
    const bool accepted = second > 114.0;
    ASSERT_EQ(s.sw[2 + 3], 1.0) << "anchor pair";
    EXPECT_EQ(s.Z(2 + 2), accepted ? 1.25 * second : kMiss) << second;
    EXPECT_EQ(s.S(2 + 2) >= 0, accepted) << second;
    EXPECT_EQ(s.Z(2 + 3), 1.25 * 200);
    EXPECT_EQ(r.nsig, 2 + 3);
  }
}

TEST(CSharpening, UniformEarthSucceedsAtTheFirstLevel) {
  // A uniform 100 mS/m sounding is fitted exactly at 1 % noise: ITER = 1,
  // the uniform layers get depths l z1/(N+1) with z1 the scaled first depth.
  Sounding s({20, 30, 45, 70, 100}, {100, 100, 100, 100, 100});
  const CsRun r = sharp_cs(s, 3);
  EXPECT_EQ(r.noise, 1.0);
  EXPECT_EQ(r.nfail, 0);
  EXPECT_EQ(s.zw[3 + 5], 1.0);  // ITER after the list
  EXPECT_EQ(s.sw[3 + 5], 1.0);  // anchor pair
  for (int l = 1; l <= 3; ++l) EXPECT_DOUBLE_EQ(s.Z(l), l * 1.25 * 20 / 4);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(s.Z(3 + k), 1.25 * s.zw[k - 1] / 1.25);
  // Every layer within the data's own noise of 100 mS/m.
  for (int j = 1; j <= 8; ++j) EXPECT_NEAR(s.S(j), 100.0, 5.0) << j;
  EXPECT_EQ(r.nsig, 3 + 5);
}

TEST(CSharpening, ConductivitiesAreCappedAt10000) {
  Sounding s({20, 30, 45, 70}, {20000, 20000, 20000, 20000});
  const CsRun r = sharp_cs(s, 1);
  ASSERT_EQ(r.nfail, 0);
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(s.S(j), 10000.0) << j;
}

TEST(CSharpening, AllNineteenLevelsFailing) {
  // A drop to half the conductivity only 25 % deeper: the pair sees mostly
  // the shallow layers (weight 0.888), so even at 10 % noise the L1 misfit
  // cannot come under its budget.
  Sounding s({100, 120, 200}, {1000, 1000, 500});
  const CsRun r = sharp_cs(s, 0, 0, 4);
  EXPECT_EQ(r.nfail, 5);
  EXPECT_EQ(r.noise, 10.5);
  for (int i = 0; i < kDim; ++i) {
    EXPECT_EQ(s.zd[i], kMiss);
    EXPECT_EQ(s.sigd[i], kMiss);
    EXPECT_EQ(s.sw[i], kMiss);
    EXPECT_EQ(s.zw[i], kMiss);
  }
}

TEST(CSharpening, TooFewPairsLeavesTheFailureCountAlone) {
  Sounding s({kMiss, 50, 55}, {-1, 100, 100});  // 55 m is only 10 % deeper
  const CsRun quiet = sharp_cs(s, 2, 0, 7);
  EXPECT_EQ(quiet.nfail, 7);
  EXPECT_TRUE(quiet.lines.console.empty());
  for (int i = 0; i < kDim; ++i) EXPECT_EQ(s.sigd[i], kMiss);
  Sounding t({kMiss, 50, 55}, {-1, 100, 100});
  const CsRun loud = sharp_cs(t, 2, 1, 7);
  EXPECT_EQ(loud.nfail, 7);
  EXPECT_EQ(loud.lines.console, (std::vector<std::string>{"", " **** Too few valid (conductivity,depth) pairs"}));
}

TEST(CSharpening, ReportLinesWithIprint1) {
  Sounding s({20, 30, 45, 70, 100}, {100, 100, 100, 100, 100});
  const CsRun r = sharp_cs(s, 3, 1);
  const std::vector<std::string>& t = r.lines.trace;
  ASSERT_EQ(t.size(), 12u);
  const char* labels[] = {" NSIG= 5", " IND= 0", " Objective fn value=", " iter_lp=", " D1= 13", " D2= 34",
                          " ITER = 1", " CSNoise =  1", " RMS_MISIFT =", " Normalised L1-misfit =",
                          " Should be < or = 1", "  "};
  for (size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].rfind(labels[i], 0), 0u) << "[" << t[i] << "]";
}

TEST(CSharpening, DepthRemappingFollowsTheConductivityRatio) {
  // The second pair is 4 times more conductive than the first: its depth
  // step shrinks by sqrt(1/4): 100 + (150 - 100 * 0.5) = 200 m... that is,
  // D = 150 - 100 sqrt(100/400) = 100, depth 100 + 100 = 200 m (scaled 250).
  Sounding s({100, 150, 400}, {100, 400, 400});
  const CsRun r = sharp_cs(s, 0);
  ASSERT_EQ(r.nfail, 0);
  EXPECT_DOUBLE_EQ(s.Z(2), 250.0);
  // Third: D = 400 - 150 sqrt(400/400) = 250, depth 200 + 250 = 450 m.
  EXPECT_DOUBLE_EQ(s.Z(3), 1.25 * 450);
}

}  // namespace
}  // namespace tarv

namespace tarv {
namespace {

// A two-layer earth, 40 m of one conductivity over a half-space of another
// (conductor under resistor and the reverse). The transformed sounding is
// taken as what both sharpenings read it as: at each depth z the
// depth-weighted average of the true conductivity from the surface down,
// with the share F(x; z) = (x/z)(2 - x/z) of the sensitivity above x (the
// weight of the C-sharpening programme). There is no layered-earth EM
// response in this engine (only half-space and thin-sheet ones), so this is
// the model's own averaging, not a full EM simulation. The boundary of a
// section is the first depth whose conductivity is past the mean of the two
// layers: both sharpenings put it closer to 40 m than the sounding itself
// (about 144 m); SHARP2 at about 67 m, the C-sharpening within 70 m with its
// depths stretched by 1.25.
TEST(SharpeningPhysics, TwoLayerBoundaryMovesTowardsTheTrueDepth) {
  constexpr double D = 40;
  const auto F = [](double x, double z) { return x >= z ? 1.0 : (x / z) * (2 - x / z); };
  for (const auto& layers : {std::pair{20.0, 300.0}, std::pair{300.0, 20.0}}) {
    const double s1 = layers.first, s2 = layers.second, mid = (s1 + s2) / 2;
    std::vector<double> z, s;
    for (double zz = 10; zz < 250; zz *= 1.1) {
      z.push_back(zz);
      s.push_back(zz <= D ? s1 : s1 * F(D, zz) + s2 * (1 - F(D, zz)));
    }
    const auto boundary = [&](const Sounding& snd) {
      for (int i = 1; i <= kDim; ++i) {
        if (snd.S(i) < 0) continue;
        if (s2 > s1 ? snd.S(i) >= mid : snd.S(i) <= mid) return snd.Z(i);
      }
      return 1e9;
    };
    const Sounding raw(z, s);
    const double unsharpened = boundary(raw);
    EXPECT_NEAR(unsharpened, 144.2, 0.1);  // (1 - 40/z)^2 = 1/2 at z = 136.6, the next depth
    Sounding s2snd(z, s);
    int nacc = 0, imin1 = 0;
    SHARP2(s2snd.zd, s2snd.sigd, 1, s2snd.n, s2snd.zw, s2snd.sw, kDim, nacc, imin1, 0, nullptr);
    const double sharp2 = boundary(s2snd);
    Sounding cs(z, s);
    const CsRun r = sharp_cs(cs, 3);
    ASSERT_EQ(r.nfail, 0);
    const double csharp = boundary(cs);
    EXPECT_LT(std::fabs(sharp2 - D), 0.5 * std::fabs(unsharpened - D)) << s1 << " over " << s2;
    EXPECT_LT(std::fabs(csharp - D), 0.7 * std::fabs(unsharpened - D)) << s1 << " over " << s2;
    // The layer above the boundary keeps the top conductivity.
    EXPECT_NEAR(cs.S(1), s1, 0.05 * s1);
  }
}

}  // namespace
}  // namespace tarv
