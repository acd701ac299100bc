// HOISTEM and NEWTEM: window responses against the independent half-space
// fields, the pulse train, the 1 % forward-difference derivative, the
// thin-sheet branches and the values and trace rows NEWTEM returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "response/responses.hpp"

namespace tarv {
namespace {

constexpr double kMu0 = 4e-7 * M_PI;

struct Sample {
  double t, Bz, Bx;
};

// Consecutive reference times (sigma, zero or 12.5 m offset, both heights 30 m).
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
    if (v[0] == sigma && v[3] == r) out.push_back({v[4], v[5], v[7]});
  }
  return out;
}

ResponseInput hoistem_input() {
  ResponseInput in;
  in.IDAT = -1;
  in.ITSHEET = 0;
  in.R = 10.0;
  in.ZR = 6.0;  // image distance 60 m
  in.MU0 = kMu0;
  in.RSCALE = 1.0;
  in.TSCALE_THIN = 1.0;
  in.CSCALE = 10.0;
  in.NPULSE = 2;
  in.PERIOD = 4.0;
  in.PULSE = 1.0;  // the turn-on edge a second later adds nothing visible
  in.ROFF = 1e-12;
  in.RON = 1e-12;
  in.SIG = 1.0;
  in.T0 = 1e-4;
  in.CW = 2e-5;
  return in;
}

double hoistem(const ResponseInput& in, double* dcdb = nullptr) {
  double CDB[2] = {0, 0}, CDDB[2] = {0, 0};
  int nf = 0, nl = 0;
  HOISTEM(in, Vec1(CDB), Vec1(CDDB), nf, nl);
  EXPECT_EQ(nf, 1);
  EXPECT_EQ(nl, 2);
  if (dcdb) *dcdb = CDDB[0];
  return CDB[0];
}

// With a near-instant receiver ramp the turn-off edge is the window average
// of -dK1/dt, i.e. 2.5e12 (Bz(t1) - Bz(t2))/(t2 - t1) for the window [t1, t2].
TEST(Hoistem, WindowResponseMatchesReferenceField) {
  const auto s = reference_series(1.0, 0.0);
  int checked = 0;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i].t < 2e-5 || s[i + 1].t > 3e-4) continue;
    ResponseInput in = hoistem_input();
    in.T0 = s[i].t + in.ROFF;
    in.CW = s[i + 1].t - s[i].t;
    const double expected = 2.5e12 * (s[i].Bz - s[i + 1].Bz) / in.CW;
    EXPECT_NEAR(hoistem(in), expected, 1e-4 * expected) << "t=" << s[i].t;
    ++checked;
  }
  EXPECT_GT(checked, 5);
}

TEST(Hoistem, PulseTrainAlternatesAndHalvesTheCount) {
  for (int idat : {-1, 1}) {
    ResponseInput in = hoistem_input();
    in.IDAT = idat;
    in.ROFF = 3e-6;
    in.RON = 5e-6;
    in.PULSE = 4e-3;
    in.PERIOD = 2e-2;
    in.T0 = 2e-4;
    in.SIG = 0.05;
    const double one = hoistem(in);
    ResponseInput later = in;
    later.T0 += in.PERIOD;
    const double next = hoistem(later);
    ResponseInput two = in;
    two.NPULSE = 4;
    // The B-field kernel cancels strongly at the late times of the second
    // pulse (small x), so the sum agrees to rounding of that order only.
    EXPECT_NEAR(hoistem(two), one - next, 1e-8 * std::fabs(one)) << idat << " " << next;
    two.NPULSE = 5;  // 5/2 = 2 pulses
    EXPECT_NEAR(hoistem(two), one - next, 1e-8 * std::fabs(one)) << idat;
    ResponseInput none = in;
    none.NPULSE = 1;  // 1/2 = 0: no pulse summed
    double d = 1;
    EXPECT_EQ(hoistem(none, &d), 0.0);
    EXPECT_EQ(d, 0.0);
    // The component sign IONE(1) multiplies the response.
    ResponseInput neg = in;
    neg.IONE[0] = -1;
    EXPECT_DOUBLE_EQ(hoistem(neg), -one);
  }
}

