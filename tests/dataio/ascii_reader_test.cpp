// The ASCII survey reader: record splitting, the 5000-character window,
// going back to a remembered position, the free-format numeric read, "Line" headers, "*" fields and
// the record classification of data pass 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dataio/ascii_reader.hpp"
#include "dataio/record_class.hpp"
#include "support/capture.hpp"
#include "support/support.hpp"

namespace tarv {
namespace {

using testsupport::CaptureStdout;
using testsupport::TempDir;

std::vector<std::string> all_records(AsciiReader& r) {
  std::vector<std::string> v;
  while (r.next()) v.emplace_back(r.record());
  return v;
}

std::vector<std::string> records_of(const std::string& text) {
  TempDir d;
  AsciiReader r;
  EXPECT_TRUE(r.open(d.write("f.dat", text).string()));
  return all_records(r);
}

// 14 blanks, a quote, the record padded to 60 characters, a quote; after the
// leading blank of every console line.
std::string quoted60(const std::string& rec) {
  std::string s = std::string(15, ' ') + "\"" + rec.substr(0, 60);
  s.append(60 - std::min<size_t>(rec.size(), 60), ' ');
  return s + "\"";
}

TEST(AsciiReader, SplitsRecordsWhateverTheLineEnds) {
  const std::string nul("a\0b 1", 5);
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> records;
  } cases[] = {
      {"LF", "1 2\n3 4\n", {"1 2", "3 4"}},
      {"no line end at the end", "1 2\n3 4", {"1 2", "3 4"}},
      {"CR LF: the CR is not part of the record", "1 2\r\n3 4\r\n", {"1 2", "3 4"}},
      {"CR LF, last line without LF", "1 2\r\n3 4\r", {"1 2", "3 4"}},
      {"empty file", "", {}},
      {"blank records kept", "\n\n  \n", {"", "", "  "}},
      {"NUL byte is record text", nul + "\n", {nul}},
      {"non-ASCII bytes", "\xC3\xA9t\xE9 5\n", {"\xC3\xA9t\xE9 5"}},
      {"a CR inside a record stays", "1\r2\n", {"1\r2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(records_of(c.text), c.records) << c.what;
}

TEST(AsciiReader, SeesAtMost5000CharactersOfARecord) {
  const std::string exact(5000, 'x');
  const std::string longer = std::string(5000, 'y') + "TAIL";
  const std::string crlf_at_limit = std::string(5000, 'z') + "\r";
  const std::string huge = std::string(4990, '7') + std::string(1 << 20, '8');  // 1 MB line
  const auto recs = records_of(exact + "\n" + longer + "\n" + crlf_at_limit + "\n" + huge + "\nend");
  ASSERT_EQ(recs.size(), 5u);
  EXPECT_EQ(recs[0], exact);
  EXPECT_EQ(recs[1], std::string(5000, 'y'));
  EXPECT_EQ(recs[2], std::string(5000, 'z'));
  EXPECT_EQ(recs[3], std::string(4990, '7') + std::string(10, '8'));
  EXPECT_EQ(recs[4], "end");
}

// Records cross the boundaries of the 1 MiB read blocks; every one must come
// back whole and in order, with CR LF line ends too.
TEST(AsciiReader, RecordsAcrossReadBlocks) {
  for (const char* eol : {"\n", "\r\n"}) {
    std::string text;
    std::vector<std::string> expect;
    for (int i = 0; i < 60000; ++i) {
      expect.push_back(std::to_string(i) + " " + std::string(static_cast<size_t>(i % 37), 'a'));
      text += expect.back() + eol;
    }
    EXPECT_EQ(records_of(text), expect) << "line end size " << std::string(eol).size();
  }
}

TEST(AsciiReader, GoesBackToARememberedPosition) {
  TempDir d;
  std::string text;
  for (int i = 1; i <= 10; ++i) text += "r" + std::to_string(i) + "\n";
  AsciiReader r;
  ASSERT_TRUE(r.open(d.write("f.dat", text).string()));
  const AsciiReader::Position start = r.tell();
  ASSERT_EQ(r.skip(3), 3);
  const AsciiReader::Position p = r.tell();
  EXPECT_EQ(p.record, 3);
  EXPECT_EQ(p.offset, 9);  // "r1\nr2\nr3\n"
  ASSERT_EQ(r.skip(4), 4);
  ASSERT_TRUE(r.seek(p));
  EXPECT_EQ(r.record_number(), 3);
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.record(), "r4");
  EXPECT_EQ(r.record_number(), 4);

  EXPECT_EQ(r.skip(100), 6);  // to the end
  EXPECT_FALSE(r.next());
  ASSERT_TRUE(r.seek(p));
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.record(), "r4");
  ASSERT_TRUE(r.seek(start));
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.record(), "r1");

