/*
 * Implements the record tests and edits and the readers of both data passes. All of them share a
 * SurveyState: prepare() must size DATAVALUE first, because read_values() reads as many values as
 * it holds; take_station() fills LINE, X and Y from them; and `work` is the scratch copy for
 * edited records. pass1_record() classifies one record for the flightline check.
 * find_first_station() reads ahead to the first station with LINE at least LMIN and can return
 * where its record starts. The station loop then alternates skip_station_records() and
 * read_station_record().
 */
#include "dataio/record_class.hpp"

#include <algorithm>
#include <cstring>

#include "textio/console.hpp"
#include "textio/fatal.hpp"
#include "textio/format.hpp"
#include "textio/listread.hpp"

namespace tarv {

using textio::con;

void SurveyState::prepare(const RunConfig& cfg) {
  // A negative NVAR gives an empty buffer, so no values are read.
  DATAVALUE.assign(static_cast<size_t>(std::max<int32_t>(cfg.NVAR, 0)), 0.0);
}

void SurveyState::take_station(const RunConfig& cfg) {
  // In line-header mode LINE comes only from headers, never from the LINE column.
  if (!line_header_mode) LINE = round_line(value(cfg.col_line()));
  X = value(cfg.col_x());
  Y = value(cfg.col_y());
}

bool is_blank_record(std::string_view rec) {
  for (char c : rec)
    if (c != ' ' && c != '\t') return false;
  return true;
}

bool has_line_word(std::string_view rec) {
  // Look for the 'L' of either spelling, then compare the rest.
  size_t p = 0;
  while ((p = rec.find('L', p)) != std::string_view::npos) {
    const std::string_view t = rec.substr(p + 1, 3);
    if (t == "ine" || t == "INE") return true;
    ++p;
  }
  return false;
}

void REPLACEASTERISKWITHVALUE(std::string& record, double value) {
  size_t star = record.find('*');
  if (star == std::string::npos) return;
  std::string field;
  // The replacement is formatted once and used for every asterisk.
  textio::put_F(field, value, 20, 6);
  std::string out;
  out.reserve(record.size() + 24);
  std::string_view rest(record);
  while (star != std::string_view::npos) {
    out.append(rest.substr(0, star));
    out.resize(textio::trim_right(out).size());
    out.push_back(' ');
    out.append(field);
    out.push_back(' ');
    // The search goes on only in the text after the asterisk, so the inserted field is never
    // searched. "10 * 5" becomes "10", one blank, -999.250000 right-aligned in 20 columns, one
    // blank, then " 5".
    rest = rest.substr(star + 1);
    star = rest.find('*');
  }
  out.append(rest);
  out.resize(textio::trim_right(out).size());
  record.swap(out);
}

void REPLACECOLONSWITHSPACES(std::string& record) { std::replace(record.begin(), record.end(), ':', ' '); }

void REPLACETABSWITHSPACES(std::string& record) { std::replace(record.begin(), record.end(), '\t', ' '); }

int read_line_header(std::string_view rec, int32_t& line, std::string& work) {
  work.assign(rec);
  REPLACECOLONSWITHSPACES(work);
  REPLACETABSWITHSPACES(work);
  std::string w1, w2;
  // The status is not checked; a missing word leaves w2 empty, and the integer read below reports
  // it.
  textio::read_list(work, w1, w2);
  if (w2.size() > 10) w2.resize(10);  // the words are 10 characters long
  // `line` is only changed on a read with status 0, so any failure keeps the previous flightline.
  int32_t v = line;
  const int st = textio::read_list(w2, v);
  if (st == 0) line = v;
  return st;
}

namespace {

void pass1_slash_warning(SurveyState& st) {
  auto& c = con();
  c.blank();
  c.say(">>>>[1] WARNING.");
  c.say("     Record(s) detected that have a slash (/)");
  c.say("     in column 2 or beyond.");
  c.say("     Skipping such record(s) to avoid errors.");
  c.blank();
  c.pause();
  st.slash_warning_given = true;
}

[[noreturn]] void too_few_values(int64_t recno, int32_t nvar) {
  throw textio::FatalStop({"", textio::list(">>>>[2] ERROR reading data values."),
                           textio::list("     Not enough variables on data file record."),
                           textio::list("     Data file record number        =", recno),
                           textio::list("     No. of values expected by .PAR =", nvar), ""},
                          true, textio::kProgramAborted);
}

void non_numeric_field(int64_t recno, bool first_search) {
  auto& c = con();
  c.blank();
  c.say(first_search ? ">>>>[3] ERROR reading data values." : ">>>>[4] ERROR reading data values.");
  c.say("     Attempt to read a numeric value from a field");
  c.say("     with a non-numeric character.");
  c.say("     Data file record number        =", recno);
  c.say("     Check your data file!");
  c.say("     Check that comments have a / in first column.");
  c.blank();
  c.pause();
}

bool contains(std::string_view s, char ch) { return std::memchr(s.data(), ch, s.size()) != nullptr; }

}  // namespace

RecordKind pass1_record(AsciiReader& data, SurveyState& st, const RunConfig& cfg, bool first_search) {
  if (!data.next()) return RecordKind::EndOfFile;
  const std::string_view rec = data.record();
  // rec[0] exists here, because an empty record counts as blank.
  if (is_blank_record(rec) || rec[0] == '/') return RecordKind::Skipped;

  if (has_line_word(rec)) {
    con().say("\"Line\" header at record =", data.record_number(), ": ", textio::trim_right(rec));
    int32_t line = st.LINE;
    // Only a non-integer number skips the header; a missing number (negative status) leaves LINE
    // unchanged but still turns on line-header mode in the first search.
    if (read_line_header(rec, line, st.work) > 0) return RecordKind::Skipped;
    st.LINE = line;
    if (first_search) st.line_header_mode = true;
    return RecordKind::Skipped;
  }

  // Only the first such record, in the first search, is skipped with the warning; after that
  // read_values() reads up to the slash.
  if (first_search && !st.slash_warning_given && rec.find('/', 1) != std::string_view::npos) {
    pass1_slash_warning(st);
    return RecordKind::Skipped;
  }
  if (first_search && contains(rec, ':')) st.colons_seen = true;

  if (contains(rec, '*')) {
    con().say("WARNING - data record containing \"*\" ignored at record number =", data.record_number());
    return RecordKind::Skipped;
  }

  const int s = read_values(rec, static_cast<int32_t>(st.DATAVALUE.size()), st.DATAVALUE.data());
  // too_few_values() throws, so it never returns here.
  if (s == kValuesShort) too_few_values(data.record_number(), cfg.NVAR);
  if (s == kValuesEndedBySlash) {
    // Values cut short by a slash: the missing ones would be those of an
    // earlier record, so the record is left out. The [1] warning belongs to
    // the first search, which always meets such a record's slash first.
    return RecordKind::Skipped;
  }
  // A positive status is a non-numeric field: message [3] or [4], a pause, and the record is left
  // out.
  if (s > 0) {
    non_numeric_field(data.record_number(), first_search);
    return RecordKind::Skipped;
  }
  st.take_station(cfg);
  return RecordKind::Station;
}

void print_colon_block() {
  auto& c = con();
  c.blank();
  c.say(">>>> COLON(s) WERE DETECTED in some data records.");
  c.say("     These may cause those records to be seen as");
  c.say("     invalid. It is recommended that you ABORT");
  c.say("     this run (ctl-C), remove/replace the colons,");
  c.say("     and then re-run.");
  c.say("(if you Continue, the program will probably crash).");
}

void print_station_read_error(int64_t record_number, int status, std::string_view rec) {
  auto& c = con();
  c.say(">>>>> WARNING: Skipping record number", record_number);
  c.say(">>>>>          IOSTAT read error", status);
  c.say(">>>>>          Start of the problem record follows;");
  std::string line = "              \"";
  const std::string_view head = rec.substr(0, std::min<size_t>(rec.size(), 60));
  line.append(head);
  // Shorter records are padded to 60 characters, so the closing quote always ends up in the same
  // column: a 12-character record gets 48 blanks.
  line.append(60 - head.size(), ' ');  // the record buffer is blank-padded
  line.push_back('"');
  c.say(line);
}

namespace {

// Reads the NVAR values of the record in st.work or `rec`; on failure prints
// the station-loop warning. True when all values were read.
bool read_station_values(const AsciiReader& data, SurveyState& st, std::string_view rec) {
  const int s = read_values(rec, static_cast<int32_t>(st.DATAVALUE.size()), st.DATAVALUE.data());
  if (s == kValuesOk) return true;
  print_station_read_error(data.record_number(), s, rec);
  return false;
}

}  // namespace

bool find_first_station(AsciiReader& data, SurveyState& st, const RunConfig& cfg, AsciiReader::Position* at) {
  for (;;) {
    // Taken before the read so that `at` points to the start of the station's record.
    const AsciiReader::Position before = data.tell();
    if (!data.next()) return false;
    std::string_view rec = data.record();
    // A "/" anywhere skips the record here, while the station loop only reads past "/" in column
    // 1.
    if (is_blank_record(rec) || contains(rec, '/')) continue;
    if (has_line_word(rec)) {
      read_line_header(rec, st.LINE, st.work);
      continue;
    }
    if (contains(rec, '*')) {
      auto& c = con();
      c.say("Asterisk detected in data file;");
      c.say("replaced with dummy =", DUMMY);
      c.blank();
      st.work.assign(rec);
      REPLACEASTERISKWITHVALUE(st.work, DUMMY);
      rec = st.work;
    }
    if (!read_station_values(data, st, rec)) continue;
    st.take_station(cfg);
    // Stations of flightlines below LMIN are read and passed over.
    if (st.LINE >= cfg.LMIN) {
      if (at) *at = before;
      return true;
    }
  }
}

int64_t skip_station_records(AsciiReader& data, SurveyState& st, int64_t n) {
  int64_t k = 0;
  // Counts only records actually read, so the end of the file stops the loop early.
  for (; k < n && data.next(); ++k) {
    if (st.line_header_mode && has_line_word(data.record()))
      read_line_header(data.record(), st.LINE, st.work);
  }
  return k;
}

RecordKind read_station_record(AsciiReader& data, SurveyState& st, const RunConfig& cfg) {
  std::string_view rec;
  for (;;) {
    if (!data.next()) return RecordKind::EndOfFile;
    rec = data.record();
    if (is_blank_record(rec) || rec[0] == '/') continue;
    // A header names the flightline of the records after it; headers,
    // blank records and comments right after it are read past in turn.
    if (st.line_header_mode && has_line_word(rec)) {
      read_line_header(rec, st.LINE, st.work);
      continue;
    }
    break;
  }
  if (contains(rec, '*')) {
    st.work.assign(rec);
    REPLACEASTERISKWITHVALUE(st.work, DUMMY);
    rec = st.work;
  }
  // The warning is already printed; the caller goes on with its next decimation.
  if (!read_station_values(data, st, rec)) return RecordKind::Skipped;
  st.take_station(cfg);
  return RecordKind::Station;
}

}  // namespace tarv
