// The CDI output files: headers, station records and data lines.
//
// The expected lines below were written field by field from the record
// layouts (Fortran edit descriptors) and checked by hand:
//   run ".CDI" row      I8, 4(F11.2,1X), 2(F8.2,1X), F12.3, 1X, 2(F8.2,1X), 4X, I2
//   ".xyz" row          2(F10.2,1X), 2(F8.2,1X), 2(F11.2,1X), F12.3, 1X, 2(F8.2,1X), 4X, I2
//   "_line_channel" row I10 followed by the ".xyz" row
//   "_array" head       I10, F10.2,1X, 2(F11.2,1X), 2(F8.2,1X), trailing blank removed,
//                       then (1X,F10.2) depths, (1X,F8.2) conductivities,
//                       (1X,F12.3) times, (1X,F10.2) RLs, "*" placeholders
// Each string literal piece below is one field, so a wrong width or order
// shows up as a mismatch in that piece.
#include "dataio/cdi_outputs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/capture.hpp"
#include "support/support.hpp"
#include "textio/fatal.hpp"

namespace tarv {
namespace {

using testsupport::CaptureStdout;
using testsupport::read_lines;
using testsupport::TempDir;
namespace fs = std::filesystem;

const std::vector<std::string> kParRecords = {"Survey title", "", "data.txt 20"};

CdiHeaderInfo make_info(const TempDir& dir, int nch) {
  CdiHeaderInfo h;
  h.stem = (dir.path() / "SURVEY").string();
  h.version = "v5.50d (Jul/2020) REL      ";
  h.build_date = "Aug 05 2020";
  h.build_time = "14:34:59";
  h.run_date = "20240102";
  h.run_time = "030405.678";
  h.par_records = kParRecords;
  h.nch = nch;
  return h;
}

// Line 1020, station 7, three layers: the second has no conductivity.
// RL = TXRL - ALT - Z: 135.5 - 35.25 - 10 = 90.25 and 135.5 - 35.25 - 45.25 = 55.
CdiStation sample_station() {
  CdiStation st;
  st.line = 1020;
  st.station = 7;
  st.x = 512345.67;
  st.y = 6543210.12;
  st.dist = 1234.5;
  st.alt = 35.25;
  st.txrl = 135.5;
  st.itercs = 0;
  st.nrows = 3;
  st.z[0] = 10.0, st.condy[0] = 25.5, st.time[0] = 100.0, st.rl[0] = 90.25;
  st.z[1] = 20.5, st.condy[1] = -1.0, st.time[1] = 200.0, st.rl[1] = 79.75;
  st.z[2] = 45.25, st.condy[2] = 150.4, st.time[2] = 300.5, st.rl[2] = 55.0;
  return st;
}

std::vector<std::string> data_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> d;
  for (const auto& l : lines)
    if (!l.empty() && l[0] != '/') d.push_back(l);
  return d;
}

CdiOutputs::Selection all_outputs() { return {true, true, true, true}; }

// ---------------------------------------------------------------------------
// Headers

TEST(CdiHeaders, RunFilePlainAndWithRotationAndConstantAltitude) {
  TempDir dir;
  {
    RunCdiFile f;
    ASSERT_TRUE(f.open(make_info(dir, 3)));
    EXPECT_EQ(f.name(), (dir / "SURVEY.CDI").string());
  }
  EXPECT_EQ(read_lines(dir / "SURVEY.CDI"),
            (std::vector<std::string>{
                "/ TarvAIR build date Aug 05 2020",
                "/         build time 14:34:59",
                "/",
                "/ LINE          X           Y        DIST       DEPTH  CONDUCT       RL         TIME      ALT     TXRL"
                "   ITERCS",
            }));

  CdiHeaderInfo h = make_info(dir, 3);
  h.constant_altitude = true;
  h.rotate = true;
  h.rotate_record = "#ROTATE# 30.0 500000 6000000 1     ";
  h.Rot_DEC = 30;
  h.Rot_XREF = 500000;
  h.Rot_YREF = 6000000;
  h.Rot_IADD_LOC = 1;
  {
    RunCdiFile f;
    ASSERT_TRUE(f.open(h));
  }
  EXPECT_EQ(read_lines(dir / "SURVEY.CDI"),
            (std::vector<std::string>{
                "/ TarvAIR build date Aug 05 2020",
                "/         build time 14:34:59",
                "/ PROCESSED USING CONSTANT ALTITUDE ALT0",
                "/ ======================================",
                "/",
                "/Original coordinates have been rotated.",
                "/PAR file record is: #ROTATE# 30.0 500000 6000000 1",
                "/Rotation parameters are as follows;",
                "/DEC       (fltline bearing) =      30.00",
                "/XREF  (rotate about orig X) =  500000.00",
                "/YREF  (rotate about orig Y) = 6000000.00",
                "/IADD_LOC     (add back REF) =       1",
                "/",
                "/ LINE          X           Y        DIST       DEPTH  CONDUCT       RL         TIME      ALT     TXRL"
                "   ITERCS",
            }));
}

// The ".xyz" and "_line_channel" headers share their first lines and the
// PAR copy; the constant-altitude lines come right after the copy.
TEST(CdiHeaders, FlightlineAndAllLinesFiles) {
  for (bool constant_altitude : {false, true}) {
    SCOPED_TRACE(constant_altitude ? "constant altitude" : "measured altitude");
    TempDir dir;
    CdiHeaderInfo h = make_info(dir, 3);
    h.constant_altitude = constant_altitude;
    {
      LineCdiFile f;
      ASSERT_TRUE(f.open_line(h, 1020));
      LineChannelFile g;
      ASSERT_TRUE(g.open(h));
    }
    std::vector<std::string> common = {
        "/ TarvAIR",
        "/ v5.50d (Jul/2020) REL - Build date and time : Aug 05 2020, 14:34:59",
        "/ Run date and time : 20240102 030405.678",
    };
    std::vector<std::string> copy = {
        "/ Contents of the parameter file follows;",
        "/ --------------------------------------------",
        "/ Survey title",
        "/ ",
        "/ data.txt 20",
        "/ --------------------------------------------",
    };
    if (constant_altitude) {
      copy.push_back("/ PROCESSED USING CONSTANT ALTITUDE ALT0");
      copy.push_back("/ ======================================");
    }

    std::vector<std::string> xyz = common;
    xyz.push_back("/ CDI data for flightline 1020");
    xyz.insert(xyz.end(), copy.begin(), copy.end());
    xyz.insert(xyz.end(), {
        "/ The format of this file is consistent with Geosoft XYZ.",
        "/ \"Line\" headers refer to STATIONS on the current flightline.",
        "/ Data columns are;",
        "/ Distance  Depth  Conduct_mS_per_m  RL        East       North    Time_usec    TxAlt     TxRL IterCS",
        "/        X      Y  Conduct_mS_per_m  RL        East       North    Time_usec    TxAlt     TxRL IterCS",
    });
    EXPECT_EQ(read_lines(dir / "SURVEY_1020.xyz"), xyz);

    std::vector<std::string> all = common;
    all.push_back("/ CDI data for all selected flightlines.");
    all.insert(all.end(), copy.begin(), copy.end());
    all.insert(all.end(), {
        "/ The format of this file is consistent with Geosoft XYZ.",
        "/ \"Line\" headers refer to STATIONS on the current flightline - but in this file they are"
        " COMMENTED OUT and retained for information only.",
        "/ Data columns are;",
        "/     Line  Distance  Depth  Conduct_mS_per_m  RL        East       North    Time_usec    TxAlt     TxRL"
        " IterCS",
        "/     Line         X      Y  Conduct_mS_per_m  RL        East       North    Time_usec    TxAlt     TxRL"
        " IterCS",
    });
    EXPECT_EQ(read_lines(dir / "SURVEY_line_channel.DAT"), all);
  }
}

TEST(CdiHeaders, ArrayFileColumnNumbersAndNames) {
  struct Case {
    int nch;
    std::string numbers, names;
  } cases[] = {
      {1,
       "/        1         2           3           4        5        6"
       "          7"
       "        8"
       "            9"
       "         10",
       "      Line  Distance           X           Y      ALT     TXRL"
       "     Depth1"
       "    Cond1"
       "        Time1"
       "        RL1"},
      {3,
       "/        1         2           3           4        5        6"
       "          7          8          9"
       "       10       11       12"
       "           13           14           15"
       "         16         17         18",
       "      Line  Distance           X           Y      ALT     TXRL"
       "     Depth1     Depth2     Depth3"
       "    Cond1    Cond2    Cond3"
       "        Time1        Time2        Time3"
       "        RL1        RL2        RL3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nch);
    TempDir dir;
    CdiHeaderInfo h = make_info(dir, c.nch);
    h.constant_altitude = true;
    {
      ArrayChannelFile f;
      ASSERT_TRUE(f.open(h));
    }
    EXPECT_EQ(read_lines(dir / "SURVEY_array.DAT"),
              (std::vector<std::string>{
                  "/ TarvAIR",
                  "/ v5.50d (Jul/2020) REL - Build date and time : Aug 05 2020, 14:34:59",
                  "/ Run date and time : 20240102 030405.678",
                  "/ CDI data for all selected flightlines.",
                  "/ Contents of the parameter file follows;",
                  "/ --------------------------------------------",
                  "/ Survey title",
                  "/ ",
                  "/ data.txt 20",
                  "/ --------------------------------------------",
                  "/ PROCESSED USING CONSTANT ALTITUDE ALT0",
                  "/ ======================================",
                  "/ The format of this file is consistent with importing into a Geosoft ARRAY CHANNEL database."
                  " Import as type ASCII.",
                  "/ Data columns are;",
                  c.numbers,
                  c.names,
              }));
  }
}

// ---------------------------------------------------------------------------
// Station records

TEST(CdiStationRecords, AllOutputsForOneStation) {
  TempDir dir;
  {
    CdiOutputs out;
    out.open(make_info(dir, 3), all_outputs());
    out.start_line(1020);
    out.write_station(sample_station());
    out.close();
  }
  EXPECT_EQ(data_lines(read_lines(dir / "SURVEY.CDI")),
            (std::vector<std::string>{
                "    1020" "  512345.67 " " 6543210.12 " "    1234.50 " "     -10.00 "
                "   25.50 " "   90.25 " "     100.000 " "   35.25 " "  135.50 " "    " " 0",
                "    1020" "  512345.67 " " 6543210.12 " "    1234.50 " "     -45.25 "
                "  150.40 " "   55.00 " "     300.500 " "   35.25 " "  135.50 " "    " " 0",
            }));

  const std::string row1 = "   1234.50 " "    -10.00 " "   25.50 " "   90.25 " "  512345.67 " " 6543210.12 "
                           "     100.000 " "   35.25 " "  135.50 " "    " " 0";
  const std::string row3 = "   1234.50 " "    -45.25 " "  150.40 " "   55.00 " "  512345.67 " " 6543210.12 "
                           "     300.500 " "   35.25 " "  135.50 " "    " " 0";
  EXPECT_EQ(data_lines(read_lines(dir / "SURVEY_1020.xyz")),
            (std::vector<std::string>{"Line 1020_000007", row1, row3}));

  auto all = read_lines(dir / "SURVEY_line_channel.DAT");
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()),
            (std::vector<std::string>{"/Line 1020_000007", "      1020" + row1, "      1020" + row3}));

