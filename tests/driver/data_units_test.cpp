// Data units: which TXMOMi, RXAREA, ConversionFactor, IDAT (and, for one
// case, X0) make the engine's modelled channel the same quantity as survey
// data in a given unit. Every claim is checked against the independent
// half-space responses of data/halfspace_tem_reference.csv (switch-off Bz and
// dBz/dt of a unit vertical dipole, both coils 30 m above the half-space, at
// zero or 12.5 m horizontal offset).
//
// The quantity the engine models is read through the exported TARV_AIR entry
// itself: with a channel error so large that the first trial conductivity
// already fits, the search keeps the starting conductivity SIG1, and the
// height correction (IHC = 1) at the reference altitude ALT0 = ALT hands back,
// in DB, the engine's forward response of that conductivity for each channel.
//
// The system is made close to an ideal step. The Hoistem type (ISTEP -1)
// gets a 1 ns turn-off ramp, so that each channel is the plain average over
// its window; the windows are those between consecutive times of the table,
// where the window average of -dBz/dt is exactly (Bz(t1) - Bz(t2))/(t2 - t1)
// and that of Bz is the corrected trapezoid rule of the tabulated Bz and
// dBz/dt (below 1e-4 for a t^-1.5 decay over these 19 % windows). The
// calibrated type (ISTEP -2) takes no window: its channel is the average over
// the turn-off ramp, 1 us here, centred on the reference time (curvature
// error below 1e-6). A 0.9 s pulse and a 1 s half-period leave the turn-on
// edge and the earlier pulses below 1e-6 of a dB/dt channel; for Bz, which
// fades only as t^-1.5, they reach about 1e-4 at 1 ms over 1 S/m (they are
// physics, not error, but the table has no such late times), while a longer
// period would make the closed form of the Bz kernel lose digits at those
// late times. The remaining errors are the cancellation of the closed forms
// (below 1e-5 for dB/dt at these induction numbers) and the early stop of the
// Hankel-filter sums of the calibrated type at terms of 1e-4 of the sum.
// Hence the tolerances: 5e-5 (Hoistem dB/dt), 3e-4 (Hoistem Bz), 1e-4
// (calibrated), each far inside the factor of 2 or 10 of a wrong setting.
//
// The last test writes the settings of each unit in a PAR file, with one
// station of data in that unit, and checks that tarvair returns the
// conductivity the data were made from, and does not with data ten times too
// large.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/tarv_air.h"
#include "support/support.hpp"

namespace {

constexpr double kSqrtPi = 1.7724538509055159;
constexpr double kHeight = 30.0;  // both coils, so the image distance is 60 m
constexpr double kPulse = 0.9;    // s
constexpr double kPeriod = 1.0;   // s
// Relative tolerances of the engine's channel against the reference (see the
// file comment).
constexpr double kHoistemRateTol = 5e-5;
constexpr double kHoistemBTol = 3e-4;
constexpr double kCalibratedTol = 1e-4;

// One channel of the reference: the window [t1, t2] between two consecutive
// times of the table, with Bz and dBz/dt at both ends.
struct RefWindow {
  double t1, t2, Bz1, Bz2, dB1, dB2;
};

// Reference windows of one conductivity and offset within [tmin, tmax], on
// the decaying part of the field.
std::vector<RefWindow> reference(double sigma, double r, double tmin, double tmax) {
  std::ifstream f(std::string(TARV_DATA_DIR) + "/halfspace_tem_reference.csv");
  std::vector<RefWindow> out;
  std::string line;
  double prev[9] = {};
  bool have_prev = false;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#' || line[0] == 's') continue;
    std::stringstream ss(line);
    double v[9];
    char c;
    for (double& x : v) ss >> x >> c;
    if (v[0] != sigma || v[3] != r) {
      have_prev = false;
      continue;
    }
    if (have_prev && prev[4] >= tmin && v[4] <= tmax && prev[5] > v[5] && v[5] > 0 &&
        prev[6] < 0 && v[6] < 0)
      out.push_back({prev[4], v[4], prev[5], v[5], prev[6], v[6]});
    std::copy(v, v + 9, prev);
    have_prev = true;
  }
  return out;
}

