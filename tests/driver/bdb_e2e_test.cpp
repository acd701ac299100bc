// BDB surveys end to end: the same survey as ASCII columns (values rounded to
// 4-byte reals) and as a BDB file gives the same CDI rows in every output;
// the console reports the header and the share of records done; a file that
// ends before its record count gets the short-file warning; the columns of
// PAR record 4 are checked against the header's fields; and the
// height-corrected BDB output (IHC = -1) holds the amplitudes corrected to
// ALT0, the same as the text file of IHC = 1.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "dataio/bdb_reader.hpp"
#include "e2e_survey.hpp"
#include "support/capture.hpp"

namespace tarv::e2e {
namespace {

namespace fs = testsupport::fs;

// A BDB file of the test survey's 13 columns (line, X, Y, altitude, Tx RL,
// 8 channels); `nrecords` in the header (-1: the stations given).
std::string bdb_text(const std::vector<Rec>& recs, int nrecords = -1) {
  const int nf = 5 + kNch;
  std::string s;
  auto i16 = [&](int v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>((v >> 8) & 0xff));
  };
  auto real = [&](double v) {
    const float f = static_cast<float>(v);
    char b[4];
    std::memcpy(b, &f, 4);
    s.append(b, 4);
  };
  i16(nf);
  i16(1);
  i16(0);
  const auto n = static_cast<uint32_t>(nrecords < 0 ? static_cast<int>(recs.size()) : nrecords);
  for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((n >> (8 * k)) & 0xff));
  s.append(10, ' ');
  const char* names[5] = {"FLIGHT", "EAST", "NORTH", "HEIGHT", "TXRL"};
  for (int i = 0; i < nf; ++i) {
    std::string f = i < 5 ? names[i] : "DBDT_" + std::to_string(i - 4);
    f.resize(30, ' ');
    s += f;
  }
  s.resize(4096, '\0');
  for (const Rec& r : recs) {
    real(r.line);
    real(r.x);
    real(r.y);
    real(r.alt);
    real(r.txrl);
    for (double a : r.amps) real(a);
  }
  return s;
}

// Every value of the survey rounded to a 4-byte real, as a BDB file holds it.
std::vector<Rec> rounded(std::vector<Rec> recs) {
  auto f = [](double& v) { v = static_cast<double>(static_cast<float>(v)); };
  for (Rec& r : recs) {
    f(r.x);
    f(r.y);
    f(r.alt);
    f(r.txrl);
    for (double& a : r.amps) f(a);
  }
  return recs;
}

// A run of tarvair on a BDB survey in a fresh folder.
struct BdbRun {
  testsupport::TempDir dir;
  testsupport::RunResult result;
  std::vector<std::string> console;
  BdbRun(Par par, const std::string& bytes) {
    par.data_file = "SURVEY.BDB";
    par.NVAR = -1;
    dir.write("SURVEY.PAR", par.text());
    dir.write("SURVEY.BDB", bytes);
    testsupport::RunOptions o;
    o.cwd = dir.path();
    o.timeout_seconds = 60;
    result = testsupport::run_tarvair({"SURVEY.PAR"}, o);
    console = result.lines();
  }
  std::vector<std::string> lines(const std::string& name) const { return testsupport::read_lines(dir / name); }
};

// Two flightlines over a half-space, with a position lag so that the flight
// direction from the look-ahead at each line's first station counts.
std::vector<Rec> two_lines(const Par& par) {
  HalfSpace hs(par);
  std::vector<Rec> recs;
  for (int l = 0; l < 2; ++l)
    for (int i = 0; i < 4; ++i) {
      Rec r;
      r.line = 100 + 10 * l;
      r.x = 5000.3 + 25.1 * i * (l == 0 ? 1 : -1);
      r.y = 7000.7 + 3.3 * i + 100 * l;
      r.alt = 35 + 2.1 * i;
      r.txrl = 200.25;
      r.amps = hs.amplitudes(0.05 + 0.02 * i, r.alt);
      recs.push_back(r);
    }
  return recs;
}