  // The array file: the column-name line (no "/") and the station line.
  EXPECT_EQ(data_lines(read_lines(dir / "SURVEY_array.DAT")).back(),
            (std::string{
                "      1020" "   1234.50 " "  512345.67 " " 6543210.12 " "   35.25 " "  135.50"
                "     -10.00" "          *" "     -45.25"
                "    25.50" "        *" "   150.40"
                "      100.000" "            *" "      300.500"
                "      90.25" "          *" "      55.00"}));

  // Every data line has the full record width.
  for (const auto& l : data_lines(read_lines(dir / "SURVEY.CDI"))) EXPECT_EQ(l.size(), 111u);
  for (const auto& l : data_lines(read_lines(dir / "SURVEY_1020.xyz"))) {
    if (l.rfind("Line", 0) != 0) {
      EXPECT_EQ(l.size(), 101u) << l;
    }
  }
}

// Each output has its own switch: with one selected, only that file appears,
// and it is the same file, line for line, as when all four are written.
TEST(CdiStationRecords, EachOutputAlone) {
  struct Case {
    CdiOutputs::Selection sel;
    const char* file;
  } cases[] = {
      {{true, false, false, false}, "SURVEY.CDI"},
      {{false, true, false, false}, "SURVEY_1020.xyz"},
      {{false, false, true, false}, "SURVEY_line_channel.DAT"},
      {{false, false, false, true}, "SURVEY_array.DAT"},
  };
  auto write = [](const TempDir& dir, CdiOutputs::Selection sel) {
    CdiOutputs out;
    out.open(make_info(dir, 3), sel);
    out.start_line(1020);
    out.write_station(sample_station());
  };
  TempDir all;
  write(all, all_outputs());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    write(dir, c.sel);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{c.file});
    const auto lines = read_lines(dir / c.file);
    EXPECT_FALSE(data_lines(lines).empty());
    EXPECT_EQ(lines, read_lines(all / c.file));
  }
}