  ASSERT_TRUE(r.rewind());
  EXPECT_EQ(r.record_number(), 0);
  EXPECT_EQ(all_records(r).front(), "r1");
}

// Going back to a record of an earlier read block, from the end of a file of
// 1.6 MB: the position is a byte offset, so the reach of the step costs
// nothing.
TEST(AsciiReader, GoesBackAcrossReadBlocks) {
  TempDir d;
  std::string text;
  for (int i = 1; i <= 100000; ++i) text += std::to_string(i) + " 1.5 2.5 3.5\n";  // ~1.6 MB
  AsciiReader r;
  ASSERT_TRUE(r.open(d.write("f.dat", text).string()));
  ASSERT_EQ(r.skip(8), 8);
  const AsciiReader::Position at9 = r.tell();
  int64_t n = 8;
  AsciiReader::Position at99998;
  for (;;) {
    if (n == 99997) at99998 = r.tell();
    if (!r.next()) break;
    ++n;
  }
  ASSERT_EQ(n, 100000);
  ASSERT_TRUE(r.seek(at99998));
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.record(), "99998 1.5 2.5 3.5");
  ASSERT_TRUE(r.seek(at9));
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.record(), "9 1.5 2.5 3.5");
  EXPECT_EQ(r.record_number(), 9);
}

// Both data passes read the survey from its start. A FIFO, a device or a
// folder is refused before anything opens it (a FIFO without a writer would
// block the open, /dev/zero never ends), and a stream opened anyway cannot
// go back: rewind() says so instead of reading on as if the file had ended.
TEST(AsciiReader, OnlyARegularFileCanBeReadTwice) {
  TempDir d;
  const std::string fifo = (d / "survey.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string regular = d.write("survey.dat", "1 2\n").string();
  struct Case {
    std::string path;
    SurveyFileKind kind;
  } cases[] = {
      {regular, SurveyFileKind::Regular},
      {fifo, SurveyFileKind::NotRegular},
      {"/dev/zero", SurveyFileKind::NotRegular},
      {d.path().string(), SurveyFileKind::Folder},
      {(d / "none.dat").string(), SurveyFileKind::Missing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(survey_file_kind(c.path), c.kind) << c.path;
    AsciiReader r;
    EXPECT_EQ(r.open(c.path), c.kind == SurveyFileKind::Regular) << c.path;  // returns: nothing blocks
  }

  // A FIFO with a writer, opened on purpose: read once, then no way back.
  const int writer = ::open(fifo.c_str(), O_RDWR);  // a writer, so that opening it to read does not block
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "1 2\n3 4\n", 8), 8);
  AsciiReader r;
  ASSERT_TRUE(r.open(fifo, false));
  ::close(writer);
  EXPECT_EQ(all_records(r), (std::vector<std::string>{"1 2", "3 4"}));
  EXPECT_FALSE(r.rewind());
  EXPECT_FALSE(r.next());
}

