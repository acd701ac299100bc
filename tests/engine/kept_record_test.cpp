// The kept engine record: constant tables, start-of-call and first-call steps,
// pulse tables, geometry constants (primary field against the dipole formula,
// the separation presets), moment-scaled copies and calibrated depth tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/kept_record.hpp"
#include "engine/splines.hpp"
#include "station_fixture.hpp"
#include "support/capture.hpp"

namespace tarv {
namespace {

TEST(KeptRecord, LoadConstTables) {
  KeptRecord kr;
  LOAD_CONST(kr);
  EXPECT_EQ(kr.SQPI, 1.772453851);
  EXPECT_EQ(kr.PI, 3.1415926536);
  EXPECT_EQ(kr.A[0], 0.1283791670955126);
  EXPECT_EQ(kr.A[1], -0.37612638903183754);
  EXPECT_EQ(kr.A[2], 0.11283791670955126);
  EXPECT_EQ(kr.B[0], 0.6101430819232004);
  EXPECT_EQ(kr.B[1], -0.4348412727125775);
  EXPECT_EQ(kr.E[0], 1.077977852072383);
  EXPECT_EQ(kr.E[1], -0.026559890409148672);
  EXPECT_NE(kr.A[20], 0.0);
  EXPECT_NE(kr.B[43], 0.0);
  EXPECT_NE(kr.E[43], 0.0);
  EXPECT_EQ(kr.LAMDA[2], 13.300000190734863);  // single precision, widened
  EXPECT_EQ(kr.LAMDA[17], 1000.0);
  EXPECT_EQ(kr.Zdip[17], 781.0);
  // Q is the spline through (LAMDA, Z): it interpolates every point, and only
  // the 18 knots' coefficients are used.
  for (int i = 0; i < 18; ++i) {
    EXPECT_NEAR(DSPLE(1, 18, kr.LAMDA, kr.Zdip, kr.Q, kr.LAMDA[i]), kr.Zdip[i], 1e-12) << i;
  }
  for (int i = 54; i < 153; ++i) EXPECT_EQ(kr.Q[i], 0.0) << i;
  EXPECT_EQ(kr.ETA, 0.0);
  EXPECT_EQ(kr.DELE, 0.0);
  EXPECT_EQ(kr.JHANK, 0);
  clear_load_const(kr);
  EXPECT_EQ(kr.SQPI, 0.0);
  EXPECT_EQ(kr.A[0], 0.0);
  EXPECT_EQ(kr.Q[0], 0.0);
  EXPECT_EQ(kr.LAMDA[17], 0.0);
}

TEST(KeptRecord, StartOfCall) {
  const struct {
    int ISTEP, MODE, ISHARP;
    double R, key;
    int ISTEP_out;
    double ratio;
    int itsheet, lfirst, llast;
    double limit;
  } cases[] = {
      {-3, 0, 1, -12.5, 246813579.0, -1, 2.0, 1, 1, 2, 10.0},
      {-1, 20, 2, 12.5, 246813579.0, -1, 2.0, 1, 2, 2, 1.0},
      {0, 22, 0, 0.0, 246813578.0, 0, 1.0, 0, 2, 2, 1.0},
      {-2, -2, 0, -3.0, 0.0, -2, 1.0, 0, 2, 2, 1.0},
      {-2, 1, 1, 3.0, 1e300, -2, 1.0, 0, 1, 1, 10.0},
      {-2, 2, 1, 3.0, std::numeric_limits<double>::quiet_NaN(), -2, 1.0, 0, 2, 2, 10.0},
  };
  for (const auto& c : cases) {
    KeptRecord kr;
    kr.ITSHEET = 1;
    EngineArgBlock b;
    b.ISTEP = c.ISTEP;
    b.MODE = c.MODE;
    b.ISHARP = c.ISHARP;
    b.R = c.R;
    b.ValsMisc1[0] = 2.0;
    b.ValsMisc1[1] = 1234.5;
    b.ValsMisc1[4] = 1.9;
    b.ValsMisc1[34] = c.key;
    b.ISTART = 1;
    EngineArgs a = b.args();
    start_of_call(kr, a);
    EXPECT_EQ(b.ISTEP, c.ISTEP_out);
    EXPECT_EQ(b.R, std::fabs(c.R));
    EXPECT_EQ(kr.RatioTxMom, c.ratio);
    EXPECT_EQ(kr.ITSHEET, c.itsheet);
    EXPECT_EQ(kr.LFIRST, c.lfirst);
    EXPECT_EQ(kr.LLAST, c.llast);
    EXPECT_EQ(kr.sharp_misfit_limit, c.limit);
    EXPECT_EQ(kr.misc2, 1234.5);
    EXPECT_EQ(kr.misc5, 1);  // truncated
  }
  // The first call clears the constant tables before they are loaded.
  KeptRecord kr;
  LOAD_CONST(kr);
  EngineArgBlock b;
  b.ISTART = 0;
  EngineArgs a = b.args();
  start_of_call(kr, a);
  EXPECT_EQ(kr.SQPI, 0.0);
  EXPECT_EQ(kr.Q[0], 0.0);
}

// The delay units and the per-channel errors of the first call are checked
// through the engine entry (engine_entry_test.cpp); here the constants and
// the thin-sheet switch.
EngineArgBlock first_call_block() {
  EngineArgBlock b;
  b.NCH = 3;
  b.R = 12.0;
  b.SIG1 = 0.02;
  b.SIG1MAX = 3.0;
  b.ValsMisc1[34] = kCallerKey;
  b.ISTART = 0;
  return b;
}

TEST(KeptRecord, FirstCallSetup) {
  for (int mchan : {0, 1}) {
    KeptRecord kr;
    EngineArgBlock b = first_call_block();
    b.MCHAN = mchan;
    EngineArgs a = b.args();
    start_of_call(kr, a);
    first_call_setup(kr, a);
    EXPECT_EQ(kr.SQPI, 1.772453851);
    EXPECT_EQ(kr.MU0, 4e-7 * 3.1415926536);
    EXPECT_NEAR(kr.MU0, 1.25663706144e-06, 1e-17);
    EXPECT_EQ(kr.R2, 144.0);
    EXPECT_EQ(kr.MUR2, kr.MU0 * 144.0);
    EXPECT_DOUBLE_EQ(kr.SIGSURF, 20.0);
    EXPECT_DOUBLE_EQ(kr.SIGMAX, 3000.0);
    EXPECT_EQ(kr.ITSHEET, mchan);
    EXPECT_EQ(b.ISHARP, mchan);  // the thin sheet switches sharpening on
  }
  // Without the caller key the thin-sheet switch stays off.
  KeptRecord kr;
  EngineArgBlock b = first_call_block();
  b.MCHAN = 1;
  b.ValsMisc1[34] = 0;
  EngineArgs a = b.args();
  start_of_call(kr, a);
  first_call_setup(kr, a);
  EXPECT_EQ(kr.ITSHEET, 0);
  EXPECT_EQ(b.ISHARP, 0);

  first_call_finish(kr, a);
  EXPECT_EQ(b.ISTART, 1);
  EXPECT_EQ(kr.SIGI, 3.1623e-05);
  EXPECT_EQ(kr.SIGF, 31.623);
  EXPECT_EQ(kr.N1, 0);
  EXPECT_EQ(kr.N2, 0);
}

TEST(KeptRecord, PulseTables) {
  KeptRecord kr;
  EngineArgBlock b;
  b.NS = 0;
  b.WN = 1000.0;
  b.DELTA = 1e-5;
  EXPECT_EQ(pulse_tables(kr, b.args()), 0);
  EXPECT_EQ(kr.NS1, 1);
  EXPECT_EQ(kr.TN, -1.0);
  ASSERT_EQ(kr.SINT.size(), 1u);
  EXPECT_EQ(kr.SINT[0], 0.0);
  EXPECT_EQ(kr.COST[0], -1.0);

  b.NS = 100;
  b.WN = M_PI / 4e-3;  // half-sine of 4 ms sampled every 40 us
  b.DELTA = 4e-5;
  EXPECT_EQ(pulse_tables(kr, b.args()), 0);
  EXPECT_EQ(kr.NS1, 101);
  EXPECT_DOUBLE_EQ(kr.WND, b.WN * b.DELTA);
  ASSERT_EQ(kr.SINT.size(), 101u);
  EXPECT_EQ(kr.SINT[0], 0.0);
  EXPECT_EQ(kr.COST[0], 1.0);
  EXPECT_NEAR(kr.SINT[50], 1.0, 1e-15);  // pulse peak at 2 ms
  EXPECT_NEAR(kr.COST[50], 0.0, 1e-15);
  EXPECT_EQ(kr.SINT[37], std::sin(kr.WND * 37));
  EXPECT_EQ(kr.SINT[100], 0.0);
  EXPECT_EQ(kr.COST[100], -1.0);

  // The tables are built once for given NS and WND: a later call with the
  // same values keeps them (a mark put into them stays), a change of DELTA
  // (or WN or NS) builds them anew.
  kr.SINT[37] = 42.0;
  EXPECT_EQ(pulse_tables(kr, b.args()), 0);
  EXPECT_EQ(kr.SINT[37], 42.0);
  b.DELTA = 2e-5;
  EXPECT_EQ(pulse_tables(kr, b.args()), 0);
  EXPECT_EQ(kr.SINT[37], std::sin(kr.WND * 37));
  EXPECT_NEAR(kr.SINT[50], std::sqrt(0.5), 1e-15);  // a quarter of the pulse
}

TEST(KeptRecord, PulseTablesRefuseAnAbsurdSampleCount) {
  // A count above kMaxPulseSamples is refused with IERR 503 before anything
  // is allocated or changed; the largest int32 does not overflow NS+1. A
  // negative count gives the end point alone, as NS = 0 does.
  const struct {
    int32_t NS;
    int32_t ierr;
    size_t size;
    double TN;
  } cases[] = {
      {kMaxPulseSamples, 0, static_cast<size_t>(kMaxPulseSamples) + 1, kMaxPulseSamples - 1.0},
      {kMaxPulseSamples + 1, kIerrPulseSamples, 3, 1.0},
      {INT32_MAX, kIerrPulseSamples, 3, 1.0},
      {-5, 0, 1, -6.0},
      {INT32_MIN, 0, 1, -2147483649.0},
  };
  for (const auto& c : cases) {
    KeptRecord kr;
    EngineArgBlock b;
    b.WN = 1000.0;
    b.DELTA = 1e-5;
    b.NS = 2;
    ASSERT_EQ(pulse_tables(kr, b.args()), 0);
    b.NS = c.NS;
    EXPECT_EQ(pulse_tables(kr, b.args()), c.ierr) << c.NS;
    EXPECT_EQ(kr.SINT.size(), c.size) << c.NS;
    EXPECT_EQ(kr.TN, c.TN) << c.NS;
  }
  // Through the engine call: the station is refused with that IERR.
  testing::StationFixture f(-1);
  f.b.NS = INT32_MAX;
  f.first_call();
  EXPECT_EQ(f.b.IERR, kIerrPulseSamples);
}

// A record after the first-call steps, for the geometry tests.
struct GeometryCase {
  KeptRecord kr;
  EngineArgBlock b;
  GeometryCase(int IDAT, int ISTEP, int MODE, int MCHAN = 0) {
    b.NCH = 1;
    b.R = 12.0;
    b.DEL0 = 5.0;
    b.ALT = b.ALT0 = 30.0;
    b.TXMOMi = -2e5;
    b.WN = 785.0;
    b.RXAREA = 100.0;
    b.IDAT = IDAT;
    b.ISTEP = ISTEP;
    b.MODE = MODE;
    b.MCHAN = MCHAN;
    b.ValsMisc1[0] = 1.0;
    b.ValsMisc1[34] = kCallerKey;
    b.CONDY[0] = -1;
    EngineArgs a = b.args();
    start_of_call(kr, a);
    first_call_setup(kr, a);
    geometry_setup(kr, a);
    moment_scaled_copies(kr, a);
  }
};

TEST(KeptRecord, PrimaryFieldIsTheDipoleField) {
  // Vertical dipole m at the transmitter, receiver 12 m across and 5 m
  // along the axis: (mu0/4pi) m / rho^5 times 3xz (horizontal) and
  // 2z^2 - x^2 (vertical), in nT.
  const double m = 2e5, x = 12.0, z = 5.0, rho = 13.0;
  const double k = 1e-7 * 1e9 * m / std::pow(rho, 5);
  const double bx = k * 3 * x * z, bz = k * (2 * z * z - x * x);
  const struct {
    int MODE;
    double B;
  } cases[] = {{1, bx}, {2, bx}, {22, std::fabs(bz)}, {20, std::hypot(bx, bz)},
               {0, std::hypot(bx, bz)}, {-1, std::hypot(bx, bz)}};
  for (const auto& c : cases) {
    GeometryCase g(2, 0, c.MODE);
    // TXMOMi is used with its sign here: the field follows the moment.
    EXPECT_NEAR(g.kr.BTOT, -c.B, 1e-12 * c.B) << c.MODE;
    EXPECT_DOUBLE_EQ(g.kr.DBTOT, g.b.WN * g.kr.BTOT);
    EXPECT_DOUBLE_EQ(g.kr.VTOT, g.b.RXAREA * g.kr.DBTOT);
    // CC becomes the response scale 2/(coupling*SQPI) (/WN for IDAT 1).
    const double coupling = c.B * std::pow(30.0, 3) / (100.0 * m);
    EXPECT_NEAR(g.kr.CC, 2.0 / (coupling * 1.772453851), 1e-12 * g.kr.CC);
    EXPECT_DOUBLE_EQ(g.kr.CONST2i, g.kr.CC / std::pow(12.0 / 30.0, 3));
    EXPECT_DOUBLE_EQ(g.kr.CONST1i, g.kr.CONST2i / (g.kr.MU0 * 144.0));
    EXPECT_DOUBLE_EQ(g.kr.RBAR, 0.4);
  }
  GeometryCase g1(1, 0, 22);
  GeometryCase g2(2, 0, 22);
  EXPECT_NEAR(g1.kr.CC, g2.kr.CC / 785.0, 1e-14 * g1.kr.CC);

  // A geometry call (ISTART = 2) at another reference altitude rescales the
  // normalised geometry and leaves the first-call values alone.
  GeometryCase g(2, 0, 22);
  g.kr.SIGI = 1.5;
  g.b.ALT0 = 60.0;
  g.b.ISTART = 2;
  EngineArgs a = g.b.args();
  geometry_setup(g.kr, a);
  EXPECT_DOUBLE_EQ(g.kr.YBAR, 0.2);
  EXPECT_NEAR(g.kr.BTOT, -std::fabs(bz), 1e-12 * std::fabs(bz));  // same field, same offsets
  EXPECT_EQ(g.kr.SIGI, 1.5);

  // A positive MODE without its own rule keeps the previous coupling (and
  // does not compound the response scale on repeated geometry calls).
  const double cc = g.kr.CC;
  g.b.MODE = 7;
  geometry_setup(g.kr, a);
  geometry_setup(g.kr, a);
  EXPECT_EQ(g.kr.CC, cc);
}

TEST(KeptRecord, ConsoleLinesWithIPRINT) {
  // Transmitter 10 m across from the receiver at the reference altitude, no
  // vertical offset: coupling 1, so BTOT = 100 TXMOMi/ALT0^3 = 100 nT. Free
  // format puts one blank between a number and the text after it.
  const struct {
    int MODE, IPRINT;
    std::vector<std::string> lines;
  } cases[] = {
      {22, 1,
       {" SQPI= 1.772453851   PI= 3.1415926536",
        " Primary B-field =  100  (nT)   Primary dB/dt = 200  (nT/s)   VX = 600  (nV)"}},
      {0, 2,
       {" SQPI= 1.772453851   PI= 3.1415926536",
        " BTOT =  100  (nT)   DBTOT = 200  (nT/s)   VTOT = 600  (nV)"}},
      {22, 0, {}},
  };
  for (const auto& c : cases) {
    KeptRecord kr;
    EngineArgBlock b;
    b.NCH = 1;
    b.R = 10.0;
    b.DEL0 = 0.0;
    b.ALT = b.ALT0 = 10.0;
    b.TXMOMi = 1000.0;
    b.WN = 2.0;
    b.RXAREA = 3.0;
    b.IDAT = 2;
    b.MODE = c.MODE;
    b.IPRINT = c.IPRINT;
    b.ValsMisc1[34] = kCallerKey;
    EngineArgs a = b.args();
    testsupport::CaptureStdout cap;
    start_of_call(kr, a);
    first_call_setup(kr, a);
    geometry_setup(kr, a);
    EXPECT_EQ(cap.lines(), c.lines) << c.MODE;
  }
}

TEST(KeptRecord, SeparationPresetsAndDivisor) {
  const struct {
    int ISTEP;
    double R_out;
    int ISTEP_out;
    double divisor;
  } cases[] = {{107, 8.87, -2, 12.0 / 8.87},
               {207, 10.46, -2, 12.0 / 10.46},
               {-6, 12.0, -6, 1.0},
               {-2, 12.0, -2, 1.0}};
  for (const auto& c : cases) {
    GeometryCase g(-1, c.ISTEP, 2);
    EXPECT_EQ(g.b.R, c.R_out) << c.ISTEP;
    EXPECT_EQ(g.b.ISTEP, c.ISTEP_out);
    EXPECT_DOUBLE_EQ(g.kr.DIVISOR, c.divisor);
    // The calibrated-system scale is built on the separation in use.
    const double R = c.R_out;
    EXPECT_DOUBLE_EQ(g.kr.TXAREA, 3.1415926536 * R * R);
    EXPECT_DOUBLE_EQ(g.kr.IEFF, 2e5 / g.kr.TXAREA);
    EXPECT_DOUBLE_EQ(g.kr.EFFMOM, 100.0 * g.kr.IEFF);
    const double ybar = 12.0 / 30.0;  // from the R of the call before the preset
    EXPECT_NEAR(g.kr.CONST2i,
                2 * g.kr.EFFMOM * g.kr.MU0 /
                    (900.0 * 2 * 1.772453851 * 3.1415926536 * R * ybar * ybar) * g.kr.TXAREA,
                1e-14 * g.kr.CONST2i);
    EXPECT_DOUBLE_EQ(g.kr.CONST1i, g.kr.CONST2i / g.kr.MUR2);
    if (c.ISTEP == 107 || c.ISTEP == 207) {
      EXPECT_DOUBLE_EQ(g.kr.RBAR, R / 30.0);
    }
    // A later station with another separation: nominal over current.
    g.b.R = 9.0;
    refresh_separation_ratio(g.kr, g.b.args());
    EXPECT_DOUBLE_EQ(g.kr.DIVISOR, c.ISTEP == -2 ? 1.0 : 12.0 / 9.0);

    // A new run in the same process (ISTART = 0) with the calibrated type
    // itself does not inherit the nominal separation of this run.
    EngineArgBlock nb = g.b;
    nb.ISTART = 0;
    nb.ISTEP = -2;
    nb.R = 9.0;
    nb.ROFF = 5.0;
    EngineArgs na = nb.args();
    start_of_call(g.kr, na);
    first_call_setup(g.kr, na);
    geometry_setup(g.kr, na);
    refresh_separation_ratio(g.kr, na);
    EXPECT_EQ(g.kr.DIVISOR, 1.0) << c.ISTEP;
  }
}

TEST(KeptRecord, ScaleConstantsOfTheNegativeSystemTypes) {
  const double mu0 = 4e-7 * 3.1415926536;
  {
    // Hoistem dB/dt (IDAT 0): the current cancels, CONST2i = 1e6 mu0 R^2.
    GeometryCase g(0, -1, 0);
    EXPECT_NEAR(g.kr.CONST2i, 1e6 * mu0 * 144.0, 1e-13 * g.kr.CONST2i);
    EXPECT_DOUBLE_EQ(g.kr.CONST3i,
                     std::sqrt(mu0) * 1e6 * mu0 * g.kr.MUR2 / (30 * 1.772453851));
    EXPECT_DOUBLE_EQ(g.kr.CONST1i, g.kr.CONST2i / g.kr.MUR2);
    EXPECT_DOUBLE_EQ(g.kr.RBAR, 0.4);
  }
  {
    // Waveform types: CONST2i = |moment| 1e6 mu0 / PI.
    GeometryCase g(0, -4, 0);
    EXPECT_DOUBLE_EQ(g.kr.CONST2i, 2e5 * 1e6 * mu0 / 3.1415926536);
  }
  {
    // Thin sheet: CONST3i = 1e6 mu0 TXAREA EFFMOM / (16 R2 PI R).
    GeometryCase g(0, -1, 0, 1);
    EXPECT_EQ(g.kr.ITSHEET, 1);
    EXPECT_DOUBLE_EQ(g.kr.CONST3i, 1e6 * mu0 * g.kr.TXAREA * g.kr.EFFMOM /
                                       (16 * 144.0 * 3.1415926536 * 12.0));
  }
  {
    // IDAT -1, Hoistem: CONST2i = mu0 EFFMOM / PI * TXAREA.
    GeometryCase g(-1, -1, 0);
    EXPECT_DOUBLE_EQ(g.kr.CONST2i, mu0 * g.kr.EFFMOM / 3.1415926536 * g.kr.TXAREA);
    EXPECT_DOUBLE_EQ(g.kr.CONST3i, std::sqrt(mu0) * 1e6 * mu0 * g.kr.EFFMOM * g.kr.MUR2 /
                                       (20 * 1.772453851));
  }
  {
    // Half-sine types with IDAT 0 and -1.
    GeometryCase g(0, 0, 0);
    EXPECT_DOUBLE_EQ(g.kr.CONST2i, 1e6 * mu0 * (2e5 / 900.0) /
                                       (2 * 1.772453851 * 3.1415926536 * 12.0 * 0.16));
    GeometryCase h(-1, 1, 0);
    const double c1 = 1.0 / (144.0 * 2 * h.kr.YBAR2 * 1.772453851 * 3.1415926536);
    EXPECT_DOUBLE_EQ(h.kr.CONST1i, 1000.0 * 2e5 / 900.0 * c1 / 12.0);
  }
}

TEST(KeptRecord, MomentScaledCopies) {
  GeometryCase g(0, -1, 0);
  g.kr.RatioTxMom = 1.25;
  moment_scaled_copies(g.kr, g.b.args());
  EXPECT_EQ(g.kr.CONST1s, g.kr.CONST1i * 1.25);
  EXPECT_EQ(g.kr.CONST2s, g.kr.CONST2i * 1.25);
  EXPECT_EQ(g.kr.CONST3s, g.kr.CONST3i * 1.25);
  EXPECT_EQ(g.kr.TXMOMs, 2e5 * 1.25);
}

TEST(KeptRecord, CalibratedDepthTables) {
  KeptRecord kr;
  EXPECT_EQ(prepare_calibrated_table(kr, -1), nullptr);
  const struct {
    int ISTEP, n;
    float x1, y1, xn;
  } cases[] = {{-2, 37, 1.48164797f, 0.279610753f, 2.80102992f},
               {-5, 66, 1.46665776f, 0.634062171f, 3.10330725f}};
  for (const auto& c : cases) {
    const CalibratedDepthTable* t = prepare_calibrated_table(kr, c.ISTEP);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->spline.n, c.n);
    EXPECT_EQ(t->xfirst, static_cast<double>(c.x1));
    EXPECT_EQ(t->xlast, static_cast<double>(c.xn));
    EXPECT_EQ(t->sigref, static_cast<double>(0.01f));
    EXPECT_EQ(calibrated_correction(*t, c.x1 - 0.5), static_cast<double>(c.y1));
    EXPECT_EQ(calibrated_correction(*t, c.xn + 1e-6), 0.0);
    for (int i = 0; i < c.n; ++i) {
      EXPECT_NEAR(calibrated_correction(*t, t->spline.X[i]), t->spline.Y[i], 1e-12);
    }
    // Between knots the correction stays between its neighbours' values
    // (the tables fall steadily).
    for (int i = 0; i + 1 < c.n; ++i) {
      const double mid = 0.5 * (t->spline.X[i] + t->spline.X[i + 1]);
      const double v = calibrated_correction(*t, mid);
      EXPECT_LE(v, t->spline.Y[i] + 1e-4) << i;
      EXPECT_GE(v, t->spline.Y[i + 1] - 1e-4) << i;
    }
    // The spline is fitted on first use and kept: a later request hands back
    // the same table without fitting it again (a mark put into its
    // coefficients stays).
    const double c1 = t->spline.C[4];
    kr.calib37.spline.C[4] = kr.calib66.spline.C[4] = 42.0;
    EXPECT_EQ(prepare_calibrated_table(kr, c.ISTEP), t);
    EXPECT_EQ(t->spline.C[4], 42.0);
    kr.calib37.spline.C[4] = kr.calib66.spline.C[4] = c1;
  }
}

}  // namespace
}  // namespace tarv