// A new flightline closes the previous ".xyz" file and opens its own, with a
// fresh header; the combined files carry both lines.
TEST(CdiStationRecords, NewFlightlineGetsItsOwnFile) {
  TempDir dir;
  {
    CdiOutputs out;
    out.open(make_info(dir, 3), all_outputs());
    CdiStation st = sample_station();
    out.start_line(1020);
    out.write_station(st);
    st.station = 8;
    out.write_station(st);
    st.line = 1030;
    st.station = 1;
    out.start_line(1030);
    out.write_station(st);
  }
  auto l1020 = data_lines(read_lines(dir / "SURVEY_1020.xyz"));
  auto l1030 = data_lines(read_lines(dir / "SURVEY_1030.xyz"));
  ASSERT_EQ(l1020.size(), 6u);
  EXPECT_EQ(l1020[3], "Line 1020_000008");
  ASSERT_EQ(l1030.size(), 3u);
  EXPECT_EQ(l1030[0], "Line 1030_000001");
  EXPECT_NE(testsupport::find_line(read_lines(dir / "SURVEY_1030.xyz"), "/ CDI data for flightline 1030"), -1);
  auto all = read_lines(dir / "SURVEY_line_channel.DAT");
  EXPECT_NE(testsupport::find_line(all, "/Line 1030_000001"), -1);
  EXPECT_EQ(data_lines(all).size(), 6u);
  EXPECT_EQ(data_lines(read_lines(dir / "SURVEY_array.DAT")).size(), 4u);  // names line + 3 stations
}

