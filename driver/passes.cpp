// The stages of a run between the PAR file and the run summary: the output
// set-up, data pass 1 (flightline check) and data pass 2, the station loop
// that calls the engine once per selected station and writes its rows.
#include "driver/passes.hpp"

#include <cmath>
#include <ctime>
#include <optional>

#include "dataio/ascii_reader.hpp"
#include "dataio/ascii_station_source.hpp"
#include "dataio/bdb_reader.hpp"
#include "dataio/bdb_station_source.hpp"
#include "dataio/cdi_outputs.hpp"
#include "dataio/height_corrected.hpp"
#include "dataio/record_class.hpp"
#include "driver/bdb_input.hpp"
#include "driver/engine_call.hpp"
#include "driver/pass1.hpp"
#include "driver/positions.hpp"
#include "driver/run.hpp"
#include "driver/run_report.hpp"
#include "driver/system_type_check.hpp"
#include "engine/constants.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"
#include "textio/format.hpp"

namespace tarv {

struct PassState {
  AsciiReader data;
  SurveyState st;
  Pass1Result p1;
  CdiHeaderInfo info;
  CdiOutputs out;
  HeightCorrectedText hc;
  BdbReader bdb;           // the survey data when they are a BDB file
  HeightCorrectedBdb hc_bdb;  // IHC = -1
  // The BDB source while data pass 2 runs (the end-of-data report asks it
  // whether the file ended before its record count).
  const BdbStationSource* bdb_source = nullptr;
  RunReport report;  // RUN_report.csv and the nothing-transformed lines
};

namespace {

// A fatal stop of the run: a blank line, the message lines, a blank line, the
// pause and "***** PROGRAM ABORTED *****".
[[noreturn]] void abort_run(const std::vector<std::string>& lines) {
  std::vector<std::string> out{""};
  for (const auto& l : lines) out.push_back(textio::list(l));
  out.emplace_back("");
  throw textio::FatalStop(std::move(out), true, textio::kProgramAborted);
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


// A fatal engine error: the listing lines, the last progress line, then the
// stop with the console lines and a pause (no stop text). The files of the
// run close as the stop unwinds to the run function, so what was written is
// kept.
// Closes every output and makes sure what was written reached the disk: an
// output is committed (renamed over its final name) only when all its writes
// succeeded; one whose writes failed is thrown away, so the earlier file of
// that name stays. The listing and the diagnostic files are checked the same
// way. Returns the names of the files whose writes failed.
std::vector<std::string> close_outputs(RunState& rs) {
  std::vector<std::string> failed;
  auto finish = [&](textio::OutFile& f) {
    if (f.is_open() && !f.close()) failed.push_back(f.name());
  };
  if (rs.passes) {
    PassState& ps = *rs.passes;
    finish(ps.hc.file());
    // Still open after an engine stop: its header counts the stations
    // written, without the console report of a normal end.
    if (ps.hc_bdb.is_open() && !ps.hc_bdb.finish(false)) failed.push_back(ps.hc_bdb.name());
    ps.out.close_checked(failed);
    ps.data.close();
    ps.bdb.close_dumps(failed);
    ps.bdb.close();
  }
  for (textio::OutFile* f : {&rs.files.listing, &rs.files.condy_out, &rs.files.chi2_out, &rs.files.calcvals,
                             &rs.files.jvo, &rs.files.virga})
    finish(*f);
  return failed;
}

std::vector<std::string> failed_writes_message(const std::vector<std::string>& failed) {
  std::vector<std::string> lines{">>>>> ERROR: writing these output files failed", ">>>>>        (disk full?):"};
  for (const auto& n : failed) lines.push_back(">>>>>        " + n);
  return lines;
}

[[noreturn]] void engine_error(RunState& rs, double x, double y, double alt) {
  const int32_t ierr = rs.eng.IERR;
  rs.files.listing.blank();
  rs.files.listing.say(" **** Error detected: IERR =", ierr);
  textio::con().flush_progress();
  std::vector<std::string> lines{"", textio::list(" **** Error detected: IERR =", ierr)};
  auto say = [&](const auto&... items) { lines.push_back(textio::list(items...)); };
  switch (ierr) {
    case 2:
      say("    The depth rules for half-sine dB/dt data (ISTEP = 0, IDAT = 1 or -1)");
      say("    are set up for pulses of 1, 2 and 4 ms only; PULSE is", rs.cfg.PULSE_given, "micro.s.");
      say("    The stations before this one are kept in the outputs.");
      break;
    case 444: say(" First point in Tx waveform must be zero current"); break;
    case 445: say(" Last point in Tx waveform must be zero current"); break;
    case 446: say(" 2nd point in Tx waveform must be non-zero current"); break;
    case 447: say(" 2nd last point in Tx waveform must be non-zero current"); break;
    case 501:
      say("    Survey altitude is less than 1 metre.");
      say("    Unreasonable for an airborne survey!");
      say("    Please correct the data or parameters and re-run.");
      say("    X   =", x);
      say("    Y   =", y);
      say("    ALT =", alt);
      break;
    case 901:
      for (const std::string& t : not_available_texts(rs.cfg.ISTEP)) say(t);
      break;
    case 502:
      say("    The number of channels (NCH) exceeds the engine limit of 150.");
      break;
    case 903:
      say("    NUM_SPLIT plus the number of channels exceeds the 160 layers");
      say("    of a C-sharpened section. Use a smaller NUM_SPLIT.");
      break;
    default: break;
  }
  // The stations before this one stay on disk: every output is closed, and
  // so put in place, before the stop. An output that could not be written
  // completely is named after the engine's message.
  const std::vector<std::string> failed = close_outputs(rs);
  if (!failed.empty()) {
    lines.push_back("");
    for (const auto& l : failed_writes_message(failed)) lines.push_back(textio::list(l));
  }
  throw textio::FatalStop(std::move(lines), true);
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
    if (!ps.hc_bdb.open(cfg.stem, cfg.NCH, {cfg.PARFIL, cfg.data_file}))
      abort_run({">>>>> ERROR: unable to create output file " + cfg.stem + "_height_corrected.TMP1/TMP2"});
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
  if (!(cfg.bdb() ? ps.bdb.open(cfg.data_file) : ps.data.open(cfg.data_file)))
    abort_run({">>>>> ERROR: unable to open the survey data file", ">>>>>        \"" + cfg.data_file + "\""});
  ps.st.prepare(cfg);
}

void data_pass1(RunState& rs) {
  PassState& ps = *rs.passes;
  ps.p1 = tarv::data_pass1(rs.cfg, ps.data, ps.st, rs.eng.ISTART,
                           [&] { read_bdb_header(rs.cfg, ps.bdb, ps.st, ps.hc_bdb, rs.files.listing); });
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

  if (ps.bdb_source && ps.bdb_source->ended_short())
    print_bdb_short_file_warning(ps.bdb_source->records_read(), ps.bdb.header().NRECORDS);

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

  std::vector<std::string> failed_early;
  if (ps.hc_bdb.is_open() && !ps.hc_bdb.finish(true)) failed_early.push_back(ps.hc_bdb.name());

  // A BDB file gets no flightline check, so there is no line count to
  // compare with.
  if (!ps.p1.no_data && !cfg.bdb() && line_counter != ps.p1.line_count) {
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

  const int32_t failures = truncate_packed(e.ValsMisc1[5]);
  if (failures > 0) {
    c.blank();
    c.say(">>>>> INFO:");
    c.say("      Unable to find C-sharpened solution at", failures, " stations.");
    c.say("      If NUM_SPLIT is small then you could try");
    c.say("      re-processing with a larger NUM_SPLIT.");
    // The value the user gave (the copy as read): the working value in
    // element 3 is a fixed 99999 that no PAR file sets.
    c.say("      Currently NUM_SPLIT is", truncate_packed(e.ValsMisc1[3]));
    c.blank();
  }

  std::vector<std::string> failed = close_outputs(rs);
  failed.insert(failed.begin(), failed_early.begin(), failed_early.end());
  if (std::string name; !write_run_report(ps.report, cfg, name)) failed.push_back(name);
  if (!failed.empty()) abort_run(failed_writes_message(failed));
}

}  // namespace

namespace {

// The station loop of data pass 2, in its steps: the first station search,
// then per station the decimation and the next record, the selection, the
// start of a new flightline, the station values, the engine call and its
// results, and the rows written. The stations come from a survey station
// source; everything else the loop keeps is here.
class StationLoop {
 public:
  StationLoop(RunState& rs, SurveyStationSource& src)
      : rs_(rs),
        cfg_(rs.cfg),
        ps_(*rs.passes),
        e_(rs.eng),
        src_(src),
        st_(src.station()),
        positions_(cfg_.POSLAG, Rotation::from_config(cfg_)),
        X0_(cfg_.X0),
        cdi_(std::make_unique<CdiStation>()) {}

  void run();

 private:
  void announce_decimation();
  bool next_selected_station();
  void start_flightline(int32_t line, double xraw, double yraw);
  void count_station(int32_t line, double xraw, double yraw);
  void take_station_values(double xraw, double yraw);
  void call_engine_for_station(double xraw, double yraw);
  void write_rows();

  RunState& rs_;
  const RunConfig& cfg_;
  PassState& ps_;
  EngineArgBlock& e_;
  SurveyStationSource& src_;
  SurveyState& st_;

  // The line counter starts at 1, or at 0 for a file of "Line" headers read
  // without decimation; the first station of the run makes it 1 and every
  // later flightline adds 1, so a selection without any station keeps the
  // start value.
  int32_t line_counter_ = 0;
  bool decimate_ = false;  // no decimation before the first station
  bool first_station_ = true;
  int32_t line_ = 0;  // line number of the station
  int32_t current_line_ = 0, in_line_ = 0, overall_ = 0;
  double line_x0_ = 0, line_y0_ = 0;  // raw position of the line's first station
  double moment_sum_ = 0;
  int32_t moment_count_ = 0;
  double txrl_ = 0, txcurrent_ = 0;
  StationPositions positions_;
  double X0_;           // Tx-Rx separation of the station
  float alt_measured_ = 0;  // kept for the outputs with the constant-altitude flag
  std::unique_ptr<CdiStation> cdi_;
};

void StationLoop::announce_decimation() {
  if (cfg_.NSKIP <= 0) return;
  auto& c = textio::con();
  c.say(">>>>> info: NSKIP =", cfg_.NSKIP);
  c.say(">>>>>       The %progress indicator for flightlines");
  c.say(">>>>>       may not reach 100% because the last");
  c.say(">>>>>       reading/s may be skipped.");
  c.blank();
}

// Decimation, then the next station record and the selection of its line and
// position. False at the end of the data.
bool StationLoop::next_selected_station() {
  for (;;) {
    if (decimate_ && cfg_.NSKIP > 0 && src_.skip_records(cfg_.NSKIP) < cfg_.NSKIP) return false;
    decimate_ = true;
    const RecordKind kind = src_.next_station();
    if (kind == RecordKind::EndOfFile) return false;
    if (kind == RecordKind::Station && selected(cfg_, st_.LINE, st_.X, st_.Y)) return true;
    ps_.report.unused_record(kind == RecordKind::Station, st_.LINE > cfg_.LMAX || st_.LINE < cfg_.LMIN,
                             ps_.data.record());
  }
}

// First station of the run or of a new flightline: the look-ahead at the next
// station gives the flight direction, and the line's counters start again.
void StationLoop::start_flightline(int32_t line, double xraw, double yraw) {
  auto& c = textio::con();
  // The last progress line of the previous flightline goes before any
  // warning of the look-ahead.
  c.flush_progress();
  const SecondStation second = src_.second_station(line, cfg_.NSKIP);
  if (!first_station_) c.blank();
  line_counter_ = first_station_ ? 1 : line_counter_ + 1;
  current_line_ = line;
  line_x0_ = xraw;
  line_y0_ = yraw;
  e_.SIG1 = cfg_.SIG1;
  ps_.out.start_line(line);
  in_line_ = 1;
  positions_.start_line(second.kind == LookAhead::Found ? std::optional<XY>(XY{second.x, second.y})
                                                        : std::nullopt);
  first_station_ = false;
}

void StationLoop::count_station(int32_t line, double xraw, double yraw) {
  if (first_station_ || line != current_line_) {
    start_flightline(line, xraw, yraw);
  } else {
    ++in_line_;
    ++overall_;
  }
}

// Altitude, the optional columns, the channel data and the corrected position
// go into the engine arguments.
void StationLoop::take_station_values(double xraw, double yraw) {
  // Constant altitude: the engine works at its ALT0 argument (which the
  // altitude mode updates), the outputs carry the measured altitude (kept
  // in single precision).
  alt_measured_ = static_cast<float>(st_.value(cfg_.col_alt()));
  e_.ALT = cfg_.constant_altitude == 1 ? e_.ALT0 : st_.value(cfg_.col_alt());
  if (cfg_.ITXRL() > 0) txrl_ = st_.value(cfg_.ITXRL());
  if (cfg_.IOFFX() > 0) X0_ = st_.value(cfg_.IOFFX());
  if (cfg_.IOFFZ() > 0) e_.DEL0 = st_.value(cfg_.IOFFZ());
  if (cfg_.ITxCrnt() > 0) txcurrent_ = st_.value(cfg_.ITxCrnt());
  fill_channels(cfg_, st_, e_);
  const XY pos = positions_.correct(XY{xraw, yraw}, X0_);
  e_.X = pos.x;
  e_.Y = pos.y;
}

// The engine call and what follows it before the rows: the unpacked values,
// the distance along the line, the progress line, the optimal moment, the
// height-corrected record, and the stop on an engine error.
void StationLoop::call_engine_for_station(double xraw, double yraw) {
  e_.LINE = line_;
  // The engine only ever sets IERR: it is cleared before every call.
  e_.IERR = 0;
  if (cfg_.IPRINT == 1) {
    rs_.files.listing.blank();
    rs_.files.listing.say("X=", e_.X, "  Y=", e_.Y, "  DIST=", e_.DIST);
    rs_.files.listing.say("LINE=", line_, "  X=", e_.X, "  Y=", e_.Y);
  }
  e_.ValsMisc1[0] = cfg_.ITxCrnt() > 0 ? kPi * X0_ * X0_ * txcurrent_ / std::fabs(cfg_.TXMOMi) : 1.0;
  e_.ValsMisc1[34] = kCallerKey;
  e_.R = std::fabs(X0_);
  const double alt_in = e_.ALT;
  call_engine(e_);
  e_.ValsMisc1[3] = static_cast<double>(truncate_packed(e_.ValsMisc1[3]));
  e_.ValsMisc1[4] = static_cast<double>(truncate_packed(e_.ValsMisc1[4]));
  e_.ValsMisc1[5] = static_cast<double>(truncate_packed(e_.ValsMisc1[5]));
  // Distance along the line, on the raw positions.
  const double dx = xraw - line_x0_, dy = yraw - line_y0_;
  e_.DIST = std::sqrt(dx * dx + dy * dy);
  if (cfg_.bdb())
    bdb_progress_line(line_, e_.DIST, overall_, ps_.bdb.header().NRECORDS, in_line_);
  else
    progress_line(line_, e_.DIST, ps_.p1.maxdist(line_counter_), in_line_, line_counter_, ps_.p1.line_count);
  if (cfg_.TXMOMi < 0 && !is_dummy_value(e_.ValsMisc1[1])) {
    moment_sum_ += e_.ValsMisc1[1];
    ++moment_count_;
  }
  // Height-corrected data, while IHC is 1: the engine turns it off in
  // moment mode, and DB then holds no height-corrected amplitudes. A
  // station the engine failed on has none either: it is left out rather
  // than written with whatever DB holds (the run stops just below anyway).
  if (ps_.hc.is_open() && e_.IHC == 1 && e_.IERR == 0)
    ps_.hc.write(line_, e_.X, e_.Y, e_.ALT0, std::span<const double>(e_.DB, static_cast<size_t>(cfg_.NCH)),
                 txrl_);
  if (ps_.hc_bdb.is_open() && e_.IHC == 1 && e_.IERR == 0)
    ps_.hc_bdb.write(line_, e_.X, e_.Y, e_.ALT0, std::span<const double>(e_.DB, static_cast<size_t>(cfg_.NCH)));
  // Offsets from data columns: the geometry is recomputed for the next station.
  if (cfg_.IOFFX() + cfg_.IOFFZ() > 0) e_.ISTART = 2;
  if (e_.IERR != 0) engine_error(rs_, e_.X, e_.Y, alt_in);
}

// The rows of this station in every selected output, and the diagnostic line.
void StationLoop::write_rows() {
  if (cfg_.constant_altitude == 1) e_.ALT = static_cast<double>(alt_measured_);
  CdiStation& cdi = *cdi_;
  cdi.line = line_;
  cdi.station = in_line_;
  cdi.x = e_.X;
  cdi.y = e_.Y;
  cdi.dist = e_.DIST;
  cdi.alt = e_.ALT;
  cdi.txrl = cfg_.ITXRL() > 0 ? txrl_ : 0.0;
  CdiRowSource src;
  src.condy = e_.CONDY;
  src.z = e_.Z;
  src.MCHAN = e_.MCHAN;
  src.ISHARP = e_.ISHARP;
  src.NCH = cfg_.NCH;
  src.num_split = truncate_packed(e_.ValsMisc1[3]);
  src.channel_time_us = std::span<const double>(cfg_.T_given.data(), static_cast<size_t>(cfg_.NCH));
  src.has_txrl = cfg_.ITXRL() > 0;
  fill_cdi_rows(cdi, src);
  ps_.out.write_station(cdi);
  if (cfg_.IPRINT == 1) write_station_diagnostics(rs_.files.condy_out, line_, in_line_, e_, e_.ALT);
  if (cfg_.IPRINT == 2) write_station_diagnostics(rs_.files.jvo, line_, in_line_, e_, e_.ALT);
}

void StationLoop::run() {
  announce_decimation();
  line_counter_ = (st_.line_header_mode && cfg_.NSKIP == 0) ? 0 : 1;

  // The first station is found, and the source put back so that the loop
  // reads it again. The loop skips NSKIP records before every read but the
  // first: stepping back 1 + NSKIP records instead would lose the first
  // station whenever fewer than NSKIP records precede it in the file.
  ps_.report.begin();
  if (!src_.find_first()) {
    ps_.report.no_first_station(ps_.data, cfg_);
    end_of_data(rs_, line_counter_, 0.0, 0);
    return;
  }
  // The station state of the run.
  e_.DIST = 0;
  e_.ValsMisc1[1] = 0;
  e_.ValsMisc1[2] = cfg_.NUM_SPLIT;
  e_.ValsMisc1[3] = static_cast<double>(truncate_packed(cfg_.NUM_SPLIT_read));  // the copy goes as an integer
  e_.ValsMisc1[4] = cfg_.IEDIT;
  e_.ValsMisc1[5] = 0;
  e_.ValsMisc1[34] = kCallerKey;

  while (next_selected_station()) {
    line_ = st_.LINE;
    const double xraw = st_.X, yraw = st_.Y;
    count_station(line_, xraw, yraw);
    take_station_values(xraw, yraw);
    call_engine_for_station(xraw, yraw);
    write_rows();
    ps_.report.station(line_, e_);
  }
  end_of_data(rs_, line_counter_, moment_sum_, moment_count_);
}

}  // namespace

std::vector<std::string> nothing_transformed_lines(const RunState& rs) {
  return rs.passes ? rs.passes->report.nothing_transformed_lines() : std::vector<std::string>{};
}

void data_pass2(RunState& rs) {
  // Loaded first: the end-of-run report of the moment mode uses X0 even when
  // the file holds no data.
  load_engine_arguments(rs.cfg, rs.eng);
  if (rs.passes->p1.no_data) {
    rs.passes->report.no_data();
    end_of_data(rs, 0, 0.0, 0);
    return;
  }
  if (rs.cfg.bdb()) {
    BdbStationSource source(rs.passes->bdb, rs.passes->st, rs.cfg);
    rs.passes->bdb_source = &source;
    StationLoop(rs, source).run();
    rs.passes->bdb_source = nullptr;
    return;
  }
  AsciiStationSource source(rs.passes->data, rs.passes->st, rs.cfg);
  StationLoop(rs, source).run();
}

}  // namespace tarv