// What the data of a unit are in terms of the reference response per unit
// dipole moment: `factor` times -dBz/dt (T/s per A.m^2) or times Bz (T per
// A.m^2).
enum class Field { kRate, kB };

// Channel windows: the Hoistem type averages over its window [t1, t2] (with a
// near-instant ramp), the calibrated type takes the ramp average at its
// channel time, here t1 with a 1 us ramp.
constexpr double kHoistemRoffUs = 1e-3;
constexpr double kCalibratedRoffUs = 1.0;

// The Hoistem type: ISTEP -1, and -3 (AeroTEM), which the engine reads as -1.
bool hoistem(int ISTEP) { return ISTEP == -1 || ISTEP == -3; }

double roff_us(int ISTEP) { return hoistem(ISTEP) ? kHoistemRoffUs : kCalibratedRoffUs; }
double channel_time(int ISTEP, const RefWindow& w) {
  const double half_ramp = 0.5 * roff_us(ISTEP) * 1e-6;
  return (hoistem(ISTEP) ? 0.5 * (w.t1 + w.t2) : w.t1) + half_ramp;
}
double channel_width(const RefWindow& w) { return w.t2 - w.t1; }

// The reference quantity of a channel. The window average of -dBz/dt is exact
// from the table; the window average of Bz is the corrected trapezoid rule
// (exact for cubics: relative error (h/t)^4 x 0.08 < 1e-4 at these windows).
double window_average_Bz(const RefWindow& w) {
  return 0.5 * (w.Bz1 + w.Bz2) + (w.t2 - w.t1) / 12 * (w.dB1 - w.dB2);
}
double reference_value(int ISTEP, const RefWindow& w, Field f) {
  if (!hoistem(ISTEP)) return f == Field::kRate ? -w.dB1 : w.Bz1;
  if (f == Field::kRate) return (w.Bz1 - w.Bz2) / (w.t2 - w.t1);
  return window_average_Bz(w);
}

// The settings the engine receives (TXMOMi already divided by the PAR file's
// ConversionFactor, as the PAR reader hands it on).
struct Settings {
  int ISTEP;
  int IDAT;
  double TXMOMi;
  double RXAREA;
  double X0;
};

// The engine's modelled channel amplitudes of a half-space of conductivity
// `sigma` for the reference windows, through the exported entry (see the file
// comment). Vertical receiver (MODE 22), coils 30 m up.
std::vector<double> engine_channels(const Settings& s, double sigma,
                                    const std::vector<RefWindow>& ws) {
  double DB[150], T[150], CHW[150], Q11[51] = {}, Q12[51] = {}, Q13[51] = {};
  double V1[51] = {}, V2[51] = {}, V3[51] = {}, CONDY[161], Z[161];
  double TTXI[200] = {}, TXI[200] = {};
  int32_t NCH = static_cast<int32_t>(ws.size());
  for (int i = 0; i < 150; ++i) {
    const bool used = i < NCH;
    T[i] = used ? channel_time(s.ISTEP, ws[i]) : 0;
    CHW[i] = used ? channel_width(ws[i]) : 0;
    DB[i] = used ? 1.0 : 0;  // any positive amplitude: it fits within the error
  }
  for (int i = 0; i < 161; ++i) CONDY[i] = Z[i] = -1;  // default errors
  V1[0] = 1.0;           // moment ratio
  V1[34] = 246813579.0;  // caller key
  double R = s.X0, DEL0 = 0, ALT = kHeight, ALT0 = kHeight;
  double PCERR0 = 1e12, SDMIN0 = 0, SIG1 = sigma, PULSE = kPulse, WN = 1;
  double PERT0 = 0.5, TOL = 1e-4, SIG1MAX = 10, COEFF = 0, Z0 = 0, X = 0, Y = 0, DIST = 0;
  double ROFF = roff_us(s.ISTEP), RON = 100, PERIOD = kPeriod, TXMOMi = s.TXMOMi;
  double DELTA = kPulse / 10, RXAREA = s.RXAREA;
  int32_t NS = 10, NTIMES = NCH, IHC = 1, ITMAX = 20, ISHARP = 0, LINE = 1;
  int32_t MODE = 22, IDAT = s.IDAT, MCHAN = 0, ISTART = 0, IPRINT = 0;
  int32_t ISTEP = s.ISTEP, IERR = 0, V3FLAG = 0, NTXI = 0;
  TARV_AIR(DB, &NCH, &R, &DEL0, &ALT, &ALT0, &PCERR0, &SDMIN0, &SIG1, T, &PULSE, &NS, &WN,
           CHW, &NTIMES, &IHC, &PERT0, &ITMAX, &TOL, &SIG1MAX, &ISHARP, &LINE, &COEFF, &Z0, &X,
           &Y, &DIST, Q11, Q12, Q13, V1, V2, V3, &ROFF, &RON, &MODE, &IDAT, &PERIOD, CONDY, Z,
           &MCHAN, &TXMOMi, &DELTA, &ISTART, &IPRINT, &ISTEP, &RXAREA, &IERR, &V3FLAG, &NTXI,
           TTXI, TXI);
  EXPECT_EQ(IERR, 0);
  std::vector<double> out;
  for (int i = 0; i < NCH; ++i) {
    // The search kept the starting conductivity, so DB is its response.
    EXPECT_NEAR(CONDY[i], 1000 * sigma, 1e-9 * sigma) << "channel " << i + 1;
    out.push_back(DB[i]);
  }
  return out;
}

