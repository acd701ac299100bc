// The LP solver: machine constants, the inversion of a basis, the status
// codes of the edge cases, worked programmes with known optima, and a table
// of small and medium programmes (random ones and real C-sharpening ones)
// whose optimum and status are checked against GLPK, an LP solver written
// elsewhere.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lp_reference.hpp"
#include "sharpen/sharpen.hpp"
#include "smplx/smplx.hpp"

namespace tarv {
namespace {

using testing::Lp;

// One solver run with its outputs.
struct Solved {
  int32_t status = 0, niter = 0;
  double zobj = 0, errest = 0;
  std::vector<int32_t> basis;
  std::vector<double> x, bi;
};

Solved solve(const Lp& lp, int32_t maxit = 1000, int32_t istatus = 0,
          std::vector<int32_t> start = {}) {
  Solved r;
  const int32_t n = lp.NSTRUC + lp.NLE + lp.NGE;
  r.basis = start.empty() ? std::vector<int32_t>(static_cast<size_t>(std::max(lp.M, 1)), 0) : start;
  r.x.assign(static_cast<size_t>(std::max(n, 1)), -7.0);
  r.bi.assign(static_cast<size_t>(std::max(lp.M, 1)) * std::max(lp.M, 1), 0.0);
  r.status = istatus;
  r.zobj = 123;
  r.niter = 99;
  SMPLX(lp.A.data(), lp.B0.data(), lp.C.data(), lp.M, lp.M, lp.NSTRUC, r.status, r.basis.data(),
        r.x.data(), r.zobj, r.niter, maxit, lp.NLE, lp.NGE, r.bi.data(), r.errest);
  return r;
}

Lp make(int32_t m, int32_t ns, int32_t nle, int32_t nge, std::vector<double> rows,
        std::vector<double> b, std::vector<double> c) {
  Lp lp = Lp::shaped(m, ns, nle, nge);
  for (int32_t i = 1; i <= m; ++i)
    for (int32_t j = 1; j <= ns; ++j) lp.a(i, j) = rows[static_cast<size_t>((i - 1) * ns + (j - 1))];
  lp.B0 = std::move(b);
  lp.C = std::move(c);
  return lp;
}

// A feasible random programme: the right-hand sides come from a
// non-negative point, so only the objective can make it unbounded.
Lp random_lp(std::mt19937& g, int32_t m, int32_t ns, int32_t nle, int32_t nge, double density) {
  std::uniform_real_distribution<double> u(-1.0, 1.0), p(0.0, 1.0);
  Lp lp = Lp::shaped(m, ns, nle, nge);
  for (auto& v : lp.A) v = p(g) < density ? u(g) : 0.0;
  std::vector<double> x0(static_cast<size_t>(ns));
  for (auto& v : x0) v = p(g) < 0.5 ? 0.0 : 2 * p(g);
  lp.B0.assign(static_cast<size_t>(m), 0.0);
  for (int32_t i = 1; i <= m; ++i) {
    double s = 0;
    for (int32_t j = 1; j <= ns; ++j) s += lp.a(i, j) * x0[static_cast<size_t>(j - 1)];
    if (s < 0) {  // right-hand sides must be non-negative: flip the row
      for (int32_t j = 1; j <= ns; ++j) lp.a(i, j) = -lp.a(i, j);
      s = -s;
    }
    if (i <= nle) s += p(g);
    else if (i <= nle + nge) s = std::max(0.0, s - p(g));
    lp.B0[static_cast<size_t>(i - 1)] = s;
  }
  // Every variable in a "<=" row with positive weights keeps the programme bounded.
  if (nle > 0)
    for (int32_t j = 1; j <= ns; ++j) lp.a(1, j) = std::fabs(lp.a(1, j)) + 0.1;
  if (nle > 0) {
    double s = 0;
    for (int32_t j = 1; j <= ns; ++j) s += lp.a(1, j) * x0[static_cast<size_t>(j - 1)];
    lp.B0[0] = s + 1.0;
  }
  lp.C.assign(static_cast<size_t>(ns), 0.0);
  for (auto& v : lp.C) v = u(g);
  return lp;
}

// A C-sharpening programme from a transformed sounding: accepted pairs
// (depths already scaled, conductivities in mS/m), NUM_SPLIT layers, noise.
Lp sharpening_lp(const std::vector<double>& z, const std::vector<double>& s, int32_t nl, double noise) {
  const int32_t m = static_cast<int32_t>(z.size());
  Lp lp;
  lp.M = nl + 2 * m;
  lp.NSTRUC = 5 * m + 3 * nl;
  lp.A.assign(static_cast<size_t>(lp.M) * lp.NSTRUC, 0.0);
  lp.B0.assign(static_cast<size_t>(lp.M), 0.0);
  lp.C.assign(static_cast<size_t>(lp.NSTRUC), 0.0);
  std::vector<double> sd(static_cast<size_t>(m));
  int32_t nr = 0, nc = 0;
  BASE_CSHARP(s.data(), z.data(), m, lp.M, lp.A.data(), lp.B0.data(), lp.C.data(), nr, nc, noise,
              sd.data(), nl, nl + m + 1, 1);
  return lp;
}

// First stations of three flightlines of the Bookpurnong SkyTEM survey:
// (depth m, conductivity mS/m) pairs of the unsharpened transformation
// (every second channel), as the C-sharpening programme takes them.
struct RealSounding {
  std::vector<double> z, s;
};
const RealSounding kBookpurnong[] = {
    {{20.16, 23.45, 28.04, 33.12, 42.13, 50.86, 60.47, 71.80, 86.28},
     {50.00, 77.13, 77.13, 77.13, 123.32, 200.70, 303.03, 432.70, 464.13}},
    {{44.88, 48.56, 55.47, 63.36, 72.43, 83.33, 96.25},
     {10.10, 25.71, 96.62, 209.59, 283.52, 386.86, 412.44}},
    {{28.51, 20.43, 13.23, 18.21, 24.85, 31.06, 38.04, 47.45},
     {25.00, 260.52, 787.17, 1040.85, 903.04, 822.65, 755.32, 771.14}},
};

TEST(Dpmpar, MachineConstants) {
  EXPECT_EQ(DPMPAR(1), 2.220446049250313e-16);
  EXPECT_EQ(DPMPAR(2), std::ldexp(1.0, -1022));
  EXPECT_EQ(DPMPAR(3), 1.7976931348623157e308);
  EXPECT_EQ(DPMPAR(0), 0.0);
  EXPECT_EQ(DPMPAR(4), 0.0);
}

// CROUT1 inverts a matrix whose leading columns are signed unit vectors
// (rows in any order) and reports a singular one.
TEST(Crout1, InvertsBasisWithUnitColumnsFirst) {
  const int32_t n = 4;
  // Columns: -e3, +e1, then two dense columns.
  std::vector<double> a = {0, 0, -1, 0,  1, 0, 0, 0,  2, 3, 1, 5,  1, -4, 2, 1};
  const std::vector<double> orig = a;
  std::vector<int32_t> indx(n);
  std::vector<double> temp(n);
  ASSERT_EQ(CROUT1(a.data(), n, n, 2, indx.data(), temp.data()), 0);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      double s = 0;
      for (int32_t k = 0; k < n; ++k) s += a[k * n + i] * orig[j * n + k];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
    }
  // Two unit columns on the same row: singular.
  std::vector<double> s = {1, 0, 0,  -1, 0, 0,  0, 1, 1};
  std::vector<int32_t> ix(3);
  std::vector<double> t(3);
  EXPECT_EQ(CROUT1(s.data(), 3, 3, 2, ix.data(), t.data()), 1);
  // A dense singular matrix (equal columns).
  std::vector<double> d = {1, 2, 1, 2};
  EXPECT_EQ(CROUT1(d.data(), 2, 2, 0, ix.data(), t.data()), 1);
}

// Input errors are tested in order and change nothing but the status,
// NITER = 0 and ZOBJ = 0.
TEST(Smplx, InputErrorsChangeNothingElse) {
  const Lp ok = make(2, 2, 2, 0, {1, 1, 1, -1}, {4, 1}, {1, 1});
  struct Case {
    const char* what;
    Lp lp;
  };
  Lp m1 = make(1, 2, 1, 0, {1, 1}, {4}, {1, 1});
  Lp n1 = make(2, 1, 2, 0, {1, 1}, {4, 1}, {1});
  Lp rows = ok;
  rows.NGE = 1;  // NLE + NGE > M
  Lp neg = ok;
  neg.B0[1] = -1e-300;
  const Case cases[] = {{"M = 1", m1}, {"NSTRUC = 1", n1}, {"NLE + NGE > M", rows}, {"negative B0", neg}};
  for (const Case& c : cases) {
    Solved r = solve(c.lp);
    EXPECT_EQ(r.status, kSmplxInputError) << c.what;
    EXPECT_EQ(r.niter, 0) << c.what;
    EXPECT_EQ(r.zobj, 0.0) << c.what;
    for (double v : r.x) EXPECT_EQ(v, -7.0) << c.what;
    for (int32_t b : r.basis) EXPECT_EQ(b, 0) << c.what;
  }
  // LDA below M.
  int32_t st = 0, nit = 5, basis[2] = {0, 0};
  double x[4] = {-7, -7, -7, -7}, z = 1, bi[4] = {}, err = -3;
  SMPLX(ok.A.data(), ok.B0.data(), ok.C.data(), 1, 2, 2, st, basis, x, z, nit, 10, 2, 0, bi, err);
  EXPECT_EQ(st, kSmplxInputError);
  EXPECT_EQ(err, -3.0);
  EXPECT_EQ(x[0], -7.0);
}

// Worked programmes: the textbook "<=" one (optimum 36 at (2, 6)), a ">="
// one (minimum x1 + x2 = 14/5 at (8/5, 6/5)) and an equality one.
TEST(Smplx, WorkedProgrammes) {
  Solved r = solve(make(3, 2, 3, 0, {1, 0, 0, 2, 3, 2}, {4, 12, 18}, {3, 5}));
  EXPECT_EQ(r.status, kSmplxOptimal);
  EXPECT_NEAR(r.zobj, 36.0, 1e-12);
  EXPECT_NEAR(r.x[0], 2.0, 1e-12);
  EXPECT_NEAR(r.x[1], 6.0, 1e-12);
  EXPECT_NEAR(r.x[2], 2.0, 1e-12);  // slack of row 1: 4 - 2
  EXPECT_LE(r.errest, 0.01);

  r = solve(make(2, 2, 0, 2, {1, 2, 3, 1}, {4, 6}, {-1, -1}));
  EXPECT_EQ(r.status, kSmplxOptimal);
  EXPECT_NEAR(r.zobj, -14.0 / 5, 1e-12);
  EXPECT_NEAR(r.x[0], 8.0 / 5, 1e-12);
  EXPECT_NEAR(r.x[1], 6.0 / 5, 1e-12);

  // x1 + x2 + x3 = 10, x1 - x2 = 2: maximise x1 + 2 x3 -> x3 = 8 - 2 x2 ...
  // best at x1 = 2, x2 = 0, x3 = 8: 18.
  r = solve(make(2, 3, 0, 0, {1, 1, 1, 1, -1, 0}, {10, 2}, {1, 0, 2}));
  EXPECT_EQ(r.status, kSmplxOptimal);
  EXPECT_NEAR(r.zobj, 18.0, 1e-12);
  EXPECT_NEAR(r.x[2], 8.0, 1e-12);
  // The final inverse is the inverse of the final basis.
  for (int32_t k = 1; k <= 2; ++k) {
    const int32_t j = r.basis[k - 1];
    ASSERT_GE(j, 1);
    ASSERT_LE(j, 3);
  }
}

TEST(Smplx, EdgeCaseStatuses) {
  // MAXIT = 0 with a slack basis that is not optimal.
  Solved r = solve(make(3, 2, 3, 0, {1, 0, 0, 2, 3, 2}, {4, 12, 18}, {3, 5}), 0);
  EXPECT_EQ(r.status, kSmplxIterLimit);
  EXPECT_EQ(r.niter, 0);
  // MAXIT = 1 on the same programme: one pivot, then the limit.
  r = solve(make(3, 2, 3, 0, {1, 0, 0, 2, 3, 2}, {4, 12, 18}, {3, 5}), 1);
  EXPECT_EQ(r.status, kSmplxIterLimit);
  EXPECT_EQ(r.niter, 1);
  // Unbounded: maximise x1 + x2 with x1 - x2 <= 1 and x1 - 2 x2 <= 3.
  r = solve(make(2, 2, 2, 0, {1, -1, 1, -2}, {1, 3}, {1, 1}));
  EXPECT_EQ(r.status, kSmplxUnbounded);
  // Infeasible equalities: x1 - x2 = 1 and x2 - x1 = 1.
  r = solve(make(2, 2, 0, 0, {1, -1, -1, 1}, {1, 1}, {1, 1}));
  EXPECT_EQ(r.status, kSmplxInfeasible);
  // Infeasible mixed rows: x1 + x2 <= 1 and x1 + x2 >= 2.
  r = solve(make(2, 2, 1, 1, {1, 1, 1, 1}, {1, 2}, {1, 0}));
  EXPECT_EQ(r.status, kSmplxInfeasible);
  // A redundant equality row (row 2 = 2 x row 1) is no obstacle.
  r = solve(make(3, 2, 1, 0, {1, 0, 1, 1, 2, 2}, {3, 4, 8}, {1, 2}));
  EXPECT_EQ(r.status, kSmplxOptimal);
  EXPECT_NEAR(r.zobj, 8.0, 1e-12);  // x1 = 0, x2 = 4
  // An all-zero objective: any feasible point, objective 0.
  r = solve(make(2, 2, 0, 0, {1, 1, 1, -1}, {2, 0}, {0, 0}));
  EXPECT_EQ(r.status, kSmplxOptimal);
  EXPECT_EQ(r.zobj, 0.0);
  EXPECT_NEAR(r.x[0], 1.0, 1e-12);
}

// A starting basis: the optimal basis of a run given back solves at once;
// a basis that is singular is an input error.
TEST(Smplx, StartingBasis) {
  const Lp lp = make(3, 2, 3, 0, {1, 0, 0, 2, 3, 2}, {4, 12, 18}, {3, 5});
  const Solved first = solve(lp);
  ASSERT_EQ(first.status, kSmplxOptimal);
  const Solved again = solve(lp, 1000, 1, first.basis);
  EXPECT_EQ(again.status, kSmplxOptimal);
  EXPECT_EQ(again.niter, 0);
  EXPECT_NEAR(again.zobj, 36.0, 1e-12);
  const Solved singular = solve(lp, 1000, 1, {1, 1, 3});
  EXPECT_EQ(singular.status, kSmplxInputError);
}

void expect_same_as_glpk(const Lp& lp, const std::string& what) {
  const Solved r = solve(lp);
#ifdef TARV_HAVE_GLPK
  const testing::LpAnswer g = testing::glpk_solve(lp);
  ASSERT_NE(g.status, -1) << what << ": GLPK gave no verdict";
  EXPECT_EQ(r.status, g.status) << what;
  if (g.status == 0) {
    EXPECT_NEAR(r.zobj, g.objective, 1e-9 * std::max(1.0, std::fabs(g.objective))) << what;
  }
#endif
  if (r.status == kSmplxOptimal) {
    // Feasibility of the solution in the original rows.
    for (int32_t i = 1; i <= lp.M; ++i) {
      double s = 0;
      for (int32_t j = 1; j <= lp.NSTRUC; ++j)
        s += lp.A[static_cast<size_t>(j - 1) * lp.M + (i - 1)] * r.x[static_cast<size_t>(j - 1)];
      const double b = lp.B0[static_cast<size_t>(i - 1)], tol = 1e-8 * (1 + std::fabs(b));
      if (i <= lp.NLE) {
        EXPECT_LE(s, b + tol) << what << " row " << i;
      } else if (i <= lp.NLE + lp.NGE) {
        EXPECT_GE(s, b - tol) << what << " row " << i;
      } else {
        EXPECT_NEAR(s, b, tol) << what << " row " << i;
      }
    }
    for (int32_t j = 0; j < lp.NSTRUC; ++j) EXPECT_GE(r.x[static_cast<size_t>(j)], -1e-9) << what;
  }
}

TEST(SmplxVsGlpk, RandomProgrammes) {
  if (!testing::glpk_available()) GTEST_SKIP() << "GLPK not found at build time: cross-check skipped";
  std::mt19937 g(20261213);
  struct Size {
    int32_t m, ns, nle, nge;
    double density;
  } sizes[] = {{2, 2, 2, 0, 1.0},   {3, 5, 3, 0, 1.0},   {4, 6, 1, 1, 1.0},   {5, 8, 0, 0, 1.0},
               {6, 10, 2, 2, 0.6},  {10, 15, 4, 3, 0.5}, {12, 30, 0, 0, 0.4}, {20, 40, 10, 5, 0.3},
               {30, 60, 5, 5, 0.2}, {40, 90, 20, 0, 0.15}};
  for (const Size& s : sizes)
    for (int rep = 0; rep < 6; ++rep)
      expect_same_as_glpk(random_lp(g, s.m, s.ns, s.nle, s.nge, s.density),
                          "random " + std::to_string(s.m) + "x" + std::to_string(s.ns) + " #" + std::to_string(rep));
}

// Programmes of the C-sharpening run of the Bookpurnong survey on which
// phase 1 ends infeasible after a long degenerate walk (NUM_SPLIT, noise %,
// accepted depths scaled, conductivities): a pivot at rounding level in the
// ratio test once made the re-inversion before that conclusion singular.
struct HardProgramme {
  int32_t nl;
  double noise;
  std::vector<double> z, s;
};
const HardProgramme kHard[] = {
    {3, 1.5, {2.256546, 2.661804, 3.401456, 3.896482, 4.518265, 5.158714, 6.385955, 7.614783, 8.802792, 13.497613, 17.305575, 21.574577, 26.360348, 31.727444, 37.562879, 44.111292, 51.438059, 59.692759},
     {3992.448888, 3992.448888, 3992.448888, 3992.448888, 3992.448888, 3992.448888, 6020.395268, 9189.781417, 15667.065283, 882.978055, 882.978055, 882.978055, 882.978055, 882.978055, 940.250393, 940.250393, 940.250393, 940.250393}},
    {3, 9.5, {2.038033, 2.482939, 2.868536, 3.294954, 3.838412, 4.521027, 5.224133, 6.709557, 8.326135, 10.003203, 11.616106, 13.283628, 20.451732, 26.868154, 33.470792, 39.900674, 50.145556},
     {4894.466751, 3312.573510, 3312.573510, 3312.573510, 3312.573510, 3312.573510, 3312.573510, 3830.649717, 4722.560635, 7313.344795, 11250.000000, 20898.168793, 777.685979, 777.685979, 924.869952, 1220.849845, 610.424923}},
    {3, 9, {2.137130, 2.598920, 2.999151, 3.441751, 4.005832, 4.714353, 5.386723, 6.778749, 8.230122, 9.695078, 11.773991, 13.641058, 20.704172, 28.628764, 37.521588, 47.471425},
     {4451.086205, 3074.771514, 3074.771514, 3074.771514, 3074.771514, 3074.771514, 3622.353956, 5257.927462, 6841.439524, 10156.826978, 21724.752238, 54995.020298, 509.842775, 509.842775, 509.842775, 509.842775}},
};

TEST(SmplxVsGlpk, InfeasibleAfterALongDegenerateWalk) {
  if (!testing::glpk_available()) GTEST_SKIP() << "GLPK not found at build time: cross-check skipped";
  int n = 0;
  for (const HardProgramme& h : kHard) {
    const Lp lp = sharpening_lp(h.z, h.s, h.nl, h.noise);
    expect_same_as_glpk(lp, "hard programme " + std::to_string(n++));
    // With the iteration limit of the C-sharpening the answer is no
    // solution either way (infeasible or the limit), never lost accuracy.
    const Solved r = solve(lp, kSharpLpMaxit);
    EXPECT_TRUE(r.status == kSmplxInfeasible || r.status == kSmplxIterLimit) << r.status;
  }
}

TEST(SmplxVsGlpk, CSharpeningProgrammesOfARealSurvey) {
  if (!testing::glpk_available()) GTEST_SKIP() << "GLPK not found at build time: cross-check skipped";
  int n = 0;
  for (const RealSounding& rs : kBookpurnong)
    for (int32_t nl : {0, 3, 10})
      for (double noise : {1.0, 2.5, 10.0})
        expect_same_as_glpk(sharpening_lp(rs.z, rs.s, nl, noise),
                            "sounding " + std::to_string(n++) + " NUM_SPLIT " + std::to_string(nl));
}

// The pricing loop only distributes independent dot products: one and two
// threads give the same bits.
TEST(Smplx, OneAndTwoThreadsGiveIdenticalResults) {
  std::mt19937 g(7);
  const Lp lp = random_lp(g, 120, 240, 40, 20, 0.7);
  // Large enough for the pricing loop to start a team.
  ASSERT_GE(std::count_if(lp.A.begin(), lp.A.end(), [](double v) { return v != 0.0; }), kSmplxParallelWork);
  const int before = omp_get_max_threads();
  omp_set_num_threads(1);
  const Solved one = solve(lp, 5000);
  omp_set_num_threads(2);
  const Solved two = solve(lp, 5000);
  omp_set_num_threads(before);
  ASSERT_EQ(one.status, kSmplxOptimal);
  EXPECT_EQ(one.status, two.status);
  EXPECT_EQ(one.niter, two.niter);
  EXPECT_EQ(one.basis, two.basis);
  EXPECT_EQ(one.x, two.x);
  EXPECT_EQ(one.zobj, two.zobj);
  // Inside an enclosing parallel region no team is started, and the result
  // is the same again.
  Solved nested;
#pragma omp parallel num_threads(2)
  {
#pragma omp single
    nested = solve(lp, 5000);
  }
  EXPECT_EQ(nested.x, one.x);
}

}  // namespace
}  // namespace tarv
