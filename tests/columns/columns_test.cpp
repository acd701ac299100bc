// tarvair-columns on the definition files of four real surveys: the value
// columns and character ranges of every field agree with a data record of
// the survey and with the survey's own column map (.hdr), and --par prints
// the PAR records for named fields.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "apps/columns/dfn.hpp"
#include "support/support.hpp"

namespace {

using columns::Definition;
namespace ts = testsupport;

const std::string kDir = std::string(TARV_FIXTURES) + "/dfn/";

struct Survey {
  const char* stem;    // the .dfn and .hdr file stem
  const char* record;  // the file with its first data record ("" when none)
  int nvar;
  int chars;
};

const Survey kSurveys[] = {
    {"Geotem_GSQ823", "Geotem_GSQ823_record1.dat", 55, 604},
    {"bhmar-skytem", "bhmar-skytem_record1.dat", 110, 1451},
    {"Tempest-AusAEM-2020", "Tempest-AusAEM-2020_record1.dat", 114, 1216},
    {"thomson-vtem", "", 633, 9319},
};

std::vector<std::string> tokens(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> t;
  for (std::string w; in >> w;) t.push_back(w);
  return t;
}

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

class RealDfn : public ::testing::TestWithParam<Survey> {};

// Every value of the data record, cut out at the characters the definition
// gives, is the value at its column when the record is read in free format
// (as tarvair reads it).
TEST_P(RealDfn, EveryFieldAgreesWithADataRecord) {
  const auto& s = GetParam();
  const Definition d = columns::read_dfn(kDir + s.stem + ".dfn");
  EXPECT_EQ(d.values(), s.nvar);
  EXPECT_EQ(d.characters(), s.chars);
  if (!*s.record) GTEST_SKIP() << "no data record of this survey";
  const auto lines = ts::read_lines(kDir + s.record);
  ASSERT_EQ(lines.size(), 1u);
  const std::string& rec = lines[0];
  EXPECT_EQ(static_cast<int>(rec.size()), s.chars);
  const auto values = tokens(rec);
  ASSERT_EQ(static_cast<int>(values.size()), s.nvar);
  for (const auto& f : d.fields)
    for (int k = 0; k < f.count; ++k) {
      const auto by_chars = trimmed(rec.substr(static_cast<size_t>(f.first_char - 1 + k * f.width),
                                               static_cast<size_t>(f.width)));
      EXPECT_EQ(by_chars, values[static_cast<size_t>(f.first_column - 1 + k)]) << f.name << " value " << k + 1;
    }
}

// The survey's .hdr column map ("N name" or "A-B name", tab separated) gives
// the same columns, field by field.
TEST_P(RealDfn, ColumnsAgreeWithTheSurveysColumnMap) {
  const auto& s = GetParam();
  const Definition d = columns::read_dfn(kDir + s.stem + ".dfn");
  std::vector<std::pair<int, int>> ranges;
  for (const auto& l : ts::read_lines(kDir + s.stem + ".hdr")) {
    const auto t = tokens(l);
    if (t.size() < 2) continue;
    const auto dash = t[0].find('-');
    const int a = std::stoi(t[0].substr(0, dash));
    ranges.emplace_back(a, dash == std::string::npos ? a : std::stoi(t[0].substr(dash + 1)));
  }
  ASSERT_EQ(ranges.size(), d.fields.size());
  for (size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_EQ(d.fields[i].first_column, ranges[i].first) << d.fields[i].name;
    EXPECT_EQ(d.fields[i].last_column(), ranges[i].second) << d.fields[i].name;
  }
}

INSTANTIATE_TEST_SUITE_P(Surveys, RealDfn, ::testing::ValuesIn(kSurveys),
                         [](const auto& info) {
                           std::string n = info.param.stem;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

struct ParCase {
  std::vector<std::string> args;  // after the .dfn file
  const char* dfn;
  std::string nvar, columns;
  std::vector<std::pair<int, std::string>> check;  // column, its value in the record
};

// --par on the real surveys: records 3 and 4, and the values of the survey's
// first data record at the columns given (line number, easting, altitude,
// first and last channel, Tx RL), as read from that record by eye.
TEST(TarvairColumns, ParRecordsForNamedFields) {
  const std::vector<ParCase> cases = {
      {{"--line", "Line", "--x", "Easting", "--y", "Northing", "--alt", "Frame_Height_Laser", "--channels", "HMZ",
        "--txrl", "GPS_Height"},
       "bhmar-skytem",
       "110",
       "6 12 13 18 51 71 16",
       {{6, "24000"}, {12, "603036.50"}, {51, "1.329720e-09"}, {71, "1.690410e-13"}, {16, "96.3"}}},
      {{"--line", "line", "--x", "easting", "--y", "northing", "--alt", "radar_altimeter", "--channels", "z_off_time"},
       "Geotem_GSQ823",
       "55",
       "2 7 8 9 40 55",
       {{2, "10010"}, {7, "485008.1"}, {9, "109.0"}, {40, "58924.0"}, {55, "302.0"}}},
      {{"--line", "Line", "--x", "Easting", "--y", "Northing", "--alt", "Tx_Height", "--channels", "EMZ_HPRG",
        "--txrl", "Tx_Elevation"},
       "Tempest-AusAEM-2020",
       "114",
       "1 12 13 20 91 105 15",
       {{1, "1007001"}, {12, "467003.34"}, {20, "120.59"}, {91, "9.849062"}, {105, "0.000901"}, {15, "413.82"}}},
      {{"--line", "line", "--x", "em_mag_data_easting", "--y", "em_mag_data_northing", "--alt", "emloop_height",
        "--channels", "ZFinal"},
       "thomson-vtem",
       "633",
       "4 28 29 30 177 221",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dfn);
    std::vector<std::string> args{kDir + c.dfn + ".dfn", "--par"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    ASSERT_EQ(columns::run_columns(args, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), c.nvar + "\n" + c.columns + "\n");
    if (c.check.empty()) continue;
    const auto values = tokens(ts::read_lines(kDir + c.dfn + "_record1.dat").at(0));
    for (const auto& [col, v] : c.check) EXPECT_EQ(values.at(static_cast<size_t>(col - 1)), v) << col;
  }
}

TEST(TarvairColumns, ListingShowsArraysExpanded) {
  std::ostringstream out, err;
  ASSERT_EQ(columns::run_columns({kDir + "bhmar-skytem.dfn"}, out, err), 0) << err.str();
  const auto lines = ts::split_lines(out.str());
  EXPECT_NE(out.str().find("HMZ[21]                 21E15.5    51-71        552-866      V/A.m^4\n"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(lines.back(), "36 fields, 110 values (NVAR), 1451 characters per data record");
}

TEST(TarvairColumns, DefinitionRecordsOfOtherTypesAndFormats) {
  // Comment and projection records are not data fields; a repeat count makes
  // an array; a record may hold several fields; "END DEFN" may follow.
  const Definition d = columns::parse_dfn(
      "DEFN   ST=RECD,RT=COMM;RT:A4;COMMENTS:A76\n"
      "DEFN 1 ST=RECD,RT=; a : I5 : UNITS=m\n"
      "DEFN 2 ST=RECD,RT=;b:3f8.2:NULL=-9;c:A3\n"
      "DEFN 3 ST=RECD,RT=PROJ; PROJNAME:A30\n"
      "DEFN 4 ST=RECD,RT=;d:E12.4\n"
      ";END DEFN");
  ASSERT_EQ(d.fields.size(), 4u);
  EXPECT_EQ(d.fields[0].units, "m");
  EXPECT_EQ(d.fields[1].count, 3);
  EXPECT_EQ(d.fields[1].first_column, 2);
  EXPECT_EQ(d.fields[1].first_char, 6);
  EXPECT_EQ(d.fields[2].first_column, 5);
  EXPECT_EQ(d.fields[2].first_char, 30);
  EXPECT_EQ(d.fields[3].first_column, 6);
  EXPECT_EQ(d.values(), 6);
  EXPECT_EQ(d.characters(), 44);
  EXPECT_THROW(columns::parse_dfn("DEFN 1 ST=RECD,RT=;x:Q7\n"), std::runtime_error);
  EXPECT_THROW(columns::parse_dfn("DEFN 1 ST=RECD,RT=;x:F\n"), std::runtime_error);
}

TEST(TarvairColumns, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const std::string dfn = kDir + "Geotem_GSQ823.dfn";
  const std::vector<Case> cases = {
      {{}, 2, "no .dfn file"},
      {{dfn, "--par", "--line", "Line"}, 2, "--par needs --alt"},
      {{dfn, "--par", "--line", "Line", "--x", "Easting", "--y", "Northing", "--alt", "Radar_Altimeter",
        "--channels", "HMZ"},
       1, "--channels: no field HMZ"},
      {{dfn, "--bogus"}, 2, "unknown option --bogus"},
      {{kDir + "missing.dfn"}, 1, "cannot open"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(columns::run_columns(c.args, out, err), c.status) << c.message;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

}  // namespace
