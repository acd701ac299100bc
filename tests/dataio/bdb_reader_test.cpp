// The BDB survey database: the header and its edge cases (NBLOCKS 0, a
// header too small for its fields, a second header block, a header that
// cannot be used), the records widened to double as a stream that stops at
// the header's record count or the end of the file, the column report and the
// dump files, the station source over it, and the height-corrected BDB output
// read back through the reader. The fixtures are small binary files laid out
// byte by byte here, independently of the writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dataio/bdb_reader.hpp"
#include "dataio/bdb_station_source.hpp"
#include "dataio/height_corrected.hpp"
#include "support/capture.hpp"
#include "support/support.hpp"
#include "textio/fatal.hpp"

namespace tarv {
namespace {

using testsupport::CaptureStdout;
using testsupport::TempDir;
namespace fs = std::filesystem;

// The working folder of a test (the dump files have fixed names there).
struct WorkIn {
  fs::path old = fs::current_path();
  explicit WorkIn(const fs::path& p) { fs::current_path(p); }
  ~WorkIn() { fs::current_path(old); }
};

// A BDB file laid out byte by byte.
struct BdbBytes {
  int16_t NFIELDS = 0;
  int16_t NBLOCKS = 1;
  int32_t NRECORDS = 0;
  std::vector<std::string> names;
  std::vector<std::vector<float>> records;
  // Header bytes before record 1; -1: 4096 NBLOCKS (NBLOCKS 0 as 1), or the
  // end of the field descriptors when that is further.
  long header_bytes = -1;

  std::string bytes() const {
    std::string s;
    auto i16 = [&](int v) {
      s.push_back(static_cast<char>(v & 0xff));
      s.push_back(static_cast<char>((v >> 8) & 0xff));
    };
    i16(NFIELDS);
    i16(NBLOCKS);
    i16(0x7777);  // not used
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((static_cast<uint32_t>(NRECORDS) >> (8 * k)) & 0xff));
    s += "0123456789";
    for (const auto& n : names) {
      std::string f = n;
      f.resize(12, ' ');
      s += f + std::string(18, '#');
    }
    long h = header_bytes;
    if (h < 0) h = std::max<long>(4096L * (NBLOCKS == 0 ? 1 : NBLOCKS), static_cast<long>(s.size()));
    s.resize(static_cast<size_t>(h), '\x55');
    for (const auto& r : records)
      for (float v : r) {
        char b[4];
        std::memcpy(b, &v, 4);  // the test machine is little-endian
        s.append(b, 4);
      }
    return s;
  }
};

BdbBytes survey(int nfields, int nrecords_in_header, int nrecords_present) {
  BdbBytes b;
  b.NFIELDS = static_cast<int16_t>(nfields);
  b.NRECORDS = nrecords_in_header;
  for (int i = 1; i <= nfields; ++i) b.names.push_back(i == 1 ? "LINE" : "F" + std::to_string(i));
  for (int r = 1; r <= nrecords_present; ++r) {
    std::vector<float> v;
    for (int i = 1; i <= nfields; ++i) v.push_back(i == 1 ? 100.0f + static_cast<float>(r / 3) : 0.1f * r + i);
    b.records.push_back(v);
  }
  return b;
}

struct BdbFixture : ::testing::Test {
  TempDir dir;
  WorkIn work{dir.path()};  // before the reader, which commits its dumps here
  BdbReader bdb;
  std::array<int32_t, 10> cols{1, 2, 3, 2, 2, 3, 0, 0, 0, 0};
  void SetUp() override { ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr); }
  void open(const BdbBytes& b) { ASSERT_TRUE(bdb.open(dir.write("survey.bdb", b.bytes()).string())); }
  std::vector<std::string> read_header(int32_t IPRINT = 0) {
    CaptureStdout cap;
    bdb.READHEADERBDB(IPRINT, cols);
    return cap.lines();
  }
  std::vector<std::vector<double>> read_all() {
    std::vector<std::vector<double>> out;
    std::vector<double> v(static_cast<size_t>(bdb.header().NFIELDS), -1.0);
    while (bdb.READDATABDB(v)) out.push_back(v);
    return out;
  }
};