TEST(ReadValues, StatusAndValuesByTable) {
  constexpr double U = 77;  // a value left unchanged
  struct Case {
    const char* text;
    int nvar;
    int status;
    std::vector<double> values;
  } cases[] = {
      {"1 2 3", 3, kValuesOk, {1, 2, 3}},
      {"1,2,3", 3, kValuesOk, {1, 2, 3}},
      {" 1 ,  2 ,3 ", 3, kValuesOk, {1, 2, 3}},
      {"1\t2\t3\r", 3, kValuesOk, {1, 2, 3}},
      {"1 2 3 4 5", 3, kValuesOk, {1, 2, 3}},
      {"1.5D2 -2E-1 .5", 3, kValuesOk, {150, -0.2, 0.5}},
      {"+5 1. -.25", 3, kValuesOk, {5, 1, -0.25}},
      {"1.0+2 3 4", 3, kValuesOk, {100, 3, 4}},
      {"2*7 1", 3, kValuesOk, {7, 7, 1}},
      {"1,,3", 3, kValuesOk, {1, U, 3}},
      {"2* 9", 3, kValuesOk, {U, U, 9}},
      {"1 2 3 / anything", 3, kValuesOk, {1, 2, 3}},
      {"1e-400 0 0", 3, kValuesOk, {0, 0, 0}},
      {"1 2", 3, kValuesShort, {1, 2, U}},
      {"", 3, kValuesShort, {U, U, U}},
      {"1,2,", 3, kValuesShort, {1, 2, U}},
      {"1 2 / 3", 3, kValuesEndedBySlash, {1, 2, U}},
      {"/ 1 2 3", 3, kValuesEndedBySlash, {U, U, U}},
      {"1 abc 3", 3, kValuesBad, {1, U, U}},
      {"1 2 1020abc", 3, kValuesBad, {1, 2, U}},
      {"1 * 3", 3, kValuesBad, {1, U, U}},
      {"1 1e999 3", 3, kValuesBad, {1, U, U}},
      {"1 12:30 3", 3, kValuesBad, {1, U, U}},
      {"0*5 1 2", 3, kValuesBad, {U, U, U}},
  };
  for (const auto& c : cases) {
    std::vector<double> v(static_cast<size_t>(c.nvar), U);
    EXPECT_EQ(read_values(c.text, c.nvar, v.data()), c.status) << c.text;
    EXPECT_EQ(v, c.values) << c.text;
  }
  // A NUL byte inside a field makes it non-numeric.
  std::vector<double> v(3, U);
  EXPECT_EQ(read_values(std::string_view("1 2\0 3", 6), 3, v.data()), kValuesBad);
}

TEST(RoundLine, HalvesAwayFromZeroAndSaturates) {
  constexpr int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  const std::pair<double, int32_t> cases[] = {
      {1020.0, 1020}, {2.5, 3},      {-2.5, -3}, {2.49, 2},  {-0.4, 0},
      {1019.5, 1020}, {1e12, hi},    {-1e12, lo}, {NAN, lo}, {INFINITY, hi},
  };
  for (auto [x, n] : cases) EXPECT_EQ(round_line(x), n) << x;
}

TEST(RecordTests, BlankRecordsAndLineWords) {
  for (const char* s : {"", "   ", "\t \t"}) EXPECT_TRUE(is_blank_record(s)) << '"' << s << '"';
  EXPECT_FALSE(is_blank_record("  0"));
  const std::pair<const char*, bool> words[] = {
      {"Line 1020", true}, {"LINE 1020", true}, {"xxLINExx", true}, {" 5 Line", true},
      {"line 1020", false}, {"LiNe 1", false}, {"Lin", false}, {"L", false}, {"LIne", false},
  };
  for (auto [s, yes] : words) EXPECT_EQ(has_line_word(s), yes) << s;
}

TEST(LineHeader, SeparatorsAndIntegerRead) {
  struct Case {
    const char* text;
    bool ok;        // status zero
    bool error;     // status positive
    int32_t line;   // LINE afterwards (starts at 7)
  } cases[] = {
      {"Line 1020", true, false, 1020},
      {"LINE 1020", true, false, 1020},
      {"Line\t1020", true, false, 1020},
      {"Line:1020", true, false, 1020},
      {"Line: 1020 extra words", true, false, 1020},
      {"  Line , 1020", true, false, 1020},
      {"Line 12345678901", true, false, 1234567890},  // words are 10 characters
      {"Line", false, false, 7},                      // nothing to read: line kept
      {"Line 1020.5", false, true, 7},
      {"Line L1020", false, true, 7},
      {"1020 Line", false, true, 7},
  };
  std::string work;
  for (const auto& c : cases) {
    int32_t line = 7;
    const int st = read_line_header(c.text, line, work);
    EXPECT_EQ(st == 0, c.ok) << c.text;
    EXPECT_EQ(st > 0, c.error) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
  }
}

