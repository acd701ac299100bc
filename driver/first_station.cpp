/*
 * Looks ahead from the first station of a flightline to the next data record and hands the caller
 * that record's line number and position. The reader is then stepped back so that the station loop
 * reads on as if nothing had been looked at. Blank records and records starting with '/' are
 * passed over, and so are header records in line-header mode; a header met this way sets the line
 * the second station belongs to. End of data, an unreadable record and a second station on another
 * line each give a console warning and a pause.
 */
#include "driver/first_station.hpp"

#include <string>
#include <vector>

#include "dataio/record_class.hpp"
#include "textio/console.hpp"

namespace tarv {

namespace {

void east_north_warning() {
  auto& c = textio::con();
  c.say(">>>>> This may corrupt the calculation of the assigned");
  c.say(">>>>> coordinates \"East, North\" on the output file.");
}

}  // namespace

LookAhead HANDLEFIRSTSTATION(AsciiReader& data, int32_t& LINE, bool& line_header_mode, int32_t& LINE2,
                             int32_t& IX, int32_t& IY, int32_t& ILINE, int32_t& NVAR, int32_t& NSKIP,
                             double& X2, double& Y2) {
  auto& c = textio::con();
  std::vector<double> VALUE(static_cast<size_t>(NVAR > 0 ? NVAR : 0), 0.0);
  // Column numbers outside 1..NVAR, such as 0 for an absent column, give 0.
  auto value = [&](int32_t col) { return (col >= 1 && col <= NVAR) ? VALUE[static_cast<size_t>(col - 1)] : 0.0; };

  int64_t consumed = 0;        // records read ahead
  int64_t before_header = -1;  // records read before the first header met
  int32_t next_line = LINE;
  std::string work;
  std::string_view rec;
  bool have = false;
  while (data.next()) {
    ++consumed;
    rec = data.record();
    if (is_blank_record(rec) || rec[0] == '/') continue;
    if (line_header_mode && has_line_word(rec)) {
      // This counts the records read before the first header, so that after an unreadable record
      // the step back lands on that header.
      if (before_header < 0) before_header = consumed - 1;
      read_line_header(rec, next_line, work);
      continue;
    }
    have = true;
    break;
  }

  if (!have) {
    data.step_back(consumed);
    c.blank();
    c.say(">>>>> ERROR : reading station 2, FLTLINE", LINE);
    c.say(">>>>> Unexpected end-of-file.");
    c.blank();
    c.pause();
    return LookAhead::EndOfFile;
  }

  // Asterisks are replaced with DUMMY in a working copy, and the values are read from that copy.
  if (rec.find('*') != std::string_view::npos) {
    work.assign(rec);
    REPLACEASTERISKWITHVALUE(work, DUMMY);
    rec = work;
  }
  if (read_values(rec, NVAR, VALUE.data()) != kValuesOk) {
    if (before_header >= 0) data.step_back(consumed - before_header);
    c.blank();
    c.say(">>>>> WARNING : error reading station 2, FLTLINE", LINE);
    east_north_warning();
    c.blank();
    c.pause();
    return LookAhead::ReadError;
  }

  // Undoes the whole read-ahead, so the next read returns the second station again.
  data.step_back(consumed);
  if (line_header_mode)
    LINE2 = next_line;
  else
    LINE2 = round_line(value(ILINE));
  X2 = value(IX);
  Y2 = value(IY);

  // When the line differs, the first station stands alone, yet Found is still returned with the
  // other line's values.
  if (LINE2 != LINE) {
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
  return LookAhead::Found;
}

}  // namespace tarv