// The same rows from both forms, with and without decimation (NSKIP = 1
// keeps stations 1 and 3 of each line).
TEST(BdbSurvey, SameRowsAsTheAsciiSurveyInEveryOutput) {
  Par par;
  par.POSLAG = 3;
  par.OutputFmt = 0;  // every output
  par.SIG1 = 0.2;
  const auto recs = rounded(two_lines(par));
  {
    par.NSKIP = 1;
    const SurveyRun ascii(par, recs);
    ASSERT_EQ(ascii.result.exit_code, 0) << ascii.result.out;
    const BdbRun bdb(par, bdb_text(recs));
    ASSERT_EQ(bdb.result.exit_code, 0) << bdb.result.out;
    const auto a = data_lines(ascii.lines("SURVEY.CDI")), b = data_lines(bdb.lines("SURVEY.CDI"));
    EXPECT_EQ(a.size(), 4u * kNch);
    EXPECT_EQ(a, b);
    par.NSKIP = 0;
  }
  const SurveyRun ascii(par, recs);
  ASSERT_EQ(ascii.result.exit_code, 0) << ascii.result.out;
  const BdbRun bdb(par, bdb_text(recs));
  ASSERT_EQ(bdb.result.exit_code, 0) << bdb.result.out;
  for (const char* f : {"SURVEY.CDI", "SURVEY_100.xyz", "SURVEY_110.xyz", "SURVEY_line_channel.DAT", "SURVEY_array.DAT"}) {
    SCOPED_TRACE(f);
    const auto a = data_lines(ascii.lines(f)), b = data_lines(bdb.lines(f));
    ASSERT_GE(a.size(), 4u);
    // Per-flightline files carry a copy of the PAR file (whose data file and
    // NVAR differ) and "Line" records: compare the rows.
    std::vector<std::string> ra, rb;
    for (const auto& l : a)
      if (l.find("Line ") == std::string::npos && l.find("SURVEY") == std::string::npos) ra.push_back(l);
    for (const auto& l : b)
      if (l.find("Line ") == std::string::npos && l.find("SURVEY") == std::string::npos) rb.push_back(l);
    EXPECT_EQ(ra, rb);
  }

  // The BDB console: no flightline check, the header report, the OVERALL
  // progress (after the last station 6 of the 8 records were stations that
  // are not the first of their line: 75 %), and no line-count warning (there
  // is no pass-1 count).
  const auto& c = bdb.console;
  EXPECT_TRUE(testsupport::has_block(
      c, {"", " Checking flightlines ... (data pass 1) ... NOT DONE due to BDB data file.", "",
          " BDB file column headers saved in file TarvAIR_BDB_column_headers.txt", "",
          " BDB file header information ;", " Number of Fields       = 13", " Number of Data Records = 8",
          " Bytes in Header Used   = 410", " Bytes in Header Total  = 4096", "",
          " Your parameter file has defined these BDB file columns;", " (undefined columns are not listed)",
          " BDB column for LINE   :FLIGHT      ", " BDB column for X      :EAST        ",
          " BDB column for Y      :NORTH       ", " BDB column for ALT    :HEIGHT      ",
          " BDB column for CH1    :DBDT_1      ", " BDB column for CHn    :DBDT_8      ",
          " BDB column for ITXRL  :TXRL        ", "", " Total number of records in data file = 0", "",
          " Performing TarvAIR transformation ... (data pass 2)", ""}))
      << bdb.result.out;
  EXPECT_GE(testsupport::find_line(
                c, " Line =      110  Distance =       75.9  OVERALL  =  75%  Stns.processed =      4"),
            0)
      << bdb.result.out;
  for (const auto& l : c) EXPECT_EQ(l.find("Line counter does"), std::string::npos) << l;
  EXPECT_TRUE(fs::exists(bdb.dir / "TarvAIR_BDB_column_headers.txt"));
}

