#include "driver/par_reader.hpp"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "dataio/waveform.hpp"
#include "engine/constants.hpp"
#include "textio/fatal.hpp"
#include "textio/format.hpp"
#include "textio/listread.hpp"
#include "textio/safe_file.hpp"

namespace tarv {

using textio::con;
using textio::OutFile;

namespace {

using textio::kProgramAborted;

// The console lines of a message: a blank line, then each text in free
// format (an empty text is a blank line).
std::vector<std::string> message(std::initializer_list<std::string_view> texts) {
  std::vector<std::string> lines{""};
  for (std::string_view t : texts) lines.push_back(t.empty() ? std::string() : textio::list(t));
  return lines;
}

// Message texts written to the console in free format; an empty text is a
// blank line.
void say_lines(std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts) {
    if (t.empty())
      con().blank();
    else
      con().say(t);
  }
}

// A warning that lets the user break off the run: a blank line, the
// message lines, a blank line and a pause.
void warn_and_pause(std::initializer_list<std::string_view> texts) {
  con().blank();
  say_lines(texts);
  con().blank();
  con().pause();
}

// A fatal input error: a blank line and the message lines, a pause when
// asked for, and the stop with its text.
[[noreturn]] void fatal(std::initializer_list<std::string_view> texts, bool pause,
                        const char* stop_text) {
  throw textio::FatalStop(message(texts), pause, stop_text);
}

// Opens an output file (status unknown). A name that would replace one of
// the run's input files (the PAR file, the survey data file) or another
// output of the run, or a file that cannot be created, stops the run: nothing
// the user gave is overwritten.
void open_output(OutFile& f, const std::string& name, const RunConfig& cfg, const ParOutputs& out) {
  const OutFile* others[] = {&out.listing,  &out.condy_out, &out.chi2_out,
                             &out.calcvals, &out.jvo,       &out.virga};
  bool clash = textio::same_file(name, cfg.PARFIL) ||
               (!cfg.data_file.empty() && textio::same_file(name, cfg.data_file));
  for (const OutFile* o : others)
    if (o != &f && o->is_open() && textio::same_file(name, o->name())) clash = true;
  if (clash)
    fatal({">>>>> ERROR : The output file " + name,
           ">>>>>         would replace an input file or another file",
           ">>>>>         of this run. Rename the PAR or data file and re-run."},
          true, kProgramAborted);
  if (!f.open(name))
    fatal({">>>>> ERROR : Unable to create the output file " + name,
           ">>>>>         Check that its folder exists and can be written."},
          true, kProgramAborted);
}

// Whether an existing regular file of this name opens for reading: 0, or
// the status of open_regular_file(). A pipe or a device is refused without
// waiting on it.
int check_existing_file(const std::string& name) {
  int status = 0;
  if (std::FILE* f = open_regular_file(name, status)) std::fclose(f);
  return status;
}

std::string quoted_word(std::string_view w) { return "\"" + std::string(w) + "\""; }

template <class T>
bool finite_value(const T& v) {
  if constexpr (std::is_floating_point_v<T>)
    return std::isfinite(v);
  else
    return true;
}

// Record 4: the cascade of 6, 7, 10, 12, 14 and 16 values; returns the count
// kept (0 when fewer than 6 values can be read).
int read_columns(const std::string& rec, std::array<int32_t, 16>& cols) {
  std::array<int32_t, 16> v{};
  textio::ListReader r(rec);
  int readable = 0;
  while (readable < 16) {
    int32_t x = 0;
    if (r.read(x) != 0) break;
    v[static_cast<size_t>(readable++)] = x;
  }
  int kept = 0;
  for (int n : {6, 7, 10, 12, 14, 16})
    if (n <= readable) kept = n;
  cols.fill(0);
  for (int k = 0; k < kept; ++k) cols[static_cast<size_t>(k)] = v[static_cast<size_t>(k)];
  return kept;
}

// The optional columns of record 4 checked against NVAR, in this order,
// with the two lines of their warning.
struct OptionalColumn {
  size_t index;  // into RunConfig::cols
  const char* line1;
  const char* line2;
};
constexpr OptionalColumn kOptionalColumns[] = {
    {6, "ITXRL column number exceeds maximum specified column.",
     "Tx RL data presumed absent: ITXRL set to zero"},
    {7, "IOffX column number exceeds maximum specified column.",
     "Horizontal Tx-Rx offset data presumed absent: IOFFX set to zero"},
    {8, "IOffZ column number exceeds maximum specified column.",
     "Vertical   Tx-Rx offset data presumed absent: IOFFZ set to zero"},
    {9, "ITxCrnt column number exceeds maximum specified column.",
     "Tx current data presumed absent: ITxCrnt set to zero"},
};

// The NVAR check of one optional column.
void check_optional_column(int32_t& col, int32_t NVAR, std::string_view line1,
                           std::string_view line2, OutFile& listing) {
  if (col <= NVAR) return;
  col = 0;
  auto& c = con();
  c.blank();
  c.say(">>>>>WARNING :");
  c.say(line1);
  c.say(line2);
  listing.say(line1);
  listing.say(line2);
}

}  // namespace

// Column numbers that the data passes use must name data columns: the
// mandatory ones 1 .. limit, a component's channel block inside the record.
// The sums are formed in 64 bits so that no column number, however large,
// wraps round into the accepted range.
void check_column_range(const RunConfig& cfg, int32_t limit) {
  static const char* names[] = {"LINE", "X", "Y", "ALT", "CH1", "CHn"};
  for (int k = 0; k < 6; ++k) {
    const int32_t c = cfg.cols[static_cast<size_t>(k)];
    if (c >= 1 && c <= limit) continue;
    fatal(
        {">>>>> ERROR : Parameter file record 4 (column numbers).",
         std::string(">>>>>         The column for ") + names[k] + " is " + std::to_string(c) + ",",
         textio::list(">>>>>         It must lie between 1 and", limit).substr(1),
         ">>>>>         (the number of data columns)."},
        true, kProgramAborted);
  }
  if (cfg.col_chn() < cfg.col_ch1())
    fatal({">>>>> ERROR : Parameter file record 4 (column numbers).",
           ">>>>>         The last channel column (CHn) comes before",
           ">>>>>         the first channel column (CH1)."},
          true, kProgramAborted);
  // Second and third field components: their channel blocks start at column
  // values 13 and 15 and hold as many channels as the first.
  for (size_t k : {size_t{12}, size_t{14}}) {
    const int32_t c = cfg.cols[k];
    if (c == 0 || (k == 14 && c < 0)) continue;
    if (c >= 1 && int64_t{c} + cfg.NCH - 1 <= limit) continue;
    fatal(
        {">>>>> ERROR : Parameter file record 4 (column numbers).",
         textio::list(">>>>>         Column value", static_cast<int>(k + 1), "=", c,
                      "starts a block of", cfg.NCH, "channels")
             .substr(1),
         textio::list(">>>>>         that does not fit in the", limit, "data columns.").substr(1)},
        true, kProgramAborted);
  }
}

