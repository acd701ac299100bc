// The stages of a run between the PAR file and the run summary: the output
// set-up, data pass 1 (flightline check) and data pass 2, the station loop
// that calls the engine once per selected station and writes its rows.
#include "driver/passes.hpp"

#include <cmath>
#include <ctime>
#include <optional>

#include "dataio/ascii_reader.hpp"
#include "dataio/cdi_outputs.hpp"
#include "dataio/height_corrected.hpp"
#include "dataio/record_class.hpp"
#include "driver/engine_call.hpp"
#include "driver/first_station.hpp"
#include "driver/pass1.hpp"
#include "driver/positions.hpp"
#include "driver/run.hpp"
#include "engine/constants.hpp"
#include "textio/console.hpp"
#include "textio/format.hpp"

namespace tarv {

struct PassState {
  AsciiReader data;
  SurveyState st;
  Pass1Result p1;
  CdiHeaderInfo info;
  CdiOutputs out;
  HeightCorrectedText hc;
};

namespace {

[[noreturn]] void abort_run(const std::vector<std::string>& lines) {
  auto& c = textio::con();
  c.blank();
  for (const auto& l : lines) c.say(l);
  c.blank();
  c.pause();
  c.stop("***** PROGRAM ABORTED *****");
}

// Local date CCYYMMDD and time hhmmss.sss, as the run file headers carry them.
void run_date_time(std::string& date, std::string& time) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  date = buf;
  std::snprintf(buf, sizeof buf, "%02d%02d%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ts.tv_nsec / 1000000));
  time = buf;
}

// Truncation of a packed real to an integer, safe for any value.
int32_t packed_int(double v) {
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
  return static_cast<int32_t>(v);
}

bool is_dummy(double v) {
  const double q = -4.0 * v;
  return std::fabs(q) < 1e15 && std::lround(q) == 3997;
}

// A fatal engine error: the listing and console lines, then the stop.
[[noreturn]] void engine_error(RunState& rs, double x, double y, double alt) {
  auto& c = textio::con();
  const int32_t ierr = rs.eng.IERR;
  rs.files.listing.blank();
  rs.files.listing.say(" **** Error detected: IERR =", ierr);
  c.flush_progress();
  c.blank();
  c.say(" **** Error detected: IERR =", ierr);
  switch (ierr) {
    case 444: c.say(" First point in Tx waveform must be zero current"); break;
    case 445: c.say(" Last point in Tx waveform must be zero current"); break;
    case 446: c.say(" 2nd point in Tx waveform must be non-zero current"); break;
    case 447: c.say(" 2nd last point in Tx waveform must be non-zero current"); break;
    case 501:
      c.say("    Survey altitude is less than 1 metre.");
      c.say("    Unreasonable for an airborne survey!");
      c.say("    Please correct the data or parameters and re-run.");
      c.say("    X   =", x);
      c.say("    Y   =", y);
      c.say("    ALT =", alt);
      break;
    case 901:
      c.say("    The response of this system type (ISTEP = " + std::to_string(rs.cfg.ISTEP) + ")");
      c.say("    is not available in this version of the TarvAIR engine.");
      break;
    case 902:
      c.say("    The sharpening asked for (ISHARP = " + std::to_string(rs.cfg.ISHARP) + ")");
      c.say("    is not available in this version of the TarvAIR engine.");
      c.say("    Set ISHARP = 0 on the PAR file for unsharpened CDIs.");
      break;
    case 502:
      c.say("    The number of channels (NCH) exceeds the engine limit of 150.");
      break;
    default: break;
  }
  // The run stops here: close the files so that what was written is kept.
  rs.passes->out.close();
  rs.passes->hc.close();
  rs.passes->data.close();
  rs.files.listing.close();
  rs.files.condy_out.close();
  rs.files.chi2_out.close();
  rs.files.calcvals.close();
  c.pause();
  c.stop();
}

}  // namespace

void setup_outputs(RunState& rs) {
  rs.passes = std::make_shared<PassState>();
  PassState& ps = *rs.passes;
  const RunConfig& cfg = rs.cfg;

  // Height-corrected data.
  if (cfg.IHC == 1) {
    const std::span<const double> times(cfg.T_given.data(), static_cast<size_t>(cfg.NCH));
    if (!ps.hc.open(cfg.stem, times, cfg.ITXRL() > 0, {cfg.PARFIL, cfg.data_file}))
      abort_run({">>>>> ERROR: unable to create output file " + cfg.stem + "_height_corrected.dat"});
  } else if (cfg.IHC == -1) {
    abort_run({">>>>> ERROR: Height-corrected BDB output (IHC = -1) is not",
               ">>>>>        available in this version of TarvAIR.",
               ">>>>>        Use IHC = 1 for height-corrected ASCII output."});
  }

  // The CDI outputs selected by OutputFmt.
  ps.info = header_info_from(cfg);
  ps.info.version = kVersionText;
  ps.info.build_date = COMPILEDATECHAR;
  ps.info.build_time = COMPILETIMECHAR;
  run_date_time(ps.info.run_date, ps.info.run_time);
  read_par_copy(cfg.PARFIL, ps.info.par_records);
  ps.out.open(ps.info, CdiOutputs::selection_from(cfg));

  // The survey data file, read by both passes.
  if (!cfg.bdb() && !ps.data.open(cfg.data_file))
    abort_run({">>>>> ERROR: unable to open the survey data file", ">>>>>        \"" + cfg.data_file + "\""});
  ps.st.prepare(cfg);
}

void data_pass1(RunState& rs) {
  PassState& ps = *rs.passes;
  ps.p1 = tarv::data_pass1(rs.cfg, ps.data, ps.st, rs.eng.ISTART, [] {
    abort_run({">>>>> ERROR: BDB survey data files (negative NVAR) are not",
               ">>>>>        supported by this version of TarvAIR.",
               ">>>>>        Export the survey to ASCII columns and re-run."});
  });
  ps.data.set_history(static_cast<int64_t>(rs.cfg.NSKIP) + 2);
}

namespace {

// Channel amplitudes of the current record into DB: one component, or for
// MODE 0 with a second component given the total of two or three components.
void fill_channels(const RunConfig& cfg, const SurveyState& st, EngineArgBlock& e) {
  const double cf = cfg.ConversionFactor;
  const int32_t ch1 = cfg.col_ch1(), c2 = cfg.cols[12], c3 = cfg.cols[14];
  const bool total = c2 != 0 && cfg.MODE == 0;
  for (int32_t i = 1; i <= cfg.NCH; ++i) {
    const double a = st.value(ch1 + i - 1);
    if (total) {
      const double b = st.value(c2 + i - 1);
      double s = a * a + b * b;
      if (c3 > 0) {
        const double d = st.value(c3 + i - 1);
        s += d * d;
      }
      e.DB[i - 1] = std::sqrt(s) * cf;
    } else {
      e.DB[i - 1] = cf * a;
    }
  }
}

// One diagnostic line per station (CONDY.OUT with IPRINT = 1, the JVO file
// with IPRINT = 2): LINE, station number in the line, X, Y, DIST, ALT, the
// number of layers, then each layer's conductivity (mS/m) and depth (m).
void write_station_diagnostics(textio::OutFile& f, int32_t line, int32_t station, const EngineArgBlock& e,
                               double alt) {
  if (!f.is_open()) return;
  textio::ListLine l;
  l << line << station << e.X << e.Y << e.DIST << alt << e.MCHAN;
  for (int32_t j = 0; j < e.MCHAN && j < kMaxOutputs; ++j) l << e.CONDY[j] << e.Z[j];
  f.line(l.str());
}

bool selected(const RunConfig& cfg, int32_t line, double x, double y) {
  return !(line > cfg.LMAX || line < cfg.LMIN || x > cfg.XMAX || x < cfg.XMIN || y > cfg.YMAX || y < cfg.YMIN);
}

void progress_line(int32_t line, double dist, float maxdist, int32_t in_line, int32_t k, int32_t n) {
  // A line of zero length (one station, or a line pass 1 did not measure)
  // has no fraction to show: it reads 100 % instead of a division by zero.
  long pct = 100;
  if (maxdist > 0) {
    const double p = 100.0 * dist / static_cast<double>(maxdist) + 0.5;
    pct = std::isfinite(p) && std::fabs(p) < 1e9 ? static_cast<long>(p) : 0;
  }
  std::string s = " Line =";
  textio::put_I(s, line, 9);
  s += " Distance =";
  textio::put_F(s, dist, 11, 1);
  s += " Progress =";
  textio::put_I(s, pct, 4);
  s += "%";
  s += " Stns.processed =";
  textio::put_I(s, in_line, 7);
  s += " (";
  textio::put_shortest(s, static_cast<long long>(k));
  s += "/";
  textio::put_shortest(s, static_cast<long long>(n));
  s += ")";
  textio::con().progress(s);
}

void end_of_data(RunState& rs, int32_t line_counter, double moment_sum, int32_t moment_count) {
  auto& c = textio::con();
  const RunConfig& cfg = rs.cfg;
  PassState& ps = *rs.passes;
  EngineArgBlock& e = rs.eng;
  c.flush_progress();

  if (cfg.TXMOMi < 0) {
    const double x0 = e.R;
    const double current = std::fabs(cfg.TXMOMi) / (kPi * x0 * x0);
    // Without a single usable moment the mean is undefined: report the dummy.
    const double moment = moment_count > 0 ? moment_sum / moment_count : kDummy;
    const double radius = moment_count > 0 ? std::sqrt(moment / (kPi * current)) : kDummy;
    auto& l = rs.files.listing;
    l.blank();
    l.say(" Notional (spec) Tx current =", current, " (A)");
    l.say(" Optimal moment =", moment, " (A.m2)");
    l.say(" Optimal Tx radius =", radius, " (m)");
  }

  if (!ps.p1.no_data && line_counter != ps.p1.line_count) {
    c.blank();
    c.say(">>>>> WARNING: The incremental Line counter does");
    c.say(">>>>> not equal the expected maximum Line count.");
    c.say(">>>>>");
    c.say(">>>>> Calculated Line count processed  =", line_counter);
    c.say(">>>>> Expected   Line count to process =", ps.p1.line_count);
    c.say(">>>>>");
    c.say(">>>>> (a) For GEOSOFT \"XYZ Line\" input files there is");
    c.say(">>>>>     an unresolved issue counting flightlines.");
    c.say(">>>>>     FOR THESE FILES THE OUTPUT IS NORMALLY");
    c.say(">>>>>     CORRECT EVEN IF THE %Progress INDICATOR");
    c.say(">>>>>     AND CURRENT LINE COUNTER ARE INCORRECT.");
    c.say(">>>>> (b) This may also occur if NSKIP is greater");
    c.say(">>>>>     than or equal to the number of stations");
    c.say(">>>>>     on a survey Line.");
    c.say(">>>>> (c) Otherwise it is possible that the input data");
    c.say(">>>>>     file has not been read correctly.");
    c.blank();
  }

  const int32_t failures = packed_int(e.ValsMisc1[5]);
  if (failures > 0) {
    c.blank();
    c.say(">>>>> INFO:");
    c.say("      Unable to find C-sharpened solution at", failures, " stations.");
    c.say("      If NUM_SPLIT is small then you could try");
    c.say("      re-processing with a larger NUM_SPLIT.");
    c.say("      Currently NUM_SPLIT is", e.ValsMisc1[2]);
    c.blank();
  }

  // Close every output and make sure what was written reached the disk: an
  // output is committed (renamed over its final name) only when all its
  // writes succeeded; one whose writes failed is thrown away, so the earlier
  // file of that name stays, and the run ends with the list of them. The
  // listing and the diagnostic files are checked the same way.
  std::vector<std::string> failed;
  auto finish = [&](textio::OutFile& f) {
    if (f.is_open() && !f.close()) failed.push_back(f.name());
  };
  finish(ps.hc.file());
  ps.out.close_checked(failed);
  ps.data.close();
  for (textio::OutFile* f : {&rs.files.listing, &rs.files.condy_out, &rs.files.chi2_out, &rs.files.calcvals,
                             &rs.files.jvo, &rs.files.virga})
    finish(*f);
  if (!failed.empty()) {
    std::vector<std::string> lines{">>>>> ERROR: writing these output files failed", ">>>>>        (disk full?):"};
    for (const auto& n : failed) lines.push_back(">>>>>        " + n);
    abort_run(lines);
  }
}

}  // namespace

void data_pass2(RunState& rs) {
  auto& c = textio::con();
  const RunConfig& cfg = rs.cfg;
  PassState& ps = *rs.passes;
  EngineArgBlock& e = rs.eng;
  SurveyState& st = ps.st;
  AsciiReader& data = ps.data;

  // Loaded first: the end-of-run report of the moment mode uses X0 even when
  // the file holds no data.
  load_engine_arguments(cfg, e);
  if (ps.p1.no_data) {
    end_of_data(rs, 0, 0.0, 0);
    return;
  }

  if (cfg.NSKIP > 0) {
    c.say(">>>>> info: NSKIP =", cfg.NSKIP);
    c.say(">>>>>       The %progress indicator for flightlines");
    c.say(">>>>>       may not reach 100% because the last");
    c.say(">>>>>       reading/s may be skipped.");
    c.blank();
  }

  // The line counter starts at 1, or at 0 for a file of "Line" headers read
  // without decimation; the first station of the run makes it 1 and every
  // later flightline adds 1, so a selection without any station keeps the
  // start value.
  int32_t line_counter = (st.line_header_mode && cfg.NSKIP == 0) ? 0 : 1;

  // Find the first station, then step back one record so that the station
  // loop reads it again. The loop skips NSKIP records before every read but
  // the first: stepping back 1 + NSKIP records instead would lose the first
  // station whenever fewer than NSKIP records precede it in the file.
  if (!find_first_station(data, st, cfg)) {
    end_of_data(rs, line_counter, 0.0, 0);
    return;
  }
  data.step_back(1);
  bool decimate = false;

  bool first_station = true;
  int32_t current_line = 0, in_line = 0, overall = 0;
  double line_x0 = 0, line_y0 = 0;
  double moment_sum = 0;
  int32_t moment_count = 0;
  double txrl = 0, txcurrent = 0;
  double X0 = cfg.X0;
  e.DIST = 0;
  e.ValsMisc1[1] = 0;
  e.ValsMisc1[2] = cfg.NUM_SPLIT;
  e.ValsMisc1[3] = static_cast<double>(packed_int(cfg.NUM_SPLIT_read));  // the copy goes as an integer
  e.ValsMisc1[4] = cfg.IEDIT;
  e.ValsMisc1[5] = 0;
  e.ValsMisc1[34] = kCallerKey;

  StationPositions positions(cfg.POSLAG, Rotation::from_config(cfg));
  const bool offsets_from_data = cfg.IOFFX() + cfg.IOFFZ() > 0;
  const std::span<const double> times_us(cfg.T_given.data(), static_cast<size_t>(cfg.NCH));
  auto cdi = std::make_unique<CdiStation>();
  int32_t ILINE = cfg.col_line(), IX = cfg.col_x(), IY = cfg.col_y(), NVAR = cfg.NVAR, NSKIP = cfg.NSKIP;

  for (;;) {
    // Decimation (not before the first station).
    if (decimate && cfg.NSKIP > 0 && skip_station_records(data, st, cfg.NSKIP) < cfg.NSKIP) break;
    decimate = true;
    // The next record.
    const RecordKind kind = read_station_record(data, st, cfg);
    if (kind == RecordKind::EndOfFile) break;
    if (kind == RecordKind::Skipped) continue;
    // Station values and selection.
    const int32_t LINE = st.LINE;
    const double xraw = st.X, yraw = st.Y;
    if (!selected(cfg, LINE, xraw, yraw)) continue;

    // First station of the run or of a new flightline: look ahead at the
    // next station for the flight direction.
    if (first_station || LINE != current_line) {
      // The last progress line of the previous flightline goes before any
      // warning of the look-ahead.
      c.flush_progress();
      int32_t line_now = LINE, LINE2 = LINE;
      double X2 = 0, Y2 = 0;
      const LookAhead la = HANDLEFIRSTSTATION(data, line_now, st.line_header_mode, LINE2, IX, IY, ILINE, NVAR,
                                              NSKIP, X2, Y2);
      if (!first_station) c.blank();
      line_counter = first_station ? 1 : line_counter + 1;
      current_line = LINE;
      line_x0 = xraw;
      line_y0 = yraw;
      e.SIG1 = cfg.SIG1;
      ps.out.start_line(LINE);
      in_line = 1;
      positions.start_line(la == LookAhead::Found ? std::optional<XY>(XY{X2, Y2}) : std::nullopt);
      first_station = false;
    } else {
      ++in_line;
      ++overall;
    }

    // Constant altitude: the engine works at its ALT0 argument (which the
    // altitude mode updates), the outputs carry the measured altitude (kept
    // in single precision).
    const float alt_measured = static_cast<float>(st.value(cfg.col_alt()));
    e.ALT = cfg.constant_altitude == 1 ? e.ALT0 : st.value(cfg.col_alt());
    // Optional columns.
    if (cfg.ITXRL() > 0) txrl = st.value(cfg.ITXRL());
    if (cfg.IOFFX() > 0) X0 = st.value(cfg.IOFFX());
    if (cfg.IOFFZ() > 0) e.DEL0 = st.value(cfg.IOFFZ());
    if (cfg.ITxCrnt() > 0) txcurrent = st.value(cfg.ITxCrnt());
    // Channel data.
    fill_channels(cfg, st, e);
    // Position lag and rotation.
    const XY pos = positions.correct(XY{xraw, yraw}, X0);
    e.X = pos.x;
    e.Y = pos.y;
    e.LINE = LINE;
    // The engine only ever sets IERR: it is cleared before every call.
    e.IERR = 0;
    if (cfg.IPRINT == 1) {
      rs.files.listing.blank();
      rs.files.listing.say("X=", e.X, "  Y=", e.Y, "  DIST=", e.DIST);
      rs.files.listing.say("LINE=", LINE, "  X=", e.X, "  Y=", e.Y);
    }
    // Moment ratio, packed values, the call.
    e.ValsMisc1[0] = cfg.ITxCrnt() > 0 ? kPi * X0 * X0 * txcurrent / std::fabs(cfg.TXMOMi) : 1.0;
    e.ValsMisc1[34] = kCallerKey;
    e.R = std::fabs(X0);
    const double alt_in = e.ALT;
    call_engine(e);
    // Unpack; distance along the line on the raw positions.
    e.ValsMisc1[3] = static_cast<double>(packed_int(e.ValsMisc1[3]));
    e.ValsMisc1[4] = static_cast<double>(packed_int(e.ValsMisc1[4]));
    e.ValsMisc1[5] = static_cast<double>(packed_int(e.ValsMisc1[5]));
    {
      const double dx = xraw - line_x0, dy = yraw - line_y0;
      e.DIST = std::sqrt(dx * dx + dy * dy);
    }
    // Progress.
    progress_line(LINE, e.DIST, ps.p1.maxdist(line_counter), in_line, line_counter, ps.p1.line_count);
    // Optimal moment.
    if (cfg.TXMOMi < 0 && !is_dummy(e.ValsMisc1[1])) {
      moment_sum += e.ValsMisc1[1];
      ++moment_count;
    }
    // Height-corrected data, while IHC is 1: the engine turns it off in
    // moment mode, and DB then holds no height-corrected amplitudes. A
    // station the engine failed on has none either: it is left out rather
    // than written with whatever DB holds (the run stops just below anyway).
    if (ps.hc.is_open() && e.IHC == 1 && e.IERR == 0)
      ps.hc.write(LINE, e.X, e.Y, e.ALT0, std::span<const double>(e.DB, static_cast<size_t>(cfg.NCH)), txrl);
    // Offsets from data columns: the geometry is recomputed for the next station.
    if (offsets_from_data) e.ISTART = 2;
    // Any engine error ends the run.
    if (e.IERR != 0) engine_error(rs, e.X, e.Y, alt_in);
    // The rows of this station.
    if (cfg.constant_altitude == 1) e.ALT = static_cast<double>(alt_measured);
    cdi->line = LINE;
    cdi->station = in_line;
    cdi->x = e.X;
    cdi->y = e.Y;
    cdi->dist = e.DIST;
    cdi->alt = e.ALT;
    cdi->txrl = cfg.ITXRL() > 0 ? txrl : 0.0;
    CdiRowSource src;
    src.condy = e.CONDY;
    src.z = e.Z;
    src.MCHAN = e.MCHAN;
    src.ISHARP = e.ISHARP;
    src.NCH = cfg.NCH;
    src.num_split = packed_int(e.ValsMisc1[3]);
    src.channel_time_us = times_us;
    src.has_txrl = cfg.ITXRL() > 0;
    fill_cdi_rows(*cdi, src);
    ps.out.write_station(*cdi);
    if (cfg.IPRINT == 1) write_station_diagnostics(rs.files.condy_out, LINE, in_line, e, e.ALT);
    if (cfg.IPRINT == 2) write_station_diagnostics(rs.files.jvo, LINE, in_line, e, e.ALT);
  }

  end_of_data(rs, line_counter, moment_sum, moment_count);
}

}  // namespace tarv