// Where record 1 starts, as the header's counts say, and the report of the
// header bytes.
TEST_F(BdbFixture, HeaderSizesAndTheFirstRecord) {
  struct Case {
    const char* what;
    int nfields, nblocks;
    long used, total;
  } cases[] = {
      {"NBLOCKS 0 is one block", 3, 0, 110, 4096},
      {"one block", 3, 1, 110, 4096},
      {"136 fields need a second block", 136, 2, 4100, 8192},
      {"a header too small for its fields: records follow the last field", 140, 1, 4220, 4096},
      {"a negative NBLOCKS: no padding", 4, -1, 140, -4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BdbBytes b = survey(c.nfields, 4, 4);
    b.NBLOCKS = static_cast<int16_t>(c.nblocks);
    open(b);
    const auto con = read_header();
    EXPECT_TRUE(testsupport::has_block(con, {"", " BDB file header information ;",
                                             " Number of Fields       = " + std::to_string(c.nfields),
                                             " Number of Data Records = 4",
                                             " Bytes in Header Used   = " + std::to_string(c.used),
                                             " Bytes in Header Total  = " + std::to_string(c.total), ""}))
        << testing::PrintToString(con);
    EXPECT_EQ(bdb.header().data_offset(), std::max(c.used, c.total));
    const auto recs = read_all();
    ASSERT_EQ(recs.size(), 4u);
    for (size_t r = 0; r < 4; ++r)
      for (size_t i = 0; i < b.records[r].size(); ++i)
        ASSERT_EQ(recs[r][i], static_cast<double>(b.records[r][i])) << "record " << r + 1 << " field " << i + 1;
  }
}

// Headers that cannot be used stop the run with a clear message, never an
// overflow of the 500-value station array or a read past the file.
TEST_F(BdbFixture, UnusableHeadersStopTheRun) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"NFIELDS 0", survey(0, 0, 0).bytes(), "its number of fields is 0"},
      {"NFIELDS negative", [] { auto b = survey(2, 0, 0); b.NFIELDS = -3; return b.bytes(); }(),
       "its number of fields is -3"},
      {"NFIELDS above 500", survey(501, 0, 0).bytes(), "its number of fields is 501"},
      {"a file shorter than the fixed header", std::string("\x02\x00\x01", 3), "shorter than its header"},
      {"a file that ends inside the field names", survey(10, 0, 0).bytes().substr(0, 100), "shorter than its header"},
      {"a file that ends inside the padding", survey(10, 0, 0).bytes().substr(0, 1000), "shorter than its header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BdbReader r;
    ASSERT_TRUE(r.open(dir.write("bad.bdb", c.bytes).string()));
    CaptureStdout cap;
    try {
      r.READHEADERBDB(0, cols);
      ADD_FAILURE() << "no stop";
    } catch (const textio::FatalStop& stop) {
      std::string all;
      for (const auto& l : stop.lines()) all += l + "\n";
      EXPECT_NE(all.find(c.message), std::string::npos) << all;
      EXPECT_EQ(stop.stop_text(), textio::kProgramAborted);
    }
  }
}

// The report names the field of every column role PAR record 4 defines and
// leaves out a role whose column number is 0; the column-name dump lists
// every field as 1X, I5, " = ", the 12-character name.
TEST_F(BdbFixture, ColumnReportAndColumnNameDump) {
  BdbBytes b = survey(12, 0, 0);
  b.names[6] = "TXRL";
  open(b);
  cols = {1, 2, 3, 4, 5, 12, 7, 0, 0, 0};
  const auto con = read_header();
  EXPECT_TRUE(testsupport::has_block(con, {" Your parameter file has defined these BDB file columns;",
                                           " (undefined columns are not listed)",
                                           " BDB column for LINE   :LINE        ",
                                           " BDB column for X      :F2          ",
                                           " BDB column for Y      :F3          ",
                                           " BDB column for ALT    :F4          ",
                                           " BDB column for CH1    :F5          ",
                                           " BDB column for CHn    :F12         ",
                                           " BDB column for ITXRL  :TXRL        ", ""}))
      << testing::PrintToString(con);
  for (const char* absent : {"IOFFX", "IOFFZ", "ITxCrnt"})
    for (const auto& l : con) EXPECT_EQ(l.find(absent), std::string::npos) << l;
  std::vector<std::string> failed;
  bdb.close_dumps(failed);
  EXPECT_TRUE(failed.empty());
  const auto dump = testsupport::read_lines(dir / kBdbColumnHeadersFile);
  ASSERT_EQ(dump.size(), 12u);
  EXPECT_EQ(dump[0], "     1 = LINE        ");
  EXPECT_EQ(dump[6], "     7 = TXRL        ");
  EXPECT_EQ(dump[11], "    12 = F12         ");
  EXPECT_FALSE(fs::exists(dir / kBdbAsciiDataFile)) << "the CSV dump is for IPRINT = -99 only";
}

