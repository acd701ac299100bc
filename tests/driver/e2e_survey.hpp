// End-to-end runs of tarvair on small surveys built inside the tests: a PAR
// file whose records can be changed one by one, a data file of stations
// (with comment records where wanted), half-space amplitudes from the
// engine's own forward response, and readers of every output file that check
// the fixed field widths while they take the values apart.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/station_fixture.hpp"
#include "support/support.hpp"

namespace tarv::e2e {

using testsupport::RunResult;
using testsupport::TempDir;

// Shortest text that reads back to the same double.
inline std::string num(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Channel windows of the test system: 8 channels from 100 us to 2.5 ms,
// widths 20 % of the time, 0.1 % error, no minimum signal.
constexpr int kNch = 8;
inline const std::vector<double>& channel_times_us() {
  static const std::vector<double> t{100, 160, 250, 400, 630, 1000, 1600, 2500};
  return t;
}

// The PAR file of a Hoistem-type (ISTEP -1) trapezoid system. Columns of the
// data file: 1 line, 2 X, 3 Y, 4 altitude, 5 Tx RL, 6..13 channels.
struct Par {
  std::string title = "End-to-end test survey";
  std::string data_file = "SURVEY.XYZ";
  int NVAR = 5 + kNch;
  std::string columns = "1 2 3 4 6 13 5 0 0 0";
  int LMIN = 1, LMAX = 9999;
  int NSKIP = 0, POSLAG = 0;
  double TXFREQ = 25, TXMOM = 1e4, RXAREA = 100;
  double PULSE_us = 4000;
  double X0 = 10.43, DEL0 = -2.0, ALT0 = 40;
  bool constant_altitude = false;
  double PCERR = 0.1;  // per-channel percentage error
  double SDMIN = 0;    // per-channel minimum signal
  int ITMAX = 30;
  int IPRINT = 0;
  double PERT = 0.5, TOL = 1e-4;
  int IINT = 10;
  double SIG1 = 0.5, SIG1MAX = 10;
  int ISHARP = 0;
  int OutputFmt = 0;
  int IHC = 0;
  double RON = 200, ROFF = 20;
  std::string extra;  // keyword records appended at the end (#ROTATE# ...)

  std::string text() const {
    std::string s;
    auto rec = [&](const std::string& r) { s += r + "\n"; };
    rec(title);
    rec(data_file);
    rec(std::to_string(NVAR));
    rec(columns);
    rec(std::to_string(LMIN) + " " + std::to_string(LMAX));
    rec("0 1e7 0 1e7");
    rec("-1");
    rec(std::to_string(NSKIP) + " " + std::to_string(POSLAG));
    rec(num(TXFREQ) + " " + num(TXMOM) + " " + num(RXAREA));
    rec(num(PULSE_us) + " -1");
    rec("0");
    rec(num(X0) + " " + num(DEL0) + " " + num(ALT0) + (constant_altitude ? " 1" : ""));
    for (double t : channel_times_us()) rec(num(t) + " " + num(0.2 * t) + " " + num(PCERR) + " " + num(SDMIN));
    rec(std::to_string(ITMAX) + " " + num(PERT) + " " + num(TOL) + " " + std::to_string(IPRINT));
    rec(std::to_string(IINT));
    rec(num(SIG1) + " " + num(SIG1MAX));
    rec(num(PCERR) + " " + num(SDMIN) + " 1");
    rec(std::to_string(ISHARP) + " 0 " + std::to_string(OutputFmt));
    rec(std::to_string(IHC));
    rec(num(RON) + " " + num(ROFF));
    s += extra;
    return s;
  }
};

// The engine's half-space response for the system of `par`: the engine
// test station with its argument block filled as the station loop fills it
// from this PAR file, a first call to build the kept record, then the
// engine's forward response per channel.
class HalfSpace {
 public:
  explicit HalfSpace(const Par& par) {
    EngineArgBlock& b = f_.b;
    b.NCH = b.NTIMES = kNch;
    b.R = std::fabs(par.X0);
    b.DEL0 = par.DEL0;
    b.ALT = b.ALT0 = par.ALT0;
    b.PCERR0 = par.PCERR;
    b.SDMIN0 = par.SDMIN;
    b.SIG1 = std::min(par.SIG1, par.SIG1MAX);
    for (int i = 0; i < kMaxChannels; ++i) {
      b.T[i] = i < kNch ? channel_times_us()[static_cast<size_t>(i)] * 1e-6 : 0;
      b.CHW[i] = 0.2 * b.T[i];
    }
    b.PULSE = par.PULSE_us * 1e-6;
    b.NS = par.IINT;
    b.WN = 1;
    b.PERT0 = par.PERT;
    b.ITMAX = par.ITMAX;
    b.TOL = par.TOL;
    b.SIG1MAX = par.SIG1MAX;
    b.COEFF = 0.787f;
    b.Z0 = -4.64f;
    b.ROFF = par.ROFF;
    b.RON = par.RON;
    b.PERIOD = 0.5 / par.TXFREQ;
    for (int i = 0; i < kMaxOutputs; ++i) {
      b.CONDY[i] = i < kNch ? par.PCERR : -1;
      b.Z[i] = i < kNch ? par.SDMIN : -1;
    }
    b.TXMOMi = par.TXMOM;
    b.DELTA = b.PULSE / par.IINT;
    b.RXAREA = par.RXAREA;
    f_.first_call();
  }

  // Amplitude of channel ICH (1-based) over a half-space of SIG (S/m) with
  // the transmitter at ALT.
  double amplitude(int ICH, double SIG, double ALT) { return f_.model(ICH, SIG, ALT); }
  std::vector<double> amplitudes(double SIG, double ALT) {
    std::vector<double> v;
    for (int i = 1; i <= kNch; ++i) v.push_back(amplitude(i, SIG, ALT));
    return v;
  }
  // Conductivity (S/m) that one channel error moves the amplitude by: the
  // width of the search's acceptance band around SIG.
  double sigma_band(int ICH, double SIG, double ALT, double pcerr) {
    return std::fabs(amplitude(ICH, SIG, ALT)) * pcerr / 100 / std::fabs(f_.model_slope(ICH, SIG, ALT));
  }

 private:
  testing::StationFixture f_{-1};
};

// One data record: a station, or a raw text record (comment, blank, header).
struct Rec {
  int line = 0;
  double x = 0, y = 0, alt = 40, txrl = 0;
  std::vector<double> amps;
  std::string raw;  // when not empty, written as is
  static Rec text(std::string t) {
    Rec r;
    r.raw = std::move(t);
    return r;
  }
};

inline std::string data_text(const std::vector<Rec>& recs) {
  std::string s;
  for (const Rec& r : recs) {
    if (!r.raw.empty()) {
      s += r.raw + "\n";
      continue;
    }
    s += std::to_string(r.line) + " " + num(r.x) + " " + num(r.y) + " " + num(r.alt) + " " + num(r.txrl);
    for (double a : r.amps) s += " " + num(a);
    s += "\n";
  }
  return s;
}

// A run folder (SurveyRun): SURVEY.PAR and its data file, tarvair run in it.
struct SurveyRun {
  TempDir dir;
  RunResult result;
  std::vector<std::string> console;

  SurveyRun(const Par& par, const std::vector<Rec>& recs) {
    dir.write("SURVEY.PAR", par.text());
    dir.write(par.data_file, data_text(recs));
    testsupport::RunOptions o;
    o.cwd = dir.path();
    o.timeout_seconds = 60;
    result = testsupport::run_tarvair({"SURVEY.PAR"}, o);
    console = result.lines();
  }
  bool exists(const std::string& name) const { return testsupport::fs::exists(dir / name); }
  std::vector<std::string> lines(const std::string& name) const { return testsupport::read_lines(dir / name); }
  std::set<std::string> files() const {
    std::set<std::string> s;
    for (const auto& e : testsupport::fs::directory_iterator(dir.path())) s.insert(e.path().filename().string());
    return s;
  }
};

// A fixed-width field of a data line as a number; NaN when it is not one.
inline double field(const std::string& l, size_t pos, size_t w) {
  if (l.size() < pos + w) return NAN;
  const std::string f = l.substr(pos, w);
  const char* b = f.c_str();
  while (*b == ' ') ++b;
  char* end = nullptr;
  const double v = std::strtod(b, &end);
  if (end == b || *end != '\0') return NAN;
  return v;
}

// The values of one row, as any CDI output carries them.
struct Row {
  int line = 0;
  double x = 0, y = 0, dist = 0, depth = 0, cond = 0, rl = 0, time = 0, alt = 0, txrl = 0;
  int itercs = 0;
  std::string text;  // the line as written
};

// Run ".CDI" data line: I8, 4(F11.2,1X), 2(F8.2,1X), F12.3, 1X, 2(F8.2,1X), 4X, I2.
inline Row parse_run_row(const std::string& l) {
  Row r;
  r.text = l;
  EXPECT_EQ(l.size(), 111u) << l;
  r.line = static_cast<int>(field(l, 0, 8));
  r.x = field(l, 8, 11);
  r.y = field(l, 20, 11);
  r.dist = field(l, 32, 11);
  r.depth = field(l, 44, 11);
  r.cond = field(l, 56, 8);
  r.rl = field(l, 65, 8);
  r.time = field(l, 74, 12);
  r.alt = field(l, 87, 8);
  r.txrl = field(l, 96, 8);
  r.itercs = static_cast<int>(field(l, 109, 2));
  for (size_t p : {19u, 31u, 43u, 55u, 64u, 73u, 86u, 95u, 104u}) EXPECT_EQ(l[p], ' ') << l;
  EXPECT_EQ(l.substr(105, 4), "    ") << l;
  return r;
}

// Per-flightline data line: 2(F10.2,1X), 2(F8.2,1X), 2(F11.2,1X), F12.3, 1X,
// 2(F8.2,1X), 4X, I2; the all-lines file has the line number in I10 first.
inline Row parse_line_row(const std::string& l, size_t off = 0) {
  Row r;
  r.text = l;
  EXPECT_EQ(l.size(), 101u + off) << l;
  if (off) r.line = static_cast<int>(field(l, 0, off));
  r.dist = field(l, off + 0, 10);
  r.depth = field(l, off + 11, 10);
  r.cond = field(l, off + 22, 8);
  r.rl = field(l, off + 31, 8);
  r.x = field(l, off + 40, 11);
  r.y = field(l, off + 52, 11);
  r.time = field(l, off + 64, 12);
  r.alt = field(l, off + 77, 8);
  r.txrl = field(l, off + 86, 8);
  r.itercs = static_cast<int>(field(l, off + 99, 2));
  for (size_t p : {10u, 21u, 30u, 39u, 51u, 63u, 76u, 85u, 94u}) EXPECT_EQ(l[off + p], ' ') << l;
  return r;
}

// One station of the array-channel file: the head and 4 x NCH entries, each
// a number or a right-justified "*".
struct ArrayStation {
  int line = 0;
  double dist = 0, x = 0, y = 0, alt = 0, txrl = 0;
  std::vector<std::optional<double>> depth, cond, time, rl;
};

inline ArrayStation parse_array_line(const std::string& l, int nch) {
  ArrayStation a;
  EXPECT_EQ(l.size(), 62u + 44u * static_cast<size_t>(nch)) << l;
  a.line = static_cast<int>(field(l, 0, 10));
  a.dist = field(l, 10, 10);
  a.x = field(l, 21, 11);
  a.y = field(l, 33, 11);
  a.alt = field(l, 45, 8);
  a.txrl = field(l, 54, 8);
  size_t p = 62;
  auto take = [&](std::vector<std::optional<double>>& v, size_t w) {
    for (int j = 0; j < nch; ++j, p += w) {
      const std::string f = l.size() >= p + w ? l.substr(p, w) : std::string();
      EXPECT_EQ(f.substr(0, 1), " ") << "entries keep their leading blank: " << l;
      if (f == std::string(w - 1, ' ') + "*")
        v.emplace_back(std::nullopt);
      else
        v.emplace_back(field(l, p, w));
    }
  };
  take(a.depth, 11);
  take(a.cond, 9);
  take(a.time, 13);
  take(a.rl, 11);
  return a;
}

// Lines of `v` that do not start with "/".
inline std::vector<std::string> data_lines(const std::vector<std::string>& v) {
  std::vector<std::string> d;
  for (const auto& l : v)
    if (l.empty() || l[0] != '/') d.push_back(l);
  return d;
}

}  // namespace tarv::e2e
