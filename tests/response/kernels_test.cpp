// The response kernels against mathematics: Hankel transform pairs through
// the 283-point filter, the closed forms against an independent half-space
// modelling (data/halfspace_tem_reference.csv), the scaled complementary
// error function, and the equivalence of the two forms of CBC_NEWT.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "response/hankel283.hpp"
#include "response/responses.hpp"

namespace tarv {
namespace {

constexpr double kMu0 = 4e-7 * M_PI;

// Rows of the independent half-space reference table.
struct RefRow {
  double sigma, htx, hrx, r, t, Bz, dBzdt, Bx, dBxdt;
};

std::vector<RefRow> reference_rows() {
  std::ifstream f(std::string(TARV_DATA_DIR) + "/halfspace_tem_reference.csv");
  std::vector<RefRow> rows;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#' || line[0] == 's') continue;
    std::stringstream ss(line);
    RefRow r{};
    char c;
    ss >> r.sigma >> c >> r.htx >> c >> r.hrx >> c >> r.r >> c >> r.t >> c >> r.Bz >> c >>
        r.dBzdt >> c >> r.Bx >> c >> r.dBxdt;
    rows.push_back(r);
  }
  return rows;
}

double filter_lambda(int i) {
  return kHankelLambda116 * std::exp(0.2 * (i - 116));
}

TEST(HankelTable, EndValuesAndSums) {
  EXPECT_DOUBLE_EQ(kHankelW0[0], 2.1969101e-11);
  EXPECT_DOUBLE_EQ(kHankelW0[1], 4.1201161e-09);
  EXPECT_DOUBLE_EQ(kHankelW1[0], -4.2129715e-16);
  EXPECT_DOUBLE_EQ(kHankelW1[1], 5.3667031e-15);
  EXPECT_DOUBLE_EQ(kHankelW0[282], -1.7064873e-13);
  EXPECT_DOUBLE_EQ(kHankelW1[282], -8.2740936e-11);
  double s0 = 0, s1 = 0;
  for (int i = 0; i < kHankelPoints; ++i) {
    s0 += kHankelW0[i];
    s1 += kHankelW1[i];
  }
  EXPECT_NEAR(s0, 0.99999996750, 1e-11);
  EXPECT_NEAR(s1, 0.99999996653, 1e-11);
  EXPECT_NEAR(kHankelStepUp, std::exp(0.2), 1e-16);
  EXPECT_NEAR(kHankelStepDown, std::exp(-0.2), 1e-16);
}

// integral_0^inf f(lambda) Jn(lambda r) dlambda ~ (1/r) sum f(lambda_i/r) w_i.
TEST(HankelTable, IntegratesKnownTransformPairs) {
  struct Pair {
    const char* name;
    int order;
    double p;  // a or z
    double r;
    double (*f)(double lam, double p);
    double (*exact)(double r, double p);
  };
  const Pair pairs[] = {
      // The filter is built for exponential-type kernels: Gaussian pairs reach
      // 1e-6 once the Gaussian is wide against r (a >= 2 r^2 for J0, about
      // 20 r^2 for J1); narrower ones lose up to 1e-4.
      {"exp(-a l^2) l J0", 0, 2.0, 1.0,
       [](double l, double a) { return std::exp(-a * l * l) * l; },
       [](double r, double a) { return std::exp(-r * r / (4 * a)) / (2 * a); }},
      {"exp(-a l^2) l J0, r = 3", 0, 20.0, 3.0,
       [](double l, double a) { return std::exp(-a * l * l) * l; },
       [](double r, double a) { return std::exp(-r * r / (4 * a)) / (2 * a); }},
      {"exp(-l z) J0", 0, 0.5, 2.0, [](double l, double z) { return std::exp(-l * z); },
       [](double r, double z) { return 1 / std::sqrt(r * r + z * z); }},
      {"exp(-l z) J0, far", 0, 3.0, 0.4, [](double l, double z) { return std::exp(-l * z); },
       [](double r, double z) { return 1 / std::sqrt(r * r + z * z); }},
      {"exp(-l z) l J0", 0, 1.2, 0.8, [](double l, double z) { return l * std::exp(-l * z); },
       [](double r, double z) { return z / std::pow(r * r + z * z, 1.5); }},
      {"exp(-a l^2) l^2 J1", 1, 20.0, 1.0,
       [](double l, double a) { return std::exp(-a * l * l) * l * l; },
       [](double r, double a) { return r / (4 * a * a) * std::exp(-r * r / (4 * a)); }},
      {"exp(-l z) J1", 1, 0.5, 2.0, [](double l, double z) { return std::exp(-l * z); },
       [](double r, double z) {
         const double d = std::sqrt(r * r + z * z);
         return (d - z) / (r * d);
       }},
      {"exp(-l z) l J1", 1, 1.2, 0.8, [](double l, double z) { return l * std::exp(-l * z); },
       [](double r, double z) { return r / std::pow(r * r + z * z, 1.5); }},
  };
  for (const Pair& p : pairs) {
    const double* w = p.order == 0 ? kHankelW0 : kHankelW1;
    double sum = 0;
    for (int i = 1; i <= kHankelPoints; ++i) sum += p.f(filter_lambda(i) / p.r, p.p) * w[i - 1];
    sum /= p.r;
    const double exact = p.exact(p.r, p.p);
    EXPECT_NEAR(sum, exact, 1e-6 * std::fabs(exact)) << p.name;
  }
}

TEST(ScaledErfc, MatchesExtendedPrecisionAndAsymptote) {
  for (double x : {0.0, 0.3, 1.0, 3.9, 4.0, 4.5, 7.0, 12.0, 20.0, 26.0, 30.0, 60.0, 100.0}) {
    const long double lx = x;
    const long double ref = std::exp(lx * lx) * std::erfc(lx);
    EXPECT_NEAR(erfcx_scaled(x), static_cast<double>(ref), 2e-14 * static_cast<double>(ref))
        << "x=" << x;
  }
  // Large x: 1/(x sqrt(pi)) (1 - 1/(2x^2) + 3/(4x^4) - 15/(8x^6)).
  for (double x : {1e3, 1e4}) {
    const double u = 1 / (x * x);
    const double ref = 1 / (x * std::sqrt(M_PI)) * (1 - u / 2 + 0.75 * u * u - 1.875 * u * u * u);
    EXPECT_NEAR(erfcx_scaled(x), ref, 1e-14 * ref) << "x=" << x;
  }
}

// K1 = 2.5e12 H^3 Bz - 5e5 with x = (H/2) sqrt(mu0 sigma / t), zero offset.
TEST(HoistKernels, HalfSpaceVmdMatchesReferenceBz) {
  int checked = 0;
  for (const RefRow& row : reference_rows()) {
    if (row.r != 0) continue;
    const double H = row.htx + row.hrx;
    const double x2 = std::sqrt(kMu0 * row.sigma / row.t);
    const double x = 0.5 * H * x2;
    double k1;
    CBC_HOIST_VMD(H, x2, 0, k1);
    const double ref = 2.5e12 * H * H * H * row.Bz - 5e5;
    if (x >= 0.01) {
      EXPECT_NEAR(k1, ref, 1e-7 * std::fabs(ref)) << "x=" << x;
    }
    // The decaying part alone, where the closed form does not cancel badly.
    if (x >= 0.15) {
      EXPECT_NEAR(k1 + 5e5, ref + 5e5, 5e-6 * std::fabs(ref + 5e5)) << "x=" << x;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

// dK2/dt = -2.5e12 H^3 Bz(t): K2 is the time integral of the field.
TEST(HoistKernels, BFieldKernelIsTimeIntegralOfReferenceBz) {
  int checked = 0;
  for (const RefRow& row : reference_rows()) {
    if (row.r != 0) continue;
    const double H = row.htx + row.hrx;
    const double x = 0.5 * H * std::sqrt(kMu0 * row.sigma / row.t);
    if (x < 0.2) continue;
    const double tp = row.t * 1.001, tm = row.t * 0.999;
    double kp, km;
    CBC_HOIST_B_VMD(H, std::sqrt(kMu0 * row.sigma / tp), tp, kp);
    CBC_HOIST_B_VMD(H, std::sqrt(kMu0 * row.sigma / tm), tm, km);
    const double deriv = (kp - km) / (tp - tm);
    const double ref = -2.5e12 * H * H * H * row.Bz;
    EXPECT_NEAR(deriv, ref, 2e-6 * std::fabs(ref)) << "x=" << x;
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

TEST(HoistKernels, ThinSheetBranchesAndLargeArguments) {
  // K1 thin sheet: 1/(X1 + X2/2)^3.
  double v;
  CBC_HOIST_VMD(3.0, 5.0, 1, v);
  EXPECT_DOUBLE_EQ(v, 1.0 / (5.5 * 5.5 * 5.5));
  CBC_HOIST_VMD(0.25, 2.0, -7, v);
  EXPECT_DOUBLE_EQ(v, 1.0 / (1.25 * 1.25 * 1.25));

  // K2 stays finite where exp(x^2) overflows (thin-sheet arguments x of
  // hundreds), agrees across the switch to the scaled form, and tends to
  // 1e6 t (-1/2 + 2/(sqrt(pi) x) - 3/(2 x^2) + 2/(sqrt(pi) x^3)).
  double below, above;
  const double xs = std::sqrt(709.0);
  CBC_HOIST_B_VMD(2.0 * xs * (1 - 1e-9), 1.0, 1e-3, below);
  CBC_HOIST_B_VMD(2.0 * xs * (1 + 1e-9), 1.0, 1e-3, above);
  EXPECT_TRUE(std::isfinite(below) && std::isfinite(above));
  EXPECT_NEAR(below, above, 1e-9 * std::fabs(below));
  for (double x : {40.0, 400.0, 4e4}) {
    CBC_HOIST_B_VMD(2.0 * x, 1.0, 1e-3, v);
    ASSERT_TRUE(std::isfinite(v)) << "x=" << x;
    const double sp = std::sqrt(M_PI);
    const double lim = 1e3 * (-0.5 + 2.0 / (sp * x) - 1.5 / (x * x) + 2.0 / (sp * x * x * x));
    EXPECT_NEAR(v, lim, 1e-9 * std::fabs(lim) + 1e3 / std::pow(x, 4)) << "x=" << x;
  }
  // K1 likewise at early time / high conductivity: finite, and on its
  // asymptote, with exp(x^2) erfc(x) (1e6 x^2 - 2.5e6 + 3e6/x^2) expanded as
  // (1e6/sqrt(pi)) (x - 3/x + 5/x^3 - 5.25/x^5). The closed form divides its
  // first term by the ten-digit SQPI, so the large terms x do not cancel
  // exactly: they are kept here as written.
  for (double x : {50.0, 500.0}) {
    CBC_HOIST_VMD(2.0 * x, 1.0, 0, v);
    ASSERT_TRUE(std::isfinite(v)) << "x=" << x;
    const double series = 1e6 / std::sqrt(M_PI) * (x - 3 / x + 5 / std::pow(x, 3) - 5.25 / std::pow(x, 5));
    const double lim = -((6e6 / x - 1e6 * x) / 1.772453851 + series - 3e6 / (x * x));
    EXPECT_NEAR(v, lim, 1e-9 * std::fabs(lim) + 1e8 / std::pow(x, 7)) << "x=" << x;
  }
}

TEST(NewtKernel, MatchesReferenceFieldAtOffset) {
  // With P = r sqrt(mu0 sigma/t) and H = (htx + hrx)/r:
  //   LMODE 2: K3 = -pi^1.5 1e6 r^3 Bz / mu0,  LMODE 1: K3 = +pi^1.5 1e6 r^3 Bx / mu0.
  // The filter sums stop at a relative term size of 1e-4, hence the tolerance.
  const double c = std::pow(M_PI, 1.5) * 1e6;
  int checked = 0;
  for (const RefRow& row : reference_rows()) {
    if (row.r == 0) continue;
    const double x = 0.5 * (row.htx + row.hrx) * std::sqrt(kMu0 * row.sigma / row.t);
    if (x < 0.01) continue;
    const double P = row.r * std::sqrt(kMu0 * row.sigma / row.t);
    const double H = (row.htx + row.hrx) / row.r;
    const double r3 = row.r * row.r * row.r;
    double kz, kx, w1, w2, w3;
    CBC_NEWT(2, P, H, row.sigma, kz, w1, w2, w3, 1.0, 0, 0);
    CBC_NEWT(1, P, H, row.sigma, kx, w1, w2, w3, 1.0, 0, 0);
    const double refz = -c * r3 * row.Bz / kMu0;
    const double refx = c * r3 * row.Bx / kMu0;
    EXPECT_NEAR(kz, refz, 3e-4 * std::fabs(refz)) << "t=" << row.t << " sigma=" << row.sigma;
    EXPECT_NEAR(kx, refx, 3e-4 * std::fabs(refx)) << "t=" << row.t << " sigma=" << row.sigma;
    ++checked;
  }
  EXPECT_GT(checked, 200);
}

TEST(NewtKernel, FormsAgreeCacheIsExactAndBranches) {
  const struct {
    int lmode;
    double P, H;
  } cases[] = {{1, 0.05, 4.8}, {2, 0.05, 4.8}, {1, 0.8, 2.0},
               {2, 0.8, 2.0},  {2, 6.0, 0.5},  {1, 30.0, 9.0}};
  HankelHeightCache cache;
  for (const auto& c : cases) {
    double k0, k1, kc, w1, w2, w3;
    CBC_NEWT(c.lmode, c.P, c.H, 0.1, k0, w1, w2, w3, 1.0, 0, 0);
    CBC_NEWT(c.lmode, c.P, c.H, 0.1, k1, w1, w2, w3, 1.0, 0, 1);
    CBC_NEWT(c.lmode, c.P, c.H, 0.1, kc, w1, w2, w3, 1.0, 0, 0, &cache);
    EXPECT_NEAR(k0, k1, 1e-12 * std::fabs(k0)) << c.lmode << " " << c.P;
    EXPECT_EQ(k0, kc);  // cached exp(-H lambda) is the same number
    EXPECT_EQ(cache.H, c.H);
    double kd;
    CBC_NEWT(c.lmode, c.P, c.H, 0.1, kd, w1, w2, w3, 2.5, 0, 0);
    EXPECT_DOUBLE_EQ(kd, k0 / 2.5);
  }
  // Sign and weight table by LMODE: LMODE 1 (J1) and 2 (J0) differ in more
  // than the sign, and any LMODE other than 1 uses the order-0 weights.
  double a1, a2, a3, w1, w2, w3;
  CBC_NEWT(1, 0.8, 2.0, 0.1, a1, w1, w2, w3, 1.0, 0, 0);
  CBC_NEWT(2, 0.8, 2.0, 0.1, a2, w1, w2, w3, 1.0, 0, 0);
  CBC_NEWT(3, 0.8, 2.0, 0.1, a3, w1, w2, w3, 1.0, 0, 0);
  EXPECT_NE(std::fabs(a1), std::fabs(a2));
  EXPECT_DOUBLE_EQ(a3, 3.0 * a2);  // same sum, sign factor 2*3-3 = 3
  // Thin-sheet branch: 1/(P + H/2)^3 without the filter.
  double th;
  CBC_NEWT(2, 1.5, 3.0, 0.1, th, w1, w2, w3, 7.0, 1, 0);
  EXPECT_DOUBLE_EQ(th, 1.0 / 27.0);
}

}  // namespace
}  // namespace tarv