void check_optional_columns(RunConfig& cfg, int32_t NVAR, OutFile& listing) {
  for (const OptionalColumn& oc : kOptionalColumns)
    check_optional_column(cfg.cols[oc.index], NVAR, oc.line1, oc.line2, listing);
}

namespace {

// The IPRINT = 3 companion parameter file: what is known when the print
// level has been read.
void write_virga_head(const RunConfig& cfg, OutFile& f) {
  f.line(" " + std::string(textio::trim_right(cfg.title)));
  f.line(" " + cfg.data_file);
  f.say(cfg.NVAR);
  {
    textio::ListLine l;
    for (int k = 0; k < 10; ++k) l << cfg.cols[static_cast<size_t>(k)];
    l << 0;
    f.line(l.str());
  }
  f.say(cfg.LMIN, cfg.LMAX);
  f.say(cfg.XMIN, cfg.XMAX, cfg.YMIN, cfg.YMAX);
  f.say(cfg.IDAT);
  f.say(cfg.NSKIP, cfg.POSLAG);
  f.say(cfg.TXFREQ, cfg.TXMOMi, cfg.RXAREA);
  f.say(cfg.PULSE_given, cfg.ISTEP);
  f.say(cfg.MODE);
  f.say(cfg.X0, cfg.DEL0, cfg.ALT0);
  for (int i = 0; i < cfg.NCH; ++i)
    f.say(cfg.T_given[static_cast<size_t>(i)], cfg.CHW[static_cast<size_t>(i)] * 1e6);
  f.say(cfg.ITMAX, cfg.PERT, cfg.TOL, cfg.IPRINT);
}

// The optional-record warning: the records after `word` are missing or
// unreadable.
void missing_optional_warning(std::string_view word, bool with_ihc) {
  auto& c = con();
  c.blank();
  c.say(">>>>> WARNING : The parameter file records(s) after");
  c.say(">>>>> the " + quoted_word(word) + " are either not present, or a read");
  c.say(">>>>> error has occurred. This could be due the use");
  c.say(">>>>> of an old parameter file so the PROGRAM WILL");
  if (with_ihc) {
    c.say(">>>>> CONTINUE with default values of;");
    c.say(">>>>>   IHC  = 0");
  } else {
    c.say(">>>>> CONTINUE with default HOISTEM values of;");
  }
  c.say(">>>>>   RON  = 800 micro.s");
  c.say(">>>>>   ROFF =  40 micro.s");
  c.blank();
  c.pause();
}

bool has_keyword_mark(std::string_view rec) { return rec.find('#') != std::string_view::npos; }

// Largest IINT: the engine keeps two tables of IINT + 1 pulse samples in
// double precision, so 100000 intervals hold them to 1.6 MB.
constexpr int32_t kMaxPulseIntervals = 100000;
// Largest iteration count of the conductivity fit: with TOL = 0 the fit
// runs to ITMAX at every station and channel.
constexpr int32_t kMaxIterations = 1000;

// The PAR file reader. Each record, or group of records that belong
// together, has its own reader below with its fields, defaults, checks,
// messages and listing echo; read_par_file runs them in file order.
class ParReader {
 public:
  ParReader(const std::string& PARFIL, ParInput& in, ParOutputs& out)
      : in_(in), out_(out), L(out.listing) {
    cfg.PARFIL = PARFIL;
    cfg.stem = par_stem(PARFIL);
    cfg.listing_name = cfg.stem + ".OUT";
  }

  RunConfig cfg;

  void identifier_and_title();
  void data_file_name();
  void column_count();
  void column_numbers();
  void line_range();
  void window();
  void data_type();
  void decimation();
  void transmitter();
  void pulse();
  void component();
  void geometry();
  void channels();
  void iterations();
  void pulse_sampling();
  void conductivity();
  void default_errors();
  void sharpening();
  void optional_records();
  void keyword_records();
  void after_last_record();

 private:
  enum class Fault { Missing, Unreadable };

  // The next record, which is record `n` (`what` names its contents). A
  // missing record stops the run.
  const std::string& need(int n, std::string_view what) {
    if (!in_.next(rec_)) read_error(n, what, Fault::Missing);
    return rec_;
  }
  // The next record, or false at the end of the file.
  bool optional() {
    rec_.clear();
    return in_.next(rec_);
  }

  // A numbered record of plain fields: every field must be there, and every
  // real one finite.
  template <class... T>
  void fields(int n, std::string_view what, T&... vars) {
    if (textio::read_list(need(n, what), vars...) != 0) read_error(n, what, Fault::Unreadable);
    require_finite(n, what, vars...);
  }
  template <class... T>
  void require_finite(int n, std::string_view what, const T&... vars) const {
    if (!(finite_value(vars) && ...))
      not_finite("record " + std::to_string(n) + " (" + std::string(what) + ")");
  }

  // The start of the current record, quoted, for a message.
  std::string quoted_record() const {
    return ">>>>>         \"" + std::string(textio::trim_right(rec_).substr(0, 60)) + "\"";
  }

  // A record that cannot be read: which record, and why.
  [[noreturn]] void read_error(int n, std::string_view what, Fault fault) const {
    const std::string head = ">>>>> ERROR : Parameter file read error on record " +
                             std::to_string(n) + " (" + std::string(what) + ").";
    if (fault == Fault::Missing)
      fatal({head, ">>>>>         The record is missing: the file ended early.",
             ">>>>>         Check the PAR file records."},
            true, kProgramAborted);
    fatal({head, ">>>>>         A value is missing or is not a number:", quoted_record(),
           ">>>>>         Check the PAR file records."},
          true, kProgramAborted);
  }
  // A real value written as inf or nan: no later step can use it.
  [[noreturn]] void not_finite(const std::string& where) const {
    fatal({">>>>> ERROR : Parameter file " + where + ".",
           ">>>>>         A value is not a finite number (inf or nan):", quoted_record(),
           ">>>>>         Check the PAR file records."},
          true, kProgramAborted);
  }