// A flightline number that comes back after another line continues its own
// file: the stations written the first time are kept, and the station count
// goes on from the last one written for that line (the station loop numbers
// the stations of every visit from 1), so no two stations share a name.
TEST(CdiStationRecords, FlightlineMetAgainKeepsItsEarlierStations) {
  TempDir dir;
  {
    CdiOutputs out;
    out.open(make_info(dir, 3), all_outputs());
    CdiStation st = sample_station();
    // Line 1020 with stations 1 and 2, line 1030 with one, 1020 again with
    // two, 1030 again with one.
    for (auto [line, count] : {std::pair{1020, 2}, {1030, 1}, {1020, 2}, {1030, 1}}) {
      st.line = line;
      out.start_line(line);
      for (int32_t k = 1; k <= count; ++k) {
        st.station = k;
        out.write_station(st);
      }
    }
  }
  const auto lines = read_lines(dir / "SURVEY_1020.xyz");
  const auto rows = data_lines(lines);
  ASSERT_EQ(rows.size(), 12u);  // four stations: header line and two rows each
  EXPECT_EQ(rows[0], "Line 1020_000001");
  EXPECT_EQ(rows[3], "Line 1020_000002");
  EXPECT_EQ(rows[6], "Line 1020_000003");
  EXPECT_EQ(rows[9], "Line 1020_000004");
  EXPECT_NE(testsupport::find_line(lines, "/ CDI data for flightline 1020 (continued)"), -1);
  // One header: the continued section adds its comment line only.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "/ CDI data for flightline 1020"), 1);
  const auto l1030 = data_lines(read_lines(dir / "SURVEY_1030.xyz"));
  ASSERT_EQ(l1030.size(), 6u);
  EXPECT_EQ(l1030[0], "Line 1030_000001");
  EXPECT_EQ(l1030[3], "Line 1030_000002");
  // The all-lines file names the stations the same way.
  std::vector<std::string> names;
  for (const auto& l : read_lines(dir / "SURVEY_line_channel.DAT"))
    if (l.rfind("/Line ", 0) == 0) names.push_back(l);
  EXPECT_EQ(names, (std::vector<std::string>{"/Line 1020_000001", "/Line 1020_000002", "/Line 1030_000001",
                                             "/Line 1020_000003", "/Line 1020_000004", "/Line 1030_000002"}));
}

