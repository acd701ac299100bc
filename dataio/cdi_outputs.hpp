// The CDI outputs: the run ".CDI" file, the per-flightline ".xyz" files, the
// all-lines "_line_channel.DAT" file and the "_array.DAT" array-channel file.
//
// Contract with the station loop of data pass 2
// ----------------------------------------------
// Set-up, before data pass 1: fill a CdiHeaderInfo and open the selected
// outputs (CdiOutputs::open does all four, as chosen by OutputFmt). The
// per-flightline file of a line is opened by start_line() at the first
// station of the run and of every new flightline.
//
// Per station, after an engine call that returned IERR = 0, the loop:
//   1. keeps the station values in a CdiStation: LINE, the station number in
//      its line, X and Y after the lag shift and rotation, DIST, the measured
//      altitude (with constant-altitude processing the single-precision value
//      kept from the data, widened; never ALT0), Tx RL (0 without a Tx RL
//      column) and whether a Tx RL column exists;
//   2. calls fill_cdi_rows() with the engine's CONDY, Z and MCHAN, ISHARP,
//      NCH, the NUM_SPLIT copy and the channel times in microseconds. That
//      function owns the row rules: the ISHARP = 2 preparation of the
//      sharpened section (dropping a deepest layer above 9900 mS/m, moving
//      depths to layer mid-points, halving Z(1)), the anchor index and ITERCS,
//      the TIME of each row and the RL of each row. It works on copies: the
//      engine's arrays are not changed;
//   3. calls write_station() of every open output (or CdiOutputs::write_station,
//      which does that). Each writer formats the whole station into one
//      reused buffer and writes it with one call. A station whose rows all
//      have negative conductivities writes only its "Line" header to the
//      per-flightline and all-lines files, nothing to the run file, and a
//      line of placeholders to the array file.
// Close at the end of the run (or let the destructors do it): every file is
// written beside its final name and renamed over it when closed; a file
// still open when a fatal stop unwinds the run is thrown away, so the
// earlier file of that name stays (textio/safe_file.hpp).
//
// Formats (Fortran edit descriptors; a value too wide for its field is
// written as asterisks filling the field):
//   run file, 111 characters:
//     LINE, X, Y, DIST, -Z, CONDY, RL, TIME, ALT, TXRL, ITERCS
//     I8, 4(F11.2,1X), 2(F8.2,1X), F12.3, 1X, 2(F8.2,1X), 4X, I2
//   per-flightline file, 101 characters:
//     DIST, -Z, CONDY, RL, X, Y, TIME, ALT, TXRL, ITERCS
//     2(F10.2,1X), 2(F8.2,1X), 2(F11.2,1X), F12.3, 1X, 2(F8.2,1X), 4X, I2
//   all-lines file, 111 characters: LINE in I10, then the per-flightline line.
//   array file, one line per station: LINE, DIST, X, Y, ALT, TXRL in
//     I10, F10.2,1X, 2(F11.2,1X), 2(F8.2,1X) (trailing blank removed), then
//     per channel -Z in (1X,F10.2), then CONDY in (1X,F8.2), TIME in
//     (1X,F12.3) and RL in (1X,F10.2); an absent value is a right-justified
//     "*" of the same width. The line grows as needed (no length limit).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/engine_args.hpp"
#include "textio/console.hpp"

