// Data pass 1, the flightline check: line counts and lengths under the line
// range and coordinate window rules, the console report, the warnings and
// errors of the record classification, and the positioning for pass 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/pass1.hpp"
#include "textio/console.hpp"
#include "support/capture.hpp"
#include "support/support.hpp"

namespace tarv {
namespace {

using testsupport::CaptureStdout;
using testsupport::has_block;
using testsupport::TempDir;

const std::string kPause = " Press <Enter> to continue, or <ctrl-C> to stop ... ";

// Each test gets a fresh temporary directory, reader, survey state and config; ISTART starts at 7
// so that the tests can see pass 1 set it back to 0.
struct Pass1Fixture : ::testing::Test {
  TempDir dir;
  AsciiReader data;
  SurveyState st;
  RunConfig cfg;
  int32_t ISTART = 7;
  std::vector<std::string> out;

  void SetUp() override {
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);  // pauses continue at once
    cfg.NVAR = 4;
    cfg.cols = {1, 2, 3, 4, 4, 4};  // LINE, X, Y, ALT
    cfg.LMIN = 100;
    cfg.LMAX = 300;
    // The window is so wide that no station falls outside it unless a case lowers XMAX.
    cfg.XMIN = cfg.YMIN = -1e9;
    cfg.XMAX = cfg.YMAX = 1e9;
  }
  // Data pass 1 over `text`; a fresh survey state unless `same_run`.
  Pass1Result run(const std::string& text, bool same_run = false) {
    if (!same_run) st = SurveyState{};
    EXPECT_TRUE(data.open(dir.write("survey.dat", text).string()));
    CaptureStdout cap;
    Pass1Result r = data_pass1(cfg, data, st, ISTART);
    // Only the lines printed during this pass are kept, for the exact and has_block checks below.
    out = cap.lines();
    return r;
  }
};

TEST_F(Pass1Fixture, CountsAndMeasuresLinesAndReportsOnTheConsole) {
  const auto r = run("/ survey of two lines\n"
                     "100 0 0 50\n"
                     "100 3 4 50\n"
                     "100 6 8 50\n"
                     "200 10 10 50\n"
                     "200 10 15 50\n");
  EXPECT_EQ(r.line_count, 2);
  EXPECT_EQ(r.MAXDIST, (std::vector<float>{10, 5}));
  // maxdist takes a 1-based line index and gives 0 for an index past the last line.
  EXPECT_EQ(r.maxdist(2), 5.0f);
  EXPECT_EQ(r.maxdist(3), 0.0f);
  EXPECT_EQ(r.record_count, 6);
  EXPECT_FALSE(r.no_data);
  // Pass 1 always leaves ISTART at 0, whatever it held before.
  EXPECT_EQ(ISTART, 0);
  EXPECT_EQ(out, (std::vector<std::string>{
                     "", " Checking flightlines ............. (data pass 1)", "",
                     " Flightline range to be processed: 100 300", "",
                     "", " Number of flightlines in X,Y,Line min/max range = 2", "",
                     " Total number of records in data file = 6", "",
                     " Performing TarvAIR transformation ... (data pass 2)", ""}));
  // Pass 2 starts at the first record after the leading comment.
  ASSERT_TRUE(data.next());
  EXPECT_EQ(data.record(), "100 0 0 50");
  EXPECT_EQ(data.record_number(), 2);
}

// Each case sets its own LMIN, LMAX and XMAX. run() resets the survey state but keeps the config,
// so the fields each case leaves unset keep the fixture values.
TEST_F(Pass1Fixture, LineRangeAndWindowRules) {
  // "100 3" is 5 characters, the spaces 4991 and " 4 0" 4, so the record ends exactly at character
  // 5000.
  const std::string at5000 = "100 3" + std::string(5000 - 9, ' ') + " 4 0";
  ASSERT_EQ(at5000.size(), 5000u);
  struct Case {
    const char* what;
    std::string text;
    int32_t lmin, lmax;
    double xmax;
    int32_t count;
    std::vector<float> maxdist;
    int64_t records;
  } cases[] = {
      {"unsorted: the pass stops at the first line above LMAX",
       "100 0 0 0\n100 0 1 0\n300 0 0 0\n400 0 0 0\n200 0 0 0\n200 0 9 0\n", 100, 300, 1e9, 2, {1, 0}, 4},
      {"a line that leaves the window and comes back is one line",
       "100 0 0 0\n100 500 0 0\n100 30 40 0\n100 999 0 0\n", 100, 300, 100, 1, {50}, 4},
      {"a line number that reappears is a new line",
       "100 0 0 0\n200 0 0 0\n100 0 0 0\n100 0 2 0\n", 100, 300, 1e9, 3, {0, 0, 2}, 4},
      {"LMIN above every line: one line of length 0",
       "100 0 0 0\n100 3 4 0\n200 0 0 0\n", 1000, 2000, 1e9, 1, {0}, 3},
      {"the first station is not tested against LMAX or the window",
       "500 1e6 0 0\n500 3 4 0\n", 100, 300, 100, 1, {0}, 2},
      {"records below LMIN inside a line are left out",
       "50 0 0 0\n100 0 0 0\n50 9 9 0\n100 6 8 0\n", 100, 300, 1e9, 1, {10}, 4},
      {"line numbers round halves away from zero",
       "99.5 0 0 0\n100.49 3 4 0\n100.5 0 0 0\n", 100, 300, 1e9, 2, {5, 0}, 3},
      {"CR LF line ends and no line end at the end",
       "100 0 0 0\r\n100 3 4 0", 100, 300, 1e9, 1, {5}, 2},
      {"a record of exactly 5000 characters is read whole",
       "100 0 0 0\n" + at5000 + "\n", 100, 300, 1e9, 1, {5}, 2},
  };
  for (const auto& c : cases) {
    cfg.LMIN = c.lmin;
    cfg.LMAX = c.lmax;
    cfg.XMAX = c.xmax;
    const auto r = run(c.text);
    EXPECT_EQ(r.line_count, c.count) << c.what;
    EXPECT_EQ(r.MAXDIST, c.maxdist) << c.what;
    EXPECT_EQ(r.record_count, c.records) << c.what;
    // The console count line must match the counted lines in every case, not only the result
    // field.
    EXPECT_TRUE(has_block(out, {"", " Number of flightlines in X,Y,Line min/max range = " + std::to_string(c.count)}))
        << c.what;
  }
}

TEST_F(Pass1Fixture, LineHeadersSetTheLineNumber) {
  const auto r = run("/ Geosoft XYZ export\n"
                     "Line 100\n"
                     "5 0 0 0\n"
                     "5 3 4 0\n"
                     "LINE:\t200   \n"
                     "5 10 10 0\n");
  EXPECT_TRUE(st.line_header_mode);
  EXPECT_EQ(r.line_count, 2);
  EXPECT_EQ(r.MAXDIST, (std::vector<float>{5, 0}));
  EXPECT_TRUE(has_block(out, {" \"Line\" header at record = 2 : Line 100"}));
  // The echoed header has its trailing blanks removed but keeps the tab.
  EXPECT_TRUE(has_block(out, {" \"Line\" header at record = 5 : LINE:\t200"}));

  // A header without a number still sets line-header mode; a header whose
  // number is not an integer is passed over.
  run("Line\n100 0 0 0\n");
  EXPECT_TRUE(st.line_header_mode);
  run("Line 100.5\n100 0 0 0\n");
  EXPECT_FALSE(st.line_header_mode);
  // The line number 100 here comes from the data record, because the non-integer header was passed
  // over.
  EXPECT_EQ(st.LINE, 100);
}

TEST_F(Pass1Fixture, NonNumericFieldsAreReportedAndSkipped) {
  const auto r = run("line 1020\n"    // lower case: not a header
                     "100 0 0 0\n"
                     "line 1020\n"
                     "100 3 4 0\n");
  EXPECT_EQ(r.line_count, 1);
  EXPECT_EQ(r.MAXDIST, (std::vector<float>{5}));
  for (const char* tag : {"[3]", "[4]"}) {
    // The tag depends on the phase: record 1 comes before the first station and reports [3], while
    // record 3 comes after it and reports [4].
    const std::string n = std::string(tag) == "[3]" ? "1" : "3";
    EXPECT_TRUE(has_block(out, {"", std::string(" >>>>") + tag + " ERROR reading data values.",
                                "      Attempt to read a numeric value from a field",
                                "      with a non-numeric character.",
                                "      Data file record number        = " + n, "      Check your data file!",
                                "      Check that comments have a / in first column.", "", kPause}))
        << tag;
  }
}

TEST_F(Pass1Fixture, AsteriskRecordsAreLeftOut) {
  const auto r = run("100 0 0 0\n200 * 0 0\n100 3 4 0\n");
  EXPECT_EQ(r.line_count, 1);  // the "*" record would have started a line
  EXPECT_EQ(r.MAXDIST, (std::vector<float>{5}));
  EXPECT_TRUE(has_block(out, {" WARNING - data record containing \"*\" ignored at record number = 2"}));
}

// The first record, at (50,50), would have been the first station. Skipping it makes (0,0) the
// start, and with (3,4) and (6,8) the length is 10.
TEST_F(Pass1Fixture, SlashBeyondColumnOne) {
  const auto r = run(" 100 50 50 0 / the first such record is skipped\n"
                     "100 0 0 0 / later ones are read up to the slash\n"
                     "100 3 4 0\n"
                     " / values cut short: left out\n"
                     "100 6 8 0 /\n"
                     "100 30 40 / 9\n");  // taken, it would make the line 50 long
  EXPECT_EQ(r.line_count, 1);
  EXPECT_EQ(r.MAXDIST, (std::vector<float>{10}));
  const std::vector<std::string> warn = {"", " >>>>[1] WARNING.", "      Record(s) detected that have a slash (/)",
                                         "      in column 2 or beyond.",
                                         "      Skipping such record(s) to avoid errors.", "", kPause};
  EXPECT_TRUE(has_block(out, warn));
  // The warning and its pause appear once, even though several records carry a slash.
  EXPECT_EQ(std::count(out.begin(), out.end(), " >>>>[1] WARNING."), 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), kPause), 1);
  // The warning and its pause belong to the search for the first station:
  // after it, a record that a slash cuts short is left out without them, and
  // a slash after the last value is no matter at all.
  const auto r2 = run("100 0 0 0\n / values cut short\n100 30 40 / 9\n100 3 4 0 / note\n");
  // Only (0,0) and (3,4) are taken, which gives 5. The cut-short record and the three-value record
  // at (30,40) are left out.
  EXPECT_EQ(r2.MAXDIST, (std::vector<float>{5}));
  EXPECT_EQ(std::count(out.begin(), out.end(), " >>>>[1] WARNING."), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), kPause), 0);
}