// NRECORDS larger than the records present: all of them are processed, then
// the warning; NRECORDS smaller: the records after it are never read.
TEST(BdbSurvey, RecordCountAgainstTheFile) {
  Par par;
  par.OutputFmt = 1;
  par.SIG1 = 0.2;
  const auto recs = rounded(two_lines(par));
  {
    const BdbRun run(par, bdb_text(recs, 11));
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
    EXPECT_EQ(data_lines(run.lines("SURVEY.CDI")).size(), 8u * kNch);
    EXPECT_TRUE(testsupport::has_block(run.console, {"", " >>>>> WARNING: BDB data file appears to have ended",
                                                     " >>>>>          before the expected number of records",
                                                     " >>>>>          was read.",
                                                     " >>>>>         Actual records read before end-of-file = 8",
                                                     " >>>>>         BDB header expects number of records   = 11", ""}))
        << run.result.out;
  }
  {
    const BdbRun run(par, bdb_text(recs, 5));
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
    EXPECT_EQ(data_lines(run.lines("SURVEY.CDI")).size(), 5u * kNch);
    for (const auto& l : run.console) EXPECT_EQ(l.find("appears to have ended"), std::string::npos) << l;
  }
}

// A negative NVAR only says the data are a BDB file: the column numbers are
// checked against the header's fields. A mandatory column beyond them stops
// the run; an optional one gets the warning of an ASCII column beyond NVAR
// and is set to zero.
TEST(BdbSurvey, ColumnsAreCheckedAgainstTheHeaderFields) {
  Par par;
  par.OutputFmt = 1;
  par.SIG1 = 0.2;
  const auto recs = rounded(two_lines(par));
  {
    par.columns = "1 2 3 14 6 13 5 0 0 0";
    const BdbRun run(par, bdb_text(recs));
    EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
    EXPECT_TRUE(testsupport::has_block(run.console, {" >>>>> ERROR : Parameter file record 4 (column numbers).",
                                                     " >>>>>         The column for ALT is 14,",
                                                     " >>>>>         It must lie between 1 and 13"}))
        << run.result.out;
  }
  {
    par.columns = "1 2 3 4 6 13 20 0 0 0";
    const BdbRun run(par, bdb_text(recs));
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
    EXPECT_TRUE(testsupport::has_block(run.console, {"", " >>>>>WARNING :",
                                                     " ITXRL column number exceeds maximum specified column.",
                                                     " Tx RL data presumed absent: ITXRL set to zero"}))
        << run.result.out;
    // Tx RL (last column of the run file) is then 0.
    const Row r = parse_run_row(data_lines(run.lines("SURVEY.CDI")).at(0));
    EXPECT_EQ(r.txrl, 0);
  }
}

// Values of the records of a BDB file, read with the reader itself.
std::vector<std::vector<double>> read_bdb(const fs::path& file, BdbHeader& h) {
  BdbReader r;
  EXPECT_TRUE(r.open(file.string()));
  testsupport::TempDir work;
  const fs::path back = fs::current_path();
  fs::current_path(work.path());
  {
    testsupport::CaptureStdout cap;
    h = r.READHEADERBDB(0, {1, 2, 3, 4, 5, 5, 0, 0, 0, 0});
    std::vector<std::string> failed;
    r.close_dumps(failed);
  }
  fs::current_path(back);
  std::vector<std::vector<double>> out;
  std::vector<double> v(static_cast<size_t>(h.NFIELDS));
  while (r.READDATABDB(v)) out.push_back(v);
  return out;
}