TEST(Hoistem, DerivativeIsOnePercentForwardDifference) {
  for (int idat : {-1, 1}) {
    ResponseInput in = hoistem_input();
    in.IDAT = idat;
    in.ROFF = 3e-6;
    in.RON = 5e-6;
    in.PULSE = 4e-3;
    in.PERIOD = 2e-2;
    in.SIG = 0.02;
    in.NPULSE = 10;
    double d;
    const double v = hoistem(in, &d);
    ResponseInput up = in;
    up.SIG = 1.01 * in.SIG;
    const double fd = (hoistem(up) - v) * 100.0 / in.SIG;
    EXPECT_NEAR(d, fd, 1e-8 * std::fabs(fd)) << idat;
    EXPECT_NE(d, 0.0);
  }
}

// The half-space response as the formulas are written, each evaluated left
// to right (x = 0.5 ZR R sqrt(MU0 SIG/t), the kernels inline, weights s/4,
// s/2, s/4, the pulse signs alternating), for a bit-for-bit comparison.
double hoistem_as_written(const ResponseInput& in, double& dsum_out) {
  const double SQPI = 1.772453851;
  auto kernel = [&](double t, double f) {
    const double x = 0.5 * in.ZR * in.R * std::sqrt(in.MU0 * f * in.SIG / t);
    if (in.IDAT == -1)
      return -((6e6 / x - 1e6 * x) / SQPI +
               std::exp(x * x) * std::erfc(x) * (1e6 * (x * x) - 2.5e6 + 3e6 / (x * x)) -
               3e6 / (x * x));
    const double g = 1.5 / (x * x);
    return 1e6 * t * (3 / (SQPI * x) - 0.5 - g + (g - 1) * std::exp(x * x) * std::erfc(x));
  };
  const double CW = in.CW, T0 = in.T0, mid = T0 + CW / 2, mid2 = mid + in.PULSE;
  double T1[2], TSTEP[2], SDEL[2], TFACT[2];
  T1[0] = std::min(mid - in.ROFF, T0 - in.ROFF / 2);
  TSTEP[0] = std::max(mid, T0 + CW - in.ROFF / 2) - T1[0];
  SDEL[0] = std::min(CW, in.ROFF);
  TFACT[0] = SDEL[0] / (CW * in.ROFF);
  T1[1] = std::max(in.RON + mid2, T0 + CW + in.PULSE + in.RON / 2);
  TSTEP[1] = std::min(mid2, T0 + in.PULSE + in.RON / 2) - T1[1];
  SDEL[1] = std::min(CW, in.RON);
  TFACT[1] = SDEL[1] / (CW * in.RON);
  double cdb = 0, cddb = 0;
  for (int k = 0; k < 2; ++k) {
    double base = T1[k] - SDEL[k] / 2 - TSTEP[k];
    for (int j = 1; j <= 2; ++j) {
      const double s = j == 1 ? 1.0 : -1.0;
      const double wts[3] = {s / 4, s / 2, s / 4};
      double scr = 0, dscr = 0;
      base = base + TSTEP[k];
      for (int m = 1; m <= 3; ++m) {
        double t = base + (m - 1) * SDEL[k] / 2 - in.PERIOD;
        double sum = 0, dsum = 0, q = 1;
        for (int p = 1; p <= in.NPULSE / 2; ++p) {
          t = t + in.PERIOD;
          const double term = kernel(t, 1.0) * in.RSCALE * in.IONE[0] * q * TFACT[k];
          sum += term;
          dsum += (kernel(t, 1.01) * in.RSCALE * in.IONE[0] * q * TFACT[k] - term) * 100 / in.SIG;
          q = -q;
        }
        scr += wts[m - 1] * sum;
        dscr += wts[m - 1] * dsum;
      }
      cdb += scr;
      cddb += dscr;
    }
  }
  const double rz = in.R * in.ZR;
  dsum_out = cddb / (rz * rz * rz);
  return cdb / (rz * rz * rz);
}