TEST(ReplaceFields, AsteriskColonAndTab) {
  const std::string F = "         -999.250000";  // F20.6 of the dummy
  const std::pair<std::string, std::string> cases[] = {
      {"1 2 * 4", "1 2 " + F + "  4"},
      {"1 2 *", "1 2 " + F},
      {"*", " " + F},
      {"* *", " " + F + " " + F},
      {"12*3", "12 " + F + " 3"},
      {"1 2 3   ", "1 2 3   "},  // without "*" the record is untouched
  };
  for (const auto& [in, out] : cases) {
    std::string s = in;
    REPLACEASTERISKWITHVALUE(s, DUMMY);
    EXPECT_EQ(s, out) << in;
  }
  // The rebuilt record reads back with the dummy in the asterisk's place.
  std::string s = "10 20 * 40";
  REPLACEASTERISKWITHVALUE(s, DUMMY);
  std::vector<double> v(4);
  ASSERT_EQ(read_values(s, 4, v.data()), kValuesOk);
  EXPECT_EQ(v, (std::vector<double>{10, 20, -999.25, 40}));
  // A value too wide for F20.6 is written as asterisks, which are not searched
  // again: the edit ends.
  s = "a*b";
  REPLACEASTERISKWITHVALUE(s, 1e30);
  EXPECT_EQ(s, "a " + std::string(20, '*') + " b");

  s = "Line:\t1020:x";
  REPLACECOLONSWITHSPACES(s);
  REPLACETABSWITHSPACES(s);
  EXPECT_EQ(s, "Line  1020 x");
}

// ---- Data pass 2 classification ---------------------------------------------

RunConfig config4() {
  RunConfig cfg;
  cfg.NVAR = 4;
  cfg.cols = {1, 2, 3, 4, 4, 4};  // LINE, X, Y, ALT, channel 4
  cfg.LMIN = 10;
  cfg.LMAX = 1000;
  cfg.XMIN = cfg.YMIN = -1e9;
  cfg.XMAX = cfg.YMAX = 1e9;
  return cfg;
}

struct Pass2Fixture : ::testing::Test {
  TempDir dir;
  AsciiReader data;
  SurveyState st;
  RunConfig cfg = config4();
  void open(const std::string& text) {
    ASSERT_TRUE(data.open(dir.write("survey.dat", text).string()));
    st.prepare(cfg);
  }
};

TEST_F(Pass2Fixture, FirstStationSearchSkipsCommentsAndReplacesAsterisks) {
  open("/ comment\n"
       "\n"
       " / slash in column 2\n"
       "1 5 6 7\n"           // line below LMIN
       "12 100 200 *\n"      // the first station
       "12 101 201 3\n");
  CaptureStdout cap;
  AsciiReader::Position at;
  ASSERT_TRUE(find_first_station(data, st, cfg, &at));
  const auto out = cap.lines();
  EXPECT_EQ(out, (std::vector<std::string>{" Asterisk detected in data file;", " replaced with dummy = -999.25", ""}));
  EXPECT_EQ(st.LINE, 12);
  EXPECT_EQ(st.X, 100);
  EXPECT_EQ(st.Y, 200);
  EXPECT_EQ(st.DATAVALUE[3], -999.25);
  EXPECT_EQ(data.record_number(), 5);
  EXPECT_EQ(at.record, 4);
  // Back to where it starts: the station loop reads the first station again.
  ASSERT_TRUE(data.seek(at));
  st = SurveyState{};
  st.prepare(cfg);
  ASSERT_EQ(read_station_record(data, st, cfg), RecordKind::Station);
  EXPECT_EQ(data.record_number(), 5);
  EXPECT_EQ(st.X, 100);
  EXPECT_EQ(st.DATAVALUE[3], -999.25);
}

TEST_F(Pass2Fixture, FirstStationSearchHeadersAndUnreadableRecords) {
  open("Line 5\n"
       "1 0 0 0\n"         // line 5 in line-header mode: below LMIN
       "Line abc\n"        // bad header: skipped, line stays 5
       "LINE 20\n"
       "line 20\n"         // lower case: not a header, values unreadable
       "99 7 8 9\n");
  st.line_header_mode = true;
  CaptureStdout cap;
  ASSERT_TRUE(find_first_station(data, st, cfg));
  const auto out = cap.lines();
  EXPECT_EQ(st.LINE, 20);  // from the header, not the LINE column
  EXPECT_EQ(st.X, 7);
  EXPECT_EQ(data.record_number(), 6);
  EXPECT_TRUE(testsupport::has_block(out, {" >>>>> WARNING: Skipping record number 5",
                                           " >>>>>          IOSTAT read error 5010",
                                           " >>>>>          Start of the problem record follows;",
                                           quoted60("line 20")}));
}

