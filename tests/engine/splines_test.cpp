// DSPLN / DSPLE: interpolation, smoothness, end slopes, runs at repeated
// abscissae, extrapolation and the start index.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/splines.hpp"

namespace tarv {
namespace {

struct Fit {
  std::vector<double> x, y, c, work;
  explicit Fit(std::vector<double> xs, double (*f)(double)) : x(std::move(xs)) {
    for (double v : x) y.push_back(f(v));
    c.assign(3 * x.size(), -99.0);
    work.assign(3 * x.size(), 0.0);
    DSPLN(1, n(), x.data(), y.data(), c.data(), work.data());
  }
  int n() const { return static_cast<int>(x.size()); }
  double at(double v, int start = 1) const {
    return DSPLE(start, n(), x.data(), y.data(), c.data(), v);
  }
  double c1(int i) const { return c[3 * (i - 1)]; }
  double c2(int i) const { return c[3 * (i - 1) + 1]; }
  double c3(int i) const { return c[3 * (i - 1) + 2]; }
};

TEST(Splines, QuadraticIsReproducedEverywhere) {
  // Parabolic end slopes make a quadratic exact, also outside the table.
  Fit f({-1.0, 0.0, 0.5, 2.0, 3.5, 4.0, 7.0},
        [](double v) { return 2.0 - 0.5 * v + 0.75 * v * v; });
  for (double v : {-3.0, -1.0, -0.2, 0.3, 1.1, 2.0, 3.7, 6.9, 9.0}) {
    const double exact = 2.0 - 0.5 * v + 0.75 * v * v;
    EXPECT_NEAR(f.at(v), exact, 1e-12 * (1 + std::fabs(exact))) << v;
  }
}

TEST(Splines, InterpolatesWithContinuousSlopeAndCurvature) {
  Fit f({0.0, 0.3, 1.0, 1.2, 2.5, 3.0, 4.4}, [](double v) { return std::sin(v) + v * v * v; });
  for (int i = 1; i <= f.n(); ++i) EXPECT_NEAR(f.at(f.x[i - 1]), f.y[i - 1], 1e-13) << i;
  for (int i = 1; i < f.n(); ++i) {
    // Value, slope and curvature at the right end of interval i equal the
    // values at the left end of interval i+1.
    const double h = f.x[i] - f.x[i - 1];
    const double yend = f.y[i - 1] + h * (f.c1(i) + h * (f.c2(i) + h * f.c3(i)));
    EXPECT_NEAR(yend, f.y[i], 1e-12) << i;
    const double slope = f.c1(i) + h * (2 * f.c2(i) + 3 * h * f.c3(i));
    EXPECT_NEAR(slope, f.c1(i + 1), 1e-11) << i;
    if (i + 1 < f.n()) {
      const double curv = 2 * f.c2(i) + 6 * h * f.c3(i);
      EXPECT_NEAR(curv, 2 * f.c2(i + 1), 1e-10) << i;
    }
  }
  // End slopes: the parabolas through the first and the last three points.
  auto parabola_slope = [](double x0, double x1, double x2, double y0, double y1, double y2,
                           double at) {
    const double d01 = (y1 - y0) / (x1 - x0), d12 = (y2 - y1) / (x2 - x1);
    const double d012 = (d12 - d01) / (x2 - x0);
    return d01 + d012 * ((at - x0) + (at - x1));
  };
  const auto& x = f.x;
  const auto& y = f.y;
  const int n = f.n();
  EXPECT_NEAR(f.c1(1), parabola_slope(x[0], x[1], x[2], y[0], y[1], y[2], x[0]), 1e-12);
  EXPECT_NEAR(f.c1(n), parabola_slope(x[n - 3], x[n - 2], x[n - 1], y[n - 3], y[n - 2],
                                      y[n - 1], x[n - 1]),
              1e-12);
  // The last knot holds (end slope, 0, 0).
  EXPECT_EQ(f.c2(n), 0.0);
  EXPECT_EQ(f.c3(n), 0.0);
  // A smooth function is followed closely between the knots.
  EXPECT_NEAR(f.at(1.9), std::sin(1.9) + 1.9 * 1.9 * 1.9, 0.05);
}

TEST(Splines, RepeatedAbscissaeStartNewRuns) {
  // Runs: (0, 1) two points, (1, 2, 3, 4) four points, (4, 5) two points.
  std::vector<double> x = {0.0, 1.0, 1.0, 2.0, 3.0, 4.0, 4.0, 5.0};
  std::vector<double> y = {1.0, 3.0, 10.0, 12.0, 16.0, 22.0, -1.0, -3.0};
  std::vector<double> c(3 * x.size(), -99.0), w(3 * x.size());
  DSPLN(1, 8, x.data(), y.data(), c.data(), w.data());
  auto C = [&](int i, int j) { return c[3 * (i - 1) + (j - 1)]; };
  // Two-point runs: straight lines, both knots (slope, 0, 0).
  for (int i : {1, 2}) {
    EXPECT_DOUBLE_EQ(C(i, 1), 2.0);
    EXPECT_EQ(C(i, 2), 0.0);
    EXPECT_EQ(C(i, 3), 0.0);
  }
  for (int i : {7, 8}) {
    EXPECT_DOUBLE_EQ(C(i, 1), -2.0);
    EXPECT_EQ(C(i, 2), 0.0);
  }
  EXPECT_DOUBLE_EQ(DSPLE(1, 8, x.data(), y.data(), c.data(), 0.25), 1.5);
  EXPECT_DOUBLE_EQ(DSPLE(1, 8, x.data(), y.data(), c.data(), 4.5), -2.0);
  // The middle run is fitted on its own: the quadratic 10 + x^2 - ... through
  // (1,10), (2,12), (3,16), (4,22) is y = x^2 - x + 10, reproduced exactly.
  for (double v : {1.5, 2.5, 3.9}) {
    EXPECT_NEAR(DSPLE(3, 8, x.data(), y.data(), c.data(), v), v * v - v + 10.0, 1e-12) << v;
  }
  EXPECT_EQ(C(6, 2), 0.0);  // last knot of the middle run
  EXPECT_EQ(C(6, 3), 0.0);
  EXPECT_NEAR(C(6, 1), 7.0, 1e-12);
}

TEST(Splines, ExtrapolationAndStartIndex) {
  Fit f({1.0, 2.0, 4.0, 5.0, 8.0}, [](double v) { return std::log(v); });
  // Below the first knot: the first interval's cubic, extended.
  const double d = 0.4 - 1.0;
  const double first = f.y[0] + d * (f.c1(1) + d * (f.c2(1) + d * f.c3(1)));
  EXPECT_DOUBLE_EQ(f.at(0.4), first);
  // Above the last knot: the last interval's cubic (knot N-1), not knot N's line.
  const double e = 9.5 - 5.0;
  const double last = f.y[3] + e * (f.c1(4) + e * (f.c2(4) + e * f.c3(4)));
  EXPECT_DOUBLE_EQ(f.at(9.5), last);
  // Any start index, in or out of 1..N-1, finds the same interval.
  for (double v : {0.4, 1.5, 3.0, 4.5, 7.0, 9.5}) {
    const double ref = f.at(v, 1);
    for (int s : {-5, 0, 2, 3, 4, 5, 100}) EXPECT_EQ(f.at(v, s), ref) << v << " " << s;
  }
}

TEST(Splines, FirstIndexLeavesEarlierKnotsAlone) {
  std::vector<double> x = {0.0, 1.0, 2.0, 3.0, 4.0}, y = {5.0, 0.0, 1.0, 4.0, 9.0};
  std::vector<double> c(15, -99.0), w(15);
  DSPLN(2, 5, x.data(), y.data(), c.data(), w.data());
  for (int k = 0; k < 3; ++k) EXPECT_EQ(c[k], -99.0) << k;
  // Knots 2..5 lie on (x-1)^2: reproduced exactly.
  EXPECT_NEAR(DSPLE(2, 5, x.data(), y.data(), c.data(), 2.5), 2.25, 1e-12);
}

}  // namespace
}  // namespace tarv
