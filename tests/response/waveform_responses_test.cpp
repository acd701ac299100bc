// CENTRAL and SLING: a trapezoid given as four samples against HOISTEM, the
// FRACT weights, what adds nothing, the components of SLING and its B-field
// refusal, the 1 % derivative, and an independent physics check: a measured
// waveform convolved exactly with the switch-off field of a half-space.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "response/responses.hpp"
#include "response/waveform_responses.hpp"

namespace tarv {
namespace {

constexpr double kMu0 = 4e-7 * M_PI;

struct Wave {
  std::vector<double> t, c;
  SampledWaveform view() const { return {static_cast<int>(t.size()), t.data(), c.data()}; }
};

ResponseInput central_input() {
  ResponseInput in;
  in.IDAT = -1;
  in.R = 10.0;
  in.ZR = 6.0;  // image distance 60 m
  in.MU0 = kMu0;
  in.RSCALE = 1.0;
  in.TSCALE_THIN = 1.0;
  in.CSCALE = 10.0;
  in.NPULSE = 10;
  in.PERIOD = 0.04;
  in.PULSE = 4e-3;
  in.SIG = 0.05;
  in.T0 = 2e-4;
  in.CW = 4e-5;
  return in;
}

// CENTRAL over the merged kernel points, checked against the ramp-by-ramp
// sums as written: the same kernel values, summed in another order, so the
// two agree to rounding (a few parts in 1e10 where the edges cancel).
double central(const ResponseInput& in, const Wave& w, double* dcdb = nullptr) {
  RampSegments s;
  ramp_segments(in, w.view(), s);
  double CDB[2] = {7, 7}, CDDB[2] = {7, 7};
  int nf = 0, nl = 0;
  CENTRAL(in, s, Vec1(CDB), Vec1(CDDB), nf, nl);
  EXPECT_EQ(nf, 1);
  EXPECT_EQ(nl, 2);
  ResponseInput ref = in;
  ref.ramp_by_ramp = true;
  double R[2] = {7, 7}, DR[2] = {7, 7};
  CENTRAL(ref, s, Vec1(R), Vec1(DR), nf, nl);
  EXPECT_NEAR(CDB[0], R[0], 1e-10 * std::fabs(R[0]));
  EXPECT_NEAR(CDDB[0], DR[0], 1e-8 * std::fabs(DR[0]));
  if (dcdb) *dcdb = CDDB[0];
  return CDB[0];
}

double hoistem(const ResponseInput& in) {
  double CDB[2] = {0, 0}, CDDB[2] = {0, 0};
  int nf = 0, nl = 0;
  HOISTEM(in, Vec1(CDB), Vec1(CDDB), nf, nl);
  return CDB[0];
}

// The trapezoid of a V3 file without a waveform file: 0, RON, RON + PULSE,
// RON + PULSE + ROFF with currents 0, h, h, 0.
Wave trapezoid(const ResponseInput& in, double h = 1.0) {
  return {{0, in.RON, in.RON + in.PULSE, in.RON + in.PULSE + in.ROFF}, {0, h, h, 0}};
}

// One rising and one falling ramp are the two edges of HOISTEM with RON and
// ROFF the ramp durations, each weighted by its current change; the three-
// sample sums and the pulse train are the same, so the two agree to rounding
// (the times and kernel arguments are formed in another order, and the sums
// of the pulse train cancel to a few parts in 1e8 of their terms).
TEST(Central, TrapezoidOfFourSamplesIsHoistem) {
  const struct {
    int IDAT;
    double RON, ROFF, T0, CW, SIG;
  } cases[] = {
      {-1, 200e-6, 20e-6, 2e-4, 4e-5, 0.05},   // window narrower than both ramps
      {-1, 500e-6, 25e-6, 1e-3, 3e-4, 0.01},   // wider than the ramp-off
      {-1, 30e-6, 10e-6, 5e-5, 1e-5, 1.0},     // early, conductive
      {-2, 200e-6, 20e-6, 2e-4, 4e-5, 0.05},   // B data: K2
  };
  for (const auto& c : cases) {
    ResponseInput in = central_input();
    in.IDAT = c.IDAT;
    in.RON = c.RON;
    in.ROFF = c.ROFF;
    in.T0 = c.T0;
    in.CW = c.CW;
    in.SIG = c.SIG;
    const double h = hoistem(in);
    ASSERT_NE(h, 0.0);
    EXPECT_NEAR(central(in, trapezoid(in)), h, 2e-8 * std::fabs(h)) << c.IDAT << " " << c.T0;
    // FRACT: a plateau of 0.8 weights both edges by 0.8.
    EXPECT_NEAR(central(in, trapezoid(in, 0.8)), 0.8 * h, 2e-8 * std::fabs(h));
    // A waveform file's times: ROFF 0, the channel time counted from the end
    // of the waveform, i.e. ROFF later than HOISTEM counts it.
    ResponseInput file = in;
    file.ROFF = 0;
    file.T0 = in.T0 - in.ROFF;
    EXPECT_NEAR(central(file, trapezoid(in)), h, 2e-8 * std::fabs(h));
  }
}

TEST(Central, FlatStretchesAndSingleSamplesAddNothing) {
  const ResponseInput in = central_input();
  const Wave cases[] = {
      {{0, 1e-4, 2e-4, 3e-4}, {0, 0.0001, 0.0002, 0.0001}},  // changes of at most 0.0001
      {{0}, {1}},                                            // one sample
      {{}, {}},                                              // none
  };
  for (const Wave& w : cases) {
    double d = 7;
    EXPECT_EQ(central(in, w, &d), 0.0) << w.t.size();
    EXPECT_EQ(d, 0.0);
  }
  // A flat stretch between two ramps changes nothing either.
  ResponseInput a = central_input();
  a.RON = 100e-6;
  a.ROFF = 30e-6;
  const Wave plain = trapezoid(a);
  Wave flat = plain;
  flat.t.insert(flat.t.begin() + 2, 2e-3);
  flat.c.insert(flat.c.begin() + 2, 1.00005);
  EXPECT_NEAR(central(a, flat), central(a, plain), 1e-12 * std::fabs(central(a, plain)));
}

TEST(Central, DerivativeIsOnePercentForwardDifference) {
  for (int idat : {-1, -2}) {
    ResponseInput in = central_input();
    in.IDAT = idat;
    in.RON = 150e-6;
    in.ROFF = 40e-6;
    const Wave w{{0, 1e-4, 1.5e-3, 3.9e-3, 4.19e-3}, {0, 0.6, 1, 0.9, 0}};
    double d = 0;
    const double v = central(in, w, &d);
    ResponseInput up = in;
    up.SIG = 1.01 * in.SIG;
    const double fd = (central(up, w) - v) * 100.0 / in.SIG;
    EXPECT_NEAR(d, fd, 1e-9 * std::fabs(fd)) << idat;
    EXPECT_NE(d, 0.0);
  }
}

// Segment extraction: rising ramps in list 1 (walked backwards), falling in
// list 2, FRACT the current change, TFACT = min(CW, DT)/(CW DT).
TEST(Central, SegmentTables) {
  ResponseInput in = central_input();
  in.ROFF = 0;
  in.T0 = 1e-4;
  in.CW = 2e-5;
  const Wave w{{0, 1e-4, 2e-4, 3e-4, 3.05e-4}, {0, 0.5, 1, 0.2, 0}};
  RampSegments s;
  ramp_segments(in, w.view(), s);
  ASSERT_EQ(s.n[0], 2);
  ASSERT_EQ(s.n[1], 2);
  EXPECT_DOUBLE_EQ(s.list[0][0].FRACT, 0.5);
  EXPECT_LT(s.list[0][0].TSTEP, 0.0);
  EXPECT_DOUBLE_EQ(s.list[1][0].FRACT, 0.8);
  EXPECT_GT(s.list[1][0].TSTEP, 0.0);
  // The last ramp (5 us, narrower than the window): its far end is the window
  // centre counted from the start of the ramp.
  const RampSegment& e = s.list[1][1];
  EXPECT_NEAR(e.RAMP, 5e-6, 1e-18);
  EXPECT_EQ(e.SDEL, e.RAMP);
  EXPECT_NEAR(e.TFACT, 1 / 2e-5, 1e-6);
  EXPECT_NEAR(e.T1, in.T0 + 5e-6 - 2.5e-6, 1e-18);
  EXPECT_NEAR(e.T2, in.T0 + in.CW - 2.5e-6 + 5e-6, 1e-18);
  // The tables are rebuilt only for another window or waveform.
  RampSegments cached;
  segments_for(in, w.view(), cached);
  cached.list[0][0].FRACT = 9;
  EXPECT_EQ(segments_for(in, w.view(), cached).list[0][0].FRACT, 9);
  ResponseInput other = in;
  other.T0 = 2e-4;
  EXPECT_EQ(segments_for(other, w.view(), cached).list[0][0].FRACT, 0.5);
}

ResponseInput sling_input() {
  ResponseInput in = central_input();
  in.R = 12.5;
  in.ZR = 60.0 / 12.5;
  in.DIVISOR = 1.0;
  in.LFIRST = 1;
  in.LLAST = 2;
  in.RON = 200e-6;
  in.ROFF = 20e-6;
  return in;
}

// SLING over the merged kernel points, checked against the ramp-by-ramp sums.
int32_t sling(const ResponseInput& in, const Wave& w, double CDB[2], double CDDB[2]) {
  RampSegments s;
  ramp_segments(in, w.view(), s);
  int nf = 0, nl = 0;
  const int32_t ierr = SLING(in, s, nullptr, Vec1(CDB), Vec1(CDDB), nf, nl);
  EXPECT_EQ(nf, 1);
  EXPECT_EQ(nl, 2);
  ResponseInput ref = in;
  ref.ramp_by_ramp = true;
  double R[2] = {7, 7}, DR[2] = {7, 7};
  EXPECT_EQ(SLING(ref, s, nullptr, Vec1(R), Vec1(DR), nf, nl), ierr);
  for (int c = 0; c < 2; ++c) {
    EXPECT_NEAR(CDB[c], R[c], 1e-10 * std::fabs(R[c]));
    EXPECT_NEAR(CDDB[c], DR[c], 1e-8 * std::fabs(DR[c]));
  }
  return ierr;
}

TEST(Sling, OneResultPerComponent) {
  const ResponseInput in = sling_input();
  const Wave w = trapezoid(in);
  double both[2] = {7, 7}, dboth[2] = {7, 7};
  ASSERT_EQ(sling(in, w, both, dboth), 0);
  EXPECT_GT(both[0], 0.0);  // normal decays model as positive
  EXPECT_GT(both[1], 0.0);
  // LFIRST = LLAST = 2 fills element 1 only, with the vertical component.
  ResponseInput z = in;
  z.LFIRST = z.LLAST = 2;
  double one[2] = {7, 7}, done[2] = {7, 7};
  ASSERT_EQ(sling(z, w, one, done), 0);
  EXPECT_EQ(one[0], both[1]);
  EXPECT_EQ(done[0], dboth[1]);
  EXPECT_EQ(one[1], 0.0);
  // LFIRST = LLAST = 1: the horizontal component alone.
  ResponseInput x = in;
  x.LFIRST = x.LLAST = 1;
  ASSERT_EQ(sling(x, w, one, done), 0);
  EXPECT_EQ(one[0], both[0]);
  // Nothing requested: nothing evaluated.
  ResponseInput none = in;
  none.LFIRST = 2;
  none.LLAST = 1;
  ASSERT_EQ(sling(none, w, one, done), 0);
  EXPECT_EQ(one[0], 0.0);
}

TEST(Sling, OnlyDbDtData) {
  for (int idat : {1, 2, 0, -2}) {
    ResponseInput in = sling_input();
    in.IDAT = idat;
    double cdb[2] = {7, 7}, cddb[2] = {7, 7};
    EXPECT_EQ(sling(in, trapezoid(in), cdb, cddb), kIerrSlingBField) << idat;
    EXPECT_EQ(cdb[0], 0.0);
    EXPECT_EQ(cddb[0], 0.0);
  }
  // Without a ramp no kernel is evaluated, so nothing fails.
  ResponseInput in = sling_input();
  in.IDAT = 1;
  double cdb[2], cddb[2];
  EXPECT_EQ(sling(in, Wave{{0}, {0}}, cdb, cddb), 0);
}

TEST(Sling, DerivativeIsOnePercentForwardDifference) {
  const ResponseInput in = sling_input();
  const Wave w{{0, 1e-4, 1.5e-3, 3.9e-3, 4.19e-3}, {0, 0.6, 1, 0.9, 0}};
  double v[2], d[2], v1[2], d1[2];
  ASSERT_EQ(sling(in, w, v, d), 0);
  ResponseInput up = in;
  up.SIG = 1.01 * in.SIG;
  ASSERT_EQ(sling(up, w, v1, d1), 0);
  for (int c = 0; c < 2; ++c) {
    const double fd = (v1[c] - v[c]) * 100.0 / in.SIG;
    // The Hankel sum's early stop may end at another index for the two
    // conductivities; the derivative is still the forward difference to
    // that order.
    EXPECT_NEAR(d[c], fd, 1e-6 * std::fabs(fd)) << c;
  }
}

// ---------------------------------------------------------------------------
// Independent physics check. The switch-off field b(t) of a half-space
// (data/halfspace_tem_reference.csv, computed with another modeller) is
// integrated exactly against the piecewise-linear current: a ramp of slope s
// from tau_a to tau_b (times counted back from the end of the waveform) adds
// -s (G(t - tau_a) - G(t - tau_b)) to the field, G the integral of b; the
// window average of -dB/dt over [T0, T0 + CW] is (B(T0) - B(T0 + CW))/CW.
// G comes from a natural cubic spline of t b(t) against ln t, integrated in
// closed form.

struct FieldIntegral {
  std::vector<double> x, y, M;  // ln t, t b(t), spline second derivatives