TEST(Hoistem, HalfSpaceIsTheWrittenFormulaToTheLastBit) {
  const struct {
    int IDAT;
    double R, ZR, SIG, T0, CW;
    int NPULSE;
  } cases[] = {{-1, 12.7, 4.3, 0.037, 2.3e-4, 7e-5, 10}, {-1, 9.3, 6.1, 0.41, 1.1e-4, 3e-5, 4},
               {-1, 21.9, 2.7, 0.0061, 7.7e-4, 1.3e-4, 10}, {1, 12.7, 4.3, 0.037, 2.3e-4, 7e-5, 10},
               {0, 9.3, 6.1, 0.41, 1.1e-4, 3e-5, 4},        {1, 21.9, 2.7, 0.0061, 7.7e-4, 1.3e-4, 2}};
  for (const auto& c : cases) {
    ResponseInput in = hoistem_input();
    in.IDAT = c.IDAT;
    in.R = c.R;
    in.ZR = c.ZR;
    in.SIG = c.SIG;
    in.T0 = c.T0;
    in.CW = c.CW;
    in.NPULSE = c.NPULSE;
    in.MU0 = 4e-7 * 3.1415926536;
    in.RSCALE = 3.7e-3;
    in.ROFF = 2.9e-6;
    in.RON = 6.3e-6;
    in.PULSE = 4.1e-3;
    in.PERIOD = 2.5e-2;
    double d, dref;
    const double v = hoistem(in, &d);
    EXPECT_EQ(v, hoistem_as_written(in, dref)) << c.IDAT << " " << c.R;
    EXPECT_EQ(d, dref) << c.IDAT << " " << c.R;
  }
}

TEST(Hoistem, ThinSheet) {
  // dB/dt data (IDAT = -1): the derivative is the exact derivative with
  // respect to the thickness scale CSCALE.
  ResponseInput in = hoistem_input();
  in.ITSHEET = 1;
  in.ROFF = 3e-6;
  in.RON = 5e-6;
  in.PULSE = 4e-3;
  in.PERIOD = 2e-2;
  in.SIG = 0.1;
  in.NPULSE = 4;
  in.T0 = 1e-3;
  in.CW = 1e-4;
  double d;
  const double v = hoistem(in, &d);
  ResponseInput up = in, dn = in;
  up.CSCALE *= 1.0001;
  dn.CSCALE *= 0.9999;
  const double fd = (hoistem(up) - hoistem(dn)) / (up.CSCALE - dn.CSCALE);
  EXPECT_NE(v, 0.0);
  EXPECT_NEAR(d, fd, 1e-6 * std::fabs(fd));

  // B data (IDAT other than -1): K2 at x = ZR d/2, hundreds for these
  // ordinary values, where exp(x^2) overflows; the response stays finite.
  in.IDAT = 1;
  const double b = hoistem(in, &d);
  EXPECT_TRUE(std::isfinite(b));
  EXPECT_TRUE(std::isfinite(d));
  EXPECT_NE(b, 0.0);
}

ResponseInput newtem_input() {
  ResponseInput in;
  in.IDAT = -1;
  in.R = 12.5;
  in.ZR = 60.0 / 12.5;
  in.LFIRST = 2;
  in.LLAST = 2;
  in.RSCALE = 1.0;
  in.TSCALE_THIN = 1.0;
  in.CSCALE = 12.5;
  in.DIVISOR = 1.0;
  in.PULSE = 1.0;  // the turn-on pairs a second later add nothing visible
  in.RON = 1e-6;
  in.ROFF = 2e-5;
  in.T0 = 1e-4;
  in.SIG = 0.1;
  in.NPULSE = 10;
  in.MU0 = 0;
  return in;
}

double newtem(const ResponseInput& in, double* dcdb = nullptr,
              NewtemTrace* trace = nullptr) {
  double CDB[2] = {0, 0}, CDDB[2] = {0, 0};
  int nf = 0, nl = 0;
  HankelHeightCache cache;
  NEWTEM(in, &cache, Vec1(CDB), Vec1(CDDB), nf, nl, trace);
  EXPECT_EQ(nf, 1);
  EXPECT_EQ(nl, 2);
  if (dcdb) *dcdb = CDDB[0];
  return CDB[0];
}

