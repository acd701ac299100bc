// The look-ahead at the first station of a flightline: what it returns, what
// it prints, and where it leaves the file for the station loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dataio/first_station.hpp"
#include "support/capture.hpp"
#include "support/support.hpp"

namespace tarv {
namespace {

using testsupport::CaptureStdout;
using testsupport::TempDir;

// The pause prompt that closes every warning block; with stdin on /dev/null the pause reads
// end-of-file at once and the test goes on.
const std::string kPause = " Press <Enter> to continue, or <ctrl-C> to stop ... ";
// Shared by the single-station and read-error blocks but not by the end-of-file block, which says
// nothing about East, North.
const std::vector<std::string> kEastNorth = {" >>>>> This may corrupt the calculation of the assigned",
                                             " >>>>> coordinates \"East, North\" on the output file."};

// Expected console text when the look-ahead lands on another line; for example, (100, 2) gives
// "FLTLINE 100" and "NSKIP = 2", starting with a blank line and ending with the pause prompt.
std::vector<std::string> single_station_block(int line, int nskip) {
  std::vector<std::string> v = {"",
                                " >>>>> WARNING : only a single station on FLTLINE " + std::to_string(line),
                                " >>>>> Cannot assign \"East, North\" on the output file.",
                                " >>>>>   This warning could be due to the number",
                                " >>>>>   of readings on a flightline being only",
                                " >>>>>   NSKIP + 1 or fewer, in which case the",
                                " >>>>>   flightline that is too short may be the",
                                " >>>>>   one before the reported flightline number.",
                                " >>>>>   NSKIP = " + std::to_string(nskip)};
  v.insert(v.end(), kEastNorth.begin(), kEastNorth.end());
  v.insert(v.end(), {"", kPause});
  return v;
}

// The station number is fixed at 2 because the look-ahead only ever reads the record after the
// first station.
std::vector<std::string> read_error_block(int line) {
  std::vector<std::string> v = {"", " >>>>> WARNING : error reading station 2, FLTLINE " + std::to_string(line)};
  v.insert(v.end(), kEastNorth.begin(), kEastNorth.end());
  v.insert(v.end(), {"", kPause});
  return v;
}

// FLTLINE 100 is hard-coded to match the LINE value every case passes in.
const std::vector<std::string> kEndOfFileBlock = {"", " >>>>> ERROR : reading station 2, FLTLINE 100",
                                                  " >>>>> Unexpected end-of-file.", "", kPause};

TEST(HandleFirstStation, LooksAheadAndPutsTheFileBack) {
  // Points stdin at an empty source so that no case blocks on a pause.
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  const char* kEof = "<end of file>";
  struct Case {
    const char* what;
    std::string text;  // the first record is the first station
    // When true, LINE2 comes from a "Line N" header record, and without a header it keeps LINE
    // (100) even when the LINE column differs.
    bool mode;         // line-header mode
    LookAhead kind;
    int32_t line2;
    // A "*" in the Y column reads as -999.25, as the asterisk case expects.
    double x2, y2;
    std::vector<std::string> console;
    // kEof when nothing follows; in the blank-record cases it is the blank record straight after
    // the first station, where the file is put back.
    std::string next;  // what the station loop reads next
  } cases[] = {
      {"next station on the same line", "100 0 0 0\n100 3 4 0\n", false, LookAhead::Found, 100, 3, 4, {},
       "100 3 4 0"},
      {"a line of one station", "100 0 0 0\n200 5 6 0\n", false, LookAhead::Found, 200, 5, 6,
       single_station_block(100, 2), "200 5 6 0"},
      {"last station of the file", "100 0 0 0\n", false, LookAhead::EndOfFile, -1, -1, -1, kEndOfFileBlock, kEof},
      {"only blank and comment records left", "100 0 0 0\n\n/ end\n", false, LookAhead::EndOfFile, -1, -1, -1,
       kEndOfFileBlock, ""},
      {"a header outside line-header mode is passed over", "100 0 0 0\nLine 200\n200 1 1 0\n", false,
       LookAhead::ReadError, -1, -1, -1, read_error_block(100), "200 1 1 0"},
      {"too few values: the record is passed over", "100 0 0 0\n100 3\n100 6 8 0\n", false, LookAhead::ReadError,
       -1, -1, -1, read_error_block(100), "100 6 8 0"},
      {"blank and comment records are read past", "100 0 0 0\n\n/ note\n100 6 8 0\n", false, LookAhead::Found, 100,
       6, 8, {}, ""},
      {"an asterisk record is not lost", "100 0 0 0\n100 3 * 0\n", false, LookAhead::Found, 100, 3, -999.25, {},
       "100 3 * 0"},
      {"line-header mode: a header starts the next line", "5 0 0 0\nLine 200\n5 1 1 0\n", true, LookAhead::Found,
       200, 1, 1, single_station_block(100, 2), "Line 200"},
      {"line-header mode: the LINE column is not used", "5 0 0 0\n7 2 2 0\n", true, LookAhead::Found, 100, 2, 2, {},
       "7 2 2 0"},
      {"a slash after the line and position columns: the position is read", "100 0 0 0\n100 3 4 / cut\n",
       false, LookAhead::Found, 100, 3, 4, {}, "100 3 4 / cut"},
      {"a slash before the Y column: passed over", "100 0 0 0\n100 3 / cut\n100 6 8 0\n", false,
       LookAhead::ReadError, -1, -1, -1, read_error_block(100), "100 6 8 0"},
      {"line-header mode: the LINE column need not come before the slash", "5 0 0 0\n5 2 2 / x\n", true,
       LookAhead::Found, 100, 2, 2, {}, "5 2 2 / x"},
      {"line-header mode: a bad record after a header keeps the header", "5 0 0 0\nLine 200\nbad\n5 1 1 0\n", true,
       LookAhead::ReadError, -1, -1, -1, read_error_block(100), "Line 200"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    AsciiReader data;
    ASSERT_TRUE(data.open(dir.write("survey.dat", c.text).string()));
    // The first station must already be the current record before the look-ahead is called.
    ASSERT_TRUE(data.next());
    int32_t LINE = 100, LINE2 = -1, IX = 2, IY = 3, ILINE = 1, NVAR = 4, NSKIP = 2;
    bool mode = c.mode;
    double X2 = -1, Y2 = -1;
    CaptureStdout cap;
    const LookAhead k = HANDLEFIRSTSTATION(data, LINE, mode, LINE2, IX, IY, ILINE, NVAR, NSKIP, X2, Y2);
    const auto out = cap.lines();
    EXPECT_EQ(k, c.kind) << c.what;
    EXPECT_EQ(LINE2, c.line2) << c.what;
    EXPECT_EQ(X2, c.x2) << c.what;
    EXPECT_EQ(Y2, c.y2) << c.what;
    EXPECT_EQ(out, c.console) << c.what;
    // The current line number is never changed by the look-ahead, even when the next station
    // starts a new line.
    EXPECT_EQ(LINE, 100) << c.what;
    // One more read shows where the look-ahead left the file for the station loop.
    EXPECT_EQ(data.next() ? std::string(data.record()) : std::string(kEof), c.next) << c.what;
  }
}

}  // namespace
}  // namespace tarv
