/*
 * Writes the four CDI outputs of a run: the run file, one file per flightline, the all-lines file
 * and the array-channel file. fill_cdi_rows turns the engine's layer arrays into a CdiStation's
 * rows. Each writer then formats a whole station into its reused buffer and writes it with one
 * call. The run, per-line and all-lines writers leave out rows whose conductivity is negative,
 * while the array writer puts a "*" placeholder in their place. CdiOutputs ties them together:
 * open checks names against the inputs and creates the run-wide files, start_line switches the
 * per-flightline file and the station numbering, write_station feeds every writer, and
 * close_checked commits them.
 */
#include "dataio/cdi_outputs.hpp"
#include "dataio/par_input.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "dataio/run_config.hpp"
#include "textio/fatal.hpp"
#include "textio/format.hpp"
#include "textio/safe_file.hpp"

namespace tarv {

using textio::put_F;
using textio::put_I;
using textio::put_X;

namespace {

// Placeholder for a row time whose channel index is out of range, and for a conductivity dropped
// by rule (a); being negative, a dropped conductivity also makes has_row false for that row.
constexpr double kDummyValue = -999.25;

// Plain decimal with no padding; 24 characters hold any long long with its sign, so to_chars has
// room for every value.
void put_int(std::string& out, long long v) {
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v);
  out.append(b, static_cast<size_t>(r.ptr - b));
}

// Fw.d followed by 1X.
void put_F1X(std::string& out, double v, int w, int d) {
  put_F(out, v, w, d);
  out.push_back(' ');
}

void append_trimmed(std::string& out, std::string_view s) { out.append(textio::trim_right(s)); }

void cut_trailing_blanks(std::string& s) { s.resize(textio::trim_right(s).size()); }

// "/ " lines of the PAR file copy, framed by dashed lines.
void put_par_copy(textio::OutFile& f, const CdiHeaderInfo& info) {
  f.line("/ Contents of the parameter file follows;");
  f.line("/ --------------------------------------------");
  std::string l;
  for (const std::string& rec : info.par_records) {
    l.assign("/ ");
    l.append(rec);
    f.line(l);
  }
  f.line("/ --------------------------------------------");
}

void put_constant_altitude(textio::OutFile& f, const CdiHeaderInfo& info) {
  // Writes nothing unless constant-altitude processing was chosen.
  if (!info.constant_altitude) return;
  f.line("/ PROCESSED USING CONSTANT ALTITUDE ALT0");
  f.line("/ ======================================");
}

// Lines 1 to 3 of the ".xyz", "_line_channel" and "_array" headers.
void put_title_block(textio::OutFile& f, const CdiHeaderInfo& info) {
  f.line("/ TarvAIR");
  std::string l = "/ ";
  // Version and build texts are trimmed on the right; the run date and time are appended as they
  // are.
  append_trimmed(l, info.version);
  l.append(" - Build date and time : ");
  append_trimmed(l, info.build_date);
  l.append(", ");
  append_trimmed(l, info.build_time);
  f.line(l);
  l.assign("/ Run date and time : ");
  l.append(info.run_date);
  l.push_back(' ');
  l.append(info.run_time);
  f.line(l);
}

// The end of every data row: ALT, TXRL, ITERCS in 2(F8.2,1X), 4X, I2.
void put_row_tail(std::string& out, const CdiStation& st) {
  // Each value is right-justified in its field and followed by a blank: an ALT of 123.456 becomes
  // "  123.46 ".
  put_F1X(out, st.alt, 8, 2);
  put_F1X(out, st.txrl, 8, 2);
  put_X(out, 4);
  put_I(out, st.itercs, 2);
  out.push_back('\n');
}

// The common tail of a per-flightline row: DIST, -Z, CONDY, RL, X, Y, TIME,
// ALT, TXRL, ITERCS in 2(F10.2,1X), 2(F8.2,1X), 2(F11.2,1X), F12.3, 1X,
// 2(F8.2,1X), 4X, I2.
void put_xyz_row(std::string& out, const CdiStation& st, int32_t j) {
  put_F1X(out, st.dist, 10, 2);
  // Depth is written negated: a depth of 12.5 m appears as "    -12.50 ".
  put_F1X(out, -st.Z(j), 10, 2);
  put_F1X(out, st.CONDY(j), 8, 2);
  put_F1X(out, st.RL(j), 8, 2);
  put_F1X(out, st.x, 11, 2);
  put_F1X(out, st.y, 11, 2);
  put_F1X(out, st.TIME(j), 12, 3);
  put_row_tail(out, st);
}

// A data output: thrown away, not committed, when a fatal stop ends the run
// while it is open.
bool create(textio::OutFile& f, const std::string& name) { return f.open(name, false); }

}  // namespace