TEST_F(Pass2Fixture, FirstStationSearchEndsAtEndOfFile) {
  open("1 0 0 0\n/ only lines below LMIN\n2 0 0 0");
  EXPECT_FALSE(find_first_station(data, st, cfg));
}

TEST_F(Pass2Fixture, StationLoopClassification) {
  const std::string long_bad = "12 1 2 x" + std::string(80, '9');
  open("12 1 2 3\n"
       "\n"
       "/ comment\n"
       "12 1 2\n"            // too few values
       + long_bad + "\n" +   // non-numeric
       " / x\n"              // values cut by a slash
       "12 * 2 3\n"          // asterisk: dummy, no message
       "Line 20\n"           // not in line-header mode: unreadable
       "13 4 5 6 / ok\n");
  struct Expect {
    RecordKind kind;
    int64_t recno;
    int status;  // of the warning, when skipped
  } expect[] = {
      {RecordKind::Station, 1, 0},
      {RecordKind::Skipped, 4, kValuesShort},
      {RecordKind::Skipped, 5, kValuesBad},
      {RecordKind::Skipped, 6, kValuesEndedBySlash},
      {RecordKind::Station, 7, 0},
      {RecordKind::Skipped, 8, kValuesBad},
      {RecordKind::Station, 9, 0},
      {RecordKind::EndOfFile, 9, 0},
  };
  for (const auto& e : expect) {
    CaptureStdout cap;
    const RecordKind k = read_station_record(data, st, cfg);
    const auto out = cap.lines();
    ASSERT_EQ(k, e.kind) << "record " << e.recno;
    EXPECT_EQ(data.record_number(), e.recno);
    if (k == RecordKind::Skipped) {
      ASSERT_EQ(out.size(), 4u);
      EXPECT_EQ(out[0], " >>>>> WARNING: Skipping record number " + std::to_string(e.recno));
      EXPECT_EQ(out[1], " >>>>>          IOSTAT read error " + std::to_string(e.status));
    } else {
      EXPECT_TRUE(out.empty()) << out.front();
    }
  }
  // The long record is quoted by its first 60 characters.
  ASSERT_TRUE(data.rewind());
  data.skip(4);
  CaptureStdout cap;
  read_station_record(data, st, cfg);
  EXPECT_EQ(cap.lines().back(), quoted60(long_bad));
}

TEST_F(Pass2Fixture, StationLoopValuesAndHeadersInLineHeaderMode) {
  open("12 1 2 3\n"
       "12 * 2 3\n"
       "Line 20\n"
       "\n"
       "LINE: 30\n"          // a header right after a header
       "5 6 7 8\n"
       "Line bad\n"          // bad number: LINE kept
       "5 9 9 9\n");
  st.line_header_mode = true;
  st.LINE = 12;
  struct Expect {
    int32_t line;
    double x, alt;
  } expect[] = {{12, 1, 3}, {12, -999.25, 3}, {30, 6, 8}, {30, 9, 9}};
  for (const auto& e : expect) {
    ASSERT_EQ(read_station_record(data, st, cfg), RecordKind::Station);
    EXPECT_EQ(st.LINE, e.line);
    EXPECT_EQ(st.X, e.x);
    EXPECT_EQ(st.value(4), e.alt);
  }
  EXPECT_EQ(read_station_record(data, st, cfg), RecordKind::EndOfFile);
}

TEST_F(Pass2Fixture, DecimationKeepsLineChangesAndStopsAtEndOfFile) {
  open("12 1 1 1\nLine 40\n12 2 2 2\n12 3 3 3\n");
  st.line_header_mode = true;
  EXPECT_EQ(skip_station_records(data, st, 3), 3);
  EXPECT_EQ(st.LINE, 40);
  EXPECT_EQ(skip_station_records(data, st, 5), 1);
  // Outside line-header mode a skipped header changes nothing.
  SurveyState plain;
  plain.LINE = 12;
  ASSERT_TRUE(data.rewind());
  EXPECT_EQ(skip_station_records(data, plain, 2), 2);
  EXPECT_EQ(plain.LINE, 12);
}

}  // namespace
}  // namespace tarv