struct UnitCase {
  const char* unit;
  Settings s;
  Field field;
  double factor;  // data = factor x reference value
};

double offset_of(int ISTEP) { return hoistem(ISTEP) ? 0.0 : 12.5; }  // Hoistem: coincident coils

void expect_channels_match(const UnitCase& c, double sigma, double tmin, double tmax) {
  const auto ws = reference(sigma, offset_of(c.s.ISTEP), tmin, tmax);
  ASSERT_GE(ws.size(), 5u);
  const auto got = engine_channels(c.s, sigma, ws);
  const double tol = !hoistem(c.s.ISTEP)   ? kCalibratedTol
                     : c.field == Field::kB ? kHoistemBTol
                                            : kHoistemRateTol;
  for (size_t i = 0; i < ws.size(); ++i) {
    const double want = c.factor * reference_value(c.s.ISTEP, ws[i], c.field);
    EXPECT_NEAR(got[i] / want, 1.0, tol)
        << c.unit << ", ISTEP " << c.s.ISTEP << ", IDAT " << c.s.IDAT << ", sigma " << sigma
        << ", t " << ws[i].t1 << ": engine " << got[i] << ", data " << want;
  }
}

// Each case at two conductivities over the times where the engine's kernels
// keep their accuracy: dB/dt from 0.1 to 3 ms at 30 and 300 mS/m; Bz, whose
// closed form loses digits at small induction numbers and whose earlier
// pulses fade only as t^-1.5, from 0.1 to 1 ms at 300 and 1000 mS/m.
void expect_case(const UnitCase& c) {
  if (c.field == Field::kRate) {
    expect_channels_match(c, 0.03, 1e-4, 3e-3);
    expect_channels_match(c, 0.3, 1e-4, 3e-3);
  } else {
    expect_channels_match(c, 0.3, 1e-4, 1e-3);
    expect_channels_match(c, 1.0, 1e-4, 1e-3);
  }
}

constexpr double kMoment = 2.5e5;  // A.m^2, for the units that are not normalised

// X0 that makes the Hoistem B-field channel fT for a system of moment M.
double fT_separation(double M) { return std::sqrt(1000 * M / M_PI); }

