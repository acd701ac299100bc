// tarvair end to end on small surveys: which output files a run writes, their
// headers and data lines (exact widths and values), station selection and
// decimation, the line-count warning, the altitude stop, constant-altitude
// processing, Tx RL, stations without conductivities, and the position lag
// and rotation as they reach the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "driver/startup.hpp"
#include "e2e_survey.hpp"

namespace tarv::e2e {
namespace {

using testsupport::find_line;
using testsupport::has_block;

constexpr double kSig = 0.05;  // S/m, the half-space of the standard survey

// Console lines are free format: one leading blank.
std::vector<std::string> con(std::initializer_list<std::string> texts) {
  std::vector<std::string> v;
  for (const auto& t : texts) v.push_back(t.empty() ? "" : " " + t);
  return v;
}

// A station as the outputs should report it.
struct Expect {
  int line;
  int station;      // number within its flightline
  double x, y;      // after lag and rotation
  double dist;
  double alt;       // measured altitude
  double txrl;      // 0 without a Tx RL column
  bool has_rows = true;
};

// Two flightlines of three stations over the standard half-space: line 10
// flown east at Y = 5000, line 20 flown west at Y = 6000. Altitudes 40, 42,
// 44 m; Tx RL = 100 + altitude.
struct Survey {
  Par par;
  std::vector<Rec> recs;
  std::vector<Expect> expect;
};

Survey standard_survey() {
  Survey s;
  HalfSpace hs(s.par);
  const double xs[2][3] = {{1000, 1100, 1200}, {1200, 1100, 1000}};
  for (int l = 0; l < 2; ++l) {
    const int line = l == 0 ? 10 : 20;
    const double y = l == 0 ? 5000 : 6000;
    for (int i = 0; i < 3; ++i) {
      Rec r;
      r.line = line;
      r.x = xs[l][i];
      r.y = y;
      r.alt = 40 + 2 * i;
      r.txrl = 100 + r.alt;
      r.amps = hs.amplitudes(kSig, r.alt);
      s.recs.push_back(r);
      s.expect.push_back({line, i + 1, r.x, y, 100.0 * i, r.alt, r.txrl});
    }
  }
  return s;
}

std::string stem_file(const std::string& suffix) { return "SURVEY" + suffix; }

// The header lines shared by the per-flightline and combined files: the
// banner, run date, the PAR copy and the constant-altitude note.
void expect_par_copy_header(const std::vector<std::string>& h, const std::string& what, const Par& par,
                            size_t& i) {
  const auto par_lines = testsupport::split_lines(par.text());
  ASSERT_GT(h.size(), par_lines.size() + 8);
  EXPECT_EQ(h[0], "/ TarvAIR");
  EXPECT_EQ(h[1], std::string("/ ") + kVersionText + " - Build date and time : " + COMPILEDATECHAR + ", " +
                      COMPILETIMECHAR);
  EXPECT_TRUE(std::regex_match(h[2], std::regex(R"(/ Run date and time : \d{8} \d{6}\.\d{3})"))) << h[2];
  EXPECT_EQ(h[3], what);
  EXPECT_EQ(h[4], "/ Contents of the parameter file follows;");
  EXPECT_EQ(h[5], "/ --------------------------------------------");
  i = 6;
  for (const auto& p : par_lines) EXPECT_EQ(h[i++], "/ " + p);
  EXPECT_EQ(h[i++], "/ --------------------------------------------");
  if (par.constant_altitude) {
    EXPECT_EQ(h[i++], "/ PROCESSED USING CONSTANT ALTITUDE ALT0");
    EXPECT_EQ(h[i++], "/ ======================================");
  }
}

std::vector<std::string> run_cdi_header(const Par& par, const std::vector<std::string>& rotation = {}) {
  std::vector<std::string> h{std::string("/ TarvAIR build date ") + COMPILEDATECHAR,
                             std::string("/         build time ") + COMPILETIMECHAR};
  if (par.constant_altitude) {
    h.push_back("/ PROCESSED USING CONSTANT ALTITUDE ALT0");
    h.push_back("/ ======================================");
  }
  h.push_back("/");
  h.insert(h.end(), rotation.begin(), rotation.end());
  h.push_back(
      "/ LINE          X           Y        DIST       DEPTH  CONDUCT       RL         TIME      ALT     TXRL"
      "   ITERCS");
  return h;
}

// The per-row checks every CDI output shares: the station values, the
// channel time, the reduced level of the depth and a conductivity.
void expect_row(const Row& r, const Expect& e, int channel) {
  SCOPED_TRACE(r.text);
  EXPECT_NEAR(r.x, e.x, 0.0051);
  EXPECT_NEAR(r.y, e.y, 0.0051);
  EXPECT_NEAR(r.dist, e.dist, 0.0051);
  EXPECT_NEAR(r.alt, e.alt, 0.0051);
  EXPECT_NEAR(r.txrl, e.txrl, 0.0051);
  EXPECT_NEAR(r.time, channel_times_us()[static_cast<size_t>(channel - 1)], 0.0005);
  EXPECT_LT(r.depth, 0);
  EXPECT_GT(r.cond, 0);
  // RL = Tx RL - ALT - Z with a Tx RL column, else 0; the depth column is -Z.
  if (e.txrl != 0)
    EXPECT_NEAR(r.rl, e.txrl - e.alt + r.depth, 0.0151);
  else
    EXPECT_EQ(r.rl, 0.0);
  EXPECT_EQ(r.itercs, 0);
}

// Reads and checks every output file of a run of `par` against the stations
// in `expect`; returns the run-file rows (with conductivities and depths)
// keyed by station index, so that all files can be compared with them.
void check_outputs(const SurveyRun& run, const Par& par, const std::vector<Expect>& expect,
                   const std::vector<std::string>& rotation = {}) {
  const bool all = par.OutputFmt <= 0 || par.OutputFmt > 15;
  const bool run_cdi = all || (par.OutputFmt & 1), per_line = all || (par.OutputFmt & 2),
             line_channel = all || (par.OutputFmt & 4), array = all || (par.OutputFmt & 8);

  // Exactly the selected files, besides the inputs, the listing and the run report.
  std::set<std::string> want{"SURVEY.PAR", par.data_file, "SURVEY.OUT"};
  // The run report is written when the run ends (not at an engine stop).
  if (run.result.exit_code == 0) want.insert("SURVEY_report.csv");
  if (run_cdi) want.insert(stem_file(".CDI"));
  if (line_channel) want.insert(stem_file("_line_channel.DAT"));
  if (array) want.insert(stem_file("_array.DAT"));
  if (par.IHC == 1) want.insert(stem_file("_height_corrected.dat"));
  std::set<int> lines;
  for (const auto& e : expect) lines.insert(e.line);
  if (per_line)
    for (int l : lines) want.insert(stem_file("_" + std::to_string(l) + ".xyz"));
  EXPECT_EQ(run.files(), want);

  // Reference rows of every station with rows, from whichever file exists.
  std::map<size_t, std::vector<Row>> ref;
  auto same_as_ref = [&](size_t k, const std::vector<Row>& rows) {
    auto [it, fresh] = ref.emplace(k, rows);
    if (fresh) return;
    ASSERT_EQ(it->second.size(), rows.size());
    for (size_t j = 0; j < rows.size(); ++j) {
      EXPECT_EQ(rows[j].cond, it->second[j].cond) << rows[j].text;
      EXPECT_EQ(rows[j].depth, it->second[j].depth) << rows[j].text;
      EXPECT_EQ(rows[j].rl, it->second[j].rl) << rows[j].text;
    }
  };

  if (run_cdi) {
    SCOPED_TRACE("run .CDI file");
    const auto f = run.lines(stem_file(".CDI"));
    const auto h = run_cdi_header(par, rotation);
    ASSERT_GE(f.size(), h.size());
    EXPECT_EQ(std::vector<std::string>(f.begin(), f.begin() + static_cast<long>(h.size())), h);
    size_t i = h.size();
    for (size_t k = 0; k < expect.size(); ++k) {
      std::vector<Row> rows;
      if (expect[k].has_rows)
        for (int j = 1; j <= kNch; ++j, ++i) {
          ASSERT_LT(i, f.size()) << "station " << k;
          rows.push_back(parse_run_row(f[i]));
          EXPECT_EQ(rows.back().line, expect[k].line);
          expect_row(rows.back(), expect[k], j);
        }
      if (!rows.empty()) same_as_ref(k, rows);
    }
    EXPECT_EQ(i, f.size());
  }

  if (per_line) {
    for (int l : lines) {
      SCOPED_TRACE("per-flightline file of line " + std::to_string(l));
      const auto f = run.lines(stem_file("_" + std::to_string(l) + ".xyz"));
      size_t i = 0;
      ASSERT_NO_FATAL_FAILURE(expect_par_copy_header(f, "/ CDI data for flightline " + std::to_string(l), par, i));
      const std::vector<std::string> tail{
          "/ The format of this file is consistent with Geosoft XYZ.",
          "/ \"Line\" headers refer to STATIONS on the current flightline.", "/ Data columns are;",
          "/ Distance  Depth  Conduct_mS_per_m  RL        East       North    Time_usec    TxAlt     TxRL IterCS",
          "/        X      Y  Conduct_mS_per_m  RL        East       North    Time_usec    TxAlt     TxRL IterCS"};
      ASSERT_LE(i + tail.size(), f.size());
      for (const auto& t : tail) EXPECT_EQ(f[i++], t);
      for (size_t k = 0; k < expect.size(); ++k) {
        if (expect[k].line != l) continue;
        ASSERT_LT(i, f.size());
        char hdr[32];
        std::snprintf(hdr, sizeof hdr, "Line %d_%06d", l, expect[k].station);
        EXPECT_EQ(f[i++], hdr);
        std::vector<Row> rows;
        if (expect[k].has_rows)
          for (int j = 1; j <= kNch; ++j, ++i) {
            ASSERT_LT(i, f.size());
            rows.push_back(parse_line_row(f[i]));
            expect_row(rows.back(), expect[k], j);
          }
        if (!rows.empty()) same_as_ref(k, rows);
      }
      EXPECT_EQ(i, f.size());
    }
  }

  if (line_channel) {
    SCOPED_TRACE("_line_channel.DAT");
    const auto f = run.lines(stem_file("_line_channel.DAT"));
    size_t i = 0;
    ASSERT_NO_FATAL_FAILURE(expect_par_copy_header(f, "/ CDI data for all selected flightlines.", par, i));
    const std::vector<std::string> tail{
        "/ The format of this file is consistent with Geosoft XYZ.",
        "/ \"Line\" headers refer to STATIONS on the current flightline - but in this file they are COMMENTED "
        "OUT and retained for information only.",
        "/ Data columns are;",
        "/     Line  Distance  Depth  Conduct_mS_per_m  RL        East       North    Time_usec    TxAlt     TxRL "
        "IterCS",
        "/     Line         X      Y  Conduct_mS_per_m  RL        East       North    Time_usec    TxAlt     TxRL "
        "IterCS"};
    ASSERT_LE(i + tail.size(), f.size());
    for (const auto& t : tail) EXPECT_EQ(f[i++], t);
    for (size_t k = 0; k < expect.size(); ++k) {
      ASSERT_LT(i, f.size());
      char hdr[32];
      std::snprintf(hdr, sizeof hdr, "/Line %d_%06d", expect[k].line, expect[k].station);
      EXPECT_EQ(f[i++], hdr);
      std::vector<Row> rows;
      if (expect[k].has_rows)
        for (int j = 1; j <= kNch; ++j, ++i) {
          ASSERT_LT(i, f.size());
          rows.push_back(parse_line_row(f[i], 10));
          EXPECT_EQ(rows.back().line, expect[k].line);
          expect_row(rows.back(), expect[k], j);
        }
      if (!rows.empty()) same_as_ref(k, rows);
    }
    EXPECT_EQ(i, f.size());
  }

  if (array) {
    SCOPED_TRACE("_array.DAT");
    const auto f = run.lines(stem_file("_array.DAT"));
    size_t i = 0;
    ASSERT_NO_FATAL_FAILURE(expect_par_copy_header(f, "/ CDI data for all selected flightlines.", par, i));
    ASSERT_LE(i + 4, f.size());
    EXPECT_EQ(f[i++],
              "/ The format of this file is consistent with importing into a Geosoft ARRAY CHANNEL database. "
              "Import as type ASCII.");
    EXPECT_EQ(f[i++], "/ Data columns are;");
    std::string numbers = "/        1         2           3           4        5        6";
    std::string names = "      Line  Distance           X           Y      ALT     TXRL";
    const int widths[4] = {11, 9, 13, 11};
    const char* labels[4] = {"Depth", "Cond", "Time", "   RL"};
    for (int q = 0; q < 4; ++q)
      for (int j = 1; j <= kNch; ++j) {
        const std::string n = std::to_string(7 + q * kNch + j - 1);
        numbers += std::string(static_cast<size_t>(widths[q]) - n.size(), ' ') + n;
        const std::string m = labels[q] + std::to_string(j);
        names += std::string(static_cast<size_t>(widths[q]) - m.size(), ' ') + m;
      }
    EXPECT_EQ(f[i++], numbers);
    EXPECT_EQ(f[i++], names);
    for (size_t k = 0; k < expect.size(); ++k, ++i) {
      ASSERT_LT(i, f.size());
      const ArrayStation a = parse_array_line(f[i], kNch);
      const Expect& e = expect[k];
      EXPECT_EQ(a.line, e.line);
      EXPECT_NEAR(a.dist, e.dist, 0.0051);
      EXPECT_NEAR(a.x, e.x, 0.0051);
      EXPECT_NEAR(a.y, e.y, 0.0051);
      EXPECT_NEAR(a.alt, e.alt, 0.0051);
      EXPECT_NEAR(a.txrl, e.txrl, 0.0051);
      for (size_t j = 0; j < static_cast<size_t>(kNch); ++j) {
        ASSERT_EQ(a.cond[j].has_value(), e.has_rows) << f[i];
        if (!e.has_rows) {
          EXPECT_FALSE(a.depth[j] || a.time[j] || a.rl[j]) << f[i];
          continue;
        }
        EXPECT_NEAR(*a.time[j], channel_times_us()[j], 0.0005);
        auto it = ref.find(k);
        if (it != ref.end()) {
          EXPECT_EQ(*a.cond[j], it->second[j].cond);
          EXPECT_EQ(*a.depth[j], it->second[j].depth);
          EXPECT_EQ(*a.rl[j], it->second[j].rl);
        }
      }
    }
    EXPECT_EQ(i, f.size());
  }
}

// Every OutputFmt selection: all outputs (0) and each bit alone.
TEST(EndToEnd, OutputFmtWritesExactlyTheSelectedFiles) {
  for (int fmt : {0, 1, 2, 4, 8}) {
    SCOPED_TRACE("OutputFmt = " + std::to_string(fmt));
    Survey s = standard_survey();
    s.par.OutputFmt = fmt;
    const SurveyRun run(s.par, s.recs);
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
    EXPECT_TRUE(has_block(run.console, con({"Performing TarvAIR transformation ... (data pass 2)"})));
    check_outputs(run, s.par, s.expect);
  }
}


// A flightline of stations along Y = 5000 at the given X (and altitudes),
// with comment records where `raw` is given; the expected stations are those
// at `kept` X positions.
std::vector<Rec> line_of(const Par& par, int line, const std::vector<std::string>& items, double y = 5000) {
  HalfSpace hs(par);
  const auto amps = hs.amplitudes(kSig, 40);
  std::vector<Rec> v;
  for (const auto& it : items) {
    if (it[0] == '/' || it[0] == ' ') {
      v.push_back(Rec::text(it));
      continue;
    }
    Rec r;
    r.line = line;
    r.x = std::stod(it);
    r.y = y;
    r.txrl = 140;
    r.amps = amps;
    v.push_back(r);
  }
  return v;
}

// NSKIP = 2: the first station of the selection, then every third record;
// comment records count among the skipped records, and a comment met where a
// station is due is read past. The last progress line of the flightline
// shows how far along its pass-1 length the last kept station lies.
TEST(EndToEnd, NskipDecimatesRecordsCountingComments) {
  struct Case {
    const char* name;
    std::vector<std::string> records;
    std::vector<double> kept;
    const char* progress;  // distance, percentage and station count
  };
  const Case cases[] = {
      {"comment among the skipped records",
       {"/ survey comment", "100", "110", "/ comment", "130", "140", "150", "160", "170"},
       {100, 130, 160},
       // 100 x 60 / 70 + 0.5 = 86.2
       R"( Line = +7 Distance = +60\.0 Progress = +86% Stns\.processed = +3 \(1/1\))"},
      {"comment where a station is due",
       {"100", "110", "120", "/ comment", "130", "140", "150"},
       {100, 130},
       R"( Line = +7 Distance = +30\.0 Progress = +60% Stns\.processed = +2 \(1/1\))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Par par;
    par.NSKIP = 2;
    par.OutputFmt = 3;
    const SurveyRun run(par, line_of(par, 7, c.records));
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
    EXPECT_TRUE(has_block(run.console, con({">>>>> info: NSKIP = 2", ">>>>>       The %progress indicator for flightlines",
                                            ">>>>>       may not reach 100% because the last",
                                            ">>>>>       reading/s may be skipped.", ""})));
    std::vector<Expect> expect;
    for (size_t i = 0; i < c.kept.size(); ++i)
      expect.push_back({7, static_cast<int>(i) + 1, c.kept[i], 5000, c.kept[i] - 100, 40, 140});
    check_outputs(run, par, expect);
    EXPECT_TRUE(std::any_of(run.console.begin(), run.console.end(),
                            [&](const std::string& l) { return std::regex_match(l, std::regex(c.progress)); }))
        << run.result.out;
  }
}

// A line above LMAX between two selected lines: pass 2 skips it and goes on
// with the next line, pass 1 stops counting there, so the line counts differ
// and the end-of-pass warning gives both.
TEST(EndToEnd, LineAboveLmaxMidFileIsSkippedAndCountsDiffer) {
  Par par;
  par.LMAX = 3;
  par.OutputFmt = 1;
  auto recs = line_of(par, 1, {"100", "200", "300"});
  for (auto& r : line_of(par, 5, {"100", "200"}, 6000)) recs.push_back(r);
  for (auto& r : line_of(par, 2, {"100", "200", "300"}, 7000)) recs.push_back(r);
  const SurveyRun run(par, recs);
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  std::vector<Expect> expect;
  for (int l : {1, 2})
    for (int i = 0; i < 3; ++i)
      expect.push_back({l, i + 1, 100.0 * (i + 1), l == 1 ? 5000.0 : 7000.0, 100.0 * i, 40, 140});
  check_outputs(run, par, expect);
  EXPECT_TRUE(has_block(
      run.console,
      con({"", ">>>>> WARNING: The incremental Line counter does", ">>>>> not equal the expected maximum Line count.",
           ">>>>>", ">>>>> Calculated Line count processed  = 2", ">>>>> Expected   Line count to process = 1",
           ">>>>>", ">>>>> (a) For GEOSOFT \"XYZ Line\" input files there is",
           ">>>>>     an unresolved issue counting flightlines.", ">>>>>     FOR THESE FILES THE OUTPUT IS NORMALLY",
           ">>>>>     CORRECT EVEN IF THE %Progress INDICATOR", ">>>>>     AND CURRENT LINE COUNTER ARE INCORRECT.",
           ">>>>> (b) This may also occur if NSKIP is greater", ">>>>>     than or equal to the number of stations",
           ">>>>>     on a survey Line.", ">>>>> (c) Otherwise it is possible that the input data",
           ">>>>>     file has not been read correctly.", ""})))
      << run.result.out;
}

// IPRINT = 1: before every engine call the listing gets a blank line, the
// station's position with the distance passed to the engine (that of the
// previous station of the line), and the line number with the position.
TEST(EndToEnd, IprintOneListsEveryStationBeforeItsCall) {
  Par par;
  par.IPRINT = 1;
  par.OutputFmt = 1;
  const SurveyRun run(par, line_of(par, 7, {"100", "200", "300"}));
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  const auto listing = run.lines("SURVEY.OUT");
  int at = 0;
  for (const auto& [x, dist] : {std::pair{"100", "0"}, {"200", "0"}, {"300", "100"}}) {
    SCOPED_TRACE(x);
    const std::vector<std::string> block{"", std::string(" X= ") + x + "   Y= 5000   DIST= " + dist,
                                         std::string(" LINE= 7   X= ") + x + "   Y= 5000"};
    const int i = find_line(listing, block[1], at);
    ASSERT_GT(i, 0) << run.result.out;
    EXPECT_EQ(std::vector<std::string>(listing.begin() + i - 1, listing.begin() + i + 2), block);
    at = i + 2;
  }
  // CONDY.OUT: one line per station with its line, number in the line,
  // position, layer count and the layers' conductivities and depths.
  const auto condy = run.lines("CONDY.OUT");
  ASSERT_EQ(condy.size(), 3u);
  for (size_t k = 0; k < condy.size(); ++k) {
    std::istringstream in(condy[k]);
    int line = 0, station = 0, mchan = 0;
    double x = 0, y = 0, dist = 0, alt = 0;
    in >> line >> station >> x >> y >> dist >> alt >> mchan;
    EXPECT_EQ(line, 7);
    EXPECT_EQ(station, static_cast<int>(k) + 1);
    EXPECT_EQ(x, 100.0 * static_cast<double>(k + 1));
    EXPECT_EQ(mchan, kNch);
    int pairs = 0;
    double c = 0, z = 0;
    while (in >> c >> z) ++pairs;
    EXPECT_EQ(pairs, mchan);
  }
}

// A run that asks for sharpening gets it: the engine no longer stops with
// IERR 902, and the run ends normally.
TEST(EndToEnd, SharpeningRunsToTheEnd) {
  Par par;
  par.ISHARP = 1;
  const SurveyRun run(par, line_of(par, 7, {"100", "200"}));
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  EXPECT_EQ(run.result.out.find("Error detected"), std::string::npos) << run.result.out;
}

// A station flown below 1 m stops the run with IERR 501 and its position on
// the console; the stations before it are on disk in every output, the
// height-corrected file included, and the failed station in none.
TEST(EndToEnd, StationBelowOneMetreStopsWithItsCoordinates) {
  Par par;
  par.IHC = 1;
  auto recs = line_of(par, 4, {"1000", "1100", "1200", "1300"}, 2000.5);
  recs[2].alt = 0.5;
  const SurveyRun run(par, recs);
  EXPECT_NE(run.result.exit_code, 0);
  EXPECT_TRUE(has_block(run.console, con({"", " **** Error detected: IERR = 501",
                                          "    Survey altitude is less than 1 metre.",
                                          "    Unreasonable for an airborne survey!",
                                          "    Please correct the data or parameters and re-run.",
                                          "    X   = 1200", "    Y   = 2000.5", "    ALT = 0.5"})))
      << run.result.out;
  // The progress line of the last good station comes first, the pause last.
  const int err = find_line(run.console, "  **** Error detected: IERR = 501");
  ASSERT_GE(err, 2);
  EXPECT_EQ(run.console[static_cast<size_t>(err) - 2].rfind(" Line =", 0), 0u) << run.result.out;
  ASSERT_GT(run.console.size(), static_cast<size_t>(err) + 7);
  EXPECT_EQ(run.console[static_cast<size_t>(err) + 7], " Press <Enter> to continue, or <ctrl-C> to stop ... ")
      << run.result.out;
  const auto listing = run.lines("SURVEY.OUT");
  EXPECT_NE(find_line(listing, "  **** Error detected: IERR = 501"), -1);
  // Everything written before the stop reached the files: the two stations
  // before it, complete, in all four outputs (and no file of a later line).
  check_outputs(run, par, {{4, 1, 1000, 2000.5, 0, 40, 140}, {4, 2, 1100, 2000.5, 100, 40, 140}});
  const auto hc = data_lines(run.lines("SURVEY_height_corrected.dat"));
  ASSERT_EQ(hc.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    std::istringstream in(hc[k]);
    int line = 0;
    double x = 0;
    in >> line >> x;
    EXPECT_EQ(line, 4);
    EXPECT_EQ(x, 1000 + 100.0 * static_cast<double>(k)) << hc[k];
  }
}

// Constant-altitude processing: the engine works at ALT0 (amplitudes of the
// half-space at ALT0 give back the half-space whatever the measured
// altitude), both header lines appear, and the rows carry the measured
// altitude, also in RL.
TEST(EndToEnd, ConstantAltitudeWorksAtAlt0AndReportsMeasuredAltitude) {
  Par par;
  par.constant_altitude = true;
  auto recs = line_of(par, 3, {"100", "200", "300"});
  const double measured[3] = {38.25, 41.5, 44.75};
  for (int i = 0; i < 3; ++i) {
    recs[static_cast<size_t>(i)].alt = measured[i];
    recs[static_cast<size_t>(i)].txrl = 100 + measured[i];
  }
  const SurveyRun run(par, recs);
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  std::vector<Expect> expect;
  for (int i = 0; i < 3; ++i) expect.push_back({3, i + 1, 100.0 * (i + 1), 5000, 100.0 * i, measured[i], 100 + measured[i]});
  check_outputs(run, par, expect);
  for (const auto& l : data_lines(run.lines("SURVEY.CDI"))) EXPECT_NEAR(parse_run_row(l).cond, 1000 * kSig, 0.5) << l;
}

// With a Tx RL column the rows carry it and RL = Tx RL - ALT - Z; without
// one, Tx RL and RL are 0.00. The height-corrected text file names the Tx RL
// column only when there is one and ends each record with it.
TEST(EndToEnd, TxRlColumnOrNone) {
  for (const bool with_txrl : {true, false}) {
    SCOPED_TRACE(with_txrl ? "Tx RL column" : "no Tx RL column");
    Par par;
    par.columns = with_txrl ? "1 2 3 4 6 13 5 0 0 0" : "1 2 3 4 6 13 0 0 0 0";
    par.IHC = 1;
    auto recs = line_of(par, 9, {"100", "200"});
    recs[1].txrl = 155.5;
    const SurveyRun run(par, recs);
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
    check_outputs(run, par,
                  {{9, 1, 100, 5000, 0, 40, with_txrl ? 140.0 : 0.0},
                   {9, 2, 200, 5000, 100, 40, with_txrl ? 155.5 : 0.0}});
    const auto hc = run.lines("SURVEY_height_corrected.dat");
    ASSERT_EQ(hc.size(), 5u);
    EXPECT_EQ(hc[0], with_txrl ? "/LINE, X, Y, ALT0, Data (NTIMES values), TxRL (HC'd)"
                               : "/LINE, X, Y, ALT0, Data (NTIMES values)");
    EXPECT_EQ(hc[1],
              "/window_midpoint_time_microseconds:       100.000    160.000    250.000    400.000    630.000   "
              "1000.000   1600.000   2500.000");
    EXPECT_EQ(hc[2],
              "/window_number:                                 1          2          3          4          5      "
              "    6          7          8");
    for (size_t k = 0; k < 2; ++k) {
      std::istringstream in(hc[3 + k]);
      std::vector<double> v;
      for (double d; in >> d;) v.push_back(d);
      ASSERT_EQ(v.size(), 4u + kNch + (with_txrl ? 1 : 0)) << hc[3 + k];
      EXPECT_EQ(v[0], 9);
      EXPECT_EQ(v[1], 100.0 * (k + 1));
      EXPECT_EQ(v[2], 5000);
      EXPECT_EQ(v[3], 40);
      if (with_txrl) {
        EXPECT_EQ(v.back(), k == 0 ? 140 : 155.5);
      }
    }
  }
}

// A station whose amplitudes are all negative gets no conductivity on any
// channel: only its station header in the per-flightline and all-lines
// files, nothing in the run file, placeholders in the array file; the
// stations around it are written as usual.
TEST(EndToEnd, StationWithoutConductivitiesWritesHeadersAndPlaceholdersOnly) {
  Survey s = standard_survey();
  for (double& a : s.recs[1].amps) a = -std::fabs(a);
  s.expect[1].has_rows = false;
  const SurveyRun run(s.par, s.recs);
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  check_outputs(run, s.par, s.expect);
}

// Position lag and rotation as they reach every output: lines flown east and
// west, each first station shifted along its own line (towards its second
// station), DIST measured on the data positions.
TEST(EndToEnd, LagAndRotationReachTheOutputs) {
  struct Case {
    const char* name;
    int POSLAG;
    double X0;
    std::string rotate;                  // #ROTATE# record, or empty
    std::vector<std::pair<double, double>> xy;  // expected, in station order
  };
  const Case cases[] = {
      {"lag of half of X0 = 20 m",
       1,
       20,
       "",
       {{990, 5000}, {1090, 5000}, {1190, 5000}, {1210, 6000}, {1110, 6000}, {1010, 6000}}},
      {"rotation by 90 degrees, no add-back",
       0,
       10.43,
       "#ROTATE# 90 999 5000 0",
       {{0, -1}, {0, -101}, {0, -201}, {1000, -201}, {1000, -101}, {1000, -1}}},
      {"rotation by 0 degrees with add-back",
       0,
       10.43,
       "#ROTATE# 0 999 5000 1",
       {{1000, 5000}, {1100, 5000}, {1200, 5000}, {1200, 6000}, {1100, 6000}, {1000, 6000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Survey s = standard_survey();
    s.par.POSLAG = c.POSLAG;
    s.par.X0 = c.X0;
    if (!c.rotate.empty()) s.par.extra = c.rotate + "\n";
    // The amplitudes belong to the separation of the PAR file.
    HalfSpace hs(s.par);
    for (auto& r : s.recs) r.amps = hs.amplitudes(kSig, r.alt);
    for (size_t k = 0; k < s.expect.size(); ++k) {
      s.expect[k].x = c.xy[k].first;
      s.expect[k].y = c.xy[k].second;
    }
    const SurveyRun run(s.par, s.recs);
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
    std::vector<std::string> rotation;
    if (!c.rotate.empty()) {
      const bool ninety = c.rotate.find(" 90 ") != std::string::npos;
      rotation = {"/Original coordinates have been rotated.",
                  "/PAR file record is: " + c.rotate,
                  "/Rotation parameters are as follows;",
                  std::string("/DEC       (fltline bearing) = ") + (ninety ? "     90.00" : "      0.00"),
                  "/XREF  (rotate about orig X) =     999.00",
                  "/YREF  (rotate about orig Y) =    5000.00",
                  std::string("/IADD_LOC     (add back REF) = ") + (ninety ? "      0" : "      1"),
                  "/"};
    }
    check_outputs(run, s.par, s.expect, rotation);
  }
}

}  // namespace
}  // namespace tarv::e2e
