// CBC, CDBC and FWD: the two kernel forms, the kernels against K3 and against
// each other (the rate kernel is the time derivative of the field kernel),
// the window mean against the independent half-space modelling
// (data/halfspace_tem_reference.csv), the half-sine convolution against a
// direct quadrature, and the derivatives against finite differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "response/fwd.hpp"
#include "response/responses.hpp"

namespace tarv {
namespace {

constexpr double kMu0 = 4e-7 * M_PI;

struct Cbc {
  double o1, o2, o3, o4;
};
Cbc cbc(int lmode, double P, double H, double sig, int iflag, int iv) {
  Cbc c{};
  CBC(lmode, P, H, sig, c.o1, c.o2, c.o3, c.o4, iflag, iv);
  return c;
}
Cbc cdbc(int lmode, double P, double H, double sig, int iv) {
  Cbc c{};
  CDBC(lmode, P, H, sig, c.o1, c.o2, c.o3, c.o4, iv);
  return c;
}

TEST(CbcKernels, FormsAgreeAndIflagChangesOnlyThePowerOfLambda) {
  const struct {
    int lmode;
    double P, H;
  } cases[] = {{1, 0.05, 4.8}, {2, 0.05, 4.8}, {2, 0.8, 2.0}, {1, 0.8, 2.0}, {2, 6.0, 0.5}};
  for (const auto& c : cases) {
    for (int iflag : {-1, 0, 1}) {
      const Cbc a = cbc(c.lmode, c.P, c.H, 0.1, iflag, 0);
      const Cbc b = cbc(c.lmode, c.P, c.H, 0.1, iflag, 1);
      EXPECT_NEAR(a.o1, b.o1, 1e-11 * std::fabs(a.o1)) << c.P << " " << iflag;
      EXPECT_NEAR(a.o2, b.o2, 1e-11 * std::fabs(a.o2)) << c.P << " " << iflag;
      EXPECT_NEAR(a.o3, b.o3, 1e-11 * std::fabs(a.o3)) << c.P << " " << iflag;
      EXPECT_NEAR(a.o4, b.o4, 1e-11 * std::fabs(a.o4)) << c.P << " " << iflag;
    }
    const Cbc r = cdbc(c.lmode, c.P, c.H, 0.1, 0);
    const Cbc r1 = cdbc(c.lmode, c.P, c.H, 0.1, 1);
    EXPECT_NEAR(r.o1, r1.o1, 1e-11 * std::fabs(r.o1));
    EXPECT_NEAR(r.o4, r1.o4, 1e-11 * std::fabs(r.o4));
    // Every IFLAG other than -1 is the same kernel.
    const Cbc z = cbc(c.lmode, c.P, c.H, 0.1, 0, 0);
    const Cbc one = cbc(c.lmode, c.P, c.H, 0.1, 1, 0);
    const Cbc seven = cbc(c.lmode, c.P, c.H, 0.1, 107, 0);
    EXPECT_EQ(z.o1, one.o1);
    EXPECT_EQ(z.o2, seven.o2);
    EXPECT_EQ(z.o4, seven.o4);
    // IFLAG = -1 weighs every term by lambda instead of lambda^2: a
    // different transform, and OUT2 is then P/SIG (not 1/P) times S3 - S2.
    const Cbc lin = cbc(c.lmode, c.P, c.H, 0.1, -1, 0);
    EXPECT_GT(std::fabs(lin.o1 - z.o1), 1e-6 * std::fabs(z.o1));
    EXPECT_NEAR(lin.o2, -lin.o3 / 0.1, 1e-12 * std::fabs(lin.o2));
    EXPECT_NEAR(z.o2, -z.o3 / (c.P * c.P), 1e-12 * std::fabs(z.o2));
  }
}

// The field kernel is twice K3 (sign of LMODE apart), and the rate kernel is
// -mu0 R^2 SIG times its time derivative (P = R sqrt(mu0 SIG/t)).
TEST(CbcKernels, FieldIsTwiceK3AndRateIsItsTimeDerivative) {
  const double R = 12.5, H = 4.8, sig = 0.03;
  for (double t : {2e-5, 1e-4, 6e-4, 3e-3}) {
    for (int lmode : {1, 2}) {
      const double P = R * std::sqrt(kMu0 * sig / t);
      double k3, w1, w2, w3;
      CBC_NEWT(lmode, P, H, sig, k3, w1, w2, w3, 1.0, 0, 0);
      const Cbc f = cbc(lmode, P, H, sig, 0, 0);
      EXPECT_NEAR(f.o1, (lmode == 1 ? 2.0 : -2.0) * k3, 1e-12 * std::fabs(k3));
      const double dt = 1e-4 * t;
      const double fp = cbc(lmode, R * std::sqrt(kMu0 * sig / (t + dt)), H, sig, 0, 0).o1;
      const double fm = cbc(lmode, R * std::sqrt(kMu0 * sig / (t - dt)), H, sig, 0, 0).o1;
      const double dfdt = (fp - fm) / (2 * dt);
      const Cbc r = cdbc(lmode, P, H, sig, 0);
      // The filter sums stop at a relative term of 1e-4: their finite
      // differences carry that noise, hence the tolerance.
      EXPECT_NEAR(r.o1, -kMu0 * R * R * sig * dfdt, 2e-3 * std::fabs(r.o1)) << t << " " << lmode;
    }
  }
}

struct Sample {
  double t, Bz, dBz;
};
std::vector<Sample> reference_series(double sigma, double r) {
  std::ifstream f(std::string(TARV_DATA_DIR) + "/halfspace_tem_reference.csv");
  std::vector<Sample> out;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#' || line[0] == 's') continue;
    std::stringstream ss(line);
    double v[9];
    char c;
    for (double& x : v) ss >> x >> c;
    if (v[0] == sigma && v[3] == r) out.push_back({v[4], v[5], v[6]});
  }
  return out;
}

// A step system (ISTEP 1) with R = 12.5 m, both ends 30 m up (ZR = 4.8).
ResponseInput step_input(int IDAT, double sig) {
  ResponseInput in;
  in.IDAT = IDAT;
  in.LFIRST = in.LLAST = 2;
  in.R = 12.5;
  in.ZR = 60.0 / 12.5;
  in.MU0 = kMu0;
  in.RSCALE = 1.0;
  in.PERIOD = 1.0;
  in.NPULSE = 1;
  in.SIG = sig;
  return in;
}

FwdPulse step_pulse(double const1s) {
  FwdPulse p;
  p.ISTEP = 1;
  p.CONST1S = const1s;
  return p;
}

double fwd(const ResponseInput& in, const FwdPulse& p, double* d = nullptr) {
  FwdWork work;
  double CDB[2] = {0, 0}, CDDB[2] = {0, 0};
  int nf = 0, nl = 0;
  FWD(in, p, Vec1(CDB), Vec1(CDDB), nf, nl, work);
  if (d) *d = CDDB[0];
  return CDB[0];
}

// The window mean of the rate of change over [t1, t2] is exactly
// (Bz(t2) - Bz(t1))/(t2 - t1): FWD's five-point trapezoid mean of CDBC
// (scale 1/(mu0 R^2)) against it, and the field path (CBC, a window too short
// to average) against Bz itself. Scale: 2 pi^1.5 1e6 R^3/mu0 times the sign
// IONE(2) = -1 of the vertical component.
TEST(FwdPhysics, StepResponseAgreesWithIndependentHalfSpace) {
  const double R = 12.5;
  const double scale = -2 * std::pow(M_PI, 1.5) * 1e6 * R * R * R / kMu0;
  double worst_rate = 0, worst_field = 0;
  int checked = 0;
  const bool table = std::getenv("TARV_FWD_TABLE") != nullptr;  // the agreement window by window
  for (double sigma : {0.001, 0.01, 0.1, 1.0}) {
    const auto s = reference_series(sigma, R);
    ASSERT_GT(s.size(), 20u);
    for (size_t i = 0; i + 1 < s.size(); ++i) {
      const double t1 = s[i].t, t2 = s[i + 1].t;
      if (t1 < 1e-5 || t2 > 1e-2) continue;
      const double exact = -scale * (s[i + 1].Bz - s[i].Bz) / (t2 - t1);
      if (std::fabs(exact) < 1e-9 * scale * std::fabs(s[i].Bz) / t1) continue;
      ResponseInput in = step_input(-1, sigma);
      in.T0 = t1;
      in.CW = t2 - t1;
      const double rate = fwd(in, step_pulse(1.0 / (kMu0 * R * R)));
      const double rel = std::fabs(rate - exact) / std::fabs(exact);
      // The trapezoid over 5 points of a window 19 % wide, on a decay as
      // steep as t^-2.5, is within 0.5 %; the filter's early stop 1e-4.
      EXPECT_LT(rel, 5e-3) << "sigma=" << sigma << " t=" << t1;
      worst_rate = std::max(worst_rate, rel);

      ResponseInput pt = step_input(-2, sigma);
      pt.T0 = t1;
      pt.CW = 1e-12 * t1;
      const double field = fwd(pt, step_pulse(0.0));
      const double relf = std::fabs(field - scale * s[i].Bz) / std::fabs(scale * s[i].Bz);
      EXPECT_LT(relf, 1e-3) << "sigma=" << sigma << " t=" << t1;
      worst_field = std::max(worst_field, relf);
      if (table)
        std::printf("sigma %g  window %.4e..%.4e s  rate %+.2e  field %+.2e\n", sigma, t1, t2,
                    (rate - exact) / exact, (field - scale * s[i].Bz) / (scale * s[i].Bz));
      ++checked;
    }
  }
  EXPECT_GT(checked, 60);
  std::printf("FWD step response vs reference: %d windows, worst rate %.2e, worst field %.2e\n",
              checked, worst_rate, worst_field);
}

// ISTEP 1 with NPULSE = 1: the trapezoid mean of five single-pulse samples.
TEST(FwdWindow, OnePulseIsTheTrapezoidMeanOfFiveSamples) {
  for (int idat : {-2, -1}) {
    ResponseInput in = step_input(idat, 0.02);
    in.T0 = 3e-4;
    in.CW = 1.2e-4;
    in.RSCALE = 3.0;
    const double c1 = 0.7;
    const double got = fwd(in, step_pulse(c1));
    const double w[5] = {0.125, 0.25, 0.25, 0.25, 0.125};
    double mean = 0;
    for (int k = 0; k < 5; ++k) {
      const double t = in.T0 + k * in.CW / 4;
      const double P = in.R * std::sqrt(kMu0 * in.SIG / t);
      const double v = idat == -1 ? cdbc(2, P, in.ZR, in.SIG, 0).o1 * (-1) * c1 / in.SIG
                                  : cbc(2, P, in.ZR, in.SIG, 1, 0).o1 * (-1) * in.RSCALE;
      mean += w[k] * v;  // IONE(2) = -1
    }
    EXPECT_NEAR(got, mean, 1e-12 * std::fabs(mean)) << idat;
    // Step types above 1 take the same five-sample mean (their IFLAG, any
    // value but -1, gives the same kernel).
    FwdPulse p2 = step_pulse(c1);
    p2.ISTEP = 2;
    EXPECT_EQ(fwd(in, p2), got) << idat;
    // Two pulses: the second one PERIOD later with the opposite sign.
    ResponseInput two = in;
    two.NPULSE = 2;
    two.PERIOD = 2e-3;
    ResponseInput later = in;
    later.T0 += 2e-3;
    EXPECT_NEAR(fwd(two, step_pulse(c1)), got - fwd(later, step_pulse(c1)), 1e-10 * std::fabs(got));
  }
}

// A half-sine system: 4 ms pulse in NS intervals, window [T0, T0 + CW] after
// the pulse. FWD is the window mean of the response to the pulse,
// -int I'(s) f(x + PULSE - s) ds with I = sin(pi s/PULSE).
struct HalfSine {
  int NS;
  double PULSE = 4e-3;
  std::vector<double> S, C;
  FwdPulse p;
  HalfSine(int ns, int idat, double T0, double CW) : NS(ns) {
    const double delta = PULSE / NS;
    const double wnd = M_PI / PULSE * delta;
    for (int k = 1; k <= NS; ++k) {
      S.push_back(std::sin(wnd * (k - 1)));
      C.push_back(std::cos(wnd * (k - 1)));
    }
    S.push_back(0.0);
    C.push_back(-1.0);
    p.ISTEP = 0;
    p.CONST1S = 1.0 / (kMu0 * 12.5 * 12.5);
    p.DELTA = delta;
    p.NS = NS;
    p.WND = wnd;
    p.SINT = S.data();
    p.COST = C.data();
    const double TE = T0 + CW + PULSE;
    int JF = static_cast<int>((TE - T0) / delta + 0.001);
    p.ZETA = TE - JF * delta - T0;
    p.ZFLAG = (JF >= 1 && p.ZETA > 0.05 * delta) ? 1 : 0;
    (void)idat;
  }
};

// The step-off response f(t) of the field (IDAT -2) or of its rate (IDAT 1).
double step_off(int idat, double t, const ResponseInput& in, double c1) {
  const double P = in.R * std::sqrt(kMu0 * in.SIG / t);
  if (std::abs(idat) == 1) return cdbc(2, P, in.ZR, in.SIG, 0).o1 * (-1) * c1 / in.SIG;
  return cbc(2, P, in.ZR, in.SIG, 0, 0).o1 * (-1) * in.RSCALE;
}

double simpson(double a, double b, int n, const auto& f) {
  const double h = (b - a) / n;
  double s = f(a) + f(b);
  for (int i = 1; i < n; ++i) s += f(a + i * h) * (i % 2 ? 4 : 2);
  return s * h / 3;
}

TEST(FwdHalfSine, ConvolutionMatchesDirectQuadrature) {
  const struct {
    int idat;
    int NS;
    double T0, CW;
  } cases[] = {{-2, 100, 2e-4, 2e-4}, {-2, 80, 5e-4, 1.1e-4}, {1, 100, 2e-4, 2e-4},
               {1, 80, 1e-3, 5.3e-4}, {-2, 40, 1e-3, 5.3e-4}};
  for (const auto& c : cases) {
    ResponseInput in = step_input(c.idat, 0.02);
    in.NPULSE = 1;
    in.T0 = c.T0;
    in.CW = c.CW;
    HalfSine hs(c.NS, c.idat, c.T0, c.CW);
    double d = 0;
    const double got = fwd(in, hs.p, &d);
    const double pulse = hs.PULSE, wn = M_PI / pulse;
    const auto conv = [&](double x) {
      return -simpson(0.0, pulse, 400, [&](double s) {
        return wn * std::cos(wn * s) * step_off(c.idat, x + pulse - s, in, hs.p.CONST1S);
      });
    };
    const double expected = simpson(c.T0, c.T0 + c.CW, 8, conv) / c.CW;
    EXPECT_NEAR(got, expected, 1e-2 * std::fabs(expected))
        << "IDAT=" << c.idat << " NS=" << c.NS << " ZFLAG=" << hs.p.ZFLAG;
    // The derivative with respect to SIG is that of the response.
    ResponseInput up = in, dn = in;
    up.SIG *= 1.001;
    dn.SIG *= 0.999;
    const double fd = (fwd(up, hs.p) - fwd(dn, hs.p)) / (up.SIG - dn.SIG);
    EXPECT_NEAR(d, fd, 1e-2 * std::fabs(fd)) << "IDAT=" << c.idat;
  }
}

TEST(FwdWindow, DerivativeMatchesFiniteDifference) {
  for (int idat : {-2, -1}) {
    ResponseInput in = step_input(idat, 0.05);
    in.T0 = 2e-4;
    in.CW = 5e-5;
    in.NPULSE = 3;
    in.PERIOD = 5e-3;
    double d = 0;
    // The field path's derivative is scaled by CONST1S mu0 R^2, which is
    // RSCALE in the engine (CONST1i = CONST2i/(mu0 R^2)).
    const FwdPulse p = step_pulse(in.RSCALE / (kMu0 * in.R * in.R));
    fwd(in, p, &d);
    ResponseInput up = in, dn = in;
    up.SIG *= 1.001;
    dn.SIG *= 0.999;
    const double fd = (fwd(up, p) - fwd(dn, p)) / (up.SIG - dn.SIG);
    EXPECT_NEAR(d, fd, 2e-3 * std::fabs(fd)) << idat;
  }
}

}  // namespace
}  // namespace tarv