// IPRINT = -99: the CSV dump has the names, then one line per record read,
// each record once even when the reader went back over it.
TEST_F(BdbFixture, CsvDumpHoldsEveryRecordOnce) {
  BdbBytes b = survey(2, 3, 3);
  b.records = {{1.5f, -2.0f}, {0.1f, 1e20f}, {3.0f, 4.0f}};
  open(b);
  read_header(-99);
  std::vector<double> v(2);
  ASSERT_TRUE(bdb.READDATABDB(v));
  ASSERT_TRUE(bdb.READDATABDB(v));
  bdb.seek_record(1);  // back to record 2
  ASSERT_TRUE(bdb.READDATABDB(v));
  EXPECT_EQ(v[0], static_cast<double>(0.1f));
  ASSERT_TRUE(bdb.READDATABDB(v));
  EXPECT_FALSE(bdb.READDATABDB(v));
  EXPECT_EQ(v[0], 3.0) << "values stay as they were at the end of the file";
  std::vector<std::string> failed;
  bdb.close_dumps(failed);
  EXPECT_TRUE(failed.empty());
  const auto csv = testsupport::read_lines(dir / kBdbAsciiDataFile);
  ASSERT_EQ(csv.size(), 4u);
  EXPECT_EQ(csv[0], "LINE        ,F2          ,");
  // Each value reads back to the widened 4-byte real.
  EXPECT_EQ(csv[1], "1.5,-2,");
  EXPECT_EQ(std::stod(csv[2]), static_cast<double>(0.1f));
  EXPECT_EQ(std::stod(csv[2].substr(csv[2].find(',') + 1)), static_cast<double>(1e20f));
  EXPECT_EQ(csv[3], "3,4,");
}

// The station source stops at the header's record count, or at the end of
// the file before it (a last record cut short counts as the end).
TEST_F(BdbFixture, StationSourceStopsAtTheRecordCountOrTheEndOfTheFile) {
  struct Case {
    const char* what;
    int in_header, present;
    int cut;  // bytes cut off the end of the file
    int stations;
    bool short_file;
  } cases[] = {
      {"the count and the file agree", 7, 7, 0, 7, false},
      {"NRECORDS smaller: later records are never read", 4, 7, 0, 4, false},
      {"NRECORDS larger: every record, then the file ends", 10, 7, 0, 7, true},
      {"a last record cut short is not read", 7, 7, 2, 6, true},
      {"NRECORDS 0", 0, 3, 0, 0, false},
  };
  RunConfig cfg;
  cfg.NVAR = -3;
  cfg.cols = {1, 2, 3, 2, 2, 3};
  cfg.LMIN = 0;
  cfg.LMAX = 9999;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = survey(3, c.in_header, c.present).bytes();
    bytes.resize(bytes.size() - static_cast<size_t>(c.cut));
    ASSERT_TRUE(bdb.open(dir.write("survey.bdb", bytes).string()));
    read_header();
    SurveyState st;
    st.DATAVALUE.assign(3, 0.0);
    BdbStationSource src(bdb, st, cfg);
    int n = 0;
    if (src.find_first())
      while (src.next_station() == RecordKind::Station) {
        ++n;
        EXPECT_EQ(st.LINE, 100 + n / 3);
        EXPECT_EQ(st.X, static_cast<double>(0.1f * static_cast<float>(n) + 2.0f));
      }
    EXPECT_EQ(n, c.stations);
    EXPECT_EQ(src.ended_short(), c.short_file);
    if (c.short_file) {
      EXPECT_EQ(src.records_read(), c.stations);
    }
  }
}