  ParInput& in_;
  ParOutputs& out_;
  OutFile& L;  // the listing
  std::string rec_;
};

// The readers in file order, with the records each one reads (numbered as
// in a file without the identifier record).
using RecordReader = void (ParReader::*)();
constexpr RecordReader kRecordReaders[] = {
    &ParReader::identifier_and_title,  // identifier (V3 only) and record 1
    &ParReader::data_file_name,        // record 2
    &ParReader::column_count,          // record 3
    &ParReader::column_numbers,        // record 4
    &ParReader::line_range,            // record 5
    &ParReader::window,                // record 6
    &ParReader::data_type,             // record 7
    &ParReader::decimation,            // record 8
    &ParReader::transmitter,           // record 9
    &ParReader::pulse,                 // record 10
    &ParReader::component,             // record 11
    &ParReader::geometry,              // record 12
    &ParReader::channels,              // record 13 .. 12 + NCH
    &ParReader::iterations,            // record 13 + NCH
    &ParReader::pulse_sampling,        // record 14 + NCH
    &ParReader::conductivity,          // record 15 + NCH
    &ParReader::default_errors,        // record 16 + NCH
    &ParReader::sharpening,            // record 17 + NCH
    &ParReader::optional_records,      // record 18 + NCH (IHC) and 19 + NCH (RON, ROFF), optional
    &ParReader::keyword_records,       // the rest, to the end of the file
    &ParReader::after_last_record,     // derived values once the file is read
};

// Identifier and title. The listing is opened once the data file name is
// known, so that it can never replace the data file.
void ParReader::identifier_and_title() {
  std::string rec = need(1, "title");
  const std::string up = textio::to_upper(rec);
  if (up.find("#V3#") != std::string::npos || up.find("#PLXM#") != std::string::npos) {
    cfg.ParamV3Flag = 1;
    cfg.identifier = std::string(textio::trim_right(rec));
    rec = need(1, "title");
  }
  cfg.title = rec.substr(0, 80);
  cfg.title.resize(80, ' ');
}

// Record 2: survey data file name; the listing opens here.
void ParReader::data_file_name() {
  const std::string& rec = need(2, "survey data file name");
  cfg.data_file = std::string(textio::trim(rec));
  open_output(L, cfg.listing_name, cfg, out_);
  if (cfg.ParamV3Flag == 1)
    L.say(cfg.identifier);
  else
    L.say("<this is not a #V3# parameter file>");
  L.line(" " + cfg.title);
  const size_t tab = rec.find('\t');
  if (tab != std::string::npos)
    throw textio::FatalStop(
        message({">>>>> ERROR: the input data filename specified in your",
                 "      parameter file contains a hard <tab> character.",
                 "      This is not an accepted character in a filename.",
                 textio::list("      It occurs at character position", static_cast<int>(tab + 1))
                     .substr(1),
                 "      Edit your parameter file and remove the tab(s),",
                 "      then run TarvAir again.", ""}),
        true);
}

// Record 3: NVAR, then the survey data file must open.
void ParReader::column_count() {
  if (!optional() || textio::read_list(rec_, cfg.NVAR) != 0)
    fatal({">>>>> ERROR : Reading NVAR from parameter file.",
           ">>>>>         Check the PAR file records.",
           ">>>>>         You may have an incorrect #V3# or #PLXM#",
           ">>>>>         identifier on the first record, or too",
           ">>>>>         many records before the NVAR record.", ">>>>>"},
          true, kProgramAborted);
  if (cfg.NVAR > kMaxDataColumns)
    fatal({">>>>> ERROR : Maximum number of data columns exceeded.",
           textio::list(">>>>>         You have specified :", cfg.NVAR).substr(1),
           textio::list(">>>>>         Program limit is   :", kMaxDataColumns).substr(1), ">>>>>"},
          true, kProgramAborted);
  const int st = check_existing_file(cfg.data_file);
  if (st == kNotRegularFile)
    fatal({">>>>> ERROR : The survey data file named on record 2 of",
           ">>>>>         the parameter file is not a regular file:",
           ">>>>>         \"" + cfg.data_file + "\"",
           ">>>>>         Both data passes read it from its start: a pipe",
           ">>>>>         or a device cannot be read that way."},
          true, kProgramAborted);
  if (st != 0)
    fatal(
        {">>>>> ERROR : Unable to open the survey data file named on",
         ">>>>>         record 2 of the parameter file:", ">>>>>         \"" + cfg.data_file + "\"",
         ">>>>>         " + open_status_text(st) + "."},
        true, kProgramAborted);
}

// Record 4: column numbers.
void ParReader::column_numbers() {
  auto& c = con();
  cfg.ColumnsDefined = read_columns(need(4, "column numbers"), cfg.cols);
  if (cfg.ColumnsDefined < 6)
    fatal({">>>>> ERROR : Parameter file record 4 (column numbers).",
           ">>>>> Insufficient parameters (should be at least 6),",
           ">>>>> or unreadable numeric value present."},
          true, kProgramAborted);
  if (cfg.ColumnsDefined == 6) {
    warn_and_pause({">>>>> WARNING: Parameter file record 4 (column numbers)",
                    ">>>>> has a 7th value that is invalid. This may be due",
                    ">>>>> to use of an old parameter file, or may indicate",
                    ">>>>> a problem with parameters 7-10 in the new format.",
                    ">>>>> PROGRAM CONTINUING using only first 6 parameters.",
                    ">>>>> Note--> This means that the TxRL value cannot be",
                    ">>>>>         read and so RL and TxRL will be recorded",
                    ">>>>>         as 0.00 on the output CDI and XYZ files."});
  } else if (cfg.ColumnsDefined == 7) {
    warn_and_pause({">>>>> WARNING: Parameter file record 4 (column numbers)",
                    ">>>>> has value(s) 8,9 &/or 10 invalid. This may be due",
                    ">>>>> to use of an old parameter file, or may indicate",
                    ">>>>> a problem with parameters 8-10 in the new format.",
                    ">>>>> PROGRAM CONTINUING using only first 7 parameters."});
  }
  // A BDB database has its own field count (its header): the checks
  // against NVAR apply to ASCII columns only.
  if (!cfg.bdb()) check_optional_columns(cfg, cfg.NVAR, L);
  if (cfg.ITxCrnt() > 0) {
    c.blank();
    say_lines({"NOTE : The parameter file specifies that a data column",
               "       exists containing the Tx current at each station.",
               "       At present it is only valid to use this option",
               "       for Hoistem data. IF THIS IS NOT HOISTEM DATA",
               "       then please abort now and reset the parameter for",
               "       Tx current column number to 0, then re-run."});
    c.blank();
  }
  // In 64 bits: the extreme column numbers 2147483647 and -2147483648 would
  // wrap round in 32.
  const int64_t nch = int64_t{cfg.col_chn()} - cfg.col_ch1() + 1;
  if (nch > kMaxChannels)
    fatal({">>>>> ERROR : Maximum number of channels exceeded.",
           textio::list(">>>>>         You have specified :", nch, "(CHn - CH1 + 1)").substr(1),
           textio::list(">>>>>         Program limit is   :", kMaxChannels).substr(1), ">>>>>"},
          true, kProgramAborted);
  // A count below 1 is refused by the order check of CH1 and CHn below.
  cfg.NCH = static_cast<int32_t>(std::max<int64_t>(nch, 0));
  cfg.NTIMES = cfg.NCH;
  check_column_range(cfg, cfg.bdb() ? kMaxDataColumns : cfg.NVAR);
}

// Record 5: line range.
void ParReader::line_range() {
  fields(5, "LMIN, LMAX", cfg.LMIN, cfg.LMAX);
  L.say("LMIN, LMAX =", cfg.LMIN, cfg.LMAX);
}

// Record 6: coordinate window.
void ParReader::window() {
  fields(6, "XMIN, XMAX, YMIN, YMAX", cfg.XMIN, cfg.XMAX, cfg.YMIN, cfg.YMAX);
  L.say(" XMIN =", cfg.XMIN, "  XMAX =", cfg.XMAX, "  YMIN =", cfg.YMIN, "  YMAX =", cfg.YMAX);
}

// Record 7: IDAT and the optional conversion factor.
void ParReader::data_type() {
  const std::string& rec = need(7, "IDAT, ConversionFactor");
  int32_t idat = 0;
  double cf = 1.0;
  if (textio::read_list(rec, idat, cf) == 0) {
    cfg.IDAT = idat;
    cfg.ConversionFactor = cf;
  } else if (idat = 0; textio::read_list(rec, idat) == 0) {
    cfg.IDAT = idat;
    cfg.ConversionFactor = 1.0;
  } else {
    throw textio::FatalStop(
        message({">>>>> ERROR: Parameter file read error;",
                 "      Parameter IDAT on record number 7.", "      Edit your parameter file,",
                 "      then run TarvAir again.", ""}),
        true);
  }
  require_finite(7, "IDAT, ConversionFactor", cfg.ConversionFactor);
  L.say(" IDAT =", cfg.IDAT);
}

// Record 8: decimation and position lag.
void ParReader::decimation() {
  fields(8, "NSKIP, POSLAG", cfg.NSKIP, cfg.POSLAG);
  L.say(" NSKIP =", cfg.NSKIP, "  POSLAG =", cfg.POSLAG);
  if (cfg.NSKIP < 0)
    fatal({">>>>> ERROR : Parameter file record 8 (NSKIP, POSLAG).",
           ">>>>> NSKIP must not be negative (0 processes every station)."},
          true, kProgramAborted);
}

// Record 9: frequency, moment, receiver area.
void ParReader::transmitter() {
  fields(9, "TXFREQ, TXMOMi, RXAREA", cfg.TXFREQ, cfg.TXMOMi, cfg.RXAREA);
  L.say(" TXFREQ =", cfg.TXFREQ, " (Hz)  TXMOMi =", cfg.TXMOMi, "  RXAREA =", cfg.RXAREA);
  // The base period and the moment scaling divide by these: a zero or
  // negative value would carry an infinite period or moment into every call.
  if (!(cfg.TXFREQ > 0))
    fatal({">>>>> ERROR : Parameter file record 9 (TXFREQ, TXMOMi, RXAREA).",
           ">>>>> The base frequency TXFREQ must be greater than 0 Hz."},
          true, kProgramAborted);
  if (cfg.ConversionFactor == 0.0)
    fatal({">>>>> ERROR : Parameter file record 7 (IDAT, ConversionFactor).",
           ">>>>> The ConversionFactor must not be 0."},
          true, kProgramAborted);
  cfg.PERIOD = 0.5 / cfg.TXFREQ;
  L.blank();
  L.say(" PERIOD (time between successive pulses) =", cfg.PERIOD, " s");
}

// Record 10: pulse length and system type, and the conversion factor.
void ParReader::pulse() {
  auto& c = con();
  fields(10, "PULSE, ISTEP", cfg.PULSE, cfg.ISTEP);
  cfg.PULSE_given = cfg.PULSE;
  L.say(" PULSE =", cfg.PULSE, " micro.s     ISTEP =", cfg.ISTEP);
  if (cfg.ISTEP == -2) {
    c.blank();
    c.blank();
    c.say("ISTEP = -2 is an invalid value for this parameter.");
    c.say("Fix your parameter file and re-run TarvAIR.");
    c.blank();
    c.blank();
  }
  if (cfg.ISTEP == -3 && cfg.ConversionFactor == 1.0) {
    c.blank();
    say_lines({">>>>> WARNING: The data appears to be Aerotem, and",
               ">>>>>          the ConversionFactor is set to 1.",
               ">>>>>          The value is normally 0.001 so the",
               ">>>>>          value of 1 may be an error in the PAR",
               ">>>>>          file. In TarvAIR v4 a value of 1 was",
               ">>>>>          normally used but from v5 it changed.",
               ">>>>>          Processing will continue anyway,",
               ">>>>>          but if you are unsure you should",
               ">>>>>          re-check that 1 is correct."});
  }
  cfg.TXMOMi /= cfg.ConversionFactor;
  cfg.ConversionFactor = 1.0;
  if (cfg.ISTEP == 1) cfg.PULSE = 0;
  // The half-sine pulse is sampled over its length: a length of zero or less
  // would make its angular frequency and sampling interval meaningless.
  if (cfg.ISTEP == 0 && !(cfg.PULSE > 0))
    fatal({">>>>> ERROR : Parameter file record 10 (PULSE, ISTEP).",
           ">>>>>         A half-sine pulse (ISTEP = 0) needs a",
           ">>>>>         PULSE length greater than 0 micro.s."},
          true, kProgramAborted);
}

// Record 11: field component.
void ParReader::component() {
  fields(11, "MODE", cfg.MODE);
  if (cfg.MODE == 1)
    L.say(" HORIZONTAL-AXIS RECEIVER");
  else if (cfg.MODE == 4 || cfg.MODE == 20 || cfg.MODE == 22)
    L.say(" VERTICAL-AXIS RECEIVER");
  else if (cfg.cols[14] > 0)
    L.say(" 3-CMPT TOTAL FIELD (X-, Y- & Z-CMPTS)");
  else
    L.say(" TOTAL FIELD (X- & Z-CMPTS)");
  if (cfg.MODE == 1 && cfg.ISTEP >= -5 && cfg.ISTEP <= -1) {
    L.blank();
    L.say("**** x-component not available for central loop geometry");
    con().blank();
    con().say("**** x-component not available for central loop geometry");
  }
}

// Record 12: geometry and the optional constant-altitude flag.
void ParReader::geometry() {
  const std::string& rec = need(12, "X0, DEL0, ALT0");
  double x0 = 0, del0 = 0, alt0 = 0;
  int32_t flag = 0;
  if (textio::read_list(rec, x0, del0, alt0, flag) == 0) {
    cfg.constant_altitude = flag;
  } else if (textio::read_list(rec, x0, del0, alt0) == 0) {
    cfg.constant_altitude = 0;
  } else {
    fatal({">>>>> ERROR : Parameter file record 12 (X0, DEL0, ALT0)",
           ">>>>> Insufficient parameters (should be at least 3),",
           ">>>>> or unreadable numeric value present."},
          true, kProgramAborted);
  }
  require_finite(12, "X0, DEL0, ALT0", x0, del0, alt0);
  cfg.X0 = x0;
  cfg.DEL0 = del0;
  cfg.ALT0 = alt0;
  // Data normalised by the primary field (IDAT > 0) of a horizontal
  // component (MODE 1 or 2) are divided by a coupling proportional to both
  // Tx-Rx offsets: with X0 or DEL0 = 0 it is zero and every normalised
  // value would be infinite.
  if (cfg.IDAT > 0 && (cfg.MODE == 1 || cfg.MODE == 2) && (cfg.X0 == 0 || cfg.DEL0 == 0))
    fatal({">>>>> ERROR : Parameter file record 12 (X0, DEL0, ALT0).",
           ">>>>>         With IDAT > 0 and MODE 1 or 2 the data are normalised",
           ">>>>>         by the horizontal primary field coupling, which is",
           ">>>>>         zero when X0 or DEL0 is 0."},
          true, kProgramAborted);
}

// Channel records: the first one decides the layout for all.
void ParReader::channels() {
  const std::string& first = need(13, "channel 1 time, width");
  int readable = 0;
  {
    textio::ListReader r(first);
    double x = 0;
    while (readable < 4 && r.read(x) == 0) ++readable;
  }
  if (readable < 2)
    fatal({">>>>> ERROR : Parameter file record 13 (times, widths).",
           ">>>>> Insufficient parameters (should be at least 2),",
           ">>>>> or unreadable numeric value present."},
          true, kProgramAborted);
  if (readable == 4) {
    cfg.channel_values = 4;
  } else {
    cfg.channel_values = 2;
    warn_and_pause({">>>>> WARNING: Parameter file record 13 (times, etc.)",
                    ">>>>> does not contain 4 valid values. This may be due",
                    ">>>>> to use of an old parameter file, or may indicate",
                    ">>>>> a problem with parameters 3-4 in the new format.",
                    ">>>>> PROGRAM CONTINUING but assuming only 2 parameters",
                    ">>>>> for every channel."});
  }
  in_.back();
  for (int i = 1; i <= cfg.NCH; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    const std::string what = "channel " + std::to_string(i) + " time, width";
    const std::string& rec = need(12 + i, what);
    double t = 0, w = 0, pe = -1, sm = -1;
    const int st = cfg.channel_values == 4 ? textio::read_list(rec, t, w, pe, sm)
                                           : textio::read_list(rec, t, w);
    if (st != 0)
      fatal({">>>>> ERROR : Problem with channel times or widths.",
             ">>>>> Insufficient parameters for a channel,",
             ">>>>> or unreadable numeric value present.",
             cfg.channel_values == 4 ? ">>>>> Expecting 4 parameters for every channel."
                                     : ">>>>> Expecting 2 parameters for every channel."},
            true, kProgramAborted);
    require_finite(12 + i, what, t, w, pe, sm);
    cfg.T[k] = t;
    cfg.CHW[k] = w;
    cfg.pcerr[k] = cfg.channel_values == 4 ? pe : -1.0;
    cfg.sdmin[k] = cfg.channel_values == 4 ? sm : -1.0;
  }
  L.say(" CHANNEL WIDTHS:");
  for (int i = 0; i < cfg.NCH; i += 12) {
    textio::ListLine l;
    for (int j = i; j < i + 12 && j < cfg.NCH; ++j) l << cfg.CHW[static_cast<size_t>(j)];
    L.line(l.str());
  }
  for (double& s : cfg.sdmin) s *= cfg.ConversionFactor;
  cfg.T_given = cfg.T;
  for (int i = 0; i < cfg.NCH; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (cfg.ISTEP == 0) cfg.T[k] += cfg.PULSE;
    cfg.CHW[k] *= 1e-6;
    cfg.T[k] *= 1e-6;
    cfg.min_width = std::min(cfg.min_width, cfg.CHW[k]);
  }
  cfg.PULSE *= 1e-6;
  cfg.WN = cfg.ISTEP == 0 ? kPi / cfg.PULSE : 1.0;
}

// Iterations and print level; the print level opens its diagnostic files.
void ParReader::iterations() {
  const int n = 13 + cfg.NCH;
  fields(n, "ITMAX, PERT, TOL, IPRINT", cfg.ITMAX, cfg.PERT, cfg.TOL, cfg.IPRINT);
  // The fit stops at ITMAX iterations when TOL is never met (TOL = 0): a
  // huge count would hold every station for ever. The sign (a negative
  // ITMAX selects the altitude fit) is kept.
  if (cfg.ITMAX > kMaxIterations || cfg.ITMAX < -kMaxIterations) {
    const int32_t capped = cfg.ITMAX > 0 ? kMaxIterations : -kMaxIterations;
    warn_and_pause({">>>>> WARNING: Parameter file record " + std::to_string(n) +
                        " (ITMAX, PERT, TOL, IPRINT).",
                    ">>>>>          ITMAX = " + std::to_string(cfg.ITMAX) +
                        " is beyond the limit of " + std::to_string(kMaxIterations) +
                        " iterations.",
                    ">>>>>          Program will use ITMAX = " + std::to_string(capped) + "."});
    cfg.ITMAX = capped;
  }
  L.say(" ITMAX =", cfg.ITMAX, "   PERT =", cfg.PERT, "  TOL =", cfg.TOL, "  IPRINT =", cfg.IPRINT);
  if (cfg.ISTEP == -3) {
    cfg.ISTEP = -1;
    cfg.RXAREA = 1.0;
    cfg.PULSE = 0;
  }
  if (cfg.IPRINT == 1) {
    open_output(out_.condy_out, "CONDY.OUT", cfg, out_);
    open_output(out_.chi2_out, "CHI2.OUT", cfg, out_);
    open_output(out_.calcvals, "CALCVALS.DAT", cfg, out_);
  } else if (cfg.IPRINT == 2) {
    open_output(out_.jvo, replace_after_dot(cfg.PARFIL, "JVO"), cfg, out_);
  } else if (cfg.IPRINT == 3) {
    open_output(out_.virga, "VIRGA.par", cfg, out_);
    write_virga_head(cfg, out_.virga);
  }
}

// Pulse sampling.
void ParReader::pulse_sampling() {
  auto& c = con();
  const int n = 14 + cfg.NCH;
  const std::string& rec = need(n, "IINT");
  double a = 0, b = 0;
  if (textio::read_list(rec, a, b) == 0) {
    c.blank();
    c.say(">>>>> POSSIBLE ERROR IN YOUR PARAMETER FILE ?");
    c.blank();
    say_lines({"    The parameter file record containing the IINT value",
               "      appears to have 2 numeric values on it when there",
               "      should only be 1 value.", "    Most often this is due to either;",
               "      - incorrectly specifying the first and last column",
               "        numbers for the channes CH1 and CHn.",
               "        (see record 4 on the PAR file).",
               "      - having too few or too many channel time records",
               "        on the PAR file.", "    It is recommended that you abort this run and then",
               "      carefully check your PAR file before re-running."});
    c.blank();
    c.blank();
    c.say("<ctrl-C> to abort");
    c.say("   or");
    c.pause();
  }
  if (textio::read_list(rec, cfg.IINT) != 0) read_error(n, "IINT", Fault::Unreadable);
  const std::string head =
      textio::list(">>>>> ERROR : Parameter file record", n, "(IINT).").substr(1);
  // The engine samples the pulse NS times: a count below 1 has no meaning.
  if (cfg.IINT < 1)
    fatal(
        {head, textio::list(">>>>>         IINT =", cfg.IINT, "but at least 1 interval is needed.")
                   .substr(1)},
        true, kProgramAborted);
  // The engine keeps tables of IINT + 1 pulse samples.
  if (cfg.IINT > kMaxPulseIntervals)
    fatal({head, textio::list(">>>>>         IINT =", cfg.IINT, "but at most", kMaxPulseIntervals,
                              "intervals can be sampled.")
                     .substr(1)},
          true, kProgramAborted);
  cfg.DELTA = cfg.PULSE / cfg.IINT;
  if (cfg.ISTEP == 0) {
    const double limit = std::max(1e-6, cfg.min_width);
    if (cfg.DELTA > limit) {
      const double needed = std::round(cfg.PULSE / limit) + 1;
      if (needed > kMaxPulseIntervals)
        fatal({head,
               textio::list(">>>>>         The half-sine pulse of", cfg.PULSE_given,
                            "micro.s needs", needed)
                   .substr(1),
               ">>>>>         intervals to be sampled finer than the narrowest",
               textio::list(">>>>>         window, but at most", kMaxPulseIntervals,
                            "can be sampled.")
                   .substr(1)},
              true, kProgramAborted);
      cfg.IINT = static_cast<int32_t>(needed);
      cfg.DELTA = cfg.PULSE / cfg.IINT;
    }
    L.say(cfg.IINT, " time sampling intervals span the ");
    L.say("half-sine pulse");
    L.say(" DELTA =", cfg.DELTA, " (s)");
  }
  cfg.NS = cfg.IINT;
  L.say(" CHANNELS ", 1, " - ", cfg.NCH, " INCLUDED");
  L.say(" GROUPS OF ", 1, " CHANNELS TO BE FITTED: ", "only option for this version");
}

// Starting conductivity.
void ParReader::conductivity() {
  fields(15 + cfg.NCH, "SIG1, SIG1MAX", cfg.SIG1, cfg.SIG1MAX);
  if (cfg.IPRINT == 3) cfg.SIG1 = 0.001;
  cfg.SIG1 = std::min(cfg.SIG1, cfg.SIG1MAX);
  L.say(" INITIAL CONDUCTIVITY ESTIMATE =", cfg.SIG1, " S/m",
        "  Maximum starting conductivity =", cfg.SIG1MAX, " S/m");
}

// Default errors.
void ParReader::default_errors() {
  const int n = 16 + cfg.NCH;
  const char* what = "PCERR0, SDMIN0, IEDIT";
  const std::string& rec = need(n, what);
  double pe = 0, sd = 0;
  int32_t iedit = 1;
  if (textio::read_list(rec, pe, sd, iedit) != 0) {
    iedit = 1;
    if (textio::read_list(rec, pe, sd) != 0) read_error(n, what, Fault::Unreadable);
  }
  require_finite(n, what, pe, sd);
  cfg.PCERR0 = pe;
  cfg.SDMIN0 = sd;
  cfg.IEDIT = iedit;
  L.say(" PERCENT ERROR =", cfg.PCERR0, " SDMIN =", cfg.SDMIN0, " data units",
        " IEDIT =", cfg.IEDIT);
}

// Sharpening and output selection.
void ParReader::sharpening() {
  auto& c = con();
  const int n = 17 + cfg.NCH;
  const char* what = "ISHARP, ITSHEET, OutputFmt, NUM_SPLIT";
  const std::string& rec = need(n, what);
  int32_t isharp = 0, itsheet = 0, ofmt = 0;
  if (textio::read_list(rec, isharp, itsheet, ofmt) == 0) {
    cfg.ISHARP = isharp;
    cfg.ITSHEET = itsheet;
    cfg.OutputFmt = ofmt;
    cfg.NUM_SPLIT = cfg.NUM_SPLIT_read = 99999;
  } else {
    // ISHARP at least must be there: the rest takes the old-file defaults.
    isharp = 0;
    if (textio::read_list(rec, isharp) != 0) read_error(n, what, Fault::Unreadable);
    warn_and_pause({">>>>> WARNING: Parameter file does not contain 3 valid",
                    ">>>>> values for ISHARP, ITSHEET, and OutputFmt.",
                    ">>>>> This may be due to use of an old parameter file.",
                    ">>>>> Program will assume ISHARP  was read correctly.",
                    ">>>>> Program will set    ITSHEET to 0.",
                    ">>>>> Program will output data to all formats."});
    cfg.ISHARP = isharp;
    cfg.ITSHEET = 0;
    cfg.OutputFmt = 0;
    cfg.NUM_SPLIT_read = 0;
  }
  if (cfg.ISHARP == 2) {
    double ns = 0;
    if (textio::read_list(rec, isharp, itsheet, ofmt, ns) != 0)
      fatal({">>>>> ERROR: Parameter file does not contain a",
             ">>>>> valid value for the trade off between sharpness",
             ">>>>> and data fit in the C-Sharpening mapping.",
             ">>>>> A NUM_SPLIT value was not found on PAR file.",
             ">>>>> This may be due to use of an old parameter file.", ""},
            false, kProgramAborted);
    if (!(ns >= 0 && ns <= 999999999))
      fatal({">>>>> ERROR: The value of NUM_SPLIT read from PAR file",
             ">>>>> is out ofrange for C-Sharpening processing.",
             textio::list(">>>>> Value read is", ns).substr(1), ""},
            false, kProgramAborted);
    // Only the kept copy takes the value read; NUM_SPLIT itself, which the
    // engine may change from call to call, starts from 99999.
    cfg.NUM_SPLIT_read = ns;
  }
  if (cfg.OutputFmt > 15) {
    c.blank();
    c.say(">>>>> WARNING: Parameter file contains an " + quoted_word("OutputFmt"));
    c.say(">>>>> value that exceeds expected maximum.");
    c.say(">>>>> Program will output data to all formats.");
    c.blank();
    c.pause();
    cfg.OutputFmt = 0;
  }
  cfg.BINARYSTRING = output_digits(cfg.OutputFmt);
  const auto flags = output_flags(cfg.BINARYSTRING);
  cfg.out_cdi = flags[0];
  cfg.out_line_files = flags[1];
  cfg.out_line_channel = flags[2];
  cfg.out_array = flags[3];
  if (cfg.ITSHEET == 1 && cfg.ISTEP != -1) {
    warn_and_pause({">>>>> WARNING: Thin sheet option can only be used for",
                    ">>>>>          Hoistem data (i.e. ISTEP=-1).",
                    ">>>>>          Program will reset ITSHEET to 0."});
    cfg.ITSHEET = 0;
  }
  cfg.MCHAN = cfg.ITSHEET;
  cfg.COEFF = static_cast<double>(0.787f);
  cfg.Z0 = static_cast<double>(-4.64f);
  L.say(" ISHARP =", cfg.ISHARP, " ITSHEET =", cfg.ITSHEET);
  if (out_.virga.is_open()) out_.virga.say(cfg.PCERR0, cfg.SDMIN0, cfg.IEDIT);
}

// Optional records: height correction, then the ramps. A keyword record
// standing where an optional record belongs is stepped back to, so that the
// keyword loop still acts on it.
void ParReader::optional_records() {
  const int n = 18 + cfg.NCH;
  int32_t ihc = 0;
  if (!optional() || textio::read_list(rec_, ihc) != 0) {
    if (!rec_.empty() && has_keyword_mark(rec_)) in_.back();
    rec_.clear();
    missing_optional_warning("ISHARP", true);
    cfg.IHC = 0;
    cfg.RON = 800;
    cfg.ROFF = 40;
  } else {
    cfg.IHC = ihc;
  }
  if (cfg.ISTEP < 0 || cfg.ISTEP > 100) {
    double ron = 0, roff = 0;
    if (!optional() || textio::read_list(rec_, ron, roff) != 0) {
      if (!rec_.empty() && has_keyword_mark(rec_)) in_.back();
      missing_optional_warning("IHC", false);
      cfg.RON = 800;
      cfg.ROFF = 40;
    } else {
      require_finite(n + 1, "RON, ROFF", ron, roff);
      cfg.RON = ron;
      cfg.ROFF = roff;
    }
  }
  if (out_.virga.is_open()) {
    out_.virga.say(cfg.RON, cfg.ROFF, 1, 1);
    out_.virga.say(0.001, 0);
  }
  cfg.roff_check = cfg.ROFF * 1e-6;
  if (cfg.ITMAX < 0) cfg.IHC = 1;
  cfg.NTXI = 0;
  cfg.waveform_file.clear();
  cfg.rotate = false;
}

// Keyword records, to the end of the file.
void ParReader::keyword_records() {
  auto& c = con();
  while (optional()) {
    const std::string& rec = rec_;
    const std::string_view trimmed = textio::trim_right(rec);
    if (textio::trim(rec).empty()) continue;
    const size_t p = rec.find('#') == std::string::npos ? 0 : rec.find('#');
    const size_t q = rec.find('#', p + 1);
    const std::string keyword =
        textio::to_upper(q == std::string::npos ? std::string_view(rec).substr(p)
                                                : std::string_view(rec).substr(p, q - p + 1));
    if (keyword == "#ROTATE#") {
      cfg.rotate_record = std::string(trimmed);
      c.blank();
      c.say("Rotation parameter record =", cfg.rotate_record);
      L.blank();
      L.say("Rotation parameter record =", cfg.rotate_record);
      const std::string_view after = std::string_view(rec).substr(q + 1);
      double dec = 0, xref = 0, yref = 0;
      int32_t iadd = 0;
      if (textio::read_list(after, dec, xref, yref, iadd) != 0)
        fatal({">>>>> ERROR : #ROTATE# has insufficient parameter values.",
               ">>>>>         Check the PAR file records.",
               ">>>>>         Unable to read the required 4 parameters",
               ">>>>>         expected on the parameter file following",
               ">>>>>         the #ROTATE# keyword. Expecting to find;",
               ">>>>>         Rot_DEC, Rot_XREF, Rot_YREF, Rot_IADD_LOC", ">>>>>"},
              true, kProgramAborted);
      if (!(std::isfinite(dec) && std::isfinite(xref) && std::isfinite(yref)))
        not_finite("#ROTATE# record");
      cfg.Rot_DEC = dec;
      cfg.Rot_XREF = xref;
      cfg.Rot_YREF = yref;
      cfg.Rot_IADD_LOC = iadd;
      cfg.rot_cos = std::cos(dec * 0.017453292519943295);
      cfg.rot_sin = std::sin(dec * 0.017453292519943295);
      cfg.rot_add_back = iadd != 0;
      cfg.rotate = true;
    } else if (keyword == "#WAVEFORM#") {
      if (cfg.ISTEP > -4 || cfg.ParamV3Flag != 1) continue;
      if (rec.compare(0, 10, "#WAVEFORM#") != 0) continue;
      // The name follows the keyword after a free-format separator (blanks
      // or tabs, with at most one comma): quoted, or up to the next blank,
      // tab or comma (a slash belongs to the name: it separates folders).
      std::string name;
      std::string_view rest = std::string_view(rec).substr(10);
      size_t from = rest.find_first_not_of(" \t");
      if (from != std::string_view::npos && rest[from] == ',')
        from = rest.find_first_not_of(" \t", from + 1);
      rest = from == std::string_view::npos ? std::string_view() : rest.substr(from);
      if (!rest.empty() && (rest[0] == '\'' || rest[0] == '"')) {
        textio::read_list(rest, name);
      } else {
        name = std::string(rest.substr(0, rest.find_first_of(" \t,")));
      }
      if (name.size() > 512) name.resize(512);
      cfg.waveform_file = std::string(textio::trim_right(name));
      c.blank();
      c.say("Tx waveform file =", cfg.waveform_file);
      L.blank();
      L.say("Tx waveform file =", cfg.waveform_file);
      read_waveform_file(cfg.waveform_file, cfg.IPRINT, L, cfg.NTXI, Vec1(cfg.TTXI.data()),
                         Vec1(cfg.TXI.data()));
      cfg.ROFF = 0;
      cfg.roff_check = 0;
    } else {
      c.blank();
      say_lines({"-------------", ">>>>> MESSAGE",
                 "      Ignoring the following record on the PAR file",
                 "      detected at or after the RON ROFF record.",
                 "      This may be because the waveform is half-sine",
                 "      and the RON ROFF parameters are irrelevant,",
                 "      or it may be some other unused record at the", "      end of the PAR file.",
                 "      Processing will continue anyway.", "      The ignored record follows;"});
      c.say(trimmed);
      c.say("-------------");
      c.blank();
    }
  }
}

// After the last record: the trapezoid waveform, trimming, the ramp check.
void ParReader::after_last_record() {
  auto& c = con();
  if (cfg.ParamV3Flag == 1 && cfg.ISTEP <= -4 && cfg.waveform_file.empty()) {
    const double ron = cfg.RON * 1e-6, roff = cfg.ROFF * 1e-6;
    cfg.NTXI = 4;
    cfg.TTXI[0] = 0;
    cfg.TTXI[1] = ron;
    cfg.TTXI[2] = ron + cfg.PULSE;
    cfg.TTXI[3] = ron + cfg.PULSE + roff;
    cfg.TXI[0] = 0;
    cfg.TXI[1] = 1;
    cfg.TXI[2] = 1;
    cfg.TXI[3] = 0;
  }
  if (cfg.NTXI > 0) CHECKWAVEFORMTINYTAILS(cfg.NTXI, Vec1(cfg.TTXI.data()), Vec1(cfg.TXI.data()), L);
  if (cfg.ParamV3Flag == 0 && (cfg.ISTEP < 0 || cfg.ISTEP > 100) && !(cfg.roff_check < cfg.T[0])) {
    cfg.IERR = 402;
    L.say(" **** Error detected: IERR =", cfg.IERR);
    c.say(" **** Error detected: IERR =", cfg.IERR);
    c.say(" First channel time specified in PAR file ...");
    c.say(" ... must be later than turn-off ramp for this system (ISTEP=", cfg.ISTEP, ") ...");
    c.say(" ... unless #V3# identifier included on first line of PAR file");
  }
  L.flush();
}

}  // namespace

