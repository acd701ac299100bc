// The PAR file reader: values and derived values read in process, and every
// warning and error path run end to end through tarvair. Each case starts
// from tests/fixtures/par/BASE.PAR and changes a few records.
#include "driver/par_reader.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "dataio/ascii_reader.hpp"
#include "engine/forward_dispatch.hpp"
#include "support/capture.hpp"
#include "support/support.hpp"
#include "textio/format.hpp"
#include "textio/listread.hpp"

namespace tarv {
namespace {

using testsupport::has_block;
using testsupport::TempDir;

// Marker text for an edit: par_text erases every record equal to it after the edits and the cut
// are applied, so each record after it moves up one index.
const std::string kDrop = "<drop>";
// The exact pause prompt, with its leading and trailing blank. lines_of puts it in place of each
// "<pause>" marker so that expected blocks match console lines character for character.
const std::string kPause = " Press <Enter> to continue, or <ctrl-C> to stop ... ";

// The base file as records: index N is record N, index 0 the identifier.
std::vector<std::string> base_records() {
  // Reads the fixture afresh on each call, from the folder given by the TARV_FIXTURES macro. The
  // tests compare the title against index 1 of this vector.
  return testsupport::read_lines(std::string(TARV_FIXTURES) + "/par/BASE.PAR");
}

// One replacement of a base record. The index counts records of the unedited base file, so an edit
// still reaches the intended record when another edit drops the identifier line.
struct Edit {
  size_t index;
  std::string text;  // kDrop removes the record
};

// The base file with records replaced, cut after `keep` records (when not
// negative) and more records appended.
std::string par_text(const std::vector<Edit>& edits, int keep = -1,
                     const std::vector<std::string>& append = {}, const char* eol = "\n") {
  auto r = base_records();
  // at() throws std::out_of_range for an index past the end of the base file, so an edit can only
  // replace a record that exists. New records go through `append`.
  for (const auto& e : edits) r.at(e.index) = e.text;
  // The cut comes after the edits and before any drop, so `keep` counts base records. For example,
  // keep = 21 keeps indices 0 to 20, and the file then ends after the sharpening record.
  if (keep >= 0) r.resize(static_cast<size_t>(keep));
  // std::erase (C++20) removes every record that was set to kDrop.
  std::erase(r, kDrop);
  r.insert(r.end(), append.begin(), append.end());
  std::string s;
  // Every record ends with `eol`, the last one included. The CRLF listing check passes "\r\n"
  // here.
  for (const auto& l : r) s += l + eol;
  return s;
}

// Expected console or listing lines: message texts get the free-format
// blank; "<pause>" stands for the pause prompt at the end of input.
std::vector<std::string> lines_of(const std::vector<std::string>& texts) {
  std::vector<std::string> v;
  // A blank text stays blank. Every other text gets one leading blank, as free-format output
  // writes one; for example, "ERROR" becomes " ERROR". kPause already carries its own blank.
  for (const auto& t : texts) v.push_back(t == "<pause>" ? kPause : t.empty() ? "" : " " + t);
  return v;
}

// Result of one tarvair run. `console` holds the standard output split into lines. `listing` stays
// empty when no RUN.OUT was written.
struct EndToEnd {
  int exit_code = -1;
  std::string out;
  std::vector<std::string> console, listing;
};

// Runs tarvair on the PAR text as RUN.PAR in a fresh folder holding an
// empty DATA.XYZ; standard input is empty, so every pause continues.
EndToEnd run_par(const std::string& text, const std::string& par_name = "RUN.PAR") {
  TempDir d;
  d.write(par_name, text);
  // The empty data file lets the data-file open succeed. The run then stops with the
  // nothing-transformed exit status after the PAR file is read and echoed.
  d.write("DATA.XYZ", "");
  testsupport::RunOptions o;
  o.cwd = d.path();
  // Bounds a run that would otherwise wait or loop, so the test fails instead of hanging.
  o.timeout_seconds = 30;
  const auto r = testsupport::run_tarvair({par_name}, o);
  EndToEnd e;
  e.exit_code = r.exit_code;
  e.out = r.out;
  e.console = r.lines();
  // The listing is looked for only as RUN.OUT. With another `par_name`, whose stem is not RUN,
  // `listing` stays empty.
  if (testsupport::fs::exists(d / "RUN.OUT")) e.listing = testsupport::read_lines(d / "RUN.OUT");
  return e;
}

// ----------------------------------------------------------- in process

// Reads the PAR text in this process (record 2 naming a data file in the
// folder) and returns the configuration; the console text goes to `console`.
RunConfig read_here(const TempDir& d, std::vector<Edit> edits, int keep = -1,
                    const std::vector<std::string>& append = {}, std::string* console = nullptr) {
  // The function-local static runs the freopen once per process. Standard input becomes /dev/null,
  // so any pause inside the reader sees end of input and continues instead of blocking the test.
  // The flag exists only to force that single call.
  static const bool no_input = std::freopen("/dev/null", "r", stdin) != nullptr;
  (void)no_input;
  d.write("DATA.XYZ", "");
  // This edit is pushed last, so it overrides any caller edit of record 2. The absolute path lets
  // the reader find the data file whatever the working folder is.
  edits.push_back({2, (d / "DATA.XYZ").string()});
  const auto par = d.write("RUN.PAR", par_text(edits, keep, append)).string();
  ParInput in;
  // EXPECT, not ASSERT: a failed open is reported, and the read still runs.
  EXPECT_EQ(in.open(par), 0);
  ParOutputs out;
  // Output written while the capture is alive is collected; finish() ends the capture and returns
  // the text.
  testsupport::CaptureStdout cap;
  // A fatal PAR error leaves read_par_file as a textio::FatalStop. Nothing here catches it, so
  // gtest reports it as an unexpected exception in the calling test.
  RunConfig cfg = read_par_file(par, in, out);
  const std::string text = cap.finish();
  if (console) *console = text;
  return cfg;
}

// The identifier is optional and is found by content. It matches in any letter case, anywhere in
// the first line, and either #V3# or #PLXM# sets the flag. With the identifier dropped, every
// record moves up one line, yet the same title and values are read.
TEST(ParValues, IdentifierShiftsTheRecords) {
  struct Case {
    std::string first;
    int v3;
  } cases[] = {{"#V3#", 1}, {"  this is a #v3# file", 1}, {"#PlXm#", 1}, {kDrop, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    TempDir d;
    const RunConfig cfg = read_here(d, {{0, c.first}});
    EXPECT_EQ(cfg.ParamV3Flag, c.v3);
    EXPECT_EQ(textio::trim_right(cfg.title), base_records()[1]);
    // The title is kept padded with blanks to 80 characters; trimming it on the right gives back
    // the record text.
    EXPECT_EQ(cfg.title.size(), 80u);
    EXPECT_EQ(cfg.data_file, (d / "DATA.XYZ").string());
    EXPECT_EQ(cfg.NVAR, 8);
    EXPECT_EQ(cfg.NCH, 3);
    EXPECT_EQ(cfg.IHC, 0);
    EXPECT_EQ(cfg.RON, 800);
  }
}

// The column record is read with several counts in turn, and the largest count that reads whole is
// kept. Only 6, 7, 10 and 16 occur: eight or nine values keep 7, eleven keep 10, and seventeen
// keep 16, with the extra value ignored.
TEST(ParValues, ColumnCascadeKeepsTheLastCountThatReads) {
  struct Case {
    std::string rec;
    int kept;
    // std::array aggregate initialisation fills the columns that are not listed with 0, matching
    // the columns the reader leaves unset.
    std::array<int32_t, 16> cols;
  } cases[] = {
      {"1 2 3 4 5 7", 6, {1, 2, 3, 4, 5, 7}},
      {"1 2 3 4 5 7 8", 7, {1, 2, 3, 4, 5, 7, 8}},
      {"1 2 3 4 5 7 8 6", 7, {1, 2, 3, 4, 5, 7, 8}},
      {"1 2 3 4 5 7 8 6 x", 7, {1, 2, 3, 4, 5, 7, 8}},
      {"1 2 3 4 5 7 8 6 5 0 3", 10, {1, 2, 3, 4, 5, 7, 8, 6, 5, 0}},
      {"1,2,3,4,5,7,8,6,5,0,1,2,1,3,0,0,99", 16, {1, 2, 3, 4, 5, 7, 8, 6, 5, 0, 1, 2, 1, 3}},
      // A value cut by the 200-character record length is not seen.
      {"1 2 3 4 5 7 8 6 5 0" + std::string(190, ' ') + "3 4", 10, {1, 2, 3, 4, 5, 7, 8, 6, 5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rec.substr(0, 40));
    TempDir d;
    const RunConfig cfg = read_here(d, {{4, c.rec}});
    EXPECT_EQ(cfg.ColumnsDefined, c.kept);
    EXPECT_EQ(cfg.cols, c.cols);
  }
}

// The moment is divided by the factor, and the factor is then reset to 1 so that it is not applied
// again. For example, "2 0.001" gives 520000 / 0.001 = 5.2e8, "1 0.5 junk" gives 1040000 with the
// trailing text ignored, and "-1" alone leaves 520000.
TEST(ParValues, ConversionFactorScalesTheMomentOnce) {
  struct Case {
    const char* rec7;
    int32_t idat;
    double txmom;
  } cases[] = {{"-1", -1, 520000}, {"2 0.001", 2, 520000 / 0.001}, {"1 0.5 junk", 1, 1040000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rec7);
    TempDir d;
    const RunConfig cfg = read_here(d, {{7, c.rec7}});
    EXPECT_EQ(cfg.IDAT, c.idat);
    EXPECT_DOUBLE_EQ(cfg.TXMOMi, c.txmom);
    EXPECT_EQ(cfg.ConversionFactor, 1.0);
  }
}

// Each case lists its expected values in the order of the struct fields: ISTEP, RXAREA, PULSE,
// TXMOMi, SIG1, IEDIT, X0, DEL0, ALT0, and the constant-altitude flag.
TEST(ParValues, SystemTypeStartingConductivityAndDefaults) {
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    int32_t istep;
    double rxarea, pulse, txmom, sig1;
    int32_t iedit;
    double x0, del0, alt0;
    int32_t constant_altitude;
  } cases[] = {
      {"base", {}, -1, 1, 4000e-6, 520000, 0.01, 1, 0, 0, 30, 0},
      // AeroTEM becomes the Hoistem type with a unit receiver area and no
      // pulse length; the moment is divided by the conversion factor.
      {"AeroTEM",
       {{7, "1 0.001"}, {9, "25 520 3"}, {10, "2000 -3"}},
       -1,
       1,
       0,
       520 / 0.001,
       0.01,
       1,
       0,
       0,
       30,
       0},
      {"step response has no pulse", {{10, "2000 1"}}, 1, 1, 0, 520000, 0.01, 1, 0, 0, 30, 0},
      {"starting conductivity capped", {{18, "10 5"}}, -1, 1, 4000e-6, 520000, 5, 1, 0, 0, 30, 0},
      {"IEDIT given", {{19, "5 0.01 0"}}, -1, 1, 4000e-6, 520000, 0.01, 0, 0, 0, 30, 0},
      {"IEDIT absent", {{19, "5 0.01"}}, -1, 1, 4000e-6, 520000, 0.01, 1, 0, 0, 30, 0},
      {"constant altitude",
       {{12, "12.5 -2 45 1"}},
       -1,
       1,
       4000e-6,
       520000,
       0.01,
       1,
       12.5,
       -2,
       45,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    const RunConfig cfg = read_here(d, c.edits);
    EXPECT_EQ(cfg.ISTEP, c.istep);
    EXPECT_EQ(cfg.RXAREA, c.rxarea);
    EXPECT_DOUBLE_EQ(cfg.PULSE, c.pulse);
    EXPECT_DOUBLE_EQ(cfg.TXMOMi, c.txmom);
    EXPECT_EQ(cfg.SIG1, c.sig1);
    EXPECT_EQ(cfg.IEDIT, c.iedit);
    EXPECT_EQ(cfg.X0, c.x0);
    EXPECT_EQ(cfg.DEL0, c.del0);
    EXPECT_EQ(cfg.ALT0, c.alt0);
    EXPECT_EQ(cfg.constant_altitude, c.constant_altitude);
  }
}

// Record 13 holds, in order, time and width in micro.s, percent error and SDMIN. The times and
// widths are stored in seconds; T_given keeps the time in micro.s as written. Channels 2 and 3
// come from base records 14 and 15, which give pcerr[1] = 5.
TEST(ParValues, ChannelRecordsInSecondsWithTheirLayout) {
  TempDir d;
  RunConfig cfg = read_here(d, {{13, "100 20 7.5 0.2"}});
  EXPECT_EQ(cfg.channel_values, 4);
  EXPECT_DOUBLE_EQ(cfg.T[0], 100e-6);
  EXPECT_DOUBLE_EQ(cfg.T[2], 400e-6);
  EXPECT_DOUBLE_EQ(cfg.CHW[1], 40e-6);
  EXPECT_DOUBLE_EQ(cfg.min_width, 20e-6);
  EXPECT_EQ(cfg.T_given[2], 400);
  EXPECT_EQ(cfg.pcerr[0], 7.5);
  EXPECT_EQ(cfg.sdmin[0], 0.2);
  EXPECT_EQ(cfg.pcerr[1], 5);
  EXPECT_DOUBLE_EQ(cfg.PULSE, 4000e-6);
  EXPECT_EQ(cfg.WN, 1.0);
  EXPECT_EQ(cfg.NS, 20);
  // DELTA is the pulse split into NS intervals: 4000e-6 / 20 = 200e-6 s.
  EXPECT_DOUBLE_EQ(cfg.DELTA, 4000e-6 / 20);
  // 0.02 s is half of 1/25 s for the base TXFREQ of 25 Hz, the same value the listing echo prints.
  EXPECT_DOUBLE_EQ(cfg.PERIOD, 0.02);

  // Two values on the first channel record: every channel uses the defaults.
  cfg = read_here(d, {{13, "100 20 7.5"}});
  // Three values on the first channel record switch every channel to the two-value layout, and
  // each included channel gets -1 for percent error and SDMIN. pcerr[3] lies past the three
  // channels and keeps 0.
  EXPECT_EQ(cfg.channel_values, 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cfg.pcerr[static_cast<size_t>(i)], -1);
    EXPECT_EQ(cfg.sdmin[static_cast<size_t>(i)], -1);
  }
  EXPECT_EQ(cfg.pcerr[3], 0);
}

// For a half-sine pulse (ISTEP 0), IINT is raised when the pulse step is wider than the larger of
// 1 micro.s and the narrowest window. The raised value is PULSE / limit + 1, and the check below
// confirms DELTA then falls at or below that limit.
TEST(ParValues, HalfSinePulseIsSampledFinerThanTheNarrowestWindow) {
  struct Case {
    const char* rec13;
    const char* iint;
    int32_t want_iint;
  } cases[] = {
      // 4 ms in 20 intervals of 200 us > 20 us window: 4000/20 + 1.
      {"100 20 5 0.01", "20", 201},
      // Already fine enough: kept.
      {"100 20 5 0.01", "400", 400},
      // A window below 1 us: the limit is 1 us.
      {"100 0.5 5 0.01", "20", 4001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iint);
    TempDir d;
    const RunConfig cfg = read_here(d, {{10, "4000 0"}, {13, c.rec13}, {17, c.iint}});
    EXPECT_EQ(cfg.IINT, c.want_iint);
    EXPECT_EQ(cfg.NS, c.want_iint);
    EXPECT_DOUBLE_EQ(cfg.DELTA, cfg.PULSE / c.want_iint);
    EXPECT_LE(cfg.DELTA, std::max(1e-6, cfg.min_width));
    // Times are moved to the start of the pulse; WN is pi over its length.
    EXPECT_DOUBLE_EQ(cfg.T[0], (100 + 4000) * 1e-6);
    EXPECT_DOUBLE_EQ(cfg.WN, 3.1415926536 / 4000e-6);
  }
}

// BINARYSTRING writes the binary digits of its argument, high digit first, padded with blanks to
// 50 characters. output_digits turns a value into a digit string whose flag index b is bit b of
// the value, so 5 turns on flags 0 and 2. A value of zero or below gives fifty 1s, which means
// every output.
TEST(ParValues, OutputSelectionDigits) {
  EXPECT_EQ(BINARYSTRING(5), "101" + std::string(47, ' '));
  EXPECT_EQ(BINARYSTRING(16), "10000" + std::string(45, ' '));
  EXPECT_EQ(output_digits(0), std::string(50, '1'));
  EXPECT_EQ(output_digits(-3), std::string(50, '1'));
  for (int32_t v = 1; v <= 15; ++v) {
    const auto f = output_flags(output_digits(v));
    for (int bit = 0; bit < 4; ++bit)
      EXPECT_EQ(f[static_cast<size_t>(bit)], ((v >> bit) & 1) != 0) << v;
  }
  EXPECT_EQ(output_flags(output_digits(0)), (std::array<bool, 4>{true, true, true, true}));
  // A short string: the missing digits are off.
  EXPECT_EQ(output_flags("1"), (std::array<bool, 4>{true, false, false, false}));
}

// Record 20 reads ISHARP, ITSHEET, OutputFmt and NUM_SPLIT. OutputFmt bits select the outputs: 5
// (binary 0101) turns on the CDI and line-channel files, 10 turns on the per-line and array files,
// and 16 or -1 turn on all of them. NUM_SPLIT stays 99999 while NUM_SPLIT_read holds what was
// read. An old one-value record leaves both at 0.
TEST(ParValues, SharpeningRecordSelectsOutputsAndNumSplit) {
  struct Case {
    const char* rec;
    int32_t isharp, itsheet;
    double num_split, num_split_read;
    std::array<bool, 4> flags;  // .CDI, per line, line-channel, array
  } cases[] = {
      {"0 0 15", 0, 0, 99999, 99999, {true, true, true, true}},
      {"1 1 5", 1, 1, 99999, 99999, {true, false, true, false}},
      {"2 0 10 250", 2, 0, 99999, 250, {false, true, false, true}},
      {"0 0 16", 0, 0, 99999, 99999, {true, true, true, true}},
      {"0 0 -1", 0, 0, 99999, 99999, {true, true, true, true}},
      // An old file: ISHARP only; all outputs, no thin sheet.
      {"1", 1, 0, 0, 0, {true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rec);
    TempDir d;
    const RunConfig cfg = read_here(d, {{20, c.rec}});
    EXPECT_EQ(cfg.ISHARP, c.isharp);
    EXPECT_EQ(cfg.ITSHEET, c.itsheet);
    EXPECT_EQ(cfg.MCHAN, c.itsheet);
    EXPECT_EQ(cfg.NUM_SPLIT, c.num_split);
    EXPECT_EQ(cfg.NUM_SPLIT_read, c.num_split_read);
    EXPECT_EQ(
        (std::array<bool, 4>{cfg.out_cdi, cfg.out_line_files, cfg.out_line_channel, cfg.out_array}),
        c.flags);
    // The expected values are float literals widened to double, so COEFF and Z0 are held at float
    // precision.
    EXPECT_EQ(cfg.COEFF, static_cast<double>(0.787f));
    EXPECT_EQ(cfg.Z0, static_cast<double>(-4.64f));
  }
}

// Records 21 (IHC) and 22 (RON, ROFF) are optional and default to IHC 0, RON 800 and ROFF 40. The
// RON and ROFF record is skipped for a half-sine pulse, and a negative ITMAX sets IHC to 1. A
// #ROTATE# line where either record was expected is still taken as the rotation record.
TEST(ParValues, OptionalRecordsAndTheirDefaults) {
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    int keep;
    std::vector<std::string> append;
    int32_t ihc;
    double ron, roff;
    bool rotate;
  } cases[] = {
      {"both given", {{21, "1"}, {22, "500 25"}}, -1, {}, 1, 500, 25, false},
      {"file ends after the sharpening record", {}, 21, {}, 0, 800, 40, false},
      {"ramps not read for a half-sine pulse",
       {{10, "4000 0"}, {22, "500 25"}},
       -1,
       {},
       0,
       800,
       40,
       false},
      {"negative ITMAX forces height correction",
       {{16, "-20 0.02 0.001 0"}},
       -1,
       {},
       1,
       800,
       40,
       false},
      // A keyword record where the optional records were expected is still
      // a keyword record.
      {"keyword in place of IHC", {}, 21, {"#ROTATE# 30 1000 2000 1"}, 0, 800, 40, true},
      {"keyword in place of RON, ROFF",
       {{21, "1"}},
       22,
       {"#rotate# 30 1000 2000 1"},
       1,
       800,
       40,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    const RunConfig cfg = read_here(d, c.edits, c.keep, c.append);
    EXPECT_EQ(cfg.IHC, c.ihc);
    EXPECT_EQ(cfg.RON, c.ron);
    EXPECT_EQ(cfg.ROFF, c.roff);
    // roff_check is ROFF converted from micro.s to seconds.
    EXPECT_DOUBLE_EQ(cfg.roff_check, c.roff * 1e-6);
    EXPECT_EQ(cfg.rotate, c.rotate);
    EXPECT_EQ(cfg.NTXI, 0);
    EXPECT_EQ(cfg.IERR, 0);
  }
}

TEST(ParValues, RotationRecord) {
  TempDir d;
  // The blank record before the keyword is passed over. The keyword is matched in lower case after
  // leading blanks, the values may be separated by commas, and text after the fourth value is
  // ignored.
  const RunConfig cfg = read_here(d, {}, -1, {"", "  #rotate# 30.0, 1000, 2000.5, 0 extra"});
  ASSERT_TRUE(cfg.rotate);
  EXPECT_EQ(cfg.Rot_DEC, 30.0);
  EXPECT_EQ(cfg.Rot_XREF, 1000);
  EXPECT_EQ(cfg.Rot_YREF, 2000.5);
  EXPECT_FALSE(cfg.rot_add_back);
  // The angle is in degrees: 30 degrees gives cos = sqrt(3)/2 and sin = 0.5.
  EXPECT_NEAR(cfg.rot_cos, std::sqrt(3.0) / 2, 1e-15);
  EXPECT_NEAR(cfg.rot_sin, 0.5, 1e-15);
  EXPECT_EQ(cfg.rotate_record, "  #rotate# 30.0, 1000, 2000.5, 0 extra");
}

// With the #V3# identifier and ISTEP -4, a four-point trapezoid is built from RON, PULSE and ROFF.
// The times are 0, 500, 500 + 4000 = 4500 and 4500 + 25 = 4525 micro.s, with currents 0, 1, 1, 0.
TEST(ParValues, TrapezoidWaveformForAV3CentralLoopFile) {
  TempDir d;
  RunConfig cfg = read_here(d, {{10, "4000 -4"}, {22, "500 25"}});
  ASSERT_EQ(cfg.NTXI, 4);
  EXPECT_EQ(cfg.TTXI[0], 0);
  EXPECT_DOUBLE_EQ(cfg.TTXI[1], 500e-6);
  EXPECT_DOUBLE_EQ(cfg.TTXI[2], 4500e-6);
  EXPECT_DOUBLE_EQ(cfg.TTXI[3], 4525e-6);
  EXPECT_EQ((std::array<double, 4>{cfg.TXI[0], cfg.TXI[1], cfg.TXI[2], cfg.TXI[3]}),
            (std::array<double, 4>{0, 1, 1, 0}));
  // Without the identifier, or for a system type above -4: no waveform.
  cfg = read_here(d, {{0, kDrop}, {10, "4000 -4"}});
  EXPECT_EQ(cfg.NTXI, 0);
  cfg = read_here(d, {{10, "4000 -1"}});
  EXPECT_EQ(cfg.NTXI, 0);
}

// The stem ends at the first dot of the file name; dots in folder names do not count.
// replace_after_dot puts the new text in place of the part between that dot and the next one, and
// appends ".JVO" when the name has no dot.
TEST(ParNames, StemAndDerivedNames) {
  struct Case {
    const char* parfil;
    const char* stem;
    const char* jvo;
  } cases[] = {
      {"RUN.PAR", "RUN", "RUN.JVO"},
      {"run.par.bak", "run", "run.JVO.bak"},
      {"RUN.P", "RUN", "RUN.JVO"},
      // A dot in a folder name is not the one that ends the stem.
      {"../surveys.2020/RUN.PAR", "../surveys.2020/RUN", "../surveys.2020/RUN.JVO"},
      {"./RUN", "./RUN", "./RUN.JVO"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(par_stem(c.parfil), c.stem) << c.parfil;
    EXPECT_EQ(replace_after_dot(c.parfil, "JVO"), c.jvo) << c.parfil;
  }
}

// A fatal PAR error is a value: the reader writes nothing of it to the
// console and raises it with its message lines, its pause and its stop
// text, for the run function to report.
TEST(ParValues, FatalErrorsAreRaisedWithTheirLines) {
  struct Case {
    const char* name;
    size_t index;
    const char* text;
    std::vector<std::string> lines;
    bool pause;
    std::string stop_text;
  } cases[] = {
      {"unreadable record",
       5,
       "100 x",
       {"", " >>>>> ERROR : Parameter file read error on record 5 (LMIN, LMAX).",
        " >>>>>         A value is missing or is not a number:", " >>>>>         \"100 x\"",
        " >>>>>         Check the PAR file records."},
       true,
       textio::kProgramAborted},
      {"IDAT unreadable",
       7,
       "x",
       {"", " >>>>> ERROR: Parameter file read error;", "       Parameter IDAT on record number 7.",
        "       Edit your parameter file,", "       then run TarvAir again.", ""},
       true,
       ""},
      {"NUM_SPLIT missing",
       20,
       "2 0 15",
       {"", " >>>>> ERROR: Parameter file does not contain a",
        " >>>>> valid value for the trade off between sharpness",
        " >>>>> and data fit in the C-Sharpening mapping.",
        " >>>>> A NUM_SPLIT value was not found on PAR file.",
        " >>>>> This may be due to use of an old parameter file.", ""},
       false,
       textio::kProgramAborted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    d.write("DATA.XYZ", "");
    const auto par =
        d.write("RUN.PAR", par_text({{c.index, c.text}, {2, (d / "DATA.XYZ").string()}})).string();
    ParInput in;
    ASSERT_EQ(in.open(par), 0);
    ParOutputs out;
    testsupport::CaptureStdout cap;
    try {
      read_par_file(par, in, out);
      ADD_FAILURE() << "no stop";
    } catch (const textio::FatalStop& stop) {
      EXPECT_EQ(stop.lines(), c.lines);
      EXPECT_EQ(stop.pause_first(), c.pause);
      EXPECT_EQ(stop.stop_text(), c.stop_text);
    }
    // Nothing of the error may reach standard output while the reader runs; only the raised
    // FatalStop carries it.
    EXPECT_EQ(cap.finish().find("ERROR"), std::string::npos);
  }
}

// Records may end in CRLF or LF, and both give the same text. A record is kept to 200 characters:
// 199 'a' plus "bcd" keeps 199 'a' plus "b", while exactly 200 'z' stay whole. An empty record
// reads as "", and a last line with no line end is still returned. back() steps one record back,
// so the next call returns the same record again.
TEST(ParInputRecords, LineEndsLengthAndStepBack) {
  TempDir d;
  const std::string longline = std::string(199, 'a') + "bcd";
  const auto p =
      d.write("X.PAR", "one\r\ntwo\n" + longline + "\r\n" + std::string(200, 'z') + "\r\n\nlast");
  ParInput in;
  ASSERT_EQ(in.open(p.string()), 0);
  std::string r;
  ASSERT_TRUE(in.next(r));
  EXPECT_EQ(r, "one");
  ASSERT_TRUE(in.next(r));
  EXPECT_EQ(r, "two");
  in.back();
  ASSERT_TRUE(in.next(r));
  EXPECT_EQ(r, "two");
  ASSERT_TRUE(in.next(r));
  EXPECT_EQ(r, std::string(199, 'a') + "b");
  ASSERT_TRUE(in.next(r));
  EXPECT_EQ(r, std::string(200, 'z'));
  ASSERT_TRUE(in.next(r));
  EXPECT_EQ(r, "");
  ASSERT_TRUE(in.next(r));
  EXPECT_EQ(r, "last");
  EXPECT_FALSE(in.next(r));
  EXPECT_NE(in.open((d / "nothing.PAR").string()), 0);
  EXPECT_NE(in.open(d.path().string()), 0);  // a folder is not a PAR file
  // Nor is a pipe: it is refused without waiting for a writer.
  const auto pipe = d / "PIPE.PAR";
  // Mode 0600 makes a pipe that only the owner can read and write. Opening it must fail at once
  // with kNotRegularFile rather than block until a writer appears.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(in.open(pipe.string()), kNotRegularFile);
  EXPECT_FALSE(in.is_open());
}

// ------------------------------------------------------------ end to end

TEST(ParListing, EchoOfTheBaseFile) {
  // The data file is empty, so no station is transformed, and the run exits with that status after
  // the whole PAR file is echoed.
  const EndToEnd e = run_par(par_text({}));
  ASSERT_EQ(e.exit_code, testsupport::kExitNothingTransformed) << e.out;
  // Checked line by line against the labels of each record.
  const std::vector<std::string> want = {
      " #V3#",
      " Base PAR file of the reader tests: three channels, Hoistem-type system          ",
      " LMIN, LMAX = 100 200",
      "  XMIN = 0   XMAX = 1000000   YMIN = 0   YMAX = 10000000",
      "  IDAT = -1",
      "  NSKIP = 0   POSLAG = 0",
      "  TXFREQ = 25  (Hz)  TXMOMi = 520000   RXAREA = 1",
      "",
      "  PERIOD (time between successive pulses) = 0.02  s",
      "  PULSE = 4000  micro.s     ISTEP = -1",
      "  TOTAL FIELD (X- & Z-CMPTS)",
      "  CHANNEL WIDTHS:",
      " 20 40 80",
      "  ITMAX = 20    PERT = 0.02   TOL = 0.001   IPRINT = 0",
      "  CHANNELS  1  -  3  INCLUDED",
      "  GROUPS OF  1  CHANNELS TO BE FITTED: only option for this version",
      "  INITIAL CONDUCTIVITY ESTIMATE = 0.01  S/m  Maximum starting conductivity = 5  S/m",
      "  PERCENT ERROR = 5  SDMIN = 0.01  data units IEDIT = 1",
      "  ISHARP = 0  ITSHEET = 0",
  };
  EXPECT_EQ(e.listing, want);
  ASSERT_FALSE(e.console.empty());
  // A name given on the command line skips the closing pause, so the console ends on a blank line
  // instead of the prompt.
  EXPECT_EQ(e.console.back(), "");  // no pause: the name came from the command line

  // CRLF line ends read exactly as LF.
  const EndToEnd crlf = run_par(par_text({}, -1, {}, "\r\n"));
  EXPECT_EQ(crlf.exit_code, testsupport::kExitNothingTransformed);
  EXPECT_EQ(crlf.listing, want);
}

// Exit status of a run of a half-sine PAR file: 1 while the engine has no
// half-sine response (the run stops after the PAR file), else that of a run
// of the empty survey, which transforms no station.
constexpr int kHalfSineExit =
    system_type_available(0, -1, 0, 30) ? testsupport::kExitNothingTransformed : 1;

// Record 11 picks the receiver geometry. 1 is horizontal and also prints the central-loop
// x-component note, and 22 is vertical. 12 with NVAR 12 and sixteen column values gives three
// component blocks at columns 3, 6 and 9.
TEST(ParListing, ReceiverAndPulseLines) {
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    std::vector<std::string> listing;
    int exit_code = testsupport::kExitNothingTransformed;  // the survey file is empty
  } cases[] = {
      {"horizontal",
       {{11, "1"}},
       {" HORIZONTAL-AXIS RECEIVER", "",
        "**** x-component not available for central loop geometry"}},
      {"vertical", {{11, "22"}}, {" VERTICAL-AXIS RECEIVER"}},
      {"three components",
       {{3, "12"}, {4, "1 2 3 4 5 7 0 0 0 0 0 0 6 8 9 11"}},
       {" 3-CMPT TOTAL FIELD (X-, Y- & Z-CMPTS)"}},
      {"half-sine",
       {{10, "4000 0"}},
       {"201  time sampling intervals span the ", "half-sine pulse",
        textio::list(" DELTA =", 4000 * 1e-6 / 201, " (s)").substr(1)},
       // The PAR file is read and echoed whole; a system type the engine
       // cannot transform then stops the run before the data passes.
       kHalfSineExit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EndToEnd e = run_par(par_text(c.edits));
    EXPECT_EQ(e.exit_code, c.exit_code) << e.out;
    EXPECT_TRUE(has_block(e.listing, lines_of(c.listing)));
  }
}

// Expected console and listing texts go through lines_of, so they are written without the
// free-format blank. `absent` holds substrings that no console line may contain.
struct MessageCase {
  const char* name;
  std::vector<Edit> edits;
  int keep;
  std::vector<std::string> append;
  bool fatal;
  std::vector<std::string> console;       // consecutive console lines
  std::vector<std::string> listing = {};  // consecutive listing lines
  std::vector<std::string> absent = {};   // console lines that must not appear
};

void check(const MessageCase& c) {
  SCOPED_TRACE(c.name);
  const EndToEnd e = run_par(par_text(c.edits, c.keep, c.append));
  // Every fatal PAR error ends the run with status 1. Every other case reaches the empty survey
  // and exits with the nothing-transformed status.
  if (c.fatal)
    EXPECT_EQ(e.exit_code, 1);
  else
    EXPECT_EQ(e.exit_code, testsupport::kExitNothingTransformed);
  EXPECT_TRUE(has_block(e.console, lines_of(c.console))) << e.out;
  if (!c.listing.empty()) {
    EXPECT_TRUE(has_block(e.listing, lines_of(c.listing)));
  }
  for (const auto& a : c.absent)
    for (const auto& l : e.console) EXPECT_EQ(l.find(a), std::string::npos) << l;
  // A fatal stop never reaches the run summary; a warning does.
  EXPECT_EQ(e.out.find("seconds CPU time used.") == std::string::npos, c.fatal);
}

// Expected as the last console line of most fatal stops; lines_of gives it its leading blank.
const char* const kAborted = "***** PROGRAM ABORTED *****";

// Under the base NVAR of 8, a column value of 9 or more is outside the record. 151 channels is 155
// - 5 + 1 with NVAR raised to 200, so only the channel limit of 150 is broken. The tab in
// "DA\tTA.XYZ" is character 3.
TEST(ParMessages, DataFileAndColumns) {
  const MessageCase cases[] = {
      {"tab in the data file name",
       {{2, "DA\tTA.XYZ"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR: the input data filename specified in your",
        "      parameter file contains a hard <tab> character.",
        "      This is not an accepted character in a filename.",
        "      It occurs at character position 3",
        "      Edit your parameter file and remove the tab(s),", "      then run TarvAir again.",
        "", "<pause>"}},
      {"data file missing",
       {{2, "NOPE.XYZ"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Unable to open the survey data file named on",
        ">>>>>         record 2 of the parameter file:", ">>>>>         \"NOPE.XYZ\""}},
      {"NVAR unreadable",
       {{3, "eight"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Reading NVAR from parameter file.",
        ">>>>>         Check the PAR file records.",
        ">>>>>         You may have an incorrect #V3# or #PLXM#",
        ">>>>>         identifier on the first record, or too",
        ">>>>>         many records before the NVAR record.", ">>>>>", "<pause>", kAborted}},
      {"NVAR above 500",
       {{3, "501"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Maximum number of data columns exceeded.",
        ">>>>>         You have specified : 501", ">>>>>         Program limit is   : 500", ">>>>>",
        "<pause>", kAborted}},
      {"five columns",
       {{4, "1 2 3 4 5"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 4 (column numbers).",
        ">>>>> Insufficient parameters (should be at least 6),",
        ">>>>> or unreadable numeric value present.", "<pause>", kAborted}},
      {"six columns",
       {{4, "1 2 3 4 5 7"}},
       -1,
       {},
       false,
       {"", ">>>>> WARNING: Parameter file record 4 (column numbers)",
        ">>>>> has a 7th value that is invalid. This may be due",
        ">>>>> to use of an old parameter file, or may indicate",
        ">>>>> a problem with parameters 7-10 in the new format.",
        ">>>>> PROGRAM CONTINUING using only first 6 parameters.",
        ">>>>> Note--> This means that the TxRL value cannot be",
        ">>>>>         read and so RL and TxRL will be recorded",
        ">>>>>         as 0.00 on the output CDI and XYZ files.", "", "<pause>"}},
      {"eight columns keep seven",
       {{4, "1 2 3 4 5 7 8 6"}},
       -1,
       {},
       false,
       {"", ">>>>> WARNING: Parameter file record 4 (column numbers)",
        ">>>>> has value(s) 8,9 &/or 10 invalid. This may be due",
        ">>>>> to use of an old parameter file, or may indicate",
        ">>>>> a problem with parameters 8-10 in the new format.",
        ">>>>> PROGRAM CONTINUING using only first 7 parameters.", "", "<pause>"}},
      {"eleven columns keep ten silently",
       {{4, "1 2 3 4 5 7 8 6 5 0 3"}},
       -1,
       {},
       false,
       {"Using PARAMETER FILE from command line: RUN.PAR"},
       {},
       {"is beyond the limit"}},
      {"optional columns beyond NVAR",
       {{4, "1 2 3 4 5 7 9 9 9 9"}},
       -1,
       {},
       false,
       {"", ">>>>>WARNING :", "ITXRL column number exceeds maximum specified column.",
        "Tx RL data presumed absent: ITXRL set to zero", "",
        ">>>>>WARNING :", "IOffX column number exceeds maximum specified column.",
        "Horizontal Tx-Rx offset data presumed absent: IOFFX set to zero", "",
        ">>>>>WARNING :", "IOffZ column number exceeds maximum specified column.",
        "Vertical   Tx-Rx offset data presumed absent: IOFFZ set to zero", "",
        ">>>>>WARNING :", "ITxCrnt column number exceeds maximum specified column.",
        "Tx current data presumed absent: ITxCrnt set to zero"},
       {"ITXRL column number exceeds maximum specified column.",
        "Tx RL data presumed absent: ITXRL set to zero",
        "IOffX column number exceeds maximum specified column.",
        "Horizontal Tx-Rx offset data presumed absent: IOFFX set to zero",
        "IOffZ column number exceeds maximum specified column.",
        "Vertical   Tx-Rx offset data presumed absent: IOFFZ set to zero",
        "ITxCrnt column number exceeds maximum specified column.",
        "Tx current data presumed absent: ITxCrnt set to zero"},
       {"NOTE :"}},
      {"last column accepted, Tx current note",
       {{4, "1 2 3 4 5 7 8 0 0 8"}},
       -1,
       {},
       false,
       {"", "NOTE : The parameter file specifies that a data column",
        "       exists containing the Tx current at each station.",
        "       At present it is only valid to use this option",
        "       for Hoistem data. IF THIS IS NOT HOISTEM DATA",
        "       then please abort now and reset the parameter for",
        "       Tx current column number to 0, then re-run.", ""},
       {},
       {"ITXRL column"}},
      {"more than 150 channels",
       {{3, "200"}, {4, "1 2 3 4 5 155 0 0 0 0"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Maximum number of channels exceeded.",
        ">>>>>         You have specified : 151 (CHn - CH1 + 1)",
        ">>>>>         Program limit is   : 150", ">>>>>", "<pause>", kAborted}},
      {"channel column beyond the record",
       {{4, "1 2 3 4 5 9 0 0 0 0"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 4 (column numbers).",
        ">>>>>         The column for CHn is 9,", ">>>>>         It must lie between 1 and 8",
        ">>>>>         (the number of data columns).", "<pause>", kAborted}},
      {"last channel before the first",
       {{4, "1 2 3 4 7 5 0 0 0 0"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 4 (column numbers).",
        ">>>>>         The last channel column (CHn) comes before",
        ">>>>>         the first channel column (CH1).", "<pause>", kAborted}},
  };
  for (const auto& c : cases) check(c);
}

// The IDAT stop prints no abort line, unlike the others. Keeping 9 records ends the file after
// record 8. ISTEP -2 prints its message but the run goes on. ISTEP -3 with the base factor of 1
// warns about the AeroTEM factor.
TEST(ParMessages, SystemRecords) {
  const MessageCase cases[] = {
      {"IDAT unreadable",
       {{7, "one"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR: Parameter file read error;", "      Parameter IDAT on record number 7.",
        "      Edit your parameter file,", "      then run TarvAir again.", "", "<pause>"}},
      {"zero conversion factor",
       {{7, "1 0"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 7 (IDAT, ConversionFactor).",
        ">>>>> The ConversionFactor must not be 0.", "<pause>", kAborted}},
      {"negative NSKIP",
       {{8, "-1 0"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 8 (NSKIP, POSLAG).",
        ">>>>> NSKIP must not be negative (0 processes every station).", "<pause>", kAborted}},
      {"zero base frequency",
       {{9, "0 1000 1"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 9 (TXFREQ, TXMOMi, RXAREA).",
        ">>>>> The base frequency TXFREQ must be greater than 0 Hz.", "<pause>", kAborted}},
      {"ISTEP -2",
       {{10, "4000 -2"}},
       -1,
       {},
       false,
       {"", "", "ISTEP = -2 is an invalid value for this parameter.",
        "Fix your parameter file and re-run TarvAIR.", "", ""}},
      {"AeroTEM with factor 1",
       {{10, "4000 -3"}},
       -1,
       {},
       false,
       {"", ">>>>> WARNING: The data appears to be Aerotem, and",
        ">>>>>          the ConversionFactor is set to 1.",
        ">>>>>          The value is normally 0.001 so the",
        ">>>>>          value of 1 may be an error in the PAR",
        ">>>>>          file. In TarvAIR v4 a value of 1 was",
        ">>>>>          normally used but from v5 it changed.",
        ">>>>>          Processing will continue anyway,",
        ">>>>>          but if you are unsure you should",
        ">>>>>          re-check that 1 is correct."}},
      {"x-component of a central loop",
       {{11, "1"}},
       -1,
       {},
       false,
       {"", "**** x-component not available for central loop geometry"}},
      {"half-sine pulse of no length",
       {{10, "0 0"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 10 (PULSE, ISTEP).",
        ">>>>>         A half-sine pulse (ISTEP = 0) needs a",
        ">>>>>         PULSE length greater than 0 micro.s.", "<pause>", kAborted}},
      {"record 12 short",
       {{12, "0 0"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 12 (X0, DEL0, ALT0)",
        ">>>>> Insufficient parameters (should be at least 3),",
        ">>>>> or unreadable numeric value present.", "<pause>", kAborted}},
      {"record missing",
       {},
       9,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file read error on record 9 (TXFREQ, TXMOMi, RXAREA).",
        ">>>>>         The record is missing: the file ended early.",
        ">>>>>         Check the PAR file records.", "<pause>", kAborted}},
      {"value not a number",
       {{5, "100 two hundred"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file read error on record 5 (LMIN, LMAX).",
        ">>>>>         A value is missing or is not a number:", ">>>>>         \"100 two hundred\"",
        ">>>>>         Check the PAR file records.", "<pause>", kAborted}},
  };
  for (const auto& c : cases) check(c);
}

// Record 13 fixes the layout for every channel. Three values fall back to two per channel with a
// warning, and one value is fatal. After that, a channel record with fewer values than the layout
// needs is fatal. Keeping 15 records ends the file before channel 3's record.
TEST(ParMessages, ChannelRecords) {
  const MessageCase cases[] = {
      {"three values on the first",
       {{13, "100 20 5"}},
       -1,
       {},
       false,
       {"", ">>>>> WARNING: Parameter file record 13 (times, etc.)",
        ">>>>> does not contain 4 valid values. This may be due",
        ">>>>> to use of an old parameter file, or may indicate",
        ">>>>> a problem with parameters 3-4 in the new format.",
        ">>>>> PROGRAM CONTINUING but assuming only 2 parameters", ">>>>> for every channel.", "",
        "<pause>"}},
      {"one value on the first",
       {{13, "100"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 13 (times, widths).",
        ">>>>> Insufficient parameters (should be at least 2),",
        ">>>>> or unreadable numeric value present.", "<pause>", kAborted}},
      {"short channel, four-value layout",
       {{14, "200 40 5"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Problem with channel times or widths.",
        ">>>>> Insufficient parameters for a channel,",
        ">>>>> or unreadable numeric value present.",
        ">>>>> Expecting 4 parameters for every channel.", "<pause>", kAborted}},
      {"short channel, two-value layout",
       {{13, "100 20"}, {15, "400"}},
       -1,
       {},
       true,
       {">>>>> or unreadable numeric value present.",
        ">>>>> Expecting 2 parameters for every channel.", "<pause>", kAborted}},
      {"channel records missing",
       {},
       15,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file read error on record 15 (channel 3 time, width).",
        ">>>>>         The record is missing: the file ended early."}},
  };
  for (const auto& c : cases) check(c);
}

// The base file has no identifier problem here, so each case changes one run-option record. The
// two cases that stop on NUM_SPLIT show no pause before the abort line. Keeping 21 records gives
// two warnings in a row, one for the IHC record and one for the RON ROFF record, each with its own
// pause.
TEST(ParMessages, RunOptionRecords) {
  const MessageCase cases[] = {
      {"two values on the IINT record",
       {{17, "20 5"}},
       -1,
       {},
       false,
       {"", ">>>>> POSSIBLE ERROR IN YOUR PARAMETER FILE ?", "",
        "    The parameter file record containing the IINT value",
        "      appears to have 2 numeric values on it when there", "      should only be 1 value.",
        "    Most often this is due to either;",
        "      - incorrectly specifying the first and last column",
        "        numbers for the channes CH1 and CHn.", "        (see record 4 on the PAR file).",
        "      - having too few or too many channel time records", "        on the PAR file.",
        "    It is recommended that you abort this run and then",
        "      carefully check your PAR file before re-running.", "", "", "<ctrl-C> to abort",
        "   or", "<pause>"}},
      {"IINT below one",
       {{17, "0"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 17 (IINT).",
        ">>>>>         IINT = 0 but at least 1 interval is needed.", "<pause>", kAborted}},
      {"old sharpening record",
       {{20, "1"}},
       -1,
       {},
       false,
       {"", ">>>>> WARNING: Parameter file does not contain 3 valid",
        ">>>>> values for ISHARP, ITSHEET, and OutputFmt.",
        ">>>>> This may be due to use of an old parameter file.",
        ">>>>> Program will assume ISHARP  was read correctly.",
        ">>>>> Program will set    ITSHEET to 0.", ">>>>> Program will output data to all formats.",
        "", "<pause>"}},
      {"C-sharpening without NUM_SPLIT",
       {{20, "2 0 15"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR: Parameter file does not contain a",
        ">>>>> valid value for the trade off between sharpness",
        ">>>>> and data fit in the C-Sharpening mapping.",
        ">>>>> A NUM_SPLIT value was not found on PAR file.",
        ">>>>> This may be due to use of an old parameter file.", "", kAborted}},
      {"negative NUM_SPLIT",
       {{20, "2 0 15 -1"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR: The value of NUM_SPLIT read from PAR file",
        ">>>>> is out ofrange for C-Sharpening processing.", ">>>>> Value read is -1", "",
        kAborted}},
      {"OutputFmt 16",
       {{20, "0 0 16"}},
       -1,
       {},
       false,
       {"", ">>>>> WARNING: Parameter file contains an \"OutputFmt\"",
        ">>>>> value that exceeds expected maximum.",
        ">>>>> Program will output data to all formats.", "", "<pause>"}},
      {"thin sheet off Hoistem",
       {{10, "4000 -4"}, {20, "0 1 15"}},
       -1,
       {},
       false,
       {"", ">>>>> WARNING: Thin sheet option can only be used for",
        ">>>>>          Hoistem data (i.e. ISTEP=-1).",
        ">>>>>          Program will reset ITSHEET to 0.", "", "<pause>"}},
      {"file ends after the sharpening record",
       {},
       21,
       {},
       false,
       {"",
        ">>>>> WARNING : The parameter file records(s) after",
        ">>>>> the \"ISHARP\" are either not present, or a read",
        ">>>>> error has occurred. This could be due the use",
        ">>>>> of an old parameter file so the PROGRAM WILL",
        ">>>>> CONTINUE with default values of;",
        ">>>>>   IHC  = 0",
        ">>>>>   RON  = 800 micro.s",
        ">>>>>   ROFF =  40 micro.s",
        "",
        "<pause>",
        "",
        ">>>>> WARNING : The parameter file records(s) after",
        ">>>>> the \"IHC\" are either not present, or a read",
        ">>>>> error has occurred. This could be due the use",
        ">>>>> of an old parameter file so the PROGRAM WILL",
        ">>>>> CONTINUE with default HOISTEM values of;",
        ">>>>>   RON  = 800 micro.s",
        ">>>>>   ROFF =  40 micro.s",
        "",
        "<pause>"}},
      {"first channel inside the ramp-off",
       {{0, kDrop}, {13, "30 20 5 0.01"}},
       -1,
       {},
       false,
       {" **** Error detected: IERR = 402", " First channel time specified in PAR file ...",
        " ... must be later than turn-off ramp for this system (ISTEP= -1 ) ...",
        " ... unless #V3# identifier included on first line of PAR file"},
       {" **** Error detected: IERR = 402"}},
  };
  for (const auto& c : cases) check(c);
}

// Blank appended records are passed over, and a non-blank unknown record is quoted with its
// trailing blanks trimmed. A #WAVEFORM# record is skipped without any message unless the
// identifier is present and ISTEP is -4.
TEST(ParMessages, KeywordRecords) {
  const MessageCase cases[] = {
      {"rotation",
       {},
       -1,
       {"#ROTATE# 30 1000 2000 1"},
       false,
       {"", "Rotation parameter record =#ROTATE# 30 1000 2000 1"},
       {"", "Rotation parameter record =#ROTATE# 30 1000 2000 1"}},
      {"rotation with one value",
       {},
       -1,
       {"#ROTATE# 30"},
       true,
       {"", ">>>>> ERROR : #ROTATE# has insufficient parameter values.",
        ">>>>>         Check the PAR file records.",
        ">>>>>         Unable to read the required 4 parameters",
        ">>>>>         expected on the parameter file following",
        ">>>>>         the #ROTATE# keyword. Expecting to find;",
        ">>>>>         Rot_DEC, Rot_XREF, Rot_YREF, Rot_IADD_LOC", ">>>>>", "<pause>", kAborted}},
      {"unknown record",
       {},
       -1,
       {"", "   ", "extra stuff here  "},
       false,
       {"", "-------------", ">>>>> MESSAGE", "      Ignoring the following record on the PAR file",
        "      detected at or after the RON ROFF record.",
        "      This may be because the waveform is half-sine",
        "      and the RON ROFF parameters are irrelevant,",
        "      or it may be some other unused record at the", "      end of the PAR file.",
        "      Processing will continue anyway.", "      The ignored record follows;",
        "extra stuff here", "-------------", ""}},
      {"waveform without identifier",
       {{0, kDrop}, {10, "4000 -4"}},
       -1,
       {"#WAVEFORM# wave.txt"},
       false,
       {"Using PARAMETER FILE from command line: RUN.PAR"},
       {},
       {"MESSAGE", "waveform"}},
      {"waveform for ISTEP above -4",
       {},
       -1,
       {"#WAVEFORM# wave.txt"},
       false,
       {"Using PARAMETER FILE from command line: RUN.PAR"},
       {},
       {"MESSAGE", "waveform"}},
  };
  for (const auto& c : cases) check(c);
  // The waveform file name follows the keyword after any free-format
  // separator: blanks, a tab or a comma.
  for (const char* rec : {"#WAVEFORM# dir/wave.txt", "#WAVEFORM#\tdir/wave.txt",
                          "#WAVEFORM#,dir/wave.txt", "#WAVEFORM# , 'dir/wave.txt'"})
    check({rec,
           {{10, "4000 -4"}},
           -1,
           {rec},
           true,
           {"", "Tx waveform file =dir/wave.txt", "",
            ">>>>> ERROR : Unable to open the Tx waveform file dir/wave.txt"},
           {"", "Tx waveform file =dir/wave.txt"}});
}

// The limits and checks that keep a PAR value from hanging the run, using
// gigabytes or carrying an infinite or undefined value into the engine.
TEST(ParChecks, PulseIntervalsAndIterationsAreBounded) {
  const MessageCase cases[] = {
      // IINT + 1 would overflow, and 1e8 intervals would take 1.6 GB of
      // pulse tables.
      {"IINT at the largest integer",
       {{17, "2147483647"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 17 (IINT).",
        ">>>>>         IINT = 2147483647 but at most 100000 intervals can be sampled.", "<pause>",
        kAborted}},
      {"IINT of 1e8",
       {{17, "100000000"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 17 (IINT).",
        ">>>>>         IINT = 100000000 but at most 100000 intervals can be sampled.", "<pause>",
        kAborted}},
      {"IINT at the limit", {{17, "100000"}}, -1, {}, false, {}, {" CHANNELS  1  -  3  INCLUDED"}},
      // A half-sine pulse is sampled finer than its narrowest window (20
      // micro.s here): 1e10 micro.s would need 500000001 intervals.
      {"half-sine pulse needing too many intervals",
       {{10, "1e10 0"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 17 (IINT).",
        ">>>>>         The half-sine pulse of 10000000000 micro.s needs 500000001",
        ">>>>>         intervals to be sampled finer than the narrowest",
        ">>>>>         window, but at most 100000 can be sampled.", "<pause>", kAborted}},
      // With TOL = 0 the fit runs to ITMAX at every channel of every station.
      {"ITMAX at the largest integer",
       {{16, "2147483647 0.02 0 0"}},
       -1,
       {},
       false,
       {"", ">>>>> WARNING: Parameter file record 16 (ITMAX, PERT, TOL, IPRINT).",
        ">>>>>          ITMAX = 2147483647 is beyond the limit of 1000 iterations.",
        ">>>>>          Program will use ITMAX = 1000.", "", "<pause>"},
       {" ITMAX = 1000    PERT = 0.02   TOL = 0   IPRINT = 0"}},
      {"ITMAX at the smallest integer keeps its sign",
       {{16, "-2147483648 0.02 0 0"}},
       -1,
       {},
       false,
       {"", ">>>>> WARNING: Parameter file record 16 (ITMAX, PERT, TOL, IPRINT).",
        ">>>>>          ITMAX = -2147483648 is beyond the limit of 1000 iterations.",
        ">>>>>          Program will use ITMAX = -1000.", "", "<pause>"},
       {" ITMAX = -1000    PERT = 0.02   TOL = 0   IPRINT = 0"}},
      {"ITMAX at the limit",
       {{16, "1000 0.02 0 0"}},
       -1,
       {},
       false,
       {},
       {" ITMAX = 1000    PERT = 0.02   TOL = 0   IPRINT = 0"},
       {"is beyond the limit"}},
  };
  for (const auto& c : cases) check(c);
  // The value used is the capped one: a negative ITMAX still selects the
  // altitude fit, and with it the height correction.
  TempDir d;
  // The capped -1000 is what the reader keeps, and a negative ITMAX sets IHC to 1.
  const RunConfig cfg = read_here(d, {{16, "-2147483648 0.02 0 0"}});
  EXPECT_EQ(cfg.ITMAX, -1000);
  EXPECT_EQ(cfg.IHC, 1);
}

// The component blocks each span NCH = 3 columns from their start value and must fit in NVAR = 8.
// The sums are checked in wider arithmetic: CHn - CH1 + 1 from the extreme values is 2147483647 +
// 2147483648 + 1 = 4294967296. With the columns reversed, CH1 is out of range, and that is what
// gets reported.
TEST(ParChecks, ExtremeColumnNumbersDoNotWrapRound) {
  const MessageCase cases[] = {
      // 2147483647 + 3 - 1 wraps to a negative number in 32 bits, which
      // passed as "inside the record".
      {"second component block at the largest integer",
       {{4, "1 2 3 4 5 7 0 0 0 0 0 0 2147483647 2147483647"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 4 (column numbers).",
        ">>>>>         Column value 13 = 2147483647 starts a block of 3 channels",
        ">>>>>         that does not fit in the 8 data columns.", "<pause>", kAborted}},
      {"third component block at the largest integer",
       {{4, "1 2 3 4 5 7 0 0 0 0 0 0 1 3 2147483647 0"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 4 (column numbers).",
        ">>>>>         Column value 15 = 2147483647 starts a block of 3 channels",
        ">>>>>         that does not fit in the 8 data columns.", "<pause>", kAborted}},
      // CHn - CH1 + 1 from the extreme integers: 4294967296 channels, not 0.
      {"channel count from the extreme integers",
       {{4, "1 2 3 4 -2147483648 2147483647 0 0 0 0"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Maximum number of channels exceeded.",
        ">>>>>         You have specified : 4294967296 (CHn - CH1 + 1)",
        ">>>>>         Program limit is   : 150", ">>>>>", "<pause>", kAborted}},
      {"reversed extreme channel columns",
       {{4, "1 2 3 4 2147483647 -2147483648 0 0 0 0"}},
       -1,
       {},
       true,
       {"", ">>>>> ERROR : Parameter file record 4 (column numbers).",
        ">>>>>         The column for CH1 is 2147483647,",
        ">>>>>         It must lie between 1 and 8", ">>>>>         (the number of data columns).",
        "<pause>", kAborted}},
  };
  for (const auto& c : cases) check(c);
  // A block that ends on the last column is accepted.
  TempDir d;
  // The second block starts at column 6 and ends on column 8, the last one, so it is accepted.
  const RunConfig cfg = read_here(d, {{4, "1 2 3 4 5 7 0 0 0 0 0 0 6 8 0 0"}});
  EXPECT_EQ(cfg.cols[12], 6);
  EXPECT_EQ(cfg.NCH, 3);
}

// Every real-valued record refuses inf and nan in any spelling, naming the record and quoting its
// text. An index of 0 appends the text as a new record, which is used for the #ROTATE# case.
TEST(ParChecks, NonFiniteRealsAreRefusedNamingTheRecord) {
  struct Case {
    size_t index;       // the record replaced, or appended when 0
    const char* text;   // its text, quoted in the message
    const char* where;  // the record as the message names it
  } cases[] = {
      {6, "nan 1000000 0 10000000", "record 6 (XMIN, XMAX, YMIN, YMAX)"},
      {7, "-1 inf", "record 7 (IDAT, ConversionFactor)"},
      {9, "25 nan 1", "record 9 (TXFREQ, TXMOMi, RXAREA)"},
      {10, "-Infinity -1", "record 10 (PULSE, ISTEP)"},
      {12, "NaN 0 30", "record 12 (X0, DEL0, ALT0)"},
      {12, "0 0 inf 1", "record 12 (X0, DEL0, ALT0)"},
      {14, "200 40 nan 0.01", "record 14 (channel 2 time, width)"},
      {16, "20 nan 0.001 0", "record 16 (ITMAX, PERT, TOL, IPRINT)"},
      {18, "nan 5", "record 18 (SIG1, SIG1MAX)"},
      {19, "5 inf", "record 19 (PCERR0, SDMIN0, IEDIT)"},
      {22, "800 nan", "record 22 (RON, ROFF)"},
      {0, "#ROTATE# nan 1000 2000 1", "#ROTATE# record"},
  };
  for (const auto& c : cases) {
    std::vector<Edit> edits;
    std::vector<std::string> append;
    if (c.index == 0)
      append.emplace_back(c.text);
    else
      edits.push_back({c.index, c.text});
    check({c.where,
           edits,
           -1,
           append,
           true,
           {"", std::string(">>>>> ERROR : Parameter file ") + c.where + ".",
            ">>>>>         A value is not a finite number (inf or nan):",
            std::string(">>>>>         \"") + c.text + "\"",
            ">>>>>         Check the PAR file records.", "<pause>", kAborted}});
  }
}

// With IDAT above 0 and MODE 1 or 2, an X0 or DEL0 of 0 is fatal. With IDAT -1 or MODE 4, the same
// geometry passes and must not mention the offsets.
TEST(ParChecks, NormalisedHorizontalDataNeedBothOffsets) {
  const std::vector<std::string> refused = {
      "",
      ">>>>> ERROR : Parameter file record 12 (X0, DEL0, ALT0).",
      ">>>>>         With IDAT > 0 and MODE 1 or 2 the data are normalised",
      ">>>>>         by the horizontal primary field coupling, which is",
      ">>>>>         zero when X0 or DEL0 is 0.",
      "<pause>",
      kAborted};
  struct Case {
    const char* name;
    const char *idat, *mode, *geometry;
    bool fatal;
  } cases[] = {
      {"IDAT 1, MODE 1, DEL0 0", "1", "1", "10 0 30", true},
      {"IDAT 2, MODE 2, DEL0 0", "2", "2", "10 0 30", true},
      {"IDAT 1, MODE 2, X0 0", "1", "2", "0 5 30", true},
      {"both offsets given", "1", "2", "10 5 30", false},
      {"data not normalised", "-1", "1", "10 0 30", false},
      {"vertical component", "1", "4", "10 0 30", false},
  };
  for (const auto& c : cases)
    check({c.name,
           {{7, c.idat}, {11, c.mode}, {12, c.geometry}},
           -1,
           {},
           c.fatal,
           c.fatal ? refused : std::vector<std::string>{},
           {},
           c.fatal ? std::vector<std::string>{} : std::vector<std::string>{"X0 or DEL0"}});
}

// One number reader: the same text gives the same value, or the same
// refusal, in a PAR record and in a survey data record.
TEST(ParChecks, PathsShareOneNumberReader) {
  const std::string zeros(300, '0');
  const struct {
    std::string text;
    bool ok;
    double value;
  } cases[] = {
      {zeros + "1.25", true, 1.25},
      {"+" + zeros + "1.25", true, 1.25},
      {"-0." + zeros + "125e301", true, -1.25},
      {"1." + std::string(200, '5'), true, 1.5555555555555556},
      {"+1.5", true, 1.5},
      {"1.5D3", true, 1500},
      {"1.5d-3", true, 0.0015},
      {"-2.5q2", true, -250},
      {"1.5+3", true, 1500},
      {"+.5", true, 0.5},
      {"5.", true, 5},
      {"1e-400", true, 0},
      {"1e400", false, 0},
      {"1.5e", false, 0},
      {"+", false, 0},
      {"1.5x", false, 0},
      {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    double par = -7, survey = -7;
    EXPECT_EQ(textio::read_list(c.text, par) == 0, c.ok);
    EXPECT_EQ(read_values(c.text, 1, &survey) == kValuesOk, c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(par, c.value);
      // Exact equality, not just closeness: both paths must give the same double.
      EXPECT_EQ(par, survey);
    }
  }
  // A PAR record keeps 200 characters: a window value written with 170
  // leading zeros is read, not refused.
  TempDir d;
  // 170 zeros, "5" and the other three values make 190 characters, so the record stays under the
  // 200-character cut and XMIN reads as 5.
  const RunConfig cfg = read_here(d, {{6, std::string(170, '0') + "5 1000000 0 10000000"}});
  EXPECT_EQ(cfg.XMIN, 5);
  EXPECT_EQ(cfg.XMAX, 1000000);
}

// IPRINT on record 16 picks the diagnostic files: 1 writes three fixed names, 2 writes the stem
// with .JVO, and 3 writes VIRGA.par. Its first lines repeat the title, the data file name and
// NVAR, each with a leading blank.
TEST(ParFiles, PrintLevelFilesAndProtectedNames) {
  struct Case {
    const char* iprint;
    std::vector<std::string> files;
  } cases[] = {
      {"1", {"CONDY.OUT", "CHI2.OUT", "CALCVALS.DAT"}},
      {"2", {"RUN.JVO"}},
      {"3", {"VIRGA.par"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iprint);
    TempDir d;
    d.write("RUN.PAR", par_text({{16, std::string("20 0.02 0.001 ") + c.iprint}}));
    d.write("DATA.XYZ", "");
    testsupport::RunOptions o;
    o.cwd = d.path();
    EXPECT_EQ(testsupport::run_tarvair({"RUN.PAR"}, o).exit_code, testsupport::kExitNothingTransformed);
    for (const auto& f : c.files) EXPECT_TRUE(testsupport::fs::exists(d / f)) << f;
    if (std::string(c.iprint) == "3") {
      const auto v = testsupport::read_lines(d / "VIRGA.par");
      ASSERT_GE(v.size(), 3u);
      EXPECT_EQ(v[0], " " + base_records()[1]);
      EXPECT_EQ(v[1], " DATA.XYZ");
      EXPECT_EQ(v[2], " 8");
    }
  }
  // An output that would replace an input file (the PAR file, the data file)
  // or another output of the run is refused, and the inputs stay as they were.
  struct Clash {
    const char* par;
    const char* data;
  } clashes[] = {{"RUN.OUT", "DATA.XYZ"}, {"RUN.PAR", "RUN.OUT"}, {"CONDY.PAR", "DATA.XYZ"}};
  for (const auto& c : clashes) {
    SCOPED_TRACE(c.par + std::string(" ") + c.data);
    TempDir d;
    const std::string text = par_text({{2, c.data}, {16, "20 0.02 0.001 1"}});
    const std::string data = "1 2 3 4 5 6 7 8\n";
    d.write(c.par, text);
    d.write(c.data, data);
    testsupport::RunOptions o;
    o.cwd = d.path();
    const auto r = testsupport::run_tarvair({c.par}, o);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find(">>>>>         would replace an input file or another file"),
              std::string::npos);
    // The refusal comes before any output is written, so both inputs keep their exact text.
    EXPECT_EQ(testsupport::read_file(d / c.par), text);
    EXPECT_EQ(testsupport::read_file(d / c.data), data);
  }
}

// Where a run started from another folder puts its files: everything named
// after the PAR file goes beside it (the listing, the CDI files, the line
// files, the combined outputs, the height-corrected data, the IPRINT = 2
// file); the fixed-name diagnostic files of IPRINT = 1 and 3 go into the
// working folder. Names inside the PAR file (the data file) are taken from
// the working folder.
TEST(ParFiles, OutputsOfARunStartedFromAnotherFolder) {
  struct Case {
    const char* iprint;
    std::vector<std::string> beside_par, in_working_folder;
  } cases[] = {
      {"1",
       {"RUN.OUT", "RUN.CDI", "RUN_100.xyz", "RUN_line_channel.DAT", "RUN_array.DAT",
        "RUN_height_corrected.dat"},
       {"CONDY.OUT", "CHI2.OUT", "CALCVALS.DAT"}},
      {"2", {"RUN.OUT", "RUN.CDI", "RUN.JVO"}, {}},
      {"3", {"RUN.OUT", "RUN.CDI"}, {"VIRGA.par"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iprint);
    TempDir d;
    testsupport::fs::create_directory(d / "work");
    d.write(
        "RUN.PAR",
        par_text({{2, "../DATA.XYZ"}, {16, std::string("20 0.02 0.001 ") + c.iprint}, {21, "1"}}));
    d.write("DATA.XYZ", "100 10 20 30 0.5 0.2 0.05 0\n100 20 20 30 0.5 0.2 0.05 0\n");
    testsupport::RunOptions o;
    o.cwd = d / "work";
    o.timeout_seconds = 60;
    const auto r = testsupport::run_tarvair({"../RUN.PAR"}, o);
    ASSERT_EQ(r.exit_code, testsupport::kExitNothingTransformed) << r.out;
    std::set<std::string> in_par_folder, in_work;
    // Only regular files are gathered beside the PAR file, so the work folder itself is not
    // counted. That folder is checked as a minimum; the working folder must hold exactly the
    // fixed-name files.
    for (const auto& e : testsupport::fs::directory_iterator(d.path()))
      if (e.is_regular_file()) in_par_folder.insert(e.path().filename().string());
    for (const auto& e : testsupport::fs::directory_iterator(d / "work"))
      in_work.insert(e.path().filename().string());
    std::set<std::string> want_par(c.beside_par.begin(), c.beside_par.end());
    want_par.insert({"RUN.PAR", "DATA.XYZ"});
    for (const auto& f : want_par) EXPECT_TRUE(in_par_folder.count(f)) << f;
    EXPECT_EQ(in_work,
              std::set<std::string>(c.in_working_folder.begin(), c.in_working_folder.end()));
  }
}

}  // namespace
}  // namespace tarv