// The turn-off pair over [t1, t2] is IONE(LMODE) (K3(t1) - K3(t2))/ROFF. For
// the vertical component K3 = -pi^1.5 1e6 R^3 Bz/mu0 and IONE(2) = -1, for
// the horizontal one K3 = +pi^1.5 1e6 R^3 Bx/mu0 and IONE(1) = +1: both give
// the window average of -dB/dt of the switch-off field, scaled. A decaying
// field therefore models as positive, as the Hoistem response does, and as
// the measured data are: a vertical response of the opposite sign would have
// every channel rejected as below the minimum amplitude.
TEST(Newtem, TurnOffPairIsMinusFieldRateForBothComponents) {
  const double c = std::pow(M_PI, 1.5) * 1e6 * 12.5 * 12.5 * 12.5 / kMu0;
  const struct {
    double sigma;
    int lmode_first, lmode_last;  // MODE 22, MODE 1, MODE 0 (last one kept)
    bool vertical;
  } cases[] = {{0.01, 2, 2, true}, {0.1, 2, 2, true},  {1.0, 2, 2, true},
               {0.1, 1, 2, true},  {0.01, 1, 1, false}, {0.1, 1, 1, false}};
  for (const auto& cs : cases) {
    const auto s = reference_series(cs.sigma, 12.5);
    int checked = 0;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
      if (s[i].t < 2e-5 || s[i + 1].t > 1e-3) continue;
      const double b1 = cs.vertical ? s[i].Bz : s[i].Bx;
      const double b2 = cs.vertical ? s[i + 1].Bz : s[i + 1].Bx;
      if (!(b1 > b2 && b2 > 0)) continue;  // decaying part of the field
      // Where the filter sum is accurate (not at tiny induction numbers).
      if (0.5 * 60.0 * std::sqrt(kMu0 * cs.sigma / s[i + 1].t) < 0.05) continue;
      ResponseInput in = newtem_input();
      in.LFIRST = cs.lmode_first;
      in.LLAST = cs.lmode_last;
      in.SIG = cs.sigma;
      in.T0 = s[i + 1].t;
      in.ROFF = s[i + 1].t - s[i].t;
      const double expected = c * (b1 - b2) / in.ROFF;  // c times -mean dB/dt
      double d;
      const double v = newtem(in, &d);
      EXPECT_GT(v, 0.0) << "sigma=" << cs.sigma << " t=" << s[i].t;
      EXPECT_NEAR(v, expected, 5e-4 * expected)
          << "sigma=" << cs.sigma << " LMODE " << cs.lmode_last << " t=" << s[i].t;
      ++checked;
    }
    EXPECT_GE(checked, 5) << "sigma=" << cs.sigma;
  }
}

TEST(Newtem, ReturnsItsPermeabilityAndComponents) {
  // NEWTEM works with 4e-7 pi at full precision whatever MU0 it is handed,
  // and one pulse term whatever NPULSE says; it hands both back.
  ResponseInput in = newtem_input();
  in.RON = 4e-5;
  const double z = newtem(in);
  {
    ResponseInput other = in;
    other.MU0 = kMU0;
    other.NPULSE = 10;
    double CDB[2] = {0, 0}, CDDB[2] = {0, 0};
    int nf = 0, nl = 0;
    const NewtemResult r = NEWTEM(other, nullptr, Vec1(CDB), Vec1(CDDB), nf, nl);
    EXPECT_EQ(r.MU0, 1.2566370614359173e-6);
    EXPECT_EQ(r.MU0, 4e-7 * M_PI);
    EXPECT_EQ(r.NPULSE, 2);
    EXPECT_EQ(CDB[0], z);  // the same response: neither value was used
  }

  // MODE 0 runs components 1 and 2; the later one overwrites the first.
  ResponseInput both = in;
  both.LFIRST = 1;
  both.LLAST = 2;
  EXPECT_EQ(newtem(both), z);
  ResponseInput x = in;
  x.LFIRST = x.LLAST = 1;
  const double vx = newtem(x);
  EXPECT_NE(vx, 0.0);
  EXPECT_NE(std::fabs(vx), std::fabs(z));

  // An empty component range computes nothing; a range outside the two
  // components (no sign for it) likewise.
  for (auto range : {std::pair{2, 1}, std::pair{5, 5}}) {
    double CDB[2] = {123, 0}, CDDB[2] = {456, 0};
    int nf = 0, nl = 0;
    ResponseInput e = in;
    e.LFIRST = range.first;
    e.LLAST = range.second;
    NEWTEM(e, nullptr, Vec1(CDB), Vec1(CDDB), nf, nl);
    EXPECT_EQ(CDB[0], 123);
    EXPECT_EQ(CDDB[0], 456);
  }

  // The divisor divides the response.
  ResponseInput div = in;
  div.DIVISOR = 2.0;
  EXPECT_NEAR(newtem(div), z / 2.0, 1e-14 * std::fabs(z));
}

