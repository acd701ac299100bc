// Classification of the records of an ASCII survey file: blank records,
// comments, Geosoft XYZ "Line" headers, "*" fields, data records and bad
// data, in the three places that read the file: the flightline check (data
// pass 1, first-station search and the rest), the search for the first
// station of data pass 2, and the station loop of data pass 2.
//
// Every warning and error of the reader is printed here, on the console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dataio/ascii_reader.hpp"
#include "dataio/run_config.hpp"

namespace tarv {

// Replaces "*" fields in data pass 2 (written as F20.6).
constexpr float DUMMY = -999.25f;

// What the reader keeps between records and between the two data passes.
struct SurveyState {
  // Set when the first valid "Line" header is met in the first-station search
  // of data pass 1; from then on LINE only changes at "Line" headers.
  bool line_header_mode = false;
  bool slash_warning_given = false;  // the [1] warning is given once per run
  bool colons_seen = false;          // a data record held ":" (first search of pass 1)

  // Identity of the last data record read.
  int32_t LINE = 0;
  double X = 0, Y = 0;

  // NVAR values of the last data record read; column k is DATAVALUE[k-1].
  // Values a short read did not reach keep their previous contents.
  std::vector<double> DATAVALUE;

  std::string work;  // edited copy of a record (asterisks, colons, tabs)

  // Sizes DATAVALUE for the run (NVAR values, all zero).
  void prepare(const RunConfig& cfg);
  // Value of data column `col` (1-based); 0 for a column outside 1..NVAR.
  double value(int32_t col) const {
    return (col >= 1 && static_cast<size_t>(col) <= DATAVALUE.size()) ? DATAVALUE[static_cast<size_t>(col - 1)]
                                                                      : 0.0;
  }
  // LINE (unless in line-header mode), X and Y from the values just read.
  void take_station(const RunConfig& cfg);
};

// ---- Record tests and edits -------------------------------------------------

// No character other than blanks and tabs.
bool is_blank_record(std::string_view rec);
// Holds "Line" or "LINE" (exactly these cases) anywhere: a Geosoft XYZ header.
bool has_line_word(std::string_view rec);

// Every "*" becomes a numeric field: text before it (trailing blanks removed),
// one blank, `value` as F20.6, one blank, text after it (trailing blanks
// removed). Inserted text is never searched again, so the edit always ends.
void REPLACEASTERISKWITHVALUE(std::string& record, double value);
void REPLACECOLONSWITHSPACES(std::string& record);
void REPLACETABSWITHSPACES(std::string& record);

// Reads a "Line" header: colons and tabs become blanks, two words of up to 10
// characters are read and an integer from the second word. Returns the status
// of the integer read: 0 when `line` was set, negative when the second word is
// missing or blank (`line` left as it was), positive when it is not an integer
// (`line` left as it was).
int read_line_header(std::string_view rec, int32_t& line, std::string& work);

// ---- Data pass 1 ------------------------------------------------------------

enum class RecordKind {
  EndOfFile,  // no record left
  Skipped,    // blank, comment, header, "*" record or unreadable values
  Station,    // a data record: DATAVALUE, LINE, X and Y are set
};

// Reads and classifies one record for the flightline check. `first_search` is
// true while the first station is being searched for. Headers set LINE (and,
// during the first search, line-header mode); the first record with a "/" in
// column 2 or beyond gets the [1] warning and is skipped (during the first
// search), later ones are read up to the slash; a record whose values a slash
// cuts short is skipped (the [1] warning is given in the first search only);
// ":" sets
// colons_seen during the first search; "*" records are reported and skipped;
// too few values is fatal ([2], a textio::FatalStop); a non-numeric field gives [3] (first search)
// or [4] and the record is skipped.
RecordKind pass1_record(AsciiReader& data, SurveyState& st, const RunConfig& cfg, bool first_search);

// The COLON block printed after pass 1 (the pause follows, by the caller).
void print_colon_block();

// ---- Data pass 2 ------------------------------------------------------------

// Search for the first station (ASCII input). Reads records from the current
// position until a data record whose LINE is at least cfg.LMIN. Blank records
// and records holding "/" anywhere are skipped silently; a "Line" header sets
// LINE, with or without decimation (the station loop does not read the
// records before the first station again, so the header would otherwise be
// lost; a header with a bad number is skipped); "*" fields are replaced by
// DUMMY after the console note "Asterisk detected in data file;" /
// "replaced with dummy = -999.25"; a record whose NVAR values cannot all be
// read is skipped with the station-loop warning (its values would otherwise
// be mixed with those of an earlier record).
// Returns true with the station in st (DATAVALUE, LINE, X, Y), the file just
// after its record and `at` (when given) where its record starts; false at
// the end of the file. The caller goes back to `at`, and the station loop
// reads the first station again before it decimates.
bool find_first_station(AsciiReader& data, SurveyState& st, const RunConfig& cfg,
                        AsciiReader::Position* at = nullptr);

// Decimation of the station loop: reads and discards up to n records (comment
// and blank records count). In line-header mode a "Line" header among them
// still sets LINE, so that skipping never loses a change of flightline.
// Returns the number of records skipped; fewer than n means the file ended.
int64_t skip_station_records(AsciiReader& data, SurveyState& st, int64_t n);

// Reads the next station of the station loop. Blank records and records with
// "/" in column 1 are read past. In line-header mode a "Line" header sets LINE
// (no status check: a bad number leaves LINE as it was) and reading goes on
// with the next record. "*" fields become DUMMY without a message. A record
// whose NVAR values cannot all be read (too few, a "/" before the last value,
// a non-numeric field) gets the read-error warning and Skipped is returned;
// the loop goes on with its next decimation and read.
// Station: DATAVALUE, LINE (from the LINE column unless in line-header mode),
// X and Y are set; the line and window selection is the caller's.
RecordKind read_station_record(AsciiReader& data, SurveyState& st, const RunConfig& cfg);

// The station-loop warning for a record whose values cannot be read:
// ">>>>> WARNING: Skipping record number" with the record's number in the
// file, the status, and the first 60 characters of the record in quotes.
// The number is the one the user finds the record by in the file: a count of
// the records read in this pass would miss the leading comments and count
// the records that stepping back reads twice.
void print_station_read_error(int64_t record_number, int status, std::string_view rec);

}  // namespace tarv