TEST_F(Pass1Fixture, ColonsInTheFirstSearchGiveTheColonBlock) {
  cfg.LMIN = 0;
  run("100 0 0 0 12:30\n100 1 1 1\n");
  EXPECT_TRUE(has_block(out, {"", " Number of flightlines in X,Y,Line min/max range = 1", "", "",
                              " >>>> COLON(s) WERE DETECTED in some data records.",
                              "      These may cause those records to be seen as",
                              "      invalid. It is recommended that you ABORT",
                              "      this run (ctl-C), remove/replace the colons,", "      and then re-run.",
                              " (if you Continue, the program will probably crash).", kPause}));
  // After the first station colons are not looked for.
  const auto r = run("100 0 0 0\n100 1 1 1 12:30\n");
  EXPECT_FALSE(r.colons_seen);
  EXPECT_EQ(std::count(out.begin(), out.end(), " >>>> COLON(s) WERE DETECTED in some data records."), 0);
}

// A record that lacks the fourth value is fatal rather than skipped, whether it is short in the
// file or cut off by the read limit.
TEST_F(Pass1Fixture, TooFewValuesStopsTheRun) {
  // 5 + 4992 + 4 characters make 5001, so the 5000-character read loses the last value and leaves
  // three.
  const std::string cut = "100 3" + std::string(5000 - 8, ' ') + " 4 0";  // the 0 is character 5001
  for (const std::string& rec : {std::string("100 3 4"), cut}) {
    const auto path = dir.write("survey.dat", "100 0 0 0\n" + rec + "\n100 6 8 0\n");
    data.open(path.string());
    CaptureStdout cap;
    try {
      data_pass1(cfg, data, st, ISTART);
      ADD_FAILURE() << "no stop for a record of " << rec.size() << " characters";
    } catch (const textio::FatalStop& stop) {
      // The FatalStop is reported the way the program would report it, so the last printed line is
      // the abort banner.
      textio::con().report(stop);
    }
    const auto out = cap.lines();
    EXPECT_TRUE(has_block(out, {" >>>>[2] ERROR reading data values.",
                                "      Not enough variables on data file record.",
                                "      Data file record number        = 2",
                                "      No. of values expected by .PAR = 4", ""}))
        << rec.size();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), " ***** PROGRAM ABORTED *****");
  }
}