// ------------------------------------------------------------------ names

std::string par_stem(const std::string& PARFIL) {
  const size_t slash = PARFIL.find_last_of('/');
  const size_t from = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = PARFIL.find('.', from);
  return dot == std::string::npos ? PARFIL : PARFIL.substr(0, dot);
}

std::string replace_after_dot(const std::string& PARFIL, std::string_view letters) {
  const std::string stem = par_stem(PARFIL);
  std::string rest = PARFIL.size() > stem.size() + 1 ? PARFIL.substr(stem.size() + 1) : "";
  rest = rest.size() > letters.size() ? rest.substr(letters.size()) : "";
  return stem + "." + std::string(letters) + rest;
}

// ------------------------------------------------------------ OutputFmt

std::string BINARYSTRING(int32_t value) {
  std::string digits;
  uint32_t v = value > 0 ? static_cast<uint32_t>(value) : 0u;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + (v & 1u)));
    v >>= 1;
  } while (v != 0);
  digits.resize(50, ' ');
  return digits;
}

std::string output_digits(int32_t OutputFmt) {
  return OutputFmt <= 0 ? std::string(50, '1') : BINARYSTRING(OutputFmt);
}

std::array<bool, 4> output_flags(std::string_view digits) {
  std::array<bool, 4> f{};
  const std::string_view d = textio::trim_right(digits);
  for (size_t bit = 0; bit < 4 && bit < d.size(); ++bit) f[bit] = d[d.size() - 1 - bit] == '1';
  return f;
}

// ----------------------------------------------------------------- reader

RunConfig read_par_file(const std::string& PARFIL, ParInput& par, ParOutputs& out) {
  ParReader reader(PARFIL, par, out);
  for (const RecordReader read_record : kRecordReaders) (reader.*read_record)();
  return std::move(reader.cfg);
}

}  // namespace tarv