// The units that settings can match. For dB/dt the engine models
// 1e6 x TXMOMi x RXAREA (TXMOMi after the ConversionFactor) x -dBz/dt per unit
// moment, for both system types; for B (ISTEP -1, IDAT -2) it models
// 1e12 x pi X0^2 x Bz per unit moment, whatever TXMOMi and RXAREA are.
TEST(DataUnits, SettingsMakeTheModelledChannelTheDataUnit) {
  const UnitCase cases[] = {
      // Hoistem trapezoid, dB/dt (IDAT -1).
      {"pV/(A.m^4)", {-1, -1, 1e6, 1.0, 10.0}, Field::kRate, 1e12},
      {"pV/(A.m^4), moment and area split", {-1, -1, 1e4, 100.0, 10.0}, Field::kRate, 1e12},
      {"V/(A.m^4): TXMOMi 1e6, ConversionFactor 1e12", {-1, -1, 1e6 / 1e12, 1.0, 10.0},
       Field::kRate, 1.0},
      {"nT/s: TXMOMi M, ConversionFactor 1e-3", {-1, -1, kMoment / 1e-3, 1.0, 10.0},
       Field::kRate, 1e9 * kMoment},
      {"nT/s: TXMOMi M, RXAREA 1000", {-1, -1, kMoment, 1000.0, 10.0}, Field::kRate,
       1e9 * kMoment},
      {"nT/s, AeroTEM: TXMOMi M, ConversionFactor 1e-3", {-3, -1, kMoment / 1e-3, 1.0, 10.0},
       Field::kRate, 1e9 * kMoment},
      // Hoistem trapezoid, B (IDAT -2): only X0 sets the scale.
      {"fT: X0 = sqrt(1000 M/pi)", {-1, -2, kMoment, 1.0, fT_separation(kMoment)}, Field::kB,
       1e15 * kMoment},
      {"fT: TXMOMi and RXAREA drop out", {-1, -2, 1.0, 37.0, fT_separation(kMoment)},
       Field::kB, 1e15 * kMoment},
      {"pT/A of a 1-turn loop of radius X0", {-1, -2, 5e5, 1.0, 10.0}, Field::kB,
       1e12 * M_PI * 100.0},
      {"IDAT 0 as IDAT -2", {-1, 0, 5e5, 1.0, 10.0}, Field::kB, 1e12 * M_PI * 100.0},
      // Calibrated system, dB/dt (IDAT -1), Z coil 12.5 m from the loop.
      {"pV/(A.m^4)", {-2, -1, 1e6, 1.0, 12.5}, Field::kRate, 1e12},
      {"V/(A.m^4): TXMOMi 1e6, ConversionFactor 1e12", {-2, -1, 1e6 / 1e12, 1.0, 12.5},
       Field::kRate, 1.0},
      {"nT/s: TXMOMi M, ConversionFactor 1e-3", {-2, -1, kMoment / 1e-3, 1.0, 12.5},
       Field::kRate, 1e9 * kMoment},
  };
  for (const UnitCase& c : cases) expect_case(c);
}

// Primary field per unit moment (T per A.m^2) of the vertical dipole at the
// vertical receiver, X0 across and 0 below: the reference of ppm data.
double primary_per_moment(double X0) { return 1e-7 / (X0 * X0 * X0); }

// What the other IDAT values give, and why they match no unit of these types:
// - Hoistem, IDAT 1 or 2 (ppm): the B kernel whatever the IDAT (so no dB/dt
//   ppm), scaled by 2 ALT0^3/(sqrt(pi) C X0^3) with C the primary coupling:
//   that is ppm of B divided by 2 sqrt(pi) X0^3 (X0 in metres), with no
//   moment, area or ConversionFactor in it;
// - calibrated, IDAT 1 or 2: the dB/dt kernel whatever the IDAT (so no B),
//   and half of 1e6 x -dBz/dt over the primary B (per second);
// - calibrated, IDAT 0 or -2: the dB/dt kernel again, scaled by
//   1e12 sqrt(pi) X0^3 TXMOMi and without RXAREA.
TEST(DataUnits, OtherDataTypesGiveTheseQuantities) {
  const double ppm_b10 = 1e6 / primary_per_moment(10.0);   // ppm of B per Bz, X0 10 m
  const double ppm_b20 = 1e6 / primary_per_moment(20.0);   // ppm of B per Bz, X0 20 m
  const double ppm_r125 = 1e6 / primary_per_moment(12.5);  // 1e6 x rate/primary per -dBz/dt
  const UnitCase cases[] = {
      {"Hoistem IDAT 2: ppm of B / (2 sqrt(pi) X0^3)", {-1, 2, 5e5, 1.0, 10.0}, Field::kB,
       ppm_b10 / (2 * kSqrtPi * 1000.0)},
      {"Hoistem IDAT 2, X0 20 m", {-1, 2, 5e5, 1.0, 20.0}, Field::kB,
       ppm_b20 / (2 * kSqrtPi * 8000.0)},
      {"Hoistem IDAT 1: still B", {-1, 1, 1.0, 3.0, 10.0}, Field::kB,
       ppm_b10 / (2 * kSqrtPi * 1000.0)},
      {"calibrated IDAT 1: half of 1e6 rate/primary", {-2, 1, 5e5, 1.0, 12.5}, Field::kRate,
       0.5 * ppm_r125},
      {"calibrated IDAT 2: still dB/dt", {-2, 2, 1.0, 3.0, 12.5}, Field::kRate,
       0.5 * ppm_r125},
      {"calibrated IDAT -2: dB/dt x 1e12 sqrt(pi) X0^3 TXMOMi", {-2, -2, 3.0, 100.0, 12.5},
       Field::kRate, 1e12 * kSqrtPi * 12.5 * 12.5 * 12.5 * 3.0},
  };
  for (const UnitCase& c : cases) expect_case(c);
}