namespace tarv {

struct RunConfig;

// What the headers need: names, version and date texts, and options.
struct CdiHeaderInfo {
  std::string stem;        // PAR file name up to its first dot
  std::string version;     // version label, e.g. "v5.50d (Jul/2020) REL"
  std::string build_date;  // 11 characters, "Aug 05 2020"
  std::string build_time;  // 8 characters, "14:34:59"
  std::string run_date;    // 8 characters, CCYYMMDD
  std::string run_time;    // 10 characters, hhmmss.sss
  bool constant_altitude = false;
  // The PAR file records, each cut to 200 characters with trailing blanks
  // removed (see read_par_copy), echoed into the ".xyz" and "_line_channel"
  // headers.
  std::vector<std::string> par_records;
  // #ROTATE# record, recorded in the run file header when `rotate` is set.
  bool rotate = false;
  std::string rotate_record;
  double Rot_DEC = 0, Rot_XREF = 0, Rot_YREF = 0;
  int32_t Rot_IADD_LOC = 0;
  // Entries per quantity in the array file (the channel count NCH).
  int32_t nch = 0;
  // The run's input files (PAR file, survey data file): no output may
  // replace one of them, whatever name or link leads to it.
  std::vector<std::string> inputs;
};

// Fills the parts of CdiHeaderInfo that come from the run configuration
// (stem, options, rotation, NCH, input files); the caller adds the texts and
// PAR records.
CdiHeaderInfo header_info_from(const RunConfig& cfg);

// Reads the PAR file records for the header copies: each record cut to 200
// characters, a trailing carriage return and trailing blanks removed.
// Returns false when the file cannot be read.
bool read_par_copy(const std::string& path, std::vector<std::string>& records);

// One station as written: its values and its rows (1-based, rows 1..nrows).
struct CdiStation {
  int32_t line = 0;
  int32_t station = 0;     // sequence number within the flightline, from 1
  double x = 0, y = 0;     // corrected position
  double dist = 0;
  double alt = 0;          // measured altitude
  double txrl = 0;         // Tx RL (0 without a Tx RL column)
  int32_t itercs = 0;
  int32_t nrows = 0;       // rows examined; a row is written when condy >= 0
  std::array<double, kMaxOutputs> z{};       // depth, m (written negated)
  std::array<double, kMaxOutputs> condy{};   // mS/m; negative: no value
  std::array<double, kMaxOutputs> time{};    // microseconds
  std::array<double, kMaxOutputs> rl{};      // reduced level of the depth

  bool has_row(int32_t j) const { return j >= 1 && j <= nrows && condy[static_cast<size_t>(j - 1)] >= 0; }
  double Z(int32_t j) const { return z[static_cast<size_t>(j - 1)]; }
  double CONDY(int32_t j) const { return condy[static_cast<size_t>(j - 1)]; }
  double TIME(int32_t j) const { return time[static_cast<size_t>(j - 1)]; }
  double RL(int32_t j) const { return rl[static_cast<size_t>(j - 1)]; }
};

// The engine results and settings the rows are made from.
struct CdiRowSource {
  const double* condy = nullptr;  // engine CONDY(1..161), element 1 first
  const double* z = nullptr;      // engine Z(1..161)
  int32_t MCHAN = 0;
  int32_t ISHARP = 0;
  int32_t NCH = 0;
  int32_t num_split = 0;          // the NUM_SPLIT copy (ValsMisc1 element 4)
  std::span<const double> channel_time_us;  // channel times, microseconds, 1..NCH
  bool has_txrl = false;          // a Tx RL column exists (ITXRL > 0)
};

// Builds the rows of `st` (nrows, z, condy, time, rl, itercs) from the engine
// results; the station values (line, alt, txrl, ...) must be set already.
//
// ISHARP other than 2: rows 1..MCHAN as returned, TIME = channel time j,
// ITERCS = 0.
// ISHARP = 2, with N the NUM_SPLIT copy and L = NCH + N: the anchor channel i0
// = CONDY(L+1) and ITERCS = Z(L+1), rounded; then (a) the deepest layer from L
// down to 2 with a non-negative conductivity is dropped when it exceeds
// 9900 mS/m; (b) walking up from the deepest kept layer, each kept layer's
// depth becomes the mean of its depth and the (unchanged) depth of the next
// kept layer above, until that one is layer 1; (c) Z(1) is halved. Rows 1..L;
// the first N rows written carry the time of channel i0, later rows that of
// channel j - N.
// Safety: rows never exceed the 161 output layers (L is cut to 160 so that
// the diagnostics in L+1 stay inside the arrays), and a channel index outside
// 1..NCH gives the time -999.25 instead of reading past the channel table.
// RL(j) = TXRL - ALT - Z(j) with a Tx RL column, else 0.
void fill_cdi_rows(CdiStation& st, const CdiRowSource& src);

// What every CDI output file has: the file and a record buffer reused from
// station to station. Writing to a file that is not open does nothing. The
// files are data outputs: written beside their final names, committed when
// closed, thrown away when a fatal stop ends the run while they are open.
class CdiFile {
 public:
  void close() { f_.close(); }
  // Closes the file; false when a write to it failed (the file is then
  // thrown away and the earlier file of that name stays).
  bool close_checked() { return f_.close(); }
  bool is_open() const { return f_.is_open(); }
  const std::string& name() const { return f_.name(); }