TEST_F(Pass1Fixture, FileWithoutDataRecords) {
  // The first text has only slash and backslash comments and no final line end; the second is
  // empty.
  for (const char* text : {"/ comment\n\\ backslash comment\n/ another", ""}) {
    const auto r = run(text);
    EXPECT_TRUE(r.no_data) << text;
    // Even with no data, the result holds one line of length 0.
    EXPECT_EQ(r.line_count, 1);
    EXPECT_EQ(r.MAXDIST, (std::vector<float>{0}));
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(out.end() - 3, out.end()),
              (std::vector<std::string>{"", "  ERROR >>>>> No data in file. <<<<<", kPause}));
  }
  // A blank record ends the leading comments: pass 2 starts there.
  const auto r = run("\\ header\n/ comment\n\n100 0 0 0\n");
  EXPECT_FALSE(r.no_data);
  ASSERT_TRUE(data.next());
  // Record 3, the empty one, is the first record pass 2 reads; the two comments before it are
  // passed over.
  EXPECT_EQ(data.record_number(), 3);
  EXPECT_EQ(data.record(), "");
}

// A file that cannot be rewound (a stream: here a FIFO with a writer, opened
// on purpose past the regular-file check) stops the run after pass 1 rather
// than leaving pass 2 to find "No data in file" and end as a success.
TEST_F(Pass1Fixture, FileThatCannotBeRewoundStopsTheRun) {
  const std::string fifo = (dir / "survey.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening the FIFO read-write gives it a writer without blocking and lets the data be written
  // before the reader opens it.
  const int writer = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  const std::string text = "100 0 0 0\n100 3 4 0\n";
  ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_TRUE(data.open(fifo, false));
  ::close(writer);
  CaptureStdout cap;
  try {
    data_pass1(cfg, data, st, ISTART);
    ADD_FAILURE() << "no stop for a file that cannot be rewound";
  } catch (const textio::FatalStop& stop) {
    textio::con().report(stop);
  }
  EXPECT_EQ(cap.lines(), (std::vector<std::string>{
                             "", " Checking flightlines ............. (data pass 1)", "",
                             " Flightline range to be processed: 100 300", "", "",
                             " >>>>> ERROR: the survey data file cannot be read a second time.",
                             " >>>>>        Data pass 2 reads it again from its start: it must be",
                             " >>>>>        a regular file (not a pipe or a device).", "", kPause,
                             " ***** PROGRAM ABORTED *****"}));
}

TEST_F(Pass1Fixture, BdbFileGetsNoFlightlineCheck) {
  // A negative NVAR selects the BDB path. The reader is never opened, and the callback stands in
  // for reading the header.
  cfg.NVAR = -12;
  cfg.IPRINT = -99;
  int header_reads = 0;
  CaptureStdout cap;
  const auto r = data_pass1(cfg, data, st, ISTART, [&] {
    ++header_reads;
    textio::con().say("(header)");
  });
  out = cap.lines();
  // The header callback runs exactly once, and no records or lines are counted.
  EXPECT_EQ(header_reads, 1);
  EXPECT_EQ(r.line_count, 0);
  EXPECT_EQ(r.record_count, 0);
  EXPECT_EQ(ISTART, 0);
  EXPECT_EQ(out, (std::vector<std::string>{
                     "", " Checking flightlines ... (data pass 1) ... NOT DONE due to BDB data file.", "",
                     " BDB file column headers saved in file TarvAIR_BDB_column_headers.txt",
                     " BDB file ascii   data   saved in file TarvAIR_BDB_ascii_data.csv   (IPRINT=-99)",
                     " (header)", " Total number of records in data file = 0", "",
                     " Performing TarvAIR transformation ... (data pass 2)", ""}));
}

// More lines than the 10000 of a fixed table: the table grows.
TEST_F(Pass1Fixture, ManyFlightlines) {
  // Line k has stations (0,k) and (k%7,k), so its length is k%7, a value each index can check.
  std::string text;
  for (int k = 1; k <= 12000; ++k) {
    const std::string line = std::to_string(k) + " ";
    text += line + "0 " + std::to_string(k) + " 0\n";
    text += line + std::to_string(k % 7) + " " + std::to_string(k) + " 0\n";
  }
  // The range is widened so that all 12000 line numbers fall inside it.
  cfg.LMIN = 1;
  cfg.LMAX = 100000;
  const auto r = run(text);
  ASSERT_EQ(r.line_count, 12000);
  ASSERT_EQ(r.MAXDIST.size(), 12000u);
  for (int k = 1; k <= 12000; ++k) ASSERT_EQ(r.maxdist(k), static_cast<float>(k % 7)) << k;
}

}  // namespace
}  // namespace tarv