// The first station is read again after the search; the look-ahead at a new
// flightline gives the next record's line and position and leaves the source
// where it was; skipping passes over records; a saved place is returned to.
TEST_F(BdbFixture, StationSourceFirstStationLookAheadAndSkip) {
  BdbBytes b = survey(3, 6, 6);
  b.records = {{5, 0, 0}, {10, 1, 0}, {10, 2, 0}, {20, 3, 0}, {30, 4, 0}, {40, 5, 0}};
  open(b);
  read_header();
  RunConfig cfg;
  cfg.NVAR = -3;
  cfg.cols = {1, 2, 3, 2, 2, 3};
  cfg.LMIN = 10;
  SurveyState st;
  st.DATAVALUE.assign(3, 0.0);
  BdbStationSource src(bdb, st, cfg);
  ASSERT_TRUE(src.find_first());
  ASSERT_EQ(src.next_station(), RecordKind::Station);
  EXPECT_EQ(st.X, 1);
  SecondStation s = src.second_station(10, 0);
  EXPECT_EQ(s.kind, LookAhead::Found);
  EXPECT_EQ(s.line, 10);
  EXPECT_EQ(s.x, 2);
  EXPECT_EQ(st.X, 1) << "the look-ahead leaves the station's values alone";
  const auto mark = src.save();
  EXPECT_EQ(src.skip_records(1), 1);
  ASSERT_EQ(src.next_station(), RecordKind::Station);
  EXPECT_EQ(st.X, 3);
  {
    CaptureStdout cap;
    s = src.second_station(20, 1);
    EXPECT_TRUE(testsupport::has_block(cap.lines(), {"", " >>>>> WARNING : only a single station on FLTLINE 20"}));
  }
  EXPECT_EQ(s.line, 30);
  EXPECT_EQ(s.x, 4);
  src.restore(mark);
  ASSERT_EQ(src.next_station(), RecordKind::Station);
  EXPECT_EQ(st.X, 2);
  EXPECT_EQ(src.skip_records(5), 3) << "three records are left";
  {
    CaptureStdout cap;
    EXPECT_EQ(src.second_station(40, 0).kind, LookAhead::EndOfFile);
    EXPECT_TRUE(testsupport::has_block(cap.lines(), {"", " >>>>> ERROR : reading station 2, FLTLINE 40",
                                                     " >>>>> Unexpected end-of-file.", ""}));
  }
  EXPECT_FALSE(src.ended_short()) << "the header's six records were all there";
}

// The height-corrected BDB output reads back through the reader: 132
// channels make 136 fields, which need a second header block; the names,
// the record count and every value (as 4-byte reals) come back, the dummy
// included. The temporary parts are gone, and the console reports the
// header.
TEST(HeightCorrectedBdb, RoundTripThroughTheReader) {
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  TempDir dir;
  const std::string stem = (dir / "RUN").string();
  const int nch = 132;
  std::vector<std::vector<double>> db;
  {
    HeightCorrectedBdb out;
    ASSERT_TRUE(out.open(stem, nch));
    for (int s = 0; s < 3; ++s) {
      std::vector<double> v;
      for (int i = 1; i <= nch; ++i) v.push_back(i == 7 ? -999.25 : 1.0 / (i + s) * std::pow(10.0, s));
      out.write(1000 + s, 512345.67 + s, 6412345.5, 40, v);
      db.push_back(v);
    }
    CaptureStdout cap;
    ASSERT_TRUE(out.finish(true));
    const auto con = cap.lines();
    EXPECT_TRUE(testsupport::has_block(
        con, {"", " BDB OUTPUT for height corrected (HC) data was selected.",
              " HC BDB OUT Number of fields       = 136", " HC BDB OUT Number of Data Records = 3",
              " HC BDB OUT Bytes in Header Used   = 4100", " HC BDB OUT Bytes in Header Total  = 8192", "",
              " BDB OUTPUT column names are;", " HC BDB OUT column for LINE  is LINE        ",
              " HC BDB OUT column for X     is X           ", " HC BDB OUT column for Y     is Y           ",
              " HC BDB OUT column for ALT0  is ALT0        ", " HC BDB OUT column for CH1   is CH_0001     ",
              " HC BDB OUT column for CHn   is CH_0132     "}))
        << testing::PrintToString(con);
  }
  for (const char* gone : {"RUN_height_corrected.TMP1", "RUN_height_corrected.TMP2"})
    EXPECT_FALSE(fs::exists(dir / gone)) << gone;
  const std::string bytes = testsupport::read_file(dir / "RUN_height_corrected.bdb");
  ASSERT_EQ(bytes.size(), 8192u + 3u * 136u * 4u);
  EXPECT_EQ(bytes.substr(10, 10), "||||||||||");
  EXPECT_EQ(bytes.substr(32, 18), std::string(18, '/'));

  BdbReader r;
  ASSERT_TRUE(r.open((dir / "RUN_height_corrected.bdb").string()));
  std::array<int32_t, 10> cols{1, 2, 3, 4, 5, 136, 0, 0, 0, 0};
  {
    WorkIn w(dir.path());
    CaptureStdout cap;
    r.READHEADERBDB(0, cols);
    std::vector<std::string> failed;
    r.close_dumps(failed);
  }
  const BdbHeader& h = r.header();
  EXPECT_EQ(h.NFIELDS, 136);
  EXPECT_EQ(h.NBLOCKS, 2);
  EXPECT_EQ(h.NRECORDS, 3);
  EXPECT_EQ(h.COLUMNNAME[0], "LINE        ");
  EXPECT_EQ(h.COLUMNNAME[3], "ALT0        ");
  EXPECT_EQ(h.COLUMNNAME[4], "CH_0001     ");
  EXPECT_EQ(h.COLUMNNAME[135], "CH_0132     ");
  std::vector<double> v(136);
  for (int s = 0; s < 3; ++s) {
    ASSERT_TRUE(r.READDATABDB(v));
    EXPECT_EQ(v[0], 1000 + s);
    EXPECT_EQ(v[1], static_cast<double>(static_cast<float>(512345.67 + s)));
    EXPECT_EQ(v[3], 40);
    for (int i = 0; i < nch; ++i)
      ASSERT_EQ(v[4 + static_cast<size_t>(i)], static_cast<double>(static_cast<float>(db[static_cast<size_t>(s)][static_cast<size_t>(i)])));
    EXPECT_EQ(v[4 + 6], -999.25);
  }
  EXPECT_FALSE(r.READDATABDB(v));
}