void put_station_header(std::string& out, int32_t line, int32_t station) {
  out.append("Line ");
  put_int(out, line);
  out.push_back('_');
  // I6.6: six digits with leading zeros, asterisks when it does not fit.
  if (station < 0 || station > 999999) {
    out.append(6, '*');
  } else {
    char b[8];
    // %06d of a value in 0..999999 is exactly six characters, so only those six are copied and the
    // terminating NUL is left out.
    std::snprintf(b, sizeof b, "%06d", static_cast<int>(station));
    out.append(b, 6);
  }
}

// ---------------------------------------------------------------------------
// Header information

CdiHeaderInfo header_info_from(const RunConfig& cfg) {
  CdiHeaderInfo h;
  h.stem = cfg.stem;
  // Only the value 1 turns constant-altitude processing on; any other value leaves it off.
  h.constant_altitude = cfg.constant_altitude == 1;
  h.rotate = cfg.rotate;
  h.rotate_record = cfg.rotate_record;
  h.Rot_DEC = cfg.Rot_DEC;
  h.Rot_XREF = cfg.Rot_XREF;
  h.Rot_YREF = cfg.Rot_YREF;
  h.Rot_IADD_LOC = cfg.Rot_IADD_LOC;
  h.nch = cfg.NCH;
  // The list that every output name is later checked against: the PAR file and the survey data
  // file.
  h.inputs = {cfg.PARFIL, cfg.data_file};
  return h;
}