TEST(Newtem, DerivativeIsOnePercentForwardDifference) {
  ResponseInput in = newtem_input();
  in.RON = 4e-5;
  double d;
  const double v = newtem(in, &d);
  ResponseInput up = in;
  up.SIG = 1.01 * in.SIG;
  const double fd = (newtem(up) - v) * 100.0 / in.SIG;
  EXPECT_NEAR(d, fd, 1e-8 * std::fabs(fd));
  EXPECT_NE(d, 0.0);
}

// The trace holds one row per difference pair (k = 1..5, j = 1, 2): the
// pair's time, its kernel term and its derivative term. The turn-off pair
// (k = 1) is at T0 - ROFF and T0, the turn-on pairs step down from
// PULSE + T0 + RON by RON/4. With a trace every component of the range is
// evaluated, but the response is the last one's, as without.
TEST(Newtem, TraceRowsAreTheDifferencePairs) {
  ResponseInput in = newtem_input();
  in.ALT = 30.0;
  NewtemTrace tr;
  const double cdb = newtem(in, nullptr, &tr);
  EXPECT_EQ(cdb, newtem(in));
  ASSERT_EQ(tr.count, 1);
  EXPECT_EQ(tr.SIG, 0.1);
  EXPECT_EQ(tr.ALT, 30.0);
  EXPECT_EQ(tr.component[0].LMODE, 2);
  EXPECT_EQ(tr.component[0].IONE, -1);
  for (int k = 1; k <= 5; ++k) {
    for (int j = 1; j <= 2; ++j) {
      const NewtemTracePair& p = tr.component[0].pair[k - 1][j - 1];
      const double t = k == 1 ? in.T0 - in.ROFF * (j == 1 ? 1 : 0)
                              : in.PULSE + in.T0 + in.RON * (1.0 - (k - 2) / 4.0) - (j - 1) * in.RON / 4.0;
      EXPECT_NEAR(p.time, t, 1e-15) << k << " " << j;
      EXPECT_TRUE(std::isfinite(p.term) && std::isfinite(p.dterm)) << k << " " << j;
    }
  }
  // The turn-on pairs a second later add nothing visible: the response is
  // the turn-off pair's difference.
  const auto& off = tr.component[0].pair[0];
  EXPECT_NEAR(cdb, off[0].term - off[1].term, 1e-6 * std::fabs(cdb));

  // Both components (MODE 0): two traced components, horizontal first, and
  // the vertical response.
  ResponseInput both = in;
  both.LFIRST = 1;
  both.LLAST = 2;
  NewtemTrace tr2;
  EXPECT_EQ(newtem(both, nullptr, &tr2), cdb);
  ASSERT_EQ(tr2.count, 2);
  EXPECT_EQ(tr2.component[0].LMODE, 1);
  EXPECT_EQ(tr2.component[0].IONE, 1);
  EXPECT_EQ(tr2.component[1].LMODE, 2);
  EXPECT_EQ(tr2.component[1].pair[0][0].term, off[0].term);
}

}  // namespace
}  // namespace tarv