  explicit FieldIntegral(const std::vector<std::pair<double, double>>& tb) {
    for (const auto& [t, b] : tb) {
      x.push_back(std::log(t));
      y.push_back(t * b);
    }
    const size_t n = x.size();
    M.assign(n, 0.0);
    std::vector<double> c(n, 0.0), d(n, 0.0);
    for (size_t i = 1; i + 1 < n; ++i) {  // tridiagonal, natural ends
      const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
      const double a = h0 / 6, bb = (h0 + h1) / 3, cc = h1 / 6;
      const double r = (y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0;
      const double m = bb - a * c[i - 1];
      c[i] = cc / m;
      d[i] = (r - a * d[i - 1]) / m;
    }
    for (size_t i = n - 2; i >= 1; --i) M[i] = d[i] - c[i] * M[i + 1];
  }

  // Integral of b from t_first to t.
  double G(double t) const {
    const double X = std::log(t);
    EXPECT_GE(X, x.front() - 1e-12);
    EXPECT_LE(X, x.back() + 1e-12);
    double sum = 0;
    for (size_t i = 0; i + 1 < x.size(); ++i) {
      const double h = x[i + 1] - x[i];
      const double B = std::min(1.0, std::max(0.0, (X - x[i]) / h));
      const double A = 1 - B;
      sum += h * (y[i] * (B - B * B / 2) + y[i + 1] * B * B / 2 +
                  h * h / 6 *
                      (M[i] * (-A * A * A * A / 4 + A * A / 2 - 0.25) +
                       M[i + 1] * (B * B * B * B / 4 - B * B / 2)));
      if (B < 1) break;
    }
    return sum;
  }
};

std::vector<std::pair<double, double>> reference_field(double sigma, double r, bool vertical) {
  std::ifstream f(std::string(TARV_DATA_DIR) + "/halfspace_tem_reference.csv");
  std::vector<std::pair<double, double>> out;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#' || line[0] == 's') continue;
    std::stringstream ss(line);
    double v[9];
    char c;
    for (double& x : v) ss >> x >> c;
    if (v[0] == sigma && v[3] == r) out.emplace_back(v[4], vertical ? v[5] : v[7]);
  }
  return out;
}

Wave measured_waveform() {
  std::ifstream f(std::string(TARV_FIXTURES) + "/waveform/vtem_plus_60.txt");
  Wave w;
  double t, c;
  while (f >> t >> c) {
    w.t.push_back(t);
    w.c.push_back(c);
  }
  return w;
}

// Window average of -dB/dt for the waveform w (channel times counted from its
// last sample).
double exact_response(const FieldIntegral& F, const Wave& w, double T0, double CW) {
  const double end = w.t.back();
  auto field = [&](double t) {
    double B = 0;
    for (size_t i = 1; i < w.t.size(); ++i) {
      const double ta = w.t[i - 1] - end, tb = w.t[i] - end;
      const double slope = (w.c[i] - w.c[i - 1]) / (tb - ta);
      B += -slope * (F.G(t - ta) - F.G(t - tb));
    }
    return B;
  };
  return (field(T0) - field(T0 + CW)) / CW;
}

// VTEM Plus windows (s), open and close, up to where the pulse plus the
// window stays inside the reference table (10 ms).
const double kWindows[][2] = {
    {18e-6, 23e-6},     {29e-6, 34e-6},     {45e-6, 51e-6},     {68e-6, 78e-6},
    {103e-6, 118e-6},   {156e-6, 179e-6},   {236e-6, 271e-6},   {358e-6, 411e-6},
    {543e-6, 623e-6},   {823e-6, 945e-6},   {1.247e-3, 1.432e-3}, {1.891e-3, 2.172e-3},
    {2.172e-3, 2.495e-3}};

TEST(WaveformPhysics, CentralAgreesWithExactConvolution) {
  const Wave w = measured_waveform();
  ASSERT_EQ(w.t.size(), 60u);
  for (double sigma : {0.01, 0.1, 1.0}) {
    const FieldIntegral F(reference_field(sigma, 0.0, true));
    ResponseInput in = central_input();
    in.NPULSE = 2;  // one pulse: the reference covers 10 ms
    in.ROFF = 0;
    in.SIG = sigma;
    for (const auto& win : kWindows) {
      in.T0 = win[0];
      in.CW = win[1] - win[0];
      // 2.5e12 times -dBz/dt for this geometry (HOISTEM's scale at R ZR = 60).
      const double exact = 2.5e12 * exact_response(F, w, in.T0, in.CW);
      const double v = central(in, w);
      const double rel = (v - exact) / exact;
      RecordProperty("central_sigma" + std::to_string(sigma) + "_t" + std::to_string(win[0]),
                     std::to_string(rel));
      std::printf("CENTRAL sigma %-5g window %9.3e..%9.3e  relative difference %+.2e\n", sigma,
                  win[0], win[1], rel);
      EXPECT_NEAR(v, exact, 5e-3 * std::fabs(exact)) << sigma << " " << win[0];
    }
  }
}

TEST(WaveformPhysics, SlingAgreesWithExactConvolution) {
  const Wave w = measured_waveform();
  const double c = std::pow(M_PI, 1.5) * 1e6 * 12.5 * 12.5 * 12.5 / kMu0;
  for (double sigma : {0.01, 0.1}) {
    for (int lmode : {1, 2}) {
      const FieldIntegral F(reference_field(sigma, 12.5, lmode == 2));
      ResponseInput in = sling_input();
      in.NPULSE = 2;
      in.ROFF = 0;
      in.SIG = sigma;
      in.LFIRST = in.LLAST = lmode;
      for (const auto& win : kWindows) {
        in.T0 = win[0];
        in.CW = win[1] - win[0];
        const double exact = c * exact_response(F, w, in.T0, in.CW);
        double v[2], d[2];
        ASSERT_EQ(sling(in, w, v, d), 0);
        const double rel = (v[0] - exact) / exact;
        std::printf("SLING LMODE %d sigma %-5g window %9.3e..%9.3e  relative difference %+.2e\n",
                    lmode, sigma, win[0], win[1], rel);
        EXPECT_NEAR(v[0], exact, 5e-3 * std::fabs(exact)) << sigma << " " << win[0];
      }
    }
  }
}

}  // namespace
}  // namespace tarv