// ---------------------------------------------------------------------------
// The same settings written in a PAR file, with survey data in each unit:
// tarvair returns the half-space conductivity the data were taken from. This
// goes through the PAR reader (TXMOMi divided by the ConversionFactor) and the
// station loop, as a user's run does.

struct ParCase {
  const char* unit;
  int ISTEP, IDAT;
  double ConversionFactor, TXMOMi, RXAREA, X0;
  Field field;
  double factor;  // data = factor x reference value
};

// AeroTEM (ISTEP -3) is read as ISTEP -1 with RXAREA 1 and no flat top
// (PULSE 0): the current rises over RON and is switched off at once. With
// RON = 0.5 s the rise adds -(Bz(t) - Bz(t + RON))/RON to the -dBz/dt of the
// switch-off (a few 1e-3 of it); Bz(t + RON) is below 1e-5 of Bz(t).
constexpr double kRonUs = 100;
constexpr double kAerotemRonUs = 5e5;
double ron_us(int ISTEP) { return ISTEP == -3 ? kAerotemRonUs : kRonUs; }

// The data of one channel in the unit of case c.
double data_value(const ParCase& c, const RefWindow& w) {
  double v = reference_value(c.ISTEP, w, c.field);
  if (c.ISTEP == -3) v -= window_average_Bz(w) / (kAerotemRonUs * 1e-6);
  return c.factor * v;
}

// Text that reads back as the same double.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string par_text(const ParCase& c, const std::vector<RefWindow>& ws, double SIG1) {
  const int nch = static_cast<int>(ws.size());
  std::string s;
  auto rec = [&](const std::string& r) { s += r + "\n"; };
  rec(std::string("Data units: ") + c.unit);
  rec("UNITS.XYZ");
  rec(std::to_string(5 + nch));
  rec("1 2 3 4 6 " + std::to_string(5 + nch) + " 5 0 0 0");
  rec("1 9999");
  rec("0 1e7 0 1e7");
  rec(std::to_string(c.IDAT) + " " + num(c.ConversionFactor));
  rec("0 0");
  rec(num(0.5 / kPeriod) + " " + num(c.TXMOMi) + " " + num(c.RXAREA));
  rec(num(kPulse * 1e6) + " " + std::to_string(c.ISTEP));
  rec("22");
  rec(num(c.X0) + " 0 " + num(kHeight));
  for (const RefWindow& w : ws)
    rec(num(channel_time(c.ISTEP, w) * 1e6) + " " + num(channel_width(w) * 1e6) + " 0.1 0");
  rec("30 0.5 0.0001 0");
  rec("10");
  rec(num(SIG1) + " 10");
  rec("0.1 0 1");
  rec("0 0 1");
  rec("0");
  rec(num(ron_us(c.ISTEP)) + " " + num(roff_us(c.ISTEP)));
  return s;
}