bool read_par_copy(const std::string& path, std::vector<std::string>& records) {
  // Cleared first, so a failed open returns false with an empty list.
  records.clear();
  ParInput par;  // records cut to 200 characters, line ends removed
  if (par.open(path) != 0) return false;
  std::string rec;
  while (par.next(rec)) {
    cut_trailing_blanks(rec);
    records.push_back(rec);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Rows

void fill_cdi_rows(CdiStation& st, const CdiRowSource& src) {
  constexpr int32_t kMaxRows = kMaxOutputs;
  // These accessors use the engine's 1-based numbering: in_condy(1) reads src.condy[0].
  const auto in_condy = [&](int32_t j) { return src.condy[j - 1]; };
  const auto in_z = [&](int32_t j) { return src.z[j - 1]; };
  // Channel time by 1-based index: an index below 1, beyond the table or beyond NCH gives
  // kDummyValue. Example: with NCH = 20, i = 21 gives -999.25.
  const auto channel_time = [&](long long i) {
    const auto n = static_cast<long long>(src.channel_time_us.size());
    if (i < 1 || i > n || i > src.NCH) return kDummyValue;
    return src.channel_time_us[static_cast<size_t>(i - 1)];
  };
  auto& z = st.z;
  auto& c = st.condy;
  const auto at = [](int32_t j) { return static_cast<size_t>(j - 1); };

  // Every ISHARP value other than 2 takes the engine rows unchanged.
  if (src.ISHARP != 2) {
    st.itercs = 0;
    // MCHAN is clamped to 0..kMaxOutputs, so a negative or oversized count can neither underflow
    // nor overrun the fixed arrays.
    st.nrows = std::clamp(src.MCHAN, 0, kMaxRows);
    for (int32_t j = 1; j <= st.nrows; ++j) {
      z[at(j)] = in_z(j);
      c[at(j)] = in_condy(j);
      st.time[at(j)] = channel_time(j);
    }
  } else {
    // A negative NUM_SPLIT counts as 0.
    const int32_t n_split = std::max(src.num_split, 0);
    // Summed in long long so that NCH + N cannot overflow int32_t.
    const long long l_full = static_cast<long long>(src.NCH) + n_split;
    // Capped at kMaxRows - 1 so that row L+1, which holds the diagnostics, stays inside the
    // arrays. Example: NCH = 20 and N = 3 give L = 23.
    const int32_t L = static_cast<int32_t>(std::clamp<long long>(l_full, 0, kMaxRows - 1));
    long long i0 = 0;
    st.itercs = 0;
    // The anchor and ITERCS are read only when the uncut L+1 fits. Otherwise i0 stays 0, which
    // channel_time turns into kDummyValue, and ITERCS stays 0. Example: with L = 23, i0 =
    // round(CONDY(24)) and ITERCS = round(Z(24)).
    if (l_full + 1 <= kMaxRows) {
      i0 = std::lround(in_condy(L + 1));
      st.itercs = static_cast<int32_t>(std::lround(in_z(L + 1)));
    }
    st.nrows = L;
    for (int32_t j = 1; j <= L; ++j) {
      z[at(j)] = in_z(j);
      c[at(j)] = in_condy(j);
    }
    // (a) the deepest layer kept: dropped when nearly at the 10000 mS/m cap.
    int32_t deepest = 0;
    // Searches down from row L to row 2 for the last row with a non-negative conductivity; row 1
    // is never the one dropped.
    for (int32_t j = L; j >= 2; --j) {
      if (c[at(j)] >= 0) {
        deepest = j;
        break;
      }
    }
    // c/10000 > 0.99 means above 9900 mS/m: 9950 gives 0.995, so that row is set to kDummyValue
    // and vanishes from every writer.
    if (deepest > 0 && c[at(deepest)] / 10000 > 0.99) c[at(deepest)] = kDummyValue;
    // (b) depths to the mid-points between a layer and the next one above.
    int32_t k = 0;
    // Searched again after (a), so a layer dropped there does not start the walk.
    for (int32_t j = L; j >= 2; --j) {
      if (c[at(j)] >= 0) {
        k = j;
        break;
      }
    }
    // The walk goes upward, so each layer above is read before it changes. Example: kept depths
    // 10, 30 and 70 in rows 1, 3 and 5. Row 5 becomes 50 and row 3 becomes 20, and the walk then
    // stops at row 1.
    while (k >= 2) {
      int32_t above = 0;
      for (int32_t m = k - 1; m >= 1; --m) {
        if (c[at(m)] >= 0) {
          above = m;
          break;
        }
      }
      // No kept layer above this one: the walk ends.
      if (above == 0) break;
      z[at(k)] = (z[at(k)] + z[at(above)]) / 2;
      k = above;
    }
    // (c)
    if (L >= 1) z[0] /= 2;
    // Times: the first N rows written carry the anchor channel's time.
    int32_t written = 0;
    // written counts only kept rows. With N = 2, the first two kept rows get channel i0's time,
    // and a later kept row j = 5 gets channel 3's time.
    for (int32_t j = 1; j <= L; ++j) {
      if (c[at(j)] >= 0) {
        ++written;
        st.time[at(j)] = written <= n_split ? channel_time(i0) : channel_time(static_cast<long long>(j) - n_split);
      } else {
        // A row that is not kept gets kDummyValue as its time.
        st.time[at(j)] = kDummyValue;
      }
    }
  }
  // Uses the station's txrl and alt, which must already be set. Example: TXRL 300, ALT 40 and Z 25
  // give RL 235; without a Tx RL column every RL is 0.
  for (int32_t j = 1; j <= st.nrows; ++j)
    st.rl[at(j)] = src.has_txrl ? st.txrl - st.alt - z[at(j)] : 0.0;
}

// ---------------------------------------------------------------------------
// Run ".CDI" file

bool RunCdiFile::open(const CdiHeaderInfo& info) {
  // On failure no header is written and false goes back to the caller.
  if (!create(f_, info.stem + ".CDI")) return false;
  std::string l = "/ TarvAIR build date ";
  l.append(info.build_date);
  f_.line(l);
  l.assign("/         build time ");
  l.append(info.build_time);
  f_.line(l);
  put_constant_altitude(f_, info);
  f_.line("/");
  // The rotation block appears only when rotation is on, with the parameters in F10.2 and IADD_LOC
  // in I7.
  if (info.rotate) {
    f_.line("/Original coordinates have been rotated.");
    l.assign("/PAR file record is: ");
    append_trimmed(l, info.rotate_record);
    f_.line(l);
    f_.line("/Rotation parameters are as follows;");
    l.assign("/DEC       (fltline bearing) = ");
    put_F(l, info.Rot_DEC, 10, 2);
    f_.line(l);
    l.assign("/XREF  (rotate about orig X) = ");
    put_F(l, info.Rot_XREF, 10, 2);
    f_.line(l);
    l.assign("/YREF  (rotate about orig Y) = ");
    put_F(l, info.Rot_YREF, 10, 2);
    f_.line(l);
    l.assign("/IADD_LOC     (add back REF) = ");
    put_I(l, info.Rot_IADD_LOC, 7);
    f_.line(l);
    f_.line("/");
  }
  f_.line("/ LINE          X           Y        DIST       DEPTH  CONDUCT       RL         TIME      ALT     TXRL"
          "   ITERCS");
  return true;
}

void RunCdiFile::write_station(const CdiStation& st) {
  // A file that was never opened (output not selected) makes this a no-op, so CdiOutputs can call
  // every writer unconditionally.
  if (!f_.is_open()) return;
  buf_.clear();
  for (int32_t j = 1; j <= st.nrows; ++j) {
    // Rows with negative conductivity are left out, so a station with no kept row writes nothing
    // to this file.
    if (!st.has_row(j)) continue;
    // I8, 4(F11.2,1X), 2(F8.2,1X), F12.3, 1X, 2(F8.2,1X), 4X, I2
    put_I(buf_, st.line, 8);
    put_F1X(buf_, st.x, 11, 2);
    put_F1X(buf_, st.y, 11, 2);
    put_F1X(buf_, st.dist, 11, 2);
    put_F1X(buf_, -st.Z(j), 11, 2);
    put_F1X(buf_, st.CONDY(j), 8, 2);
    put_F1X(buf_, st.RL(j), 8, 2);
    put_F1X(buf_, st.TIME(j), 12, 3);
    put_row_tail(buf_, st);
  }
  f_.write(buf_);
}

// ---------------------------------------------------------------------------
// Per-flightline ".xyz" files

bool LineCdiFile::open_line(const CdiHeaderInfo& info, int32_t line) {
  // The previous line's file is set aside, not committed: its line may come
  // back further on, and a run that fails must leave the earlier file alone.
  if (f_.is_open()) parked_.insert_or_assign(current_line_, f_.park());
  // current_line_ is the key the open file is parked under when the next line starts or when
  // close_all runs.
  current_line_ = line;
  // A flightline number met again later in the survey continues its own
  // file rather than replacing it, so the stations already written stay.
  if (auto it = parked_.find(line); it != parked_.end()) {
    // The parked file is taken out of the map before resuming, so a line is never both open and
    // parked.
    textio::OutFile::Parked p = std::move(it->second);
    parked_.erase(it);
    // A file that cannot be resumed is reported as false, like a failed create.
    if (!f_.resume(std::move(p))) return false;
    std::string l = "/ CDI data for flightline ";
    put_int(l, line);
    l.append(" (continued)");
    f_.line(l);
    return true;
  }
  std::string name = info.stem;
  name.push_back('_');
  put_int(name, line);
  name.append(".xyz");
  // Checked before creating, so a name that equals an input stops the run instead of replacing
  // that input.
  textio::refuse_input_as_output(name, info.inputs);
  if (!create(f_, name)) return false;
  put_title_block(f_, info);
  std::string l = "/ CDI data for flightline ";
  put_int(l, line);
  f_.line(l);
  put_par_copy(f_, info);
  put_constant_altitude(f_, info);
  f_.line("/ The format of this file is consistent with Geosoft XYZ.");
  f_.line("/ \"Line\" headers refer to STATIONS on the current flightline.");
  f_.line("/ Data columns are;");
  f_.line("/ Distance  Depth  Conduct_mS_per_m  RL        East       North    Time_usec    TxAlt     TxRL IterCS");
  f_.line("/        X      Y  Conduct_mS_per_m  RL        East       North    Time_usec    TxAlt     TxRL IterCS");
  return true;
}

void LineCdiFile::write_station(const CdiStation& st, int32_t number) {
  if (!f_.is_open()) return;
  buf_.clear();
  // The header number is the one CdiOutputs chose, which may be offset for a line met again.
  put_station_header(buf_, st.line, number);
  buf_.push_back('\n');
  for (int32_t j = 1; j <= st.nrows; ++j)
    if (st.has_row(j)) put_xyz_row(buf_, st, j);
  f_.write(buf_);
}

void LineCdiFile::close_all(std::vector<std::string>& failed) {
  // The open file is parked first, so the loop below commits it together with the others.
  if (f_.is_open()) parked_.insert_or_assign(current_line_, f_.park());
  for (auto& [line, p] : parked_) {
    // Commits go in ascending line number, the map's order; a failure records the name, and the
    // remaining files are still committed.
    if (!p.file.commit()) failed.push_back(p.name);
  }
  parked_.clear();
}

// ---------------------------------------------------------------------------
// All-lines "_line_channel.DAT" file

bool LineChannelFile::open(const CdiHeaderInfo& info) {
  if (!create(f_, info.stem + "_line_channel.DAT")) return false;
  put_title_block(f_, info);
  f_.line("/ CDI data for all selected flightlines.");
  put_par_copy(f_, info);
  put_constant_altitude(f_, info);
  f_.line("/ The format of this file is consistent with Geosoft XYZ.");
  f_.line("/ \"Line\" headers refer to STATIONS on the current flightline - but in this file"
          " they are COMMENTED OUT and retained for information only.");
  f_.line("/ Data columns are;");
  f_.line("/     Line  Distance  Depth  Conduct_mS_per_m  RL        East       North    Time_usec    TxAlt     TxRL"
          " IterCS");
  f_.line("/     Line         X      Y  Conduct_mS_per_m  RL        East       North    Time_usec    TxAlt     TxRL"
          " IterCS");
  return true;
}

void LineChannelFile::write_station(const CdiStation& st, int32_t number) {
  if (!f_.is_open()) return;
  buf_.clear();
  // In this file the station header is commented out with "/", unlike in the per-flightline file.
  buf_.push_back('/');
  put_station_header(buf_, st.line, number);
  buf_.push_back('\n');
  for (int32_t j = 1; j <= st.nrows; ++j) {
    if (!st.has_row(j)) continue;
    // LINE in I10 goes ahead of each per-flightline row, making a row of 111 characters instead of
    // 101.
    put_I(buf_, st.line, 10);
    put_xyz_row(buf_, st, j);
  }
  f_.write(buf_);
}

// ---------------------------------------------------------------------------
// "_array.DAT" array-channel file

bool ArrayChannelFile::open(const CdiHeaderInfo& info) {
  if (!create(f_, info.stem + "_array.DAT")) return false;
  // A negative NCH counts as 0, leaving no per-channel columns.
  nch_ = std::max(info.nch, 0);
  put_title_block(f_, info);
  f_.line("/ CDI data for all selected flightlines.");
  put_par_copy(f_, info);
  put_constant_altitude(f_, info);
  f_.line("/ The format of this file is consistent with importing into a Geosoft ARRAY CHANNEL"
          " database. Import as type ASCII.");
  f_.line("/ Data columns are;");
  // Column numbers, aligned with the ends of the fields of a station line.
  std::string l = "/        1         2           3           4        5        6";
  // Numbers continue after the six fixed columns, one group of n per quantity, in the widths of
  // the row fields. With n = 2: depth 7-8 in width 11, conductivity 9-10 in 9, time 11-12 in 13,
  // and RL 13-14 in 11.
  const long long n = nch_;
  for (long long k = 7; k <= 6 + n; ++k) put_I(l, k, 11);
  for (long long k = 7 + n; k <= 6 + 2 * n; ++k) put_I(l, k, 9);
  for (long long k = 7 + 2 * n; k <= 6 + 3 * n; ++k) put_I(l, k, 13);
  for (long long k = 7 + 3 * n; k <= 6 + 4 * n; ++k) put_I(l, k, 11);
  f_.line(l);
  // Column names (no leading "/").
  l.assign("      Line  Distance           X           Y      ALT     TXRL");
  std::string name;
  // Each name, such as Depth1 or Cond12, takes the field width, or its own length when longer, so
  // no name is cut.
  const auto names = [&](const char* label, int w) {
    for (int32_t j = 1; j <= nch_; ++j) {
      name.assign(label);
      put_int(name, j);
      textio::put_A(l, std::string_view(name), w > static_cast<int>(name.size()) ? w : static_cast<int>(name.size()));
    }
  };
  names("Depth", 11);
  names("Cond", 9);
  names("Time", 13);
  names("RL", 11);
  // The trailing blanks are removed before the header line is written.
  cut_trailing_blanks(l);
  f_.line(l);
  return true;
}

void ArrayChannelFile::write_station(const CdiStation& st) {
  if (!f_.is_open()) return;
  buf_.clear();
  // Head: ( i10, f10.2,1x, 2(f11.2,1x), 2(f8.2,1x) ), trailing blank removed.
  put_I(buf_, st.line, 10);
  put_F1X(buf_, st.dist, 10, 2);
  put_F1X(buf_, st.x, 11, 2);
  put_F1X(buf_, st.y, 11, 2);
  put_F1X(buf_, st.alt, 8, 2);
  put_F(buf_, st.txrl, 8, 2);
  cut_trailing_blanks(buf_);
  depth_.clear();
  cond_.clear();
  time_.clear();
  rl_.clear();
  // Columns run over 1..nch_ rather than nrows, so every station line has the same number of
  // entries. A row that is not kept, or lies beyond nrows, gets a "*" of its field width.
  for (int32_t j = 1; j <= nch_; ++j) {
    if (st.has_row(j)) {
      put_X(depth_, 1);
      put_F(depth_, -st.Z(j), 10, 2);
      put_X(cond_, 1);
      put_F(cond_, st.CONDY(j), 8, 2);
      put_X(time_, 1);
      put_F(time_, st.TIME(j), 12, 3);
      put_X(rl_, 1);
      put_F(rl_, st.RL(j), 10, 2);
    } else {
      depth_.append("          *");
      cond_.append("        *");
      time_.append("            *");
      rl_.append("          *");
    }
  }
  // The four groups are built separately and then joined: all depths first, then all
  // conductivities, all times and all RLs.
  buf_.append(depth_);
  buf_.append(cond_);
  buf_.append(time_);
  buf_.append(rl_);
  buf_.push_back('\n');
  f_.write(buf_);
}

// ---------------------------------------------------------------------------
// The selected outputs together

CdiOutputs::Selection CdiOutputs::selection_from(const RunConfig& cfg) {
  Selection s;
  s.run_cdi = cfg.out_cdi;
  s.line_files = cfg.out_line_files;
  s.line_channel = cfg.out_line_channel;
  s.array = cfg.out_array;
  return s;
}

namespace {

// Throws a FatalStop that names the file; as the run unwinds, the outputs still open are thrown
// away.
[[noreturn]] void cannot_create(const std::string& name) {
  throw textio::FatalStop({"", textio::list(">>>>> ERROR: unable to create output file ", name), ""}, false,
                          textio::kProgramAborted);
}

}  // namespace

void CdiOutputs::open(const CdiHeaderInfo& info, Selection sel) {
  // Kept for start_line, which opens per-flightline files with these texts and the same input
  // check.
  info_ = info;
  sel_ = sel;
  const std::string run_name = info_.stem + ".CDI", all_name = info_.stem + "_line_channel.DAT",
                    array_name = info_.stem + "_array.DAT";
  // No output may take the place of an input: checked before any is opened.
  for (const auto& [on, name] : {std::pair{sel.run_cdi, &run_name}, std::pair{sel.line_channel, &all_name},
                                 std::pair{sel.array, &array_name}})
    if (on) textio::refuse_input_as_output(*name, info_.inputs);
  // Opened in the order run, all-lines, array; the first failure stops the run and the later files
  // are never opened.
  if (sel.run_cdi && !run_cdi.open(info_)) cannot_create(run_name);
  if (sel.line_channel && !line_channel.open(info_)) cannot_create(all_name);
  if (sel.array && !array.open(info_)) cannot_create(array_name);
}

void CdiOutputs::start_line(int32_t line) {
  // A line met again goes on from its last station number.
  const auto it = last_station_.find(line);
  numbered_line_ = line;
  station_offset_ = it == last_station_.end() ? 0 : it->second;
  // Numbering is tracked even when no per-flightline files are selected, because the all-lines
  // file uses the same numbers.
  if (!sel_.line_files) return;
  if (!line_file.open_line(info_, line)) {
    std::string name = info_.stem + "_";
    put_int(name, line);
    cannot_create(name + ".xyz");
  }
}

void CdiOutputs::write_station(const CdiStation& st) {
  // The offset applies only to the line last started, only when it is positive, and only when the
  // sum fits in int32_t; otherwise the station's own number is used.
  const int32_t number =
      st.line == numbered_line_ && station_offset_ > 0 && st.station <= INT32_MAX - station_offset_
          ? st.station + station_offset_
          : st.station;
  // Keeps the highest number written for each line, which start_line reads when that line comes
  // back.
  int32_t& last = last_station_[st.line];
  last = std::max(last, number);
  run_cdi.write_station(st);
  line_file.write_station(st, number);
  line_channel.write_station(st, number);
  array.write_station(st);
}

void CdiOutputs::close() {
  // Write failures are collected here and then dropped.
  std::vector<std::string> ignored;
  close_checked(ignored);
}

void CdiOutputs::close_checked(std::vector<std::string>& failed) {
  const auto finish = [&](CdiFile& f) {
    if (!f.is_open()) return;
    // The name is copied before closing, for the failure list.
    const std::string name = f.name();
    if (!f.close_checked()) failed.push_back(name);
  };
  // Closing order: run file, per-flightline files, all-lines file, array file; one failure does
  // not stop the others from closing.
  finish(run_cdi);
  line_file.close_all(failed);
  finish(line_channel);
  finish(array);
}

}  // namespace tarv