// A half-space survey flown between 30 and 65 m: the height-corrected
// amplitudes are the half-space's response at ALT0 (within the search's
// tolerance), in the text file of IHC = 1 and, the same values as 4-byte
// reals, in the BDB file of IHC = -1, whose channel names come from the
// input header when the survey is a BDB file too.
TEST(HeightCorrectedOutputs, TextAndBdbHoldTheResponseAtAlt0) {
  const double sig = 0.1;
  Par par;
  par.OutputFmt = 1;
  par.SIG1 = 2 * sig;
  HalfSpace hs(par);
  const double alts[4] = {30, 40, 50, 65};
  std::vector<Rec> recs;
  for (int i = 0; i < 4; ++i) {
    Rec r;
    r.line = 100;
    r.x = 5000 + 25.0 * i;
    r.y = 7000;
    r.alt = alts[i];
    r.txrl = 200;
    r.amps = hs.amplitudes(sig, r.alt);
    recs.push_back(r);
  }
  recs = rounded(recs);
  const auto at_ref = hs.amplitudes(sig, par.ALT0);

  par.IHC = 1;
  const SurveyRun text(par, recs);
  ASSERT_EQ(text.result.exit_code, 0) << text.result.out;
  const auto hc = data_lines(text.lines("SURVEY_height_corrected.dat"));
  ASSERT_EQ(hc.size(), 4u);
  std::vector<std::vector<double>> text_values;
  for (const auto& l : hc) {
    std::istringstream in(l);
    std::vector<double> v;
    for (double d; in >> d;) v.push_back(d);
    ASSERT_EQ(v.size(), 4u + kNch + 1) << l;
    for (int j = 0; j < kNch; ++j) {
      const auto jj = static_cast<size_t>(j);
      EXPECT_NEAR(v[4 + jj], at_ref[jj], 5e-3 * at_ref[jj]) << l;
    }
    text_values.push_back(v);
  }

  par.IHC = -1;
  for (const bool bdb_input : {false, true}) {
    SCOPED_TRACE(bdb_input ? "BDB input" : "ASCII input");
    std::unique_ptr<SurveyRun> a;
    std::unique_ptr<BdbRun> b;
    fs::path dir;
    std::vector<std::string> console;
    if (bdb_input) {
      b = std::make_unique<BdbRun>(par, bdb_text(recs));
      ASSERT_EQ(b->result.exit_code, 0) << b->result.out;
      dir = b->dir.path();
      console = b->console;
    } else {
      a = std::make_unique<SurveyRun>(par, recs);
      ASSERT_EQ(a->result.exit_code, 0) << a->result.out;
      dir = a->dir.path();
      console = a->console;
    }
    EXPECT_TRUE(testsupport::has_block(
        console, {"", " BDB OUTPUT for height corrected (HC) data was selected.",
                  " HC BDB OUT Number of fields       = 12", " HC BDB OUT Number of Data Records = 4",
                  " HC BDB OUT Bytes in Header Used   = 380", " HC BDB OUT Bytes in Header Total  = 4096", "",
                  " BDB OUTPUT column names are;", " HC BDB OUT column for LINE  is LINE        ",
                  " HC BDB OUT column for X     is X           ", " HC BDB OUT column for Y     is Y           ",
                  " HC BDB OUT column for ALT0  is ALT0        ",
                  bdb_input ? " HC BDB OUT column for CH1   is DBDT_1      "
                            : " HC BDB OUT column for CH1   is CH_0001     ",
                  bdb_input ? " HC BDB OUT column for CHn   is DBDT_8      "
                            : " HC BDB OUT column for CHn   is CH_0008     "}))
        << ::testing::PrintToString(console);
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find("TMP"), std::string::npos) << e.path();
    BdbHeader h;
    const auto v = read_bdb(dir / "SURVEY_height_corrected.bdb", h);
    EXPECT_EQ(h.NFIELDS, 12);
    EXPECT_EQ(h.NRECORDS, 4);
    ASSERT_EQ(v.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(v[k][0], 100);
      EXPECT_EQ(v[k][3], par.ALT0);
      for (size_t j = 0; j < kNch; ++j)
        EXPECT_EQ(v[k][4 + j], static_cast<double>(static_cast<float>(text_values[k][4 + j])))
            << "station " << k << " channel " << j + 1;
    }
  }
}

}  // namespace
}  // namespace tarv::e2e