// Conductivities (mS/m) of the rows of a run .CDI file.
std::vector<double> cdi_conductivities(const testsupport::fs::path& p) {
  std::vector<double> out;
  for (const std::string& l : testsupport::read_lines(p)) {
    if (l.empty() || l[0] == '/') continue;
    out.push_back(l.size() >= 64 ? std::strtod(l.substr(56, 8).c_str(), nullptr) : NAN);
  }
  return out;
}

// Runs tarvair on one station of data = scale x factor x reference and
// returns the conductivities of its rows.
std::vector<double> run_conductivities(const ParCase& c, double sigma, double tmin, double tmax,
                                       double scale) {
  const auto ws = reference(sigma, offset_of(c.ISTEP), tmin, tmax);
  EXPECT_GE(ws.size(), 5u);
  testsupport::TempDir dir;
  dir.write("UNITS.PAR", par_text(c, ws, sigma / 5));
  std::string row = "1 1000 2000 " + num(kHeight) + " " + num(kHeight);
  for (const RefWindow& w : ws) row += " " + num(scale * data_value(c, w));
  dir.write("UNITS.XYZ", row + "\n");
  testsupport::RunOptions o;
  o.cwd = dir.path();
  const auto r = testsupport::run_tarvair({"UNITS.PAR"}, o);
  EXPECT_EQ(r.exit_code, 0) << c.unit << "\n" << r.out << r.err;
  const auto cond = cdi_conductivities(dir / "UNITS.CDI");
  // Data that fit give a row for every channel.
  if (scale == 1.0) {
    EXPECT_EQ(cond.size(), ws.size()) << c.unit;
  }
  return cond;
}

// The search stops once a channel fits within its 0.1 % error; the amplitude
// grows as sigma^0.7 or faster over these windows, so the conductivity found
// is within 0.15 % of the true one, plus the model's own error (see above).
// A setting wrong by a factor of 10 moves it by a factor of 4 or more.
constexpr double kConductivityTol = 3e-3;

TEST(DataUnits, ParSettingsReturnTheConductivityOfTheData) {
  const ParCase cases[] = {
      {"pV/(A.m^4)", -1, -1, 1.0, 1e6, 1.0, 10.0, Field::kRate, 1e12},
      {"V/(A.m^4)", -1, -1, 1e12, 1e6, 1.0, 10.0, Field::kRate, 1.0},
      {"nT/s", -1, -1, 1e-3, kMoment, 1.0, 10.0, Field::kRate, 1e9 * kMoment},
      // RXAREA is set to 1 for AeroTEM: the 1000 here does not count.
      {"nT/s, AeroTEM", -3, -1, 1e-3, kMoment, 1000.0, 10.0, Field::kRate, 1e9 * kMoment},
      {"fT", -1, -2, 1.0, kMoment, 1.0, fT_separation(kMoment), Field::kB, 1e15 * kMoment},
      {"pV/(A.m^4)", -2, -1, 1.0, 1e6, 1.0, 12.5, Field::kRate, 1e12},
      {"V/(A.m^4)", -2, -1, 1e12, 1e6, 1.0, 12.5, Field::kRate, 1.0},
      {"nT/s", -2, -1, 1e-3, kMoment, 1.0, 12.5, Field::kRate, 1e9 * kMoment},
  };
  for (const ParCase& c : cases) {
    const bool b = c.field == Field::kB;
    const double sigma = b ? 0.3 : 0.1;
    const double tmin = b ? 1e-4 : 3e-4, tmax = b ? 1e-3 : 3e-3;
    for (double scale : {1.0, 10.0}) {
      const auto cond = run_conductivities(c, sigma, tmin, tmax, scale);
      for (size_t i = 0; i < cond.size(); ++i) {
        const bool match = std::fabs(cond[i] / (1000 * sigma) - 1) <= kConductivityTol;
        // Data ten times too large must not give the conductivity back (nor
        // a row for every channel: channels that fit no half-space are left
        // out).
        EXPECT_EQ(match, scale == 1.0)
            << c.unit << ", ISTEP " << c.ISTEP << ", data x " << scale << ", channel " << i + 1
            << ": " << cond[i] << " mS/m for " << 1000 * sigma;
      }
    }
  }
}

}  // namespace
