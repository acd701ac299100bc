// Everything the PAR file sets for a run: read once, then run constants
// (apart from the values the engine changes through its in/out arguments).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/engine_args.hpp"

namespace tarv {

struct RunConfig {
  // File names.
  std::string PARFIL;        // PAR file name as given
  std::string stem;          // PARFIL up to its first dot: names the run outputs
  std::string listing_name;  // PARFIL with everything after the first dot replaced by "OUT"

  // Identifier and title.
  int32_t ParamV3Flag = 0;   // 1 for a V3 file ("#V3#" or "#PLXM#" in record 1)
  std::string identifier;    // the identifier record, trimmed (V3 only)
  std::string title;         // 80 characters

  // Survey data file.
  std::string data_file;     // record 2
  int32_t NVAR = 0;          // columns per record; negative: BDB database
  bool bdb() const { return NVAR < 0; }

  // Record 4: column numbers, 1-based; 0 means absent. cols[k-1] is value k.
  std::array<int32_t, 16> cols{};
  int32_t ColumnsDefined = 0;
  int32_t col_line() const { return cols[0]; }
  int32_t col_x() const { return cols[1]; }
  int32_t col_y() const { return cols[2]; }
  int32_t col_alt() const { return cols[3]; }
  int32_t col_ch1() const { return cols[4]; }
  int32_t col_chn() const { return cols[5]; }
  int32_t& ITXRL() { return cols[6]; }
  int32_t& IOFFX() { return cols[7]; }
  int32_t& IOFFZ() { return cols[8]; }
  int32_t& ITxCrnt() { return cols[9]; }
  int32_t ITXRL() const { return cols[6]; }
  int32_t IOFFX() const { return cols[7]; }
  int32_t IOFFZ() const { return cols[8]; }
  int32_t ITxCrnt() const { return cols[9]; }

  // Records 5 to 12.
  int32_t LMIN = 0, LMAX = 0;
  double XMIN = 0, XMAX = 0, YMIN = 0, YMAX = 0;
  int32_t IDAT = 0;
  double ConversionFactor = 1.0;
  int32_t NSKIP = 0, POSLAG = 0;
  double TXFREQ = 0, TXMOMi = 0, RXAREA = 0;
  double PERIOD = 0;         // 0.5 / TXFREQ, seconds
  double PULSE = 0;          // seconds after the channel records (microseconds before)
  double PULSE_given = 0;    // as read, microseconds
  int32_t ISTEP = 0;
  int32_t MODE = 0;
  double X0 = 0, DEL0 = 0, ALT0 = 0;
  int32_t constant_altitude = 0;  // optional fourth value of record 12

  // Channel records.
  int32_t NCH = 0;           // = NTIMES = CHn - CH1 + 1
  int32_t NTIMES = 0;
  std::array<double, kMaxChannels> T{};        // channel times, seconds
  std::array<double, kMaxChannels> CHW{};      // channel widths, seconds
  std::array<double, kMaxChannels> T_given{};  // channel times as given (microseconds)
  std::array<double, kMaxOutputs> pcerr{};     // per-channel % error (-1: default); engine CONDY on first call
  std::array<double, kMaxOutputs> sdmin{};     // per-channel minimum signal; engine Z on first call
  int32_t channel_values = 2; // values per channel record: 2, or 4 with % error and minimum signal
  double min_width = 1e12;   // smallest channel width, seconds
  double WN = 1.0;

  // Options after the channel records.
  int32_t ITMAX = 0;
  double PERT = 0, TOL = 0;
  int32_t IPRINT = 0;
  int32_t IINT = 0, NS = 0;
  double DELTA = 0;          // PULSE / IINT, seconds
  double SIG1 = 0, SIG1MAX = 0;
  double PCERR0 = 0, SDMIN0 = 0;
  int32_t IEDIT = 1;
  int32_t ISHARP = 0, ITSHEET = 0, OutputFmt = 0;
  double NUM_SPLIT = 0;      // may be changed by the engine from call to call
  double NUM_SPLIT_read = 0; // the kept copy as read
  std::string BINARYSTRING;  // 50 characters
  bool out_cdi = false;          // value 1: the run ".CDI" file
  bool out_line_files = false;   // value 2: CDI files per flightline
  bool out_line_channel = false; // value 4: "_line_channel.DAT"
  bool out_array = false;        // value 8: "_array.DAT"
  double COEFF = 0, Z0 = 0;  // 0.787 and -4.64, single-precision values widened
  int32_t MCHAN = 0;         // preset to ITSHEET (the engine's thin-sheet switch)

  // Optional records.
  int32_t IHC = 0;
  double RON = 800, ROFF = 40;  // microseconds
  double roff_check = 0;        // ramp-off time in seconds for the first-channel check

  // #ROTATE#
  bool rotate = false;
  std::string rotate_record;
  double Rot_DEC = 0, Rot_XREF = 0, Rot_YREF = 0;
  int32_t Rot_IADD_LOC = 0;
  double rot_cos = 1, rot_sin = 0;
  bool rot_add_back = false;

  // Transmitter waveform.
  std::string waveform_file;   // empty: no waveform file
  int32_t NTXI = 0;
  std::array<double, kMaxWaveform> TTXI{};
  std::array<double, kMaxWaveform> TXI{};

  // Error code found while reading (402: first channel inside the ramp-off).
  int32_t IERR = 0;
};

}  // namespace tarv