 protected:
  textio::OutFile f_;
  std::string buf_;
};

// The run ".CDI" file.
class RunCdiFile : public CdiFile {
 public:
  // Creates stem + ".CDI" and writes its header; false when it cannot be created.
  bool open(const CdiHeaderInfo& info);
  void write_station(const CdiStation& st);
};

// The per-flightline ".xyz" files (one open at a time).
class LineCdiFile : public CdiFile {
 public:
  // Sets the current file aside (closed, not yet committed), creates
  // stem + "_" + line + ".xyz" and writes its header (`OPENGEOSOFTXYZ`);
  // false when it cannot be created. A name that is one of info.inputs stops
  // the run. A line whose file this run already created (its number met again
  // further on) continues that file, under a "(continued)" comment line.
  bool open_line(const CdiHeaderInfo& info, int32_t line);
  void write_station(const CdiStation& st) { write_station(st, st.station); }
  // The station header carries `number` in place of st.station.
  void write_station(const CdiStation& st, int32_t number);
  // Closes and commits the file of every line; the names of the files whose
  // writes failed (thrown away) are added to `failed`.
  void close_all(std::vector<std::string>& failed);

 private:
  int32_t current_line_ = 0;
  std::map<int32_t, textio::OutFile::Parked> parked_;  // earlier lines' files
};

// The all-lines "_line_channel.DAT" file.
class LineChannelFile : public CdiFile {
 public:
  // Creates stem + "_line_channel.DAT" and writes its header (`OPENGEOSOFTXYZL`).
  bool open(const CdiHeaderInfo& info);
  void write_station(const CdiStation& st) { write_station(st, st.station); }
  // The station header carries `number` in place of st.station.
  void write_station(const CdiStation& st, int32_t number);
};

// The "_array.DAT" array-channel file.
class ArrayChannelFile : public CdiFile {
 public:
  // Creates stem + "_array.DAT" and writes its header (`OPENGEOSOFTXYZA`)
  // for info.nch entries per quantity.
  bool open(const CdiHeaderInfo& info);
  void write_station(const CdiStation& st);

 private:
  int32_t nch_ = 0;
  std::string depth_, cond_, time_, rl_;
};

// The selected outputs together.
class CdiOutputs {
 public:
  struct Selection {
    bool run_cdi = false;       // OutputFmt value 1
    bool line_files = false;    // value 2
    bool line_channel = false;  // value 4
    bool array = false;         // value 8
  };
  static Selection selection_from(const RunConfig& cfg);

  // Opens the run-wide outputs that are selected (the per-flightline files
  // open in start_line). A name that is one of info.inputs stops the run
  // before any file is opened; a file that cannot be created is a fatal
  // stop too: the console gets ">>>>> ERROR: unable to create output file"
  // and its name.
  void open(const CdiHeaderInfo& info, Selection sel);
  // First station of the run or of a new flightline. A line met again
  // continues its station numbers: its first station is numbered one more
  // than the last one written for that line, so that no two stations of a
  // ".xyz" file (or of the all-lines file) share a name.
  void start_line(int32_t line);
  void write_station(const CdiStation& st);
  // Closes and commits every output (the engine stop keeps what was written).
  void close();
  // Closes every output, adding the name of each one whose writes failed
  // (that file is thrown away: the earlier file of its name stays).
  void close_checked(std::vector<std::string>& failed);

  RunCdiFile run_cdi;
  LineCdiFile line_file;
  LineChannelFile line_channel;
  ArrayChannelFile array;

 private:
  CdiHeaderInfo info_;
  Selection sel_;
  // Station numbering of lines met again: the highest number written per
  // line, and what the current line's numbers are moved by.
  std::unordered_map<int32_t, int32_t> last_station_;
  int32_t numbered_line_ = 0;
  int32_t station_offset_ = 0;
};

// The station header record "Line <line>_<station, 6 digits>" appended to
// `out` (asterisks in place of a station number above 999999).
void put_station_header(std::string& out, int32_t line, int32_t station);

}  // namespace tarv