// Without a Tx RL column the loop passes RL 0 and TXRL 0: both columns read
// 0.00 on every line.
TEST(CdiStationRecords, NoTxRlColumnWritesZeroes) {
  TempDir dir;
  CdiStation st = sample_station();
  st.txrl = 0;
  st.rl.fill(0.0);
  {
    CdiOutputs out;
    out.open(make_info(dir, 3), all_outputs());
    out.start_line(1020);
    out.write_station(st);
  }
  for (const auto& l : data_lines(read_lines(dir / "SURVEY.CDI"))) {
    EXPECT_EQ(l.substr(65, 9), "    0.00 ") << l;  // RL
    EXPECT_EQ(l.substr(96, 9), "    0.00 ") << l;  // TXRL
  }
  for (const auto& l : data_lines(read_lines(dir / "SURVEY_1020.xyz"))) {
    if (l.rfind("Line", 0) == 0) continue;
    EXPECT_EQ(l.substr(31, 9), "    0.00 ") << l;
    EXPECT_EQ(l.substr(86, 9), "    0.00 ") << l;
  }
  auto arr = data_lines(read_lines(dir / "SURVEY_array.DAT"));
  ASSERT_EQ(arr.size(), 2u);
  EXPECT_EQ(arr[1].substr(54), "    0.00" "     -10.00          *     -45.25    25.50        *   150.40"
                               "      100.000            *      300.500"
                               "       0.00          *       0.00");
}

// A station without any conductivity: the station header only in the
// ".xyz" and all-lines files, nothing in the run file, placeholders in the
// array file.
TEST(CdiStationRecords, StationWithAllConductivitiesNegative) {
  TempDir dir;
  CdiStation st = sample_station();
  st.condy.fill(-999.25);
  st.condy[1] = -12.5;
  {
    CdiOutputs out;
    out.open(make_info(dir, 3), all_outputs());
    out.start_line(1020);
    out.write_station(st);
  }
  EXPECT_TRUE(data_lines(read_lines(dir / "SURVEY.CDI")).empty());
  EXPECT_EQ(data_lines(read_lines(dir / "SURVEY_1020.xyz")), std::vector<std::string>{"Line 1020_000007"});
  auto all = read_lines(dir / "SURVEY_line_channel.DAT");
  EXPECT_EQ(all.back(), "/Line 1020_000007");
  EXPECT_TRUE(data_lines(all).empty());
  auto arr = data_lines(read_lines(dir / "SURVEY_array.DAT"));
  ASSERT_EQ(arr.size(), 2u);
  EXPECT_EQ(arr[1], "      1020" "   1234.50 " "  512345.67 " " 6543210.12 " "   35.25 " "  135.50"
                    "          *          *          *"
                    "        *        *        *"
                    "            *            *            *"
                    "          *          *          *");
}

// Rows beyond the station's own layer count are not part of its sounding:
// the array file gets placeholders for them even if the arrays hold values.
TEST(CdiStationRecords, ArrayEntriesBeyondTheStationLayers) {
  TempDir dir;
  CdiStation st = sample_station();
  st.nrows = 1;  // rows 2 and 3 hold values but are not the station's
  {
    ArrayChannelFile f;
    ASSERT_TRUE(f.open(make_info(dir, 3)));
    f.write_station(st);
  }
  auto arr = data_lines(read_lines(dir / "SURVEY_array.DAT"));
  ASSERT_EQ(arr.size(), 2u);
  EXPECT_EQ(arr[1].substr(62), "     -10.00          *          *"
                               "    25.50        *        *"
                               "      100.000            *            *"
                               "      90.25          *          *");
}

// Values too wide for their fields come out as asterisks of the field width,
// so every line keeps its width.
TEST(CdiStationRecords, OverflowGivesAsterisks) {
  TempDir dir;
  CdiStation st = sample_station();
  st.station = 1234567;  // beyond six digits
  st.line = 123456789;   // too wide for I8, fits I10
  st.z[0] = 1e7;         // -10000000.00 needs 12 characters
  st.condy[0] = 123456.0;
  st.itercs = 123;
  {
    CdiOutputs out;
    out.open(make_info(dir, 3), all_outputs());
    out.start_line(st.line);
    out.write_station(st);
  }
  auto run = data_lines(read_lines(dir / "SURVEY.CDI"));
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[0], "********" "  512345.67 " " 6543210.12 " "    1234.50 " "*********** "
                    "******** " "   90.25 " "     100.000 " "   35.25 " "  135.50 " "    " "**");
  auto xyz = data_lines(read_lines(dir / "SURVEY_123456789.xyz"));
  ASSERT_EQ(xyz.size(), 3u);
  EXPECT_EQ(xyz[0], "Line 123456789_******");
  EXPECT_EQ(xyz[1], "   1234.50 " "********** " "******** " "   90.25 " "  512345.67 " " 6543210.12 "
                    "     100.000 " "   35.25 " "  135.50 " "    " "**");
  auto all = read_lines(dir / "SURVEY_line_channel.DAT");
  EXPECT_NE(testsupport::find_line(all, "/Line 123456789_******"), -1);
  EXPECT_NE(testsupport::find_line(all, " 123456789" + xyz[1]), -1);
  auto arr = data_lines(read_lines(dir / "SURVEY_array.DAT"));
  ASSERT_EQ(arr.size(), 2u);
  EXPECT_EQ(arr[1].substr(62, 33), " **********          *     -45.25");
  EXPECT_EQ(arr[1].substr(95, 27), " ********        *   150.40");
  for (const auto& l : run) EXPECT_EQ(l.size(), 111u);
  for (size_t i = 1; i < xyz.size(); ++i) EXPECT_EQ(xyz[i].size(), 101u);
}

