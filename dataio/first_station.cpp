/*
 * Looks ahead in the survey data file for the second station of a flightline, to learn its line
 * number and its X and Y. Blank and "/" records are skipped; in line-header mode, header records
 * set the next line number instead. The result is EndOfFile, ReadError or Found. On EndOfFile or
 * Found the reader is put back where it started. On ReadError it goes back only to the first
 * header met, if there was one. Each failure, and a next station on another line, prints a warning
 * and pauses.
 */
#include "dataio/first_station.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "dataio/record_class.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"

namespace tarv {

namespace {

void east_north_warning() {
  auto& c = textio::con();
  c.say(">>>>> This may corrupt the calculation of the assigned");
  c.say(">>>>> coordinates \"East, North\" on the output file.");
}

// A record that a "/" cut short still names its flightline and position when
// the columns needed (LINE outside line-header mode, X and Y) were all read.
bool position_before_slash(int status, int32_t nread, int32_t IX, int32_t IY, int32_t ILINE, bool line_header_mode) {
  // Only a read that a slash ended early can still qualify.
  if (status != kValuesEndedBySlash) return false;
  // In line-header mode ILINE is not needed and counts as 0. Example: IX 2, IY 3, ILINE 1 pass
  // with nread 3 and fail with nread 2.
  const int32_t last = std::max({IX, IY, line_header_mode ? 0 : ILINE});
  return std::min(IX, IY) >= 1 && (line_header_mode || ILINE >= 1) && last <= nread;
}

}  // namespace

void return_to(AsciiReader& data, const AsciiReader::Position& p) {
  // A reader that cannot seek back ends the run with a FatalStop.
  if (data.seek(p)) return;
  throw textio::FatalStop({"", " >>>>> ERROR: the survey data file cannot go back to a record",
                           " >>>>>        it has read (is it a pipe or a device?).", ""},
                          true, textio::kProgramAborted);
}

LookAhead HANDLEFIRSTSTATION(AsciiReader& data, int32_t& LINE, bool& line_header_mode, int32_t& LINE2,
                             int32_t& IX, int32_t& IY, int32_t& ILINE, int32_t& NVAR, int32_t& NSKIP,
                             double& X2, double& Y2) {
  auto& c = textio::con();
  // VALUE holds NVAR values, none when NVAR is 0 or less; value() gives 0 for any column outside
  // 1..NVAR.
  std::vector<double> VALUE(static_cast<size_t>(NVAR > 0 ? NVAR : 0), 0.0);
  auto value = [&](int32_t col) { return (col >= 1 && col <= NVAR) ? VALUE[static_cast<size_t>(col - 1)] : 0.0; };

  const AsciiReader::Position start = data.tell();
  AsciiReader::Position header{};  // before the first header met
  bool header_met = false;
  int32_t next_line = LINE;
  std::string work;
  std::string_view rec;
  bool have = false;
  for (;;) {
    const AsciiReader::Position before = data.tell();
    if (!data.next()) break;
    rec = data.record();
    if (is_blank_record(rec) || rec[0] == '/') continue;
    if (line_header_mode && has_line_word(rec)) {
      // Only the first header's position is kept, so a read error rewinds to that header.
      if (!header_met) header = before;
      header_met = true;
      read_line_header(rec, next_line, work);
      continue;
    }
    have = true;
    break;
  }

  if (!have) {
    return_to(data, start);
    print_second_station_end_of_file(LINE);
    return LookAhead::EndOfFile;
  }

  // Asterisks are replaced with DUMMY in a copy, leaving the reader's record unchanged.
  if (rec.find('*') != std::string_view::npos) {
    work.assign(rec);
    REPLACEASTERISKWITHVALUE(work, DUMMY);
    rec = work;
  }
  int32_t nread = 0;
  const int status = read_values(rec, NVAR, VALUE.data(), &nread);
  if (status != kValuesOk && !position_before_slash(status, nread, IX, IY, ILINE, line_header_mode)) {
    if (header_met) return_to(data, header);
    c.blank();
    c.say(">>>>> WARNING : error reading station 2, FLTLINE", LINE);
    east_north_warning();
    c.blank();
    c.pause();
    return LookAhead::ReadError;
  }

  return_to(data, start);
  if (line_header_mode)
    LINE2 = next_line;
  else
    LINE2 = round_line(value(ILINE));
  X2 = value(IX);
  Y2 = value(IY);

  // A different line number means the current flightline had only one station.
  if (LINE2 != LINE) print_single_station(LINE, NSKIP);
  return LookAhead::Found;
}

void print_second_station_end_of_file(int32_t LINE) {
  auto& c = textio::con();
  c.blank();
  c.say(">>>>> ERROR : reading station 2, FLTLINE", LINE);
  c.say(">>>>> Unexpected end-of-file.");
  c.blank();
  c.pause();
}

void print_single_station(int32_t LINE, int32_t NSKIP) {
  auto& c = textio::con();
  c.blank();
  c.say(">>>>> WARNING : only a single station on FLTLINE", LINE);
  c.say(">>>>> Cannot assign \"East, North\" on the output file.");
  c.say(">>>>>   This warning could be due to the number");
  c.say(">>>>>   of readings on a flightline being only");
  c.say(">>>>>   NSKIP + 1 or fewer, in which case the");
  c.say(">>>>>   flightline that is too short may be the");
  c.say(">>>>>   one before the reported flightline number.");
  c.say(">>>>>   NSKIP =", NSKIP);
  east_north_warning();
  c.blank();
  c.pause();
}

}  // namespace tarv