// Input channel names carry over; a run without stations gives the header
// alone; a run that ends before the output is finished leaves neither the
// parts nor a final file (and an earlier final file stays).
TEST(HeightCorrectedBdb, NamesNoStationsAndAnUnfinishedRun) {
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  TempDir dir;
  const std::string stem = (dir / "RUN").string();
  {
    HeightCorrectedBdb out;
    ASSERT_TRUE(out.open(stem, 2));
    out.set_channel_names({"DBDT_EARLY  ", "DBDT_LATE"});
    ASSERT_TRUE(out.finish(false));
  }
  const std::string bytes = testsupport::read_file(dir / "RUN_height_corrected.bdb");
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_EQ(bytes.substr(0, 10), std::string("\x06\x00\x01\x00\x00\x00\x00\x00\x00\x00", 10));
  EXPECT_EQ(bytes.substr(20 + 4 * 30, 12), "DBDT_EARLY  ");
  EXPECT_EQ(bytes.substr(20 + 5 * 30, 12), "DBDT_LATE   ");
  EXPECT_EQ(bytes.substr(200), std::string(4096 - 200, '\0'));

  {
    HeightCorrectedBdb out;
    ASSERT_TRUE(out.open(stem, 2));
    out.write(1, 2, 3, 4, std::vector<double>{5, 6});
  }
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename(), "RUN_height_corrected.bdb") << "left behind: " << e.path();
  EXPECT_EQ(testsupport::read_file(dir / "RUN_height_corrected.bdb"), bytes) << "the earlier file stays";
}

}  // namespace
}  // namespace tarv

namespace tarv {
namespace {

// Damaged files: a valid survey with bytes of its header and records
// overwritten at random, or cut at a random length. Every one either stops
// with a FatalStop or is read to its end with at most its records; none
// reads past the file or past the station array (the sanitizer build checks
// that).
TEST_F(BdbFixture, DamagedFilesStopOrReadCleanly) {
  const std::string good = survey(5, 6, 6).bytes();
  std::mt19937 rng(7);
  RunConfig cfg;
  cfg.NVAR = -1;
  cfg.cols = {1, 2, 3, 4, 5, 5};
  cfg.LMIN = -1000000;
  cfg.LMAX = 1000000;
  int stopped = 0, read = 0;
  for (int trial = 0; trial < 300; ++trial) {
    std::string b = good;
    if (trial % 3 == 0) {
      b.resize(rng() % b.size());
    } else {
      const int n = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < n; ++k) {
        // Mostly the fixed header, where the counts are.
        const size_t at = (k == 0) ? rng() % 10 : rng() % b.size();
        b[at] = static_cast<char>(rng());
      }
    }
    BdbReader r;
    ASSERT_TRUE(r.open(dir.write("damaged.bdb", b).string()));
    CaptureStdout cap;
    try {
      const BdbHeader& h = r.READHEADERBDB(0, cols);
      SurveyState st;
      st.DATAVALUE.assign(static_cast<size_t>(h.NFIELDS), 0.0);
      BdbStationSource src(r, st, cfg);
      int64_t n = 0;
      if (src.find_first()) {
        (void)src.second_station(st.LINE, 0);
        while (src.next_station() == RecordKind::Station) ++n;
      }
      EXPECT_LE(n, std::max<int64_t>(h.NRECORDS, 0));
      EXPECT_LE(n, r.records_present());
      ++read;
    } catch (const textio::FatalStop&) {
      ++stopped;
    }
  }
  EXPECT_GT(stopped, 0);
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace tarv