namespace tarv::e2e {
namespace {

// IPRINT = -99 with a BDB survey: the CSV dump holds the field names and
// every record once (the first station and the look-ahead records are read
// twice), and the engine leaves its two dump pairs in the working folder.
// IPRINT = -98 gives the same engine files and, without a terminal, never
// waits at its pauses.
TEST(BdbSurvey, DumpFilesOfIprint99And98) {
  Par par;
  par.OutputFmt = 1;
  par.SIG1 = 0.2;
  const auto recs = rounded(two_lines(par));
  par.IPRINT = -99;
  const BdbRun run(par, bdb_text(recs));
  ASSERT_EQ(run.result.exit_code, 0) << run.result.out;
  EXPECT_GE(testsupport::find_line(
                run.console, " BDB file ascii   data   saved in file TarvAIR_BDB_ascii_data.csv   (IPRINT=-99)"),
            0);
  const auto csv = run.lines("TarvAIR_BDB_ascii_data.csv");
  ASSERT_EQ(csv.size(), 9u);
  EXPECT_EQ(csv[0].substr(0, 26), "FLIGHT      ,EAST        ,");
  EXPECT_EQ(csv[1].substr(0, 4), "100,");
  EXPECT_EQ(csv[8].substr(0, 4), "110,");
  for (const char* f : {"TarvAIR_DLL_param_dump_1_in.txt", "TarvAIR_DLL_param_dump_1_out.txt",
                        "TarvAIR_DLL_param_dump_N_in.txt", "TarvAIR_DLL_param_dump_N_out.txt"})
    EXPECT_TRUE(fs::exists(run.dir / f)) << f;

  par.IPRINT = -98;
  const BdbRun paused(par, bdb_text(recs));
  ASSERT_EQ(paused.result.exit_code, 0) << paused.result.out;
  EXPECT_EQ(paused.lines("TarvAIR_DLL_param_dump_N_in.txt").size(),
            run.lines("TarvAIR_DLL_param_dump_N_in.txt").size());
  EXPECT_FALSE(fs::exists(paused.dir / "TarvAIR_BDB_ascii_data.csv")) << "the CSV dump is for -99 only";
}

}  // namespace
}  // namespace tarv::e2e

namespace tarv::e2e {
namespace {

// The height-corrected BDB output when the run stops: an engine stop (a
// station below 1 m) keeps the stations before it, with a header that counts
// them; a stop before any station (an unusable BDB header) leaves no output
// and no temporary part.
TEST(HeightCorrectedOutputs, BdbOutputWhenTheRunStops) {
  Par par;
  par.OutputFmt = 1;
  par.SIG1 = 0.2;
  par.IHC = -1;
  auto recs = rounded(two_lines(par));
  recs[5].alt = 0.5;
  {
    const BdbRun run(par, bdb_text(recs));
    EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
    EXPECT_GE(testsupport::find_line(run.console, "     Survey altitude is less than 1 metre."), 0) << run.result.out;
    for (const auto& e : fs::directory_iterator(run.dir.path()))
      EXPECT_EQ(e.path().filename().string().find("TMP"), std::string::npos) << e.path();
    BdbHeader h;
    const auto v = read_bdb(run.dir / "SURVEY_height_corrected.bdb", h);
    EXPECT_EQ(h.NRECORDS, 5);
    EXPECT_EQ(v.size(), 5u);
  }
  {
    std::string bytes = bdb_text(recs);
    bytes[0] = 0;  // NFIELDS 0
    const BdbRun run(par, bytes);
    EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
    EXPECT_TRUE(testsupport::has_block(run.console, {" >>>>> ERROR: The BDB data file header is not usable:",
                                                     " >>>>>        its number of fields is 0",
                                                     " >>>>>        (it must lie between 1 and 500)."}))
        << run.result.out;
    EXPECT_GE(testsupport::find_line(run.console, " ***** PROGRAM ABORTED *****"), 0) << run.result.out;
    for (const auto& e : fs::directory_iterator(run.dir.path())) {
      const std::string n = e.path().filename().string();
      EXPECT_TRUE(n == "SURVEY.PAR" || n == "SURVEY.BDB" || n == "SURVEY.OUT") << "left behind: " << n;
    }
  }
}

}  // namespace
}  // namespace tarv::e2e