// The array file's columns line up: every number of the column-number line
// ends where its field ends in the column-name line and in a station line.
TEST(CdiStationRecords, ArrayColumnsLineUp) {
  TempDir dir;
  constexpr int kNch = 12;
  CdiStation st = sample_station();
  st.nrows = kNch;
  for (int j = 0; j < kNch; ++j) {
    st.z[static_cast<size_t>(j)] = 3.0 * (j + 1);
    st.condy[static_cast<size_t>(j)] = j % 3 == 1 ? -1.0 : 10.0 * j;
    st.time[static_cast<size_t>(j)] = 50.0 * (j + 1);
    st.rl[static_cast<size_t>(j)] = -5.0 * j;
  }
  {
    ArrayChannelFile f;
    ASSERT_TRUE(f.open(make_info(dir, kNch)));
    f.write_station(st);
  }
  auto lines = read_lines(dir / "SURVEY_array.DAT");
  ASSERT_GE(lines.size(), 3u);
  const std::string& numbers = lines[lines.size() - 3];
  const std::string& names = lines[lines.size() - 2];
  const std::string& row = lines.back();
  std::vector<size_t> ends;
  for (size_t i = 1; i < numbers.size(); ++i)  // after the leading "/"
    if (numbers[i] != ' ' && (i + 1 == numbers.size() || numbers[i + 1] == ' ')) ends.push_back(i);
  ASSERT_EQ(ends.size(), static_cast<size_t>(6 + 4 * kNch));
  EXPECT_EQ(numbers.size(), names.size());
  EXPECT_EQ(numbers.size(), row.size());
  for (size_t e : ends) {
    EXPECT_NE(names[e], ' ') << e;
    EXPECT_NE(row[e], ' ') << e;
    if (e + 1 < row.size()) {
      EXPECT_EQ(names[e + 1], ' ') << e;
      EXPECT_EQ(row[e + 1], ' ') << e;
    }
  }
}

// ---------------------------------------------------------------------------
// The PAR copy and failures

TEST(CdiParCopy, RecordsAreCutTrimmedAndKept) {
  TempDir dir;
  const std::string long_rec = std::string(195, 'a') + "bcdefXYZ";  // 203 characters
  auto p = dir.write("RUN.PAR", "TITLE   \r\n\r\n" + long_rec + "\n  indented  \nlast without end");
  std::vector<std::string> recs;
  ASSERT_TRUE(read_par_copy(p.string(), recs));
  EXPECT_EQ(recs, (std::vector<std::string>{"TITLE", "", std::string(195, 'a') + "bcdef", "  indented",
                                            "last without end"}));
  EXPECT_FALSE(read_par_copy((dir / "missing.PAR").string(), recs));
}

TEST(CdiOutputsStop, OutputThatCannotBeCreatedStopsTheRun) {
  TempDir dir;
  CdiHeaderInfo h = make_info(dir, 3);
  h.stem = (dir.path() / "no_such_folder" / "SURVEY").string();
  CaptureStdout cap;  // the messages are the console's
  {
    CdiOutputs out;
    EXPECT_THROW(out.open(h, {false, false, false, true}), textio::FatalStop);
  }
  {
    CdiOutputs out;
    out.open(h, {false, true, false, false});
    EXPECT_THROW(out.start_line(7), textio::FatalStop);
  }
  cap.finish();
  // The per-flightline file is only created at the first station of a line.
  CdiOutputs out;
  out.open(h, {false, true, false, false});
  EXPECT_FALSE(out.line_file.is_open());
}

}  // namespace
}  // namespace tarv
